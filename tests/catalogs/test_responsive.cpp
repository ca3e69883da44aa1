#include "catalogs/CatalogForm.h"
#include "catalogs/Customers.h"
#include "catalogs/Goods.h"
#include "dbaccess/cancellation.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/query.h"
#include "dbaccess/status.h"
#include "dbaccess/transaction.h"
#include "dbaccess/worker.h"
#include "forms/application.h"
#include "forms/dbgrid.h"
#include "forms/findbox.h"
#include "forms/localwait.h"
#include "mainwindow/Main.h"
#include "reconnect/linkcut.h"
#include "reconnect/throughlink.h"
#include "startup/dMain.h"
#include "support/catalog.h"
#include "support/datamodule.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/testmain.h"

#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <mutex>

using namespace std::chrono_literals;
using qbtest::database;

namespace {

const QString lostText = QStringLiteral("The connection to the database was lost.");
const QString reconnectText = QStringLiteral("Reconnect to the database?");

QStringList listedNames(db::Query* query)
{
    QStringList names;
    while (query->canFetchMore())
        query->fetchMore();
    for (int row = 0; row < query->recordCount(); ++row)
        names << query->value(row, query->fieldIndex(QStringLiteral("NAME"))).toString();
    return names;
}

// While the window's thread waits for the database (busy() says when): what happened on a timer of its
// own, and keys typed one per search into a box, as a user typing on does.
class DuringWaits : public QObject
{
public:
    explicit DuringWaits(std::function<bool()> busy, QWidget* keysTo = nullptr, const QString& keys = {})
        : m_busy(std::move(busy)), m_keysTo(keysTo), m_keys(keys)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start();
    }
    int ticks = 0;                // the timer fired while the thread waited
    int keysTyped = 0;            // keys given to the box while a search ran
    int indicators = 0;           // ticks that saw the busy line in a window
    std::function<void()> onWait; // once, at the first tick of a wait

private:
    void tick()
    {
        if (!m_busy())
            return;
        ++ticks;
        if (QApplication::activeWindow() &&
            QApplication::activeWindow()->findChild<QLabel*>(QStringLiteral("lblDatabaseWait")))
            ++indicators;
        if (onWait)
            std::exchange(onWait, nullptr)();
        // One key per search: the next one only when the newer search runs.
        if (m_keysTo && keysTyped < m_keys.size() && m_searchSeen != m_searches) {
            QTest::keyClick(m_keysTo, m_keys.at(keysTyped).toLatin1());
            ++keysTyped;
            m_searchSeen = m_searches;
        }
    }

public:
    void searchStarted() { ++m_searches; }

private:
    std::function<bool()> m_busy;
    QWidget* m_keysTo;
    QString m_keys;
    int m_searches = 0;
    int m_searchSeen = -1;
    QTimer m_timer;
};

// Marks the time the window's list is being searched.
void watchSearches(ui::FindBox* box, bool& searching, std::function<void()> started = {})
{
    box->onFind = [&searching, started, onFind = box->onFind](const QString& text) {
        if (started)
            started();
        searching = true;
        const auto done = qScopeGuard([&] { searching = false; });
        onFind(text);
    };
}

} // namespace

class TestResponsive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A million goods, three of them kettles: an inner-text search reads them all.
        database().exec("INSERT INTO product (name, price) "
                        "WITH RECURSIVE n AS (SELECT 0 AS v FROM RDB$DATABASE UNION ALL "
                        "SELECT v + 1 FROM n WHERE v < 99) "
                        "SELECT 'Bolt M' || (a.v * 10000 + b.v * 100 + c.v), 1 FROM n a, n b, n c");
        database().exec("INSERT INTO product (name, price) VALUES ('Copper kettle', 30)");
        database().exec("INSERT INTO product (name, price) VALUES ('Enamel kettle', 25)");
        database().exec("INSERT INTO product (name, price) VALUES ('Kettle descaler', 4)");
        QVERIFY(qbtest::createDataModule());
    }
    void cleanupTestCase() { qbtest::destroyDataModule(); }
    void init()
    {
        qbtest::shownMessages().clear();
        ui::setOfferAfter(10s);
    }
    void cleanup()
    {
        QVERIFY(qbtest::waitForModalsDone());
        if (!dmMain->FDConnection->isOpen())
            dmMain->Reconnect();
    }

    // Typing on during the search of the million: every key arrives in the box, each newer text
    // cancels the running search, and the list finally shows the last text's matches.
    void typingOnDuringTheSearch()
    {
        auto window = qbtest::openCatalog("goods");
        ui::FindBox* box = window->edtFind;
        box->setFocus();
        bool searching = false;
        DuringWaits during([&] { return searching; }, box, QStringLiteral("ttle"));
        watchSearches(box, searching, [&] { during.searchStarted(); });
        QTest::keyClicks(box, "ke");
        QTRY_COMPARE_WITH_TIMEOUT(box->appliedText(), QStringLiteral("kettle"), qbtest::PatienceMs);
        QCOMPARE(box->text(), QStringLiteral("kettle"));
        QCOMPARE(during.keysTyped, 4);
        QVERIFY(during.ticks > 0);
        QCOMPARE(listedNames(window->ListQuery()),
                 (QStringList{"Kettle descaler", "Copper kettle", "Enamel kettle"}));
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    // Esc while the search runs cancels it on the server: the list stays as it was, no box says so.
    void escCancelsTheSearch()
    {
        auto window = qbtest::openCatalog("goods");
        db::Query* list = window->ListQuery();
        const QStringList before = {list->value(0, list->fieldIndex("NAME")).toString(),
                                    list->value(1, list->fieldIndex("NAME")).toString()};
        const int current = list->recNo();
        ui::FindBox* box = window->edtFind;
        box->setFocus();
        bool searching = false;
        watchSearches(box, searching);
        DuringWaits during([&] { return searching; });
        bool escaped = false;
        during.onWait = [&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            escaped = true;
        };
        QTest::keyClicks(box, "kettle");
        QTRY_VERIFY_WITH_TIMEOUT(escaped && !searching, qbtest::PatienceMs);
        QTest::qWait(FindBoxPause() * 2);
        QCOMPARE(box->appliedText(), QString());
        QCOMPARE(box->text(), QStringLiteral("kettle"));
        QCOMPARE((QStringList{list->value(0, list->fieldIndex("NAME")).toString(),
                              list->value(1, list->fieldIndex("NAME")).toString()}),
                 before);
        QCOMPARE(list->recNo(), current);
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    // Two waits at once: the statement the user sees waiting (its indicator shown in the window they
    // are in), and inside it other work begun meanwhile that shows nothing yet. Esc cancels the
    // statement whose indicator is shown, not the innermost wait; a second Esc then cancels the other.
    void escCancelsTheWaitShown()
    {
        auto window = qbtest::openCatalog("goods");
        qbtest::focus(window->edtFind);
        std::unique_ptr<db::Connection> seen = database().connect();
        std::unique_ptr<db::Connection> meanwhile = database().connect();
        std::mutex lock;
        QStringList ended; // the order in which the two statements ended on the worker
        // Counts on the server until it is cancelled; each in a transaction of its own connection.
        const auto count = [&](db::Connection* connection, const QString& name) {
            db::Transaction transaction(nullptr, name);
            transaction.setConnection(connection);
            transaction.start();
            db::Status status(connection->client());
            Firebird::IAttachment* attachment = connection->attachment();
            Firebird::ITransaction* tr = transaction.handle();
            try {
                connection->worker().run([&] {
                    const auto done = qScopeGuard([&] {
                        std::lock_guard guard(lock);
                        ended << name;
                    });
                    attachment->execute(&status, tr, 0,
                                        "EXECUTE BLOCK AS DECLARE i BIGINT = 0; BEGIN "
                                        "WHILE (i < 2000000000) DO i = i + 1; END",
                                        3, nullptr, nullptr, nullptr, nullptr);
                });
                QFAIL("the statement ran to its end");
            } catch (const db::DatabaseError& e) {
                QVERIFY2(db::isCancellation(e), qPrintable(e.message()));
            }
        };
        const auto endedSoFar = [&] {
            std::lock_guard guard(lock);
            return ended;
        };
        ui::setIndicatorAfter(0ms);
        const auto restore = qScopeGuard([] { ui::setIndicatorAfter(300ms); });
        QTimer escapes;
        escapes.setInterval(20);
        bool secondEsc = false;
        connect(&escapes, &QTimer::timeout, this, [&] {
            if (!secondEsc && !endedSoFar().isEmpty()) {
                secondEsc = true;
                QTest::keyClick(window->edtFind, Qt::Key_Escape);
            }
        });
        QTimer shown;
        shown.setInterval(20);
        connect(&shown, &QTimer::timeout, this, [&] {
            auto* indicator = window->findChild<QLabel*>(QStringLiteral("lblDatabaseWait"));
            if (!indicator || !indicator->isVisible())
                return;
            shown.stop();
            ui::setIndicatorAfter(24h); // the work begun now shows nothing
            QTimer::singleShot(0, this, [&] {
                QTest::keyClick(window->edtFind, Qt::Key_Escape);
                escapes.start();
            });
            count(meanwhile.get(), QStringLiteral("meanwhile"));
        });
        shown.start();
        count(seen.get(), QStringLiteral("seen"));
        QVERIFY(secondEsc);
        QCOMPARE(endedSoFar(), (QStringList{"seen", "meanwhile"}));
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    // Closing the window while its search runs cancels the search; the window then closes.
    void closingCancelsWhatTheWindowWaitsFor()
    {
        auto window = qbtest::openCatalog("goods");
        ui::FindBox* box = window->edtFind;
        box->setFocus();
        bool searching = false;
        watchSearches(box, searching);
        DuringWaits during([&] { return searching; });
        bool closed = false;
        during.onWait = [&] {
            window->close();
            closed = true;
        };
        QTest::keyClicks(box, "kettle");
        QTRY_VERIFY_WITH_TIMEOUT(closed && !searching, qbtest::PatienceMs);
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(box->appliedText(), QString());
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    // The box's pause ends while its list is being read for another reason (a Refresh): the search
    // cannot start inside that read, so it runs once the read has ended, not never.
    void searchAskedDuringAnotherReadOfItsList()
    {
        auto window = qbtest::openCatalog("goods");
        ui::FindBox* box = window->edtFind;
        box->setText(QStringLiteral("kettle"));
        box->applyNow(); // the re-read below is the search of the million
        db::Query* list = window->ListQuery();
        box->setText(QStringLiteral("kettle d"));
        DuringWaits during([] { return ui::isWaiting(); });
        list->refresh();
        QVERIFY(during.ticks * 20 > FindBoxPause()); // the box's pause ended during the re-read
        QTRY_COMPARE_WITH_TIMEOUT(box->appliedText(), QStringLiteral("kettle d"), qbtest::PatienceMs);
        QCOMPARE(listedNames(list), QStringList{"Kettle descaler"});
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    // A window closed while its list is read again for another's sake (reconnecting re-reads every
    // list, and the user is in another window): its tab goes at once, and the window goes once the
    // read has ended, not under it.
    void closedWhileItsListIsReadElsewhere()
    {
        TMainForm main;
        MainForm = &main;
        const auto noMain = qScopeGuard([] { MainForm = nullptr; });
        main.show();
        main.CreateMDIChildForm(TClassFrom::of<TGoodsForm>());
        QPointer<ui::Form> goods = main.tabWindow(main.mdiChildrenTabs->currentIndex());
        auto* box = goods->findChild<ui::FindBox*>(QStringLiteral("edtFind"));
        box->setText(QStringLiteral("kettle")); // the list read again is the search of the million
        box->applyNow();
        main.CreateMDIChildForm(TClassFrom::of<TCustomerForm>());
        QPointer<ui::Form> customers = main.tabWindow(main.mdiChildrenTabs->currentIndex());
        qbtest::focus(customers->findChild<ui::DBGrid*>());
        DuringWaits during([] { return ui::isWaiting(); });
        bool closed = false;
        during.onWait = [&] {
            goods->findChild<QAction*>(QStringLiteral("actExit"))->trigger();
            closed = true;
            QCOMPARE(main.mdiChildrenTabs->count(), 1);
        };
        dmMain->Reconnect();
        QVERIFY(closed);
        QTRY_VERIFY(!goods);
        QVERIFY(customers);
        QCOMPARE(main.mdiChildrenTabs->count(), 1);
        QVERIFY(qobject_cast<TCatalogForm*>(customers.data())->ListQuery()->isActive());
        QCOMPARE(qbtest::shownMessages(), QStringList());
    }

    // A server that stops answering in the middle of a statement: the window keeps painting and shows
    // that it waits; it offers to keep waiting or to give up, again after each Keep waiting; Give up
    // ends the attachment, and the lost-connection path offers to reconnect.
    void serverThatStopsAnswering()
    {
        ui::setOfferAfter(1500ms);
        LinkCut link;
        ThroughLink through(link);
        auto window = qbtest::openCatalog("goods");
        qbtest::focus(window->DBGrid); // the window the user is in waits
        int paints = 0;
        PaintCounter counter(window.get(), paints);
        DuringWaits during([] { return ui::isWaiting(); });
        QStringList offers;
        bool indicatorShown = false;
        const auto answer = [&](const QString& button) {
            return [&, button](QWidget* box) {
                offers << box->objectName() + u'/' + qbtest::boxText(box);
                indicatorShown = indicatorShown || window->findChild<QLabel*>("lblDatabaseWait");
                window->update();
                QTest::qWait(100);
                qbtest::clickButton(box, button);
            };
        };
        qbtest::whenModal(answer("btnKeepWaiting"));
        qbtest::whenModal(answer("btnGiveUp"));
        qbtest::answerMessageBox(QMessageBox::Ok); // the connection was lost
        qbtest::answerMessageBox(QMessageBox::No); // reconnect?
        link.cutAtNextRequest(LinkCut::Cut::HoldAnswers);
        paints = 0;
        qbtest::triggerAction(window.get(), "actRefresh");
        QVERIFY(qbtest::waitForModalsDone());
        const QString offer = QStringLiteral("WaitOffer/The database has not answered for 1 seconds.");
        QCOMPARE(offers, (QStringList{offer, offer}));
        QVERIFY(indicatorShown);
        QVERIFY(paints > 0);
        QVERIFY(during.ticks > 0);
        QCOMPARE(qbtest::shownMessages().mid(2), (QStringList{lostText, reconnectText}));
        QVERIFY(!dmMain->FDConnection->isOpen());
    }

    // A server that takes the connection but never answers the login, at a reconnection: the window
    // keeps handling its events while the attach waits, and the attach ends at the connection's timeout.
    void silentServerAtReconnect()
    {
        LinkCut link;
        link.cutAtNextRequest(LinkCut::Cut::HoldAnswers);
        const QStringList params = dmMain->FDConnection->params();
        const auto restore = qScopeGuard([&] { dmMain->FDConnection->setParams(params); });
        dmMain->FDConnection->setParam("Server", "127.0.0.1");
        dmMain->FDConnection->setParam("Port", QString::number(link.port()));
        dmMain->FDConnection->setParam("ConnectTimeout", "2");
        DuringWaits during([] { return ui::isWaiting(); });
        try {
            dmMain->Reconnect();
            QFAIL("a server that never answered let the program in");
        } catch (const db::DatabaseError&) {
        }
        QVERIFY(!dmMain->FDConnection->isOpen());
        QVERIFY(during.ticks > 0);
    }

private:
    static int FindBoxPause() { return ui::FindBox::PauseMs; }

    class PaintCounter : public QObject
    {
    public:
        PaintCounter(QWidget* window, int& paints) : m_paints(paints) { window->installEventFilter(this); }

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && ui::isWaiting())
                ++m_paints;
            return false;
        }

    private:
        int& m_paints;
    };
};

QBTEST_MAIN(TestResponsive)
#include "test_responsive.moc"
