// Linked with the program's own entry point (app/main.cpp) into a program that a test starts as a
// process of its own: it plays the user the environment variable QB_DRIVE names, so the test reads the
// exit code of the whole run, the shut-down and whatever runs after main() included.
//   cancel   Cancel in the login dialog
//   close    OK in the login dialog, then the main window closed at once
//   windows  OK in the login dialog, Customers, Goods and Invoices opened, then the main window closed
//   personal, personal-demo  the Welcome dialog answered with a personal database (with the demo
//            data), the company details closed with Cancel, then the main window closed; with
//            QB_DRIVE_HOLD naming a file, the main window stays open until that file exists
//   message  each message box's text written as "message: <text>" and the box answered with its
//            default button
// What it did goes to the standard output, one line a step, for the test to check.

#include "forms/localwait.h"
#include "mainwindow/Main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>

namespace {

void step(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void driveWindows()
{
    // The entry point makes a console application first (for --help); only the windowed one is driven.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QString scenario = qEnvironmentVariable("QB_DRIVE");
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, scenario] {
        // A user's keys and clicks wait while the program waits for the database, and so does the
        // user played here: the next window may be on its way (the company details read first).
        if (ui::isWaiting())
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal->objectName() == QLatin1String("WelcomeForm") && scenario.startsWith(u"personal")) {
                modal->findChild<QRadioButton*>(QStringLiteral("rbPersonal"))->setChecked(true);
                modal->findChild<QCheckBox*>(QStringLiteral("cbDemoData"))
                    ->setChecked(scenario == QLatin1String("personal-demo"));
                step("welcome answered");
                modal->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
                return;
            }
            if (modal->objectName() == QLatin1String("EditCompanyForm") && scenario.startsWith(u"personal")) {
                step("company details asked");
                modal->findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box && scenario == QLatin1String("message")) {
                std::printf("message: %s\n", qPrintable(box->text()));
                std::fflush(stdout);
                box->defaultButton()->click();
                return;
            }
            const bool login = modal->objectName() == QLatin1String("LoginPromptForm");
            auto* button = modal->findChild<QAbstractButton*>(login && scenario != QLatin1String("cancel")
                                                                  ? QStringLiteral("BitBtn1")
                                                                  : QStringLiteral("BitBtn2"));
            if (!login || !button) {
                std::printf("unexpected window: %s\n", qPrintable(modal->windowTitle()));
                std::fflush(stdout);
                QCoreApplication::exit(3);
                return;
            }
            step(scenario == QLatin1String("cancel") ? "login cancelled" : "login answered");
            button->click();
            return;
        }
        if (!MainForm || !MainForm->isVisible())
            return;
        const QString hold = qEnvironmentVariable("QB_DRIVE_HOLD");
        if (!hold.isEmpty()) {
            static bool shown = false;
            if (!shown)
                step("main window shown");
            shown = true;
            if (!QFileInfo::exists(hold))
                return;
        }
        timer->stop();
        if (scenario == QLatin1String("windows")) {
            for (QAction* item : {MainForm->miCustomers, MainForm->miGoods, MainForm->miInvoice})
                item->trigger();
            std::printf("windows open: %d\n", MainForm->mdiChildrenTabs->count());
            std::fflush(stdout);
        }
        step("main window closed");
        MainForm->close();
    });
    timer->start();
}

// Runs while an application object is being made: what kind it is shows once its event loop runs.
void drive()
{
    QTimer::singleShot(0, QCoreApplication::instance(), driveWindows);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
