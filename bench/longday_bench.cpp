// A long day of use: the main window opens Goods, Invoices and Customers in turn, each with its editor
// dialog once, and closes them again, round after round, on a database of its own with the demo data.
// Prints how much the heap and the resident size grow per round once the caches are filled, measured
// against the growth of the first rounds in the same run.

#include "catalogs/CatalogForm.h"
#include "forms/application.h"
#include "forms/form.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int Rounds = 400;
constexpr int MeasureFrom = 100;

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "longday_bench: %s\n", qPrintable(message));
    std::exit(1);
}

QString sysdbaPassword()
{
    const QString fromEnvironment = qEnvironmentVariable("ISC_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("set ISC_PASSWORD to the SYSDBA password (cannot read %1)").arg(file.fileName()));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("ISC_PASSWORD="))
            return QString::fromUtf8(line.mid(13)).remove(QLatin1Char('"')).trimmed();
    }
    fail(QStringLiteral("no ISC_PASSWORD line in %1").arg(file.fileName()));
}

// isql-fb gets the script on its standard input and the password in its environment, so no secret
// shows in a process list.
void runIsql(const QString& script, const QString& password)
{
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    if (!isql.waitForStarted())
        fail(QStringLiteral("cannot start isql-fb: %1").arg(isql.errorString()));
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const QString output = QString::fromUtf8(isql.readAll());
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("isql-fb failed:\n%1").arg(output));
}

QString readSource(const char* file)
{
    QFile f(QStringLiteral(QB_SOURCE_DIR "/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

struct Memory
{
    long long heap; // bytes handed out by malloc
    long long rss;  // resident bytes
};

Memory memoryNow()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return {static_cast<long long>(info.uordblks + info.hblkhd), resident * sysconf(_SC_PAGESIZE)};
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

void answerLogin(const QString& user, const QString& password)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, user, password] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto* edtUser = dialog->findChild<QLineEdit*>(QStringLiteral("edtUser"));
        auto* edtPassword = dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"));
        if (!edtUser || !edtPassword || !ok)
            return;
        timer->stop();
        timer->deleteLater();
        edtUser->setText(user);
        edtPassword->setText(password);
        ok->click();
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
    QDir().mkpath(directory);
    // The server runs as its own user: the directory must be writable for it.
    QFile::setPermissions(directory,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString path =
        directory + QStringLiteral("/longday-%1.fdb").arg(QCoreApplication::applicationPid());
    const QString password = sysdbaPassword();
    runIsql(QStringLiteral("CREATE DATABASE 'localhost:%1' DEFAULT CHARACTER SET UTF8;\n").arg(path) +
                readSource("database/schema.sql") + QStringLiteral("\n") + readSource("database/demo.sql"),
            password);

    QFile config(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(config.fileName()));
    config.write(QStringLiteral("[connection]\nDriverID=FB\nProtocol=TCPIP\nServer=localhost\nDatabase=%1\n"
                                "CharacterSet=UTF8\nUser_Name=SYSDBA\n")
                     .arg(path)
                     .toUtf8());
    config.close();
    answerLogin(QStringLiteral("SYSDBA"), password);
    dmMain = new TdmMain(nullptr);
    if (dmMain->Terminated())
        fail(QStringLiteral("the data module did not connect"));
    MainForm = new TMainForm();
    MainForm->show();
    QApplication::processEvents();

    const bool verbose = qEnvironmentVariableIsSet("QB_LONGDAY_VERBOSE");
    Memory atStart{}, atMeasure{}, atEnd{};
    for (int round = 0; round <= Rounds; ++round) {
        if (round == 0)
            atStart = memoryNow();
        if (round == MeasureFrom)
            atMeasure = memoryNow();
        if (round == Rounds) {
            atEnd = memoryNow();
            break;
        }
        useWindow(MainForm->miGoods, "actEditRecord", QStringLiteral("BitBtn1"));
        useWindow(MainForm->miInvoice, "actEditInvoice", QStringLiteral("BitBtn2"));
        useWindow(MainForm->miCustomers, "actEditRecord", QStringLiteral("BitBtn1"));
        if (verbose && round % 50 == 0) {
            const Memory now = memoryNow();
            std::printf("round %3d: heap %lld KiB, RSS %lld KiB\n", round, now.heap / 1024, now.rss / 1024);
        }
    }
    const int tabs = MainForm->mdiChildrenTabs->count();
    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config.fileName());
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
