// A long day of use, driven from the program's own event loop as a user drives it: round after round
// the main window opens Goods, Customers and Invoices; in each it searches, runs the editor dialogs
// (cancelled and saved), asks a question that is answered No, exports the list to CSV and closes the
// window again; the register also runs the invoice and line editors and saves an invoice as PDF; and
// once per round the connection is lost and restored. Every modal window is answered only after it
// has been painted, as a user sees it before pressing a button. Prints how much the heap and the
// resident size grow per round once the caches are filled, against the heap an open goods editor
// takes, measured in the same run.

#include "benchsupport.h"
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/findbox.h"
#include "forms/form.h"
#include "invoices/Invoice.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <functional>
#include <malloc.h>
#include <memory>

namespace {

using namespace bench;

// 400 rounds, or QB_LONGDAY_ROUNDS; the first quarter fills the caches.
int roundsToRun()
{
    const int asked = qEnvironmentVariableIntValue("QB_LONGDAY_ROUNDS");
    return asked >= 8 ? asked : 400;
}
const int Rounds = roundsToRun();
const int MeasureFrom = Rounds / 4;
constexpr int StuckMs = 20000;

// Heap and resident size with the freed memory given back first, so that only what is held counts.
Memory memoryTrimmed()
{
    malloc_trim(0);
    return memoryNow();
}

// The windows painted so far and still alive.
class PaintWatch : public QObject
{
public:
    using QObject::QObject;
    bool painted(QWidget* window) const { return m_painted.contains(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            if (!m_painted.contains(window)) {
                m_painted.insert(window);
                connect(window, &QObject::destroyed, this, [this, window] { m_painted.remove(window); });
            }
        }
        return false;
    }

private:
    QSet<QWidget*> m_painted;
};

// Answers the next modal windows, first in first out, each once it has been painted, from the event
// loop. A modal window left unanswered ends the run.
class Answers : public QObject
{
public:
    explicit Answers(PaintWatch* paints) : QObject(qApp), m_paints(paints)
    {
        m_poll.setInterval(1);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
        m_open.start();
    }

    void expect(std::function<void(QWidget*)> answer) { m_queue.push_back(std::move(answer)); }
    bool idle() const { return m_queue.empty() && !QApplication::activeModalWidget(); }

private:
    void poll()
    {
        QWidget* window = QApplication::activeModalWidget();
        if (window != m_current) {
            m_current = window;
            m_open.restart();
        }
        if (!window)
            return;
        if (m_answered.contains(window) || m_queue.empty() || !m_paints->painted(window) ||
            !window->isVisible()) {
            if (m_open.elapsed() > StuckMs) {
                const auto* box = qobject_cast<QMessageBox*>(window);
                fail(QStringLiteral("\"%1\" stayed open %2")
                         .arg(window->windowTitle(), box ? box->text() : QString()));
            }
            return;
        }
        std::function<void(QWidget*)> answer = std::move(m_queue.front());
        m_queue.pop_front();
        m_answered.insert(window);
        connect(window, &QObject::destroyed, this, [this, window] { m_answered.remove(window); });
        // A queued call: the answer may open a modal window of its own, and this timer must keep firing.
        QPointer<QWidget> target(window);
        QMetaObject::invokeMethod(
            this,
            [target, answer] {
                if (target)
                    answer(target);
            },
            Qt::QueuedConnection);
    }

    PaintWatch* m_paints;
    QPointer<QWidget> m_current; // the modal window on top since m_open started
    QTimer m_poll;
    QElapsedTimer m_open;
    std::deque<std::function<void(QWidget*)>> m_queue;
    QSet<QWidget*> m_answered;
};

Answers* answers = nullptr;

void press(const QString& button)
{
    answers->expect([button](QWidget* window) {
        auto* target = window->findChild<QAbstractButton*>(button);
        if (!target)
            fail(QStringLiteral("no button %1 in \"%2\"").arg(button, window->windowTitle()));
        target->click();
    });
}

void answerBox(QMessageBox::StandardButton button)
{
    answers->expect([button](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || !box->button(button))
            fail(QStringLiteral("\"%1\" is no message box with that button").arg(window->windowTitle()));
        box->button(button)->click();
    });
}

void chooseFile(const QString& fileName)
{
    QFile::remove(fileName);
    answers->expect([fileName](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (!dialog)
            fail(QStringLiteral("\"%1\" is no file dialog").arg(window->windowTitle()));
        // Typed into the name box, whole, and confirmed as its Save button does.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            fail(QStringLiteral("no name box in \"%1\"").arg(window->windowTitle()));
        name->setText(fileName);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

void checkWritten(const QString& fileName)
{
    if (QFileInfo(fileName).size() == 0)
        fail(QStringLiteral("%1 was not written").arg(fileName));
}

QAction* actionOf(QObject* window, const char* name)
{
    auto* action = window->findChild<QAction*>(QLatin1String(name));
    if (!action)
        fail(QStringLiteral("no action %1").arg(QLatin1String(name)));
    return action;
}

ui::Form* currentWindow()
{
    return MainForm->tabWindow(MainForm->mdiChildrenTabs->currentIndex());
}

// The steps of the day, each run from the event loop once every modal window of the one before has
// been answered and closed; a step that fails ends the run with its name.
class Script : public QObject
{
public:
    Script() : QObject(qApp)
    {
        m_next.setInterval(1);
        connect(&m_next, &QTimer::timeout, this, [this] { step(); });
    }
    void add(const QString& name, std::function<void()> step) { m_steps.push_back({name, std::move(step)}); }
    // Runs the rounds, each one's steps added by addRound(round) when the one before is done: steps
    // made up front would give their memory back round after round and hide as much growth.
    void run(int rounds, std::function<void(int round)> addRound)
    {
        m_rounds = rounds;
        m_addRound = std::move(addRound);
        m_next.start();
        QApplication::exec();
    }

private:
    struct Step
    {
        QString name;
        std::function<void()> call;
    };

    void step()
    {
        if (!answers->idle())
            return;
        if (m_steps.empty() && m_round < m_rounds)
            m_addRound(m_round++);
        if (m_steps.empty()) {
            m_next.stop();
            QApplication::quit();
            return;
        }
        Step current = std::move(m_steps.front());
        m_steps.pop_front();
        if (m_trace)
            std::fprintf(stderr, "step %d: %s\n", m_round, qPrintable(current.name));
        try {
            current.call();
        } catch (const std::exception& e) {
            fail(QStringLiteral("%1: %2").arg(current.name, ui::innermostMessage(e)));
        }
    }

    QTimer m_next;
    const bool m_trace = qEnvironmentVariableIsSet("QB_LONGDAY_TRACE");
    int m_rounds = 0;
    int m_round = 0;
    std::function<void(int)> m_addRound;
    std::deque<Step> m_steps;
};

struct Figures
{
    Memory atStart{}, atMeasure{}, atEnd{};
    long long editorHeap = 0; // an open goods editor's share of the heap
};

// Another user, an administrator, ends the program's attachment; the program notices at its next call.
class Administrator
{
public:
    Administrator(const QString& path, const QString& password)
    {
        m_connection.setClientLibrary(clientLibrary());
        m_connection.setParams({QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=TCPIP"),
                                QStringLiteral("Server=localhost"), QStringLiteral("Database=") + path,
                                QStringLiteral("CharacterSet=UTF8"), QStringLiteral("User_Name=SYSDBA"),
                                QStringLiteral("Password=") + password});
        m_connection.open();
        m_transaction.setConnection(&m_connection);
    }
    void dropAttachment(int id)
    {
        m_transaction.start();
        db::Command command;
        command.setConnection(&m_connection);
        command.setTransaction(&m_transaction);
        command.setSql({QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id)});
        command.execute();
        m_transaction.commit();
    }

private:
    db::Connection m_connection;
    db::Transaction m_transaction;
};

int attachmentId()
{
    return db::selectRow(dmMain->FDConnection, dmMain->trRead,
                         QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"))
        .at(0)
        .toInt();
}

void search(ui::Form* window, const QString& text)
{
    auto* box = window->findChild<ui::FindBox*>(QStringLiteral("edtFind"));
    if (!box)
        fail(QStringLiteral("no find box in %1").arg(window->windowTitle()));
    box->setText(text);
    box->applyNow();
}

// A catalog window: searched, its editor cancelled and saved, a deletion declined, exported, closed.
void addCatalogSteps(Script& script, QAction* menuItem, const QString& csv, Figures* measureEditor)
{
    const QString label = menuItem->objectName();
    script.add(label + QStringLiteral(": open"), [menuItem] { menuItem->trigger(); });
    script.add(label + QStringLiteral(": find"), [] { search(currentWindow(), QStringLiteral("a")); });
    script.add(label + QStringLiteral(": find cleared"), [] { search(currentWindow(), QString()); });
    script.add(label + QStringLiteral(": editor cancelled"), [measureEditor] {
        ui::Form* window = currentWindow();
        if (measureEditor) {
            const long long before = memoryTrimmed().heap;
            answers->expect([measureEditor, before](QWidget* dialog) {
                measureEditor->editorHeap = memoryTrimmed().heap - before;
                dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtn2"))->click();
            });
        } else {
            press(QStringLiteral("BitBtn2"));
        }
        actionOf(window, "actEditRecord")->trigger();
    });
    script.add(label + QStringLiteral(": editor saved"), [] {
        press(QStringLiteral("BitBtn1"));
        actionOf(currentWindow(), "actEditRecord")->trigger();
    });
    script.add(label + QStringLiteral(": deletion declined"), [] {
        answerBox(QMessageBox::No);
        actionOf(currentWindow(), "actDeleteRecord")->trigger();
    });
    script.add(label + QStringLiteral(": export"), [csv] {
        chooseFile(csv);
        actionOf(currentWindow(), "actExport")->trigger();
        checkWritten(csv);
    });
    script.add(label + QStringLiteral(": close"), [] { actionOf(currentWindow(), "actExit")->trigger(); });
}

// The register's current row moved to the first invoice in one of these states (the list's state codes).
void goToInvoice(const QStringList& states)
{
    auto* window = qobject_cast<TInvoiceForm*>(currentWindow());
    db::Query* invoices = window->qryInvoice;
    for (invoices->first();
         !states.contains(invoices->fieldByName(QStringLiteral("INVOICE_STATE")).asString());
         invoices->next()) {
        if (invoices->recNo() + 1 >= invoices->recordCount())
            fail(QStringLiteral("no invoice in the states ") + states.join(u' '));
    }
}

// The register on an invoice that is not paid: the invoice editor cancelled, a line edited and saved,
// a new line cancelled, searched, exported, the invoice saved as PDF, closed.
void addRegisterSteps(Script& script, const QString& csv, const QString& pdf)
{
    script.add(QStringLiteral("register: open register"), [] { MainForm->miInvoice->trigger(); });
    script.add(QStringLiteral("register: invoice not issued"),
               [] { goToInvoice({QStringLiteral("Draft")}); });
    script.add(QStringLiteral("register: invoice editor cancelled"), [] {
        press(QStringLiteral("BitBtn2"));
        actionOf(currentWindow(), "actEditInvoice")->trigger();
    });
    script.add(QStringLiteral("register: line editor saved"), [] {
        press(QStringLiteral("BitBtn1"));
        actionOf(currentWindow(), "actEditInvoiceLine")->trigger();
    });
    script.add(QStringLiteral("register: new line cancelled"), [] {
        press(QStringLiteral("BitBtn2"));
        actionOf(currentWindow(), "actAddInvoiceLine")->trigger();
    });
    script.add(QStringLiteral("register: find"), [] { search(currentWindow(), QStringLiteral("a")); });
    script.add(QStringLiteral("register: find cleared"), [] { search(currentWindow(), QString()); });
    script.add(QStringLiteral("register: export"), [csv] {
        chooseFile(csv);
        actionOf(currentWindow(), "actExport")->trigger();
        checkWritten(csv);
    });
    // An issued invoice: the PDF of a draft would first ask to issue it, and an issued one can no longer
    // take the line edits of the next round.
    script.add(QStringLiteral("register: PDF"), [pdf] {
        goToInvoice({QStringLiteral("Issued"), QStringLiteral("Overdue"), QStringLiteral("Paid")});
        chooseFile(pdf);
        actionOf(currentWindow(), "actInvoicePdf")->trigger();
        checkWritten(pdf);
    });
    script.add(QStringLiteral("register: close"), [] { actionOf(currentWindow(), "actExit")->trigger(); });
}

// The attachment dropped by the administrator while the goods are open: Refresh meets it, the error
// box is confirmed and the offer to reconnect answered Yes.
void addReconnectionSteps(Script& script, Administrator& administrator)
{
    script.add(QStringLiteral("reconnection: open goods"), [] { MainForm->miGoods->trigger(); });
    script.add(QStringLiteral("reconnection: reconnection"), [&administrator] {
        administrator.dropAttachment(attachmentId());
        answerBox(QMessageBox::Ok);
        answerBox(QMessageBox::Yes);
        actionOf(currentWindow(), "actRefresh")->trigger();
    });
    script.add(QStringLiteral("reconnection: close"), [] {
        if (!qobject_cast<TGoodsForm*>(currentWindow())->qryGoods->isActive())
            fail(QStringLiteral("the goods were not read again after reconnecting"));
        actionOf(currentWindow(), "actExit")->trigger();
    });
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    // A folder of this run's own: runs side by side never meet in it.
    const QString directory =
        QDir::tempPath() +
        QStringLiteral("/quillbrook-bench-longday-%1").arg(QCoreApplication::applicationPid());
    makeServerWritable(directory);
    const QString path =
        directory + QStringLiteral("/longday-%1.fdb").arg(QCoreApplication::applicationPid());
    const QString password = sysdbaPassword();
    runIsql(QStringLiteral("CREATE DATABASE 'localhost:%1' DEFAULT CHARACTER SET UTF8;\n").arg(path) +
                readSource(QStringLiteral("database/schema.sql")) + QStringLiteral("\n") +
                readSource(QStringLiteral("database/demo.sql")),
            password);
    const QString files =
        QDir::tempPath() + QStringLiteral("/quillbrook-longday-%1").arg(app.applicationPid());
    QDir().mkpath(files);

    auto* paints = new PaintWatch(&app);
    app.installEventFilter(paints);
    answers = new Answers(paints);

    const QString config = connectDataModule(path, password);
    MainForm = new TMainForm();
    MainForm->show();
    auto administrator = std::make_unique<Administrator>(path, password);

    const bool verbose = qEnvironmentVariableIsSet("QB_LONGDAY_VERBOSE");
    Figures figures;
    Script script;
    // The last "round" only measures.
    script.run(Rounds + 1, [&](int round) {
        if (round == 0)
            script.add(QStringLiteral("measure"), [&figures] { figures.atStart = memoryTrimmed(); });
        // Qt trims its pixmap cache of pictures unused for a while: what the first rounds alone painted
        // would leave it during the measured rounds and hide as much growth. Emptied a round before,
        // it holds only what the rounds themselves paint again.
        if (round == MeasureFrom - 1)
            script.add(QStringLiteral("measure"), [] { QPixmapCache::clear(); });
        if (round == MeasureFrom)
            script.add(QStringLiteral("measure"), [&figures] { figures.atMeasure = memoryTrimmed(); });
        if (round == Rounds) {
            script.add(QStringLiteral("measure"), [&figures] { figures.atEnd = memoryTrimmed(); });
            return;
        }
        addCatalogSteps(script, MainForm->miGoods, files + QStringLiteral("/goods.csv"),
                        round == MeasureFrom ? &figures : nullptr);
        addCatalogSteps(script, MainForm->miCustomers, files + QStringLiteral("/customers.csv"), nullptr);
        addRegisterSteps(script, files + QStringLiteral("/invoices.csv"),
                         files + QStringLiteral("/invoice.pdf"));
        addReconnectionSteps(script, *administrator);
        if (verbose && round % 50 == 0) {
            script.add(QStringLiteral("report"), [round] {
                const Memory now = memoryTrimmed();
                std::printf("round %3d: heap %lld KiB, RSS %lld KiB\n", round, now.heap / 1024,
                            now.rss / 1024);
                std::fflush(stdout);
            });
        }
    });

    const int tabs = MainForm->mdiChildrenTabs->count();
    administrator.reset();
    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config);
    QDir(files).removeRecursively();
    runIsql(QStringLiteral("CONNECT 'localhost:%1';\nDROP DATABASE;\n").arg(path), password);
    QDir(directory).removeRecursively();
    if (tabs != 0)
        fail(QStringLiteral("%1 tabs were left open").arg(tabs));

    const double early = double(figures.atMeasure.heap - figures.atStart.heap) / MeasureFrom;
    const double perRound = double(figures.atEnd.heap - figures.atMeasure.heap) / (Rounds - MeasureFrom);
    const double rssPerRound = double(figures.atEnd.rss - figures.atMeasure.rss) / (Rounds - MeasureFrom);
    std::printf("%d rounds of Goods, Customers and Invoices with their editors, find, export, PDF and a "
                "reconnection\n",
                Rounds);
    std::printf("rounds 0-%d (caches filling): heap %+.2f KiB per round\n", MeasureFrom, early / 1024);
    std::printf("rounds %d-%d: heap %+.2f KiB per round, RSS %+.2f KiB per round\n", MeasureFrom, Rounds,
                perRound / 1024, rssPerRound / 1024);
    std::printf("an open goods editor takes %.2f KiB of heap\n", double(figures.editorHeap) / 1024);
    std::printf("growth per round against an open goods editor's heap: %.4f\n",
                figures.editorHeap > 0 ? perRound / double(figures.editorHeap) : 0.0);
    std::printf("GROWTH %.2f KiB per round (goal: under 0.2 KiB)\n", perRound / 1024);
    // The goal is a growth per round, whatever an editor takes: the ratio is against the goal itself.
    std::printf("RATIO heap growth per round against the goal of 0.2 KiB: %.2f\n", perRound / 1024 / 0.2);
    return 0;
}
