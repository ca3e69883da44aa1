// A long day of use: the main window opens Goods, Invoices and Customers in turn, each with its editor
// dialog once, and closes them again, round after round, on a database of its own with the demo data.
// Prints how much the heap and the resident size grow per round once the caches are filled, measured
// against the growth of the first rounds in the same run.

#include "benchsupport.h"
#include "forms/application.h"
#include "forms/form.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

using namespace bench;

constexpr int Rounds = 400;
constexpr int MeasureFrom = 100;

// Heap and resident size with the freed memory given back first, so that only what is held counts.
Memory memoryTrimmed()
{
    malloc_trim(0);
    return memoryNow();
}

// Presses a button of the next modal window from the event loop, as a user would.
void pressInNextModal(const QString& button)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto* target = dialog->findChild<QAbstractButton*>(button);
        if (!target)
            fail(QStringLiteral("no button %1 in \"%2\"").arg(button, dialog->windowTitle()));
        timer->stop();
        timer->deleteLater();
        target->click();
    });
    timer->start();
}

void trigger(QObject* window, const char* actionName)
{
    auto* action = window->findChild<QAction*>(QLatin1String(actionName));
    if (!action)
        fail(QStringLiteral("no action %1").arg(QLatin1String(actionName)));
    action->trigger();
}

// One child window: opened from the menu, its editor dialog run once (saved with OK, or cancelled),
// then closed by its own Close command.
void useWindow(QAction* menuItem, const char* editAction, const QString& button)
{
    menuItem->trigger();
    QApplication::processEvents();
    ui::Form* window = MainForm->tabWindow(MainForm->mdiChildrenTabs->currentIndex());
    if (!window)
        fail(QStringLiteral("%1 did not open").arg(menuItem->text()));
    pressInNextModal(button);
    trigger(window, editAction);
    trigger(window, "actExit");
    // The window is freed by a deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const QString directory = QStringLiteral("/tmp/quillbrook-bench");
    makeServerWritable(directory);
    const QString path =
        directory + QStringLiteral("/longday-%1.fdb").arg(QCoreApplication::applicationPid());
    const QString password = sysdbaPassword();
    runIsql(QStringLiteral("CREATE DATABASE 'localhost:%1' DEFAULT CHARACTER SET UTF8;\n").arg(path) +
                readSource(QStringLiteral("database/schema.sql")) + QStringLiteral("\n") +
                readSource(QStringLiteral("database/demo.sql")),
            password);

    const QString config = connectDataModule(path, password);
    MainForm = new TMainForm();
    MainForm->show();
    QApplication::processEvents();

    const bool verbose = qEnvironmentVariableIsSet("QB_LONGDAY_VERBOSE");
    Memory atStart{}, atMeasure{}, atEnd{};
    for (int round = 0; round <= Rounds; ++round) {
        if (round == 0)
            atStart = memoryTrimmed();
        if (round == MeasureFrom)
            atMeasure = memoryTrimmed();
        if (round == Rounds) {
            atEnd = memoryTrimmed();
            break;
        }
        useWindow(MainForm->miGoods, "actEditRecord", QStringLiteral("BitBtn1"));
        useWindow(MainForm->miInvoice, "actEditInvoice", QStringLiteral("BitBtn2"));
        useWindow(MainForm->miCustomers, "actEditRecord", QStringLiteral("BitBtn1"));
        if (verbose && round % 50 == 0) {
            const Memory now = memoryTrimmed();
            std::printf("round %3d: heap %lld KiB, RSS %lld KiB\n", round, now.heap / 1024, now.rss / 1024);
        }
    }
    const int tabs = MainForm->mdiChildrenTabs->count();
    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config);
    runIsql(QStringLiteral("CONNECT 'localhost:%1';\nDROP DATABASE;\n").arg(path), password);
    if (tabs != 0)
        fail(QStringLiteral("%1 tabs were left open").arg(tabs));

    const double early = double(atMeasure.heap - atStart.heap) / MeasureFrom;
    const double perRound = double(atEnd.heap - atMeasure.heap) / (Rounds - MeasureFrom);
    const double rssPerRound = double(atEnd.rss - atMeasure.rss) / (Rounds - MeasureFrom);
    std::printf("%d rounds of Goods, Invoices and Customers, each with its editor dialog once\n", Rounds);
    std::printf("rounds 0-%d (caches filling): heap %+.2f KiB per round\n", MeasureFrom, early / 1024);
    std::printf("rounds %d-%d: heap %+.2f KiB per round, RSS %+.2f KiB per round\n", MeasureFrom, Rounds,
                perRound / 1024, rssPerRound / 1024);
    std::printf("RATIO heap growth per round, rounds %d-%d against rounds 0-%d: %.2f\n", MeasureFrom, Rounds,
                MeasureFrom, early != 0 ? perRound / early : 0.0);
    std::printf("GROWTH %.2f KiB per round (goal: under 1 KiB)\n", perRound / 1024);
    return 0;
}
