// Preloaded (LD_PRELOAD) into the installed program by scripts/check-package, so that the program of
// the package itself, with no hook of its own, is driven as a new user would: the Welcome dialog
// answered with a personal database, the company details closed with Cancel, and the main window
// closed once it shows. Any other window ends the program with exit code 3. Each step is one line on
// the standard output.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void step(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void click(QWidget* window, const char* name)
{
    if (auto* button = window->findChild<QAbstractButton*>(QLatin1String(name)))
        button->click();
}

void driveWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal->objectName() == QLatin1String("WelcomeForm")) {
                step(QStringLiteral("welcome answered"));
                modal->findChild<QRadioButton*>(QStringLiteral("rbPersonal"))->setChecked(true);
                click(modal, "BitBtn1");
            } else if (modal->objectName() == QLatin1String("EditCompanyForm")) {
                step(QStringLiteral("company details asked"));
                click(modal, "BitBtn2");
            } else {
                QStringList texts;
                for (const QLabel* label : modal->findChildren<QLabel*>())
                    texts << label->text();
                step(QStringLiteral("unexpected window: ") + modal->windowTitle() + QStringLiteral(": ") +
                     texts.join(u' '));
                QCoreApplication::exit(3);
            }
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("MainForm") && window->isVisible()) {
                timer->stop();
                step(QStringLiteral("main window closed"));
                window->close();
                return;
            }
        }
    });
    timer->start();
}

void drive()
{
    QTimer::singleShot(0, QCoreApplication::instance(), driveWindows);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
