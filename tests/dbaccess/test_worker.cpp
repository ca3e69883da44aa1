#include "dbaccess/cancellation.h"
#include "dbaccess/client.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/field.h"
#include "dbaccess/query.h"
#include "dbaccess/status.h"
#include "dbaccess/transaction.h"
#include "dbaccess/worker.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QtTest>
#include <thread>

using namespace db;

namespace {

// Counts on the server for far longer than any test waits, checking for a cancel as it goes.
const char* const longStatement = "EXECUTE BLOCK AS DECLARE i BIGINT = 0; BEGIN "
                                  "WHILE (i < 2000000000) DO i = i + 1; END";

void executeOn(Connection* connection, Transaction* transaction, const char* sql)
{
    Status status(connection->client());
    Firebird::IAttachment* attachment = connection->attachment();
    Firebird::ITransaction* tr = transaction->handle();
    connection->worker().run(
        [&] { attachment->execute(&status, tr, 0, sql, 3, nullptr, nullptr, nullptr, nullptr); });
}

int selectOne(Connection* connection, Transaction* transaction)
{
    Status status(connection->client());
    Firebird::IAttachment* attachment = connection->attachment();
    Firebird::ITransaction* tr = transaction->handle();
    return connection->worker().call([&] {
        Handle<Firebird::IResultSet> rs(attachment->openCursor(&status, tr, 0, "SELECT 1 FROM RDB$DATABASE",
                                                               3, nullptr, nullptr, nullptr, nullptr, 0));
        return rs ? 1 : 0;
    });
}

// While a waiter asks the server what runs there, the monitoring query's own wait comes to the same
// waiter: it is waited out there (see waitedOut).
bool g_asking = false;

bool waitedOut(Wait& wait)
{
    if (!g_asking)
        return false;
    wait.waitFor(-1);
    return true;
}

// Waits until the long statement runs on the server, as another attachment sees it: a cancel sent
// before it arrived would stop nothing. False when the waited-for work ended first.
bool untilLongStatementRuns(Wait& wait)
{
    for (;;) {
        g_asking = true;
        const int running =
            qbtest::database()
                .selectValue(QStringLiteral("SELECT COUNT(*) FROM mon$statements WHERE mon$state = 1 "
                                            "AND mon$sql_text CONTAINING '2000000000'"))
                .toInt();
        g_asking = false;
        if (running > 0)
            return true;
        if (wait.waitFor(10))
            return false;
    }
}

// The waiting thread's side, as a test sets it.
struct WaiterScope
{
    explicit WaiterScope(Waiter waiter) { setWaiter(std::move(waiter)); }
    ~WaiterScope() { setWaiter({}); }
};

} // namespace

class TestWorker : public QObject
{
    Q_OBJECT

    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Transaction> m_transaction;

private slots:
    void init()
    {
        m_connection = qbtest::database().connect();
        m_transaction = std::make_unique<Transaction>(nullptr, "trTest");
        m_transaction->setConnection(m_connection.get());
        m_transaction->start();
    }
    void cleanup()
    {
        m_transaction.reset();
        m_connection.reset();
    }

    void workRunsAwayInOrderWithItsResultAndError()
    {
        Worker& worker = m_connection->worker();
        std::vector<int> order;
        std::thread::id away;
        for (int i = 0; i < 3; ++i)
            QCOMPARE(worker.call([&] {
                away = std::this_thread::get_id();
                order.push_back(i);
                return i * 2;
            }),
                     i * 2);
        QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        QVERIFY(away != std::this_thread::get_id());
        // Work inside work runs at once on the worker, not queued behind itself.
        QCOMPARE(worker.call([&] { return worker.call([] { return 7; }); }), 7);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 worker.run([] { throw DatabaseError("refused", 335544321); }));
        QVERIFY(!worker.isBusy());
    }

    // The waiting thread is free while the statement runs: it cancels it, and the attachment serves the
    // next statement.
    void cancelStopsTheRunningStatement()
    {
        bool waitedFree = false;
        WaiterScope waiter([&](Wait& wait) {
            if (waitedOut(wait))
                return;
            waitedFree = untilLongStatementRuns(wait);
            wait.cancel();
        });
        try {
            executeOn(m_connection.get(), m_transaction.get(), longStatement);
            QFAIL("the statement ran to its end");
        } catch (const DatabaseError& e) {
            QVERIFY2(isCancellation(e), qPrintable(e.message()));
        }
        QVERIFY(waitedFree);
        QCOMPARE(selectOne(m_connection.get(), m_transaction.get()), 1);
    }

    // A cancel that comes once the statement has ended reaches no later statement.
    void lateCancelReachesNothingElse()
    {
        {
            WaiterScope waiter([&](Wait& wait) {
                wait.waitFor(-1);
                wait.cancel();
            });
            QCOMPARE(selectOne(m_connection.get(), m_transaction.get()), 1);
        }
        QCOMPARE(selectOne(m_connection.get(), m_transaction.get()), 1);
        executeOn(m_connection.get(), m_transaction.get(),
                  "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 200000) DO i = i + 1; END");
    }

    // Work cancelled before the worker took it up never runs.
    void queuedWorkCancelledNeverRuns()
    {
        Worker& worker = m_connection->worker();
        bool ran = false;
        WaiterScope waiter([&](Wait& wait) {
            // Work handed in while other work waits: the waiter of the first hands in the second.
            static bool inner = false;
            if (waitedOut(wait))
                return;
            if (inner) {
                wait.cancel();
                return;
            }
            inner = true;
            QVERIFY(untilLongStatementRuns(wait)); // a cancel then stops it
            try {
                worker.run([&] { ran = true; });
            } catch (const DatabaseError& e) {
                QVERIFY(isCancellation(e));
            }
            inner = false;
            wait.cancel();
        });
        try {
            executeOn(m_connection.get(), m_transaction.get(), longStatement);
            QFAIL("the statement ran to its end");
        } catch (const DatabaseError& e) {
            QVERIFY(isCancellation(e));
        }
        QVERIFY(!ran);
    }

    // While a list's rows are on their way the waiting thread may paint: the list offers no fetch then,
    // and a second read asked meanwhile lets the running one stand, which then shows its rows.
    void listBeingReadTakesNoFetchNorSecondRead()
    {
        qbtest::database().reset();
        qbtest::database().exec("INSERT INTO customer (customer_id, name, phone) "
                                "WITH RECURSIVE n AS (SELECT 1 AS v FROM RDB$DATABASE UNION ALL "
                                "SELECT v + 1 FROM n WHERE v < 120) "
                                "SELECT v, 'Customer ' || LPAD(v, 3, '0'), '1' FROM n");
        m_transaction->commit(); // a snapshot that sees them
        m_transaction->start();
        Query query(nullptr, "qryCustomer");
        query.setConnection(m_connection.get());
        query.setTransaction(m_transaction.get());
        query.setSql({"SELECT customer_id, name FROM customer ORDER BY name"});
        query.open();
        QVERIFY(query.canFetchMore());
        int waits = 0;
        bool fetchOffered = false;
        bool secondReadRefused = false;
        {
            WaiterScope waiter([&](Wait& wait) {
                ++waits;
                fetchOffered = fetchOffered || query.canFetchMore();
                if (waits == 1) {
                    try {
                        query.refresh();
                    } catch (const std::exception& e) {
                        secondReadRefused = isCancellation(e);
                    }
                }
                wait.waitFor(-1);
            });
            query.requery({"SELECT customer_id, name FROM customer WHERE customer_id > 100 ORDER BY name"});
        }
        QVERIFY(waits > 0);
        QVERIFY(!fetchOffered);
        QVERIFY(secondReadRefused);
        QCOMPARE(query.recordCount(), 20);
        QCOMPARE(query.fieldByName("NAME").asString(), QStringLiteral("Customer 101"));
    }

    // A list's first read, while its rows are on their way, keeps its statement: a new text asked
    // meanwhile (a search whose pause ended) is refused, and the read shows the rows it asked for.
    void firstReadKeepsItsStatement()
    {
        Query query(nullptr, "qryRelations");
        query.setConnection(m_connection.get());
        query.setTransaction(m_transaction.get());
        query.setSql({"SELECT rdb$relation_name AS name FROM rdb$relations ORDER BY 1"});
        QStringList refused;
        {
            WaiterScope waiter([&](Wait& wait) {
                for (const auto& ask : std::initializer_list<std::pair<const char*, std::function<void()>>>{
                         {"requery", [&] { query.requery({"SELECT 1 AS one FROM rdb$database"}); }},
                         {"setSql", [&] { query.setSql({"SELECT 1 AS one FROM rdb$database"}); }}}) {
                    try {
                        ask.second();
                    } catch (const std::exception& e) {
                        if (isCancellation(e) && !refused.contains(ask.first))
                            refused << ask.first;
                    }
                }
                wait.waitFor(-1);
            });
            query.open();
        }
        QCOMPARE(refused, (QStringList{"requery", "setSql"}));
        QVERIFY(query.isActive());
        QVERIFY(query.fieldIndex("NAME") >= 0);
        QVERIFY(query.recordCount() > 1);
    }

    // What destructors hand away is waited for without the waiter, which handles events: an event
    // handled then may delete what is being destroyed (a window's list, with the window around it).
    void destructorsWaitWithoutEvents()
    {
        auto query = std::make_unique<Query>(nullptr, "qryCustomer");
        query->setConnection(m_connection.get());
        query->setTransaction(m_transaction.get());
        query->setSql({"SELECT rdb$relation_name FROM rdb$relations"}); // more than a block: cursor open
        query->open();
        QVERIFY(query->canFetchMore());
        auto transaction = std::make_unique<Transaction>(nullptr, "trOther");
        transaction->setConnection(m_connection.get());
        transaction->start();
        int waits = 0;
        WaiterScope waiter([&](Wait& wait) {
            ++waits;
            wait.waitFor(-1);
        });
        query.reset();
        transaction.reset();
        QCOMPARE(waits, 0);
        QCOMPARE(selectOne(m_connection.get(), m_transaction.get()), 1); // and it was handed away
        QCOMPARE(waits, 1);
    }

    // A cancel that reaches the server after the statement ended is refused there ("nothing to cancel"),
    // not kept for the next statement: a late one never stops a later read or write.
    void serverRefusesCancelWhenIdle()
    {
        Status status(m_connection->client());
        try {
            m_connection->attachment()->cancelOperation(&status, fb_cancel_raise);
            QFAIL("the server took a cancel with nothing running");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.code(), long(isc_nothing_to_cancel));
        }
        QCOMPARE(selectOne(m_connection.get(), m_transaction.get()), 1);
        executeOn(m_connection.get(), m_transaction.get(),
                  "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 200000) DO i = i + 1; END");
    }

    // Stops against the end of the attachment: as each piece of a close runs (the rollbacks, the
    // detach) the waiting thread cancels it, or gives up again and again, as Esc or "Give up" pressed
    // at the exit would. No stop may reach the attachment once its detach has begun, and every attachment
    // ends on the server too. QB_STRESS_ROUNDS sets the rounds of each kind: 50 by default, as the
    // suites of several builds share one server; the sanitizer runs took 200 and 1000.
    void stopsAgainstCloses_data()
    {
        QTest::addColumn<bool>("giveUp");
        QTest::newRow("cancel") << false;
        QTest::newRow("give up") << true;
    }
    void stopsAgainstCloses()
    {
        QFETCH(bool, giveUp);
        const int rounds = qEnvironmentVariableIsSet("QB_STRESS_ROUNDS")
                               ? qEnvironmentVariableIntValue("QB_STRESS_ROUNDS")
                               : 50;
        const QString ours = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PID = %1 "
                                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                                 .arg(QCoreApplication::applicationPid());
        const int before = qbtest::database().selectValue(ours).toInt();
        QElapsedTimer took;
        took.start();
        int stops = 0;
        for (int round = 0; round < rounds; ++round) {
            std::unique_ptr<Connection> connection = qbtest::database().connect();
            Transaction read(nullptr, "trRead");
            read.setConnection(connection.get());
            read.start();
            QCOMPARE(selectOne(connection.get(), &read), 1);
            {
                WaiterScope waiter([&](Wait& wait) {
                    if (!giveUp) {
                        // A cancel reaches the server; a flood of them against its own detaching
                        // crashed the shared Firebird 3 server's listener, so one a wait.
                        wait.cancel();
                        ++stops;
                        wait.waitFor(-1);
                        return;
                    }
                    // Giving up closes the client's side only: again and again, up to the detach.
                    while (!wait.finished()) {
                        wait.giveUp();
                        ++stops;
                    }
                });
                connection->close();
            }
            QVERIFY(!connection->isOpen());
            QVERIFY(!read.isActive());
        }
        qInfo("%d rounds, %d stops, %lld ms", rounds, stops, qint64(took.elapsed()));
        // A given-up link ends on the server once it sees the socket closed.
        QTRY_COMPARE_WITH_TIMEOUT(qbtest::database().selectValue(ours).toInt(), before, 30000);
    }

    void cancellationIsRecognisedWrapped()
    {
        QVERIFY(isCancellation(cancelledError()));
        QVERIFY(!isCancellation(DatabaseError("lock conflict on no wait transaction", 335544345)));
        try {
            try {
                throw cancelledError();
            } catch (...) {
                std::throw_with_nested(Error("qryGoods: reading"));
            }
        } catch (const std::exception& e) {
            QVERIFY(isCancellation(e));
        }
    }
};

QBTEST_MAIN(TestWorker)
#include "test_worker.moc"
