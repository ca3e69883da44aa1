/*
 * Runs the database access layer against a live Firebird test database and checks queries, the
 * item model on top of them, cached updates, parameters, value conversion, error texts and
 * connecting. The tests share one connection and two transactions: a read-committed one that stays
 * active for the whole run and serves the selects, and a snapshot one that a writing test starts
 * and ends itself. Qt Test calls init() before each test, which ends a leftover write transaction
 * and clears the data, so tests don't build on each other's rows. Results are mostly checked
 * twice, in the query and by a separate read through the test database object. A slot ending in
 * _data fills the table of cases that its namesake is then run with.
 */
#include "dbaccess/busy.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/querymodel.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"
#include "support/fixture.h"
#include "support/otheruser.h"
#include "support/seed.h"
#include "support/testmain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace db;

namespace {

// The order by name matters to the tests: they address rows by number and count on Alpha being row
// 0, Beta row 1 and so on.
const QStringList customerSql = {"SELECT",       "    customer_id,", "    name,",
                                 "    address,", "    zipcode,",     "    phone",
                                 "FROM",         "    customer",     "ORDER BY name"};

// Builds a column definition with the settings the tests vary. Anything else, such as a range, a
// display format or read-only, is set by the caller on the returned copy.
FieldDef fieldOf(const QString& name, FieldType type, const QString& label, bool required = false,
                 bool key = false)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.displayLabel = label;
    f.required = required;
    f.key = key;
    // Keys are kept out of view. That is why a model over customers() shows NAME as its column 0
    // although CUSTOMER_ID is the first field.
    f.visible = !key;
    return f;
}

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order they are declared,
// with initTestCase() first and cleanupTestCase() last. The helpers stand outside the slots
// section so that they aren't taken for tests.
class TestDbAccess : public QObject
{
    Q_OBJECT

private:
    // Opened once for all tests. Queries and transactions get it as a plain pointer, so it has to
    // outlive every query a test makes.
    std::unique_ptr<Connection> m_connection;
    // Started in initTestCase() and never restarted by a test; it ends when the connection is
    // closed.
    Transaction* m_read = nullptr;
    // Inactive when a test begins. A test that writes starts it and then commits or rolls back;
    // some tests rely on it being inactive to see the refusal.
    Transaction* m_write = nullptr;

    // Returns a closed query, so a caller can still link or configure it before open(). NAME is
    // the required field here, which requiredFieldCheckedAtPost() relies on.
    std::unique_ptr<Query> customers()
    {
        auto q = std::make_unique<Query>(nullptr, "qryCustomer");
        q->setConnection(m_connection.get());
        q->setTransaction(m_read);
        // Rows are read in one transaction and written in the other. Without m_write started, a
        // direct delete fails with "trWrite: Transaction is not active" while reading goes on.
        q->setUpdateTransaction(m_write);
        q->setSql(customerSql);
        FieldDef zip = fieldOf("ZIPCODE", FieldType::FixedChar, "Zip code");
        q->setFields({fieldOf("CUSTOMER_ID", FieldType::Integer, "Id", false, true),
                      fieldOf("NAME", FieldType::String, "Name", true),
                      fieldOf("ADDRESS", FieldType::String, "Address"), zip,
                      fieldOf("PHONE", FieldType::String, "Phone")});
        // The statements come in the order insert, update, delete. The new_ parameters carry a
        // row's edited values and the old_ ones the values before the edit, so the WHERE clause
        // still finds the stored row. Case doesn't matter: :new_name is filled from the field
        // NAME.
        q->setUpdateSql(
            {{"INSERT INTO customer (customer_id, name, address, zipcode, phone)",
              "VALUES (:new_customer_id, :new_name, :new_address, :new_zipcode, :new_phone)"},
             {"UPDATE customer", "SET name = :new_name, address = :new_address, zipcode = :new_zipcode,",
              "    phone = :new_phone", "WHERE customer_id = :old_customer_id"},
             {"DELETE FROM customer", "WHERE customer_id = :old_customer_id"}});
        // Ties the key to a generator. The number is drawn when the insert is applied, not at
        // insert() or post(), so a cancelled row uses none up.
        q->setGenerator("CUSTOMER_ID", "GEN_CUSTOMER_ID");
        return q;
    }

    // The counterpart to customers() for the other ways a list can behave: the key is assigned by
    // the database, PRICE has a range and a format, and missing values are left to the server.
    std::unique_ptr<Query> goods()
    {
        auto q = std::make_unique<Query>(nullptr, "qryGoods");
        q->setConnection(m_connection.get());
        q->setTransaction(m_read);
        q->setUpdateTransaction(m_write);
        q->setSql({"SELECT", "    product_id,", "    name,", "    price,", "    description", "FROM",
                   "    product", "ORDER BY name"});
        FieldDef id = fieldOf("PRODUCT_ID", FieldType::Integer, "Id", false, true);
        // The user never enters this key; it reaches the row from the RETURNING clause of the
        // insert.
        id.readOnly = true;
        FieldDef price = fieldOf("PRICE", FieldType::Float, "Price", true);
        // Makes 12.5 show as 12.50.
        price.displayFormat = "0.00";
        // Both bounds also turn up in the refusal message, written with the separators of the
        // user's locale: -999,999,999.99 in English, -999.999.999,99 in German.
        price.minimum = -999999999.99;
        price.maximum = 999999999.99;
        q->setFields({id, fieldOf("NAME", FieldType::String, "Name", true), price,
                      fieldOf("DESCRIPTION", FieldType::Memo, "Description")});
        // The insert names no PRODUCT_ID. The server assigns one, RETURNING hands it back, and
        // applyUpdates() puts it into the row, so the row can be edited again without a refresh.
        q->setUpdateSql(
            {{"INSERT INTO PRODUCT", "(NAME, PRICE, DESCRIPTION)",
              "VALUES (:NEW_NAME, :NEW_PRICE, :NEW_DESCRIPTION)", "RETURNING PRODUCT_ID"},
             {"UPDATE PRODUCT", "SET PRODUCT_ID = :NEW_PRODUCT_ID, NAME = :NEW_NAME, PRICE = :NEW_PRICE, ",
              "  DESCRIPTION = :NEW_DESCRIPTION", "WHERE PRODUCT_ID = :OLD_PRODUCT_ID"},
             {"DELETE FROM PRODUCT", "WHERE PRODUCT_ID = :OLD_PRODUCT_ID"}});
        // NAME and PRICE are marked required, yet post() has to let a row without them through:
        // refusedApplyKeepsRowPosted() needs the refusal to come from the server.
        q->setCheckRequired(false);
        return q;
    }

    // A list for reading only, with neither an update transaction nor update statements. It sets
    // no field definitions either, so columns are numbered as in the select and name is column 1,
    // unlike in customers(). Callers that need typed fields add them before open().
    std::unique_ptr<Query> items(const QStringList& sql = {"SELECT id, name FROM dbt_item ORDER BY id"})
    {
        auto q = std::make_unique<Query>(nullptr, "qryItem");
        q->setConnection(m_connection.get());
        q->setTransaction(m_read);
        q->setSql(sql);
        return q;
    }

private slots:
    void initTestCase()
    {
        const qbtest::TestDatabase& db = qbtest::database();
        // Several columns exist for one purpose: code is a CHAR so that it comes back padded to
        // ten characters, wide takes a text of 8,000 characters, and master_id serves both as the
        // link in detailFollowsMaster() and as a divisor that can be made zero.
        db.exec("CREATE TABLE dbt_item (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(60), stamp TIMESTAMP, "
                "memo BLOB SUB_TYPE TEXT, code CHAR(10), amount DOUBLE PRECISION, master_id INTEGER, "
                "wide VARCHAR(8000))");
        // A new table belongs to its creator alone; the grant opens it to any other user the tests
        // connect as.
        db.exec("GRANT ALL ON dbt_item TO PUBLIC");
        m_connection = db.connect();
        QVERIFY(m_connection->isOpen());
        m_read = new Transaction(m_connection.get(), "trRead");
        m_read->setConnection(m_connection.get());
        // Read committed is essential for a transaction this long-lived. With a snapshot it would
        // go on showing the database as it was at the start of the run, and none of the rows that
        // tests commit later would appear.
        m_read->setOptions({true, Transaction::Isolation::ReadCommitted, false});
        m_read->start();
        m_write = new Transaction(m_connection.get(), "trWrite");
        m_write->setConnection(m_connection.get());
        // Only configured, not started. With these options a write that meets another user's
        // uncommitted change fails with an error, which noWaitWriteFailsOnUncommittedChange()
        // checks.
        m_write->setOptions({false, Transaction::Isolation::Snapshot, false});
    }

    void init()
    {
        // Must come before the clean-up below. A failed check returns from its test early and can
        // leave this transaction open, and its uncommitted changes would stand in the way of
        // deleting the same rows.
        if (m_write->isActive())
            m_write->rollback();
        qbtest::database().reset();
        // This class made the table, so it empties it here as well.
        qbtest::database().exec("DELETE FROM dbt_item");
    }

    void cleanupTestCase()
    {
        // The read transaction is still running at this point; closing the connection has to end
        // it.
        m_connection->close();
        QVERIFY(!m_read->isActive());
    }

    // With 120 rows the blocks are 50, 50 and 20. The second is fetched through the model and the
    // third through the query itself, and both ways must leave the two with the same row count.
    void fetchesOnDemandInBlocksOf50()
    {
        // The recursive part starts at 1 and adds 1 for as long as i is below 120, so it yields 1
        // to 120 in one statement.
        qbtest::database().exec(
            "INSERT INTO dbt_item (id, name) WITH RECURSIVE n (i) AS (SELECT 1 FROM rdb$database "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 120) SELECT i, 'item ' || i FROM n");
        auto q = items();
        QueryModel model(q.get());
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        q->open();
        QCOMPARE(q->recordCount(), 50);
        QCOMPARE(model.rowCount(), 50);
        QVERIFY(q->canFetchMore());
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(q->recordCount(), 100);
        QCOMPARE(inserted.count(), 1);
        // The arguments of rowsInserted are the parent, the first and the last new row, both
        // included and counted from zero: 50 to 99 for the second block.
        QCOMPARE(inserted.at(0).at(1).toInt(), 50);
        QCOMPARE(inserted.at(0).at(2).toInt(), 99);
        q->fetchMore();
        QCOMPARE(q->recordCount(), 120);
        QCOMPARE(model.rowCount(), 120);
        // The last block came back short, with 20 rows, and the query must know from this that the
        // list has ended.
        QVERIFY(!q->canFetchMore());
        // Rows count from zero, so row 119 holds item 120.
        QCOMPARE(model.data(model.index(119, 1)).toString(), QString("item 120"));
        QCOMPARE(q->value(119, 0).toInt(), 120);
    }

    // Qt's model tester watches every change the model reports: each is announced while the rows are
    // still as before and confirmed once they are as after (the rows around an insert or a removal in
    // place, the count one up or down), through fetching on demand, an insert in the middle, a cached
    // delete, a cancelled insert, cancelled updates, a refresh and a re-open.
    // Qt 6.4's tester fetches more rows from its own slot on modelReset while it still counts the reset
    // as in flight, and reports that fetch as "changeInFlight" ModelReset; that report is the tester's,
    // not the model's. The model starts no fetch while it reports a change, so it does not arise here.
    void modelKeepsQtsContract()
    {
        // LPAD gives each number three digits, so that sorting by name is also sorting by number
        // and row n holds customer n + 1. Without it 'Customer 10' would sort before 'Customer 2'.
        qbtest::database().exec(
            "INSERT INTO customer (customer_id, name) WITH RECURSIVE n (i) AS (SELECT 1 FROM rdb$database "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 120) SELECT i, 'Customer ' || LPAD(i, 3, '0') FROM n");
        auto q = customers();
        QueryModel model(q.get());
        // Created before open() so that it also sees the first fill. In Fatal mode a broken rule
        // aborts the program at the spot where it happens.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        auto name = [&](int row) { return model.data(model.index(row, 0)).toString(); };
        q->open();
        QCOMPARE(model.rowCount(), 50);
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 100);

        // The tester itself fetches on when it sees a row's values change.
        q->setCachedUpdates(true);
        // An insert goes in front of the current row. The new row becomes row 30, and Customer
        // 031, which stood there, moves to 31.
        q->setRecNo(30);
        // Counts from here on are compared with one taken just before, since the number of rows
        // fetched so far is no longer fixed.
        int before = model.rowCount();
        q->insert();
        QCOMPARE(model.rowCount(), before + 1);
        QCOMPARE(name(31), QString("Customer 031"));
        q->fieldByName("NAME").setValue("Inserted");
        q->post();
        // Posting doesn't sort the list again: "Inserted" would belong after all the customers but
        // stays where it was put.
        QCOMPARE(name(30), QString("Inserted"));

        q->setRecNo(60);
        // Because of the row inserted at 30, row 60 now holds Customer 060 and no longer 061.
        QCOMPARE(name(60), QString("Customer 060"));
        before = model.rowCount();
        // In cached mode the row leaves the list at once, although nothing is sent to the server.
        q->deleteRecord();
        QCOMPARE(model.rowCount(), before - 1);
        QCOMPARE(name(60), QString("Customer 061"));

        q->setRecNo(10);
        q->insert();
        q->cancel();
        QCOMPARE(model.rowCount(), before - 1);
        QCOMPARE(name(10), QString("Customer 011"));

        // Takes back both changes: the inserted row goes and the deleted one returns. With 100
        // rows at first, the count went to 101 after the insert and 100 after the delete, and is
        // 100 again here, which is before - 1.
        q->cancelUpdates();
        QCOMPARE(model.rowCount(), before - 1);
        QCOMPARE(model.rowCount(), q->recordCount());
        QCOMPARE(name(30), QString("Customer 031"));
        q->setCachedUpdates(false);

        q->refresh();
        QCOMPARE(model.rowCount(), q->recordCount());
        q->fetchAll();
        // Exactly the 120 stored rows, so none of the cached changes reached the database.
        QCOMPARE(model.rowCount(), 120);
        q->close();
        QCOMPARE(model.rowCount(), 0);
        q->open();
        QCOMPARE(model.rowCount(), 50);
        // The last row of the first block, showing that a re-open starts again with a single
        // block.
        QCOMPARE(name(49), QString("Customer 050"));
    }

    // A model may outlive its query (a window frees its query before the view that shows it): when the
    // query goes, the model tells its views it has no rows and no columns left, in Qt's order.
    void modelOutlivesItsQuery()
    {
        qbtest::seedCustomers({"Alpha", "Beta", "Gamma"});
        auto q = customers();
        QueryModel model(q.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        q->open();
        QCOMPARE(model.rowCount(), 3);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // This is the reset of unique_ptr and destroys the query while the model and the tester
        // live on. Each call below reaches a model without a query and has to give an empty
        // answer.
        q.reset();
        QVERIFY(!reset.isEmpty());
        QVERIFY(!model.query());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!model.canFetchMore({}));
        model.fetchMore({});
        QVERIFY(!model.data(model.index(0, 0)).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
    }

    // A read that fails (a statement error in the next block, or in a refresh's first block) leaves
    // the model as consistent as the query: Qt's tester sees only completed changes, the model shows
    // the rows the query holds, and the next read goes on as usual.
    void failedReadLeavesTheModelConsistent_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<int>("failingId");
        // Row 75 lies in the second block, so open() succeeds and fetchMore() runs into it.
        QTest::newRow("next block") << false << 75;
        // Row 10 lies in the first block, the one a refresh reads first.
        QTest::newRow("refresh") << true << 10;
    }

    void failedReadLeavesTheModelConsistent()
    {
        QFETCH(bool, refresh);
        QFETCH(int, failingId);
        qbtest::database().exec(
            "INSERT INTO dbt_item (id, name, master_id) WITH RECURSIVE n (i) AS (SELECT 1 FROM rdb$database "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 120) SELECT i, 'item ' || i, 1 FROM n");
        // The division makes a row fail on demand. With master_id 1 the share is 100; with 0 the
        // server reports a division by zero when it gets to that row, in the middle of a fetch.
        auto q = items({"SELECT id, name, 100 / master_id AS share FROM dbt_item ORDER BY id"});
        QueryModel model(q.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QString failing = QString("UPDATE dbt_item SET master_id = 0 WHERE id = %1").arg(failingId);
        // The two cases need the bad row at different times: before open() for the next block, but
        // only after it for the refresh, since the first read of that case has to succeed.
        if (!refresh)
            qbtest::database().exec(failing);
        q->open();
        QCOMPARE(model.rowCount(), 50);
        if (refresh)
            qbtest::database().exec(failing);
        bool failed = false;
        try {
            refresh ? q->refresh() : q->fetchMore();
        } catch (const Error&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(model.rowCount(), q->recordCount());
        // A failed refresh must keep the 50 rows held before and not fall back to the nine read
        // ahead of row 10. A failed second block may keep up to 24 further rows, ids 51 to 74, but
        // never row 75.
        QVERIFY(q->recordCount() >= 50 && q->recordCount() < 75);
        const int last = model.rowCount() - 1;
        QCOMPARE(model.data(model.index(last, 1)).toString(), q->displayText(last, 1));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("item 1"));

        // With the cause gone, the same query and model have to work again without being closed
        // first.
        qbtest::database().exec("UPDATE dbt_item SET master_id = 1");
        q->refresh();
        q->fetchAll();
        QCOMPARE(model.rowCount(), 120);
        QCOMPARE(model.data(model.index(119, 1)).toString(), QString("item 120"));
    }

    // Both counts run in the same transaction, started long before the other connection commits
    // its row. Seeing 0 and then 1 shows that it really is read committed.
    void readCommittedSeesAnotherCommit()
    {
        auto count = [&] {
            return selectRow(m_connection.get(), m_read, "SELECT COUNT(*) FROM dbt_item").at(0).toInt();
        };
        QCOMPARE(count(), 0);
        auto other = qbtest::database().connect();
        qbtest::execute(other.get(), "INSERT INTO dbt_item (id, name) VALUES (1, 'other')");
        QCOMPARE(count(), 1);
    }

    void noWaitWriteFailsOnUncommittedChange()
    {
        qbtest::database().exec("INSERT INTO dbt_item (id, name) VALUES (1, 'first')");
        // Holds an uncommitted update of row 1 until rollback() below, so the two writers meet on
        // the same row.
        qbtest::OtherUserChange other("UPDATE dbt_item SET name = 'theirs' WHERE id = 1");

        m_write->start();
        Command mine(nullptr, "qryMine");
        mine.setConnection(m_connection.get());
        mine.setTransaction(m_write);
        mine.setSql({"UPDATE dbt_item SET name = 'mine' WHERE id = :id"});
        mine.setParam("ID", 1);
        try {
            mine.execute();
            // QFAIL returns from the test function and throws nothing, so the catch below doesn't
            // see it. The transaction then stays open until init() rolls it back.
            QFAIL("the update did not fail");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("update conflicts with concurrent update"),
                     qPrintable(e.message()));
            QVERIFY(e.code() != 0);
        }
        m_write->rollback();
        other.rollback();
        // Both updates were rolled back, so the stored name has to be the one inserted at the
        // start.
        QCOMPARE(qbtest::database().selectValue("SELECT name FROM dbt_item WHERE id = 1").toString(),
                 QString("first"));
    }

    void directionControls_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("closed");
        // An override (rlo) lasts until a pdf, an isolate (rli, lri) until a pdi. The mark rlm
        // stands alone and needs no closing.
        const QChar rlo(0x202E), pdf(0x202C), rli(0x2067), lri(0x2066), pdi(0x2069), rlm(0x200F);
        QTest::newRow("plain") << "evil"
                               << "evil"
                               << "evil";
        // Nothing in the text ends the override, so the closed form gets a pdf at its end; the
        // visible form only replaces the control by its code.
        QTest::newRow("override left open")
            << rlo + QString("evil") << "[U+202E]evil" << rlo + QString("evil") + pdf;
        QTest::newRow("override closed") << QString(rlo) + "ab" + pdf + "c"
                                         << "[U+202E]ab[U+202C]c" << QString(rlo) + "ab" + pdf + "c";
        QTest::newRow("isolate left open")
            << rli + QString("abc") << "[U+2067]abc" << rli + QString("abc") + pdi;
        // What was opened last is closed first: the pdf for the override, then the pdi for the
        // isolate around it.
        QTest::newRow("override in an open isolate")
            << QString(lri) + rlo + "x"
            << "[U+2066][U+202E]x" << QString(lri) + rlo + "x" + pdf + pdi;
        // In Unicode's rules the end of an isolate also ends an override opened inside it, so
        // nothing is left to close and the text stays as it is.
        QTest::newRow("isolate closes the override in it")
            << QString(lri) + rlo + "x" + pdi << "[U+2066][U+202E]x[U+2069]"
            << QString(lri) + rlo + "x" + pdi;
        QTest::newRow("a mark opens nothing") << "a" + QString(rlm) + "b"
                                              << "a[U+200F]b"
                                              << "a" + QString(rlm) + "b";
    }

    // Direction controls a text holds: shown as codes where the user reads it, closed at its end where
    // the text is written out for other programs.
    void directionControls()
    {
        QFETCH(QString, stored);
        QFETCH(QString, visible);
        QFETCH(QString, closed);
        QCOMPARE(visibleDirectionControls(stored), visible);
        QCOMPARE(closedDirectionControls(stored), closed);
    }

    void parametersByName_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("paramCount");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("lower in text, upper set") << "SELECT name FROM dbt_item WHERE id = :id ORDER BY id"
                                                  << "ID" << 1 << QStringList{"two"};
        QTest::newRow("upper in text, lower set") << "SELECT name FROM dbt_item WHERE id = :ID ORDER BY id"
                                                  << "id" << 1 << QStringList{"two"};
        // Two spellings of one name count as a single parameter, and setting it once fills both
        // places: with 2 the condition reads id = 2 or id = 3.
        QTest::newRow("used twice") << "SELECT name FROM dbt_item WHERE id = :Id OR id = :iD + 1 ORDER BY id"
                                    << "id" << 1 << QStringList{"two", "three"};
        // The colons in the block comment, the quoted text and the line comment don't start
        // parameters, which leaves one. The line break ends the -- comment, so the ORDER BY after
        // it still counts.
        QTest::newRow("inside quotes and comments") << "SELECT name FROM dbt_item /* :no */ WHERE name <> "
                                                       "':nor' AND id = :id -- :neither\nORDER BY id"
                                                    << "ID" << 1 << QStringList{"two"};
    }

    void parametersByName()
    {
        QFETCH(QString, sql);
        QFETCH(QString, param);
        QFETCH(int, paramCount);
        QFETCH(QStringList, names);
        qbtest::database().exec("INSERT INTO dbt_item (id, name) VALUES (1, 'one')");
        qbtest::database().exec("INSERT INTO dbt_item (id, name) VALUES (2, 'two')");
        qbtest::database().exec("INSERT INTO dbt_item (id, name) VALUES (3, 'three')");
        auto q = items({sql});
        // The parameters are known from the SQL text alone, before the query is opened.
        QCOMPARE(q->params().count(), paramCount);
        q->setParam(param, 2);
        q->open();
        QStringList got;
        for (int r = 0; r < q->recordCount(); ++r)
            got << q->value(r, 0).toString();
        QCOMPARE(got, names);
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<QString>("memo");
        // The 123 milliseconds show that fractions of a second survive the trip.
        QTest::newRow("non-Latin letters") << QString::fromUtf8("Ærøskøbing Ελληνικά Москва 東京")
                                           << QDateTime(QDate(2015, 7, 18), QTime(9, 5, 7, 123), Qt::UTC)
                                           << QString::fromUtf8("Описание\nс новой строкой");
        // The text travels as a parameter value and not as part of the SQL, so quotes, semicolons
        // and dashes must arrive as plain characters.
        QTest::newRow("quotes and semicolons")
            << "O'Brien \"quoted\"; DROP TABLE dbt_item; --"
            << QDateTime(QDate(2015, 10, 16), QTime(23, 59, 59, 999), Qt::UTC) << "a;b;'c'";
        // Each of these letters takes two bytes in UTF-8, so the memo has 200,000 bytes, more than
        // the 16-bit length of a single blob segment can express.
        QTest::newRow("long blob") << "x" << QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0, 1), Qt::UTC)
                                   << QString(100000, QChar(0x00E9));
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, stamp);
        QFETCH(QString, memo);
        qbtest::execute(m_connection.get(),
                        "INSERT INTO dbt_item (id, name, stamp, memo) VALUES (:id, :name, :stamp, :memo)",
                        {{"id", 7}, {"name", text}, {"stamp", stamp}, {"memo", memo}});
        // Reads the row back without the query class, so that a mistake made alike in writing and
        // reading by the query couldn't cancel itself out.
        QList<QVariantList> held = qbtest::database().selectRows("SELECT name, stamp, memo FROM dbt_item");
        QCOMPARE(held.size(), 1);
        QCOMPARE(held[0][0].toString(), text);
        QCOMPARE(held[0][1].toDateTime(), stamp);
        QCOMPARE(held[0][2].toString(), memo);

        // The condition needs an exact match: a timestamp parameter off by the smallest fraction
        // would find no row at all.
        auto q = items({"SELECT id, name, stamp, memo FROM dbt_item WHERE stamp = :stamp"});
        q->setFields({fieldOf("ID", FieldType::Integer, "Id"), fieldOf("NAME", FieldType::String, "Name"),
                      fieldOf("STAMP", FieldType::Timestamp, "Stamp"),
                      fieldOf("MEMO", FieldType::Memo, "Memo")});
        // The insert was given a QDateTime and this one is an SQL timestamp; both have to become
        // the same stored value.
        q->setParam("STAMP", QVariant::fromValue(toSqlTimestamp(stamp)));
        q->open();
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->fieldByName("NAME").asString(), text);
        QCOMPARE(q->fieldByName("STAMP").asQDateTime(), stamp);
        QCOMPARE(q->fieldByName("STAMP").asSqlTimestamp(), toSqlTimestamp(stamp));
        QCOMPARE(q->fieldByName("MEMO").asString(), memo);
    }

    // A scaled number reads as the double nearest its decimal value, as the server's text of it does.
    void numericReadExactly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.35, 64-bit") << "NUMERIC(18,2)"
                                      << "0.35";
        // The negative value covers the sign as well: with two decimals it is held as -7 in a
        // 16-bit integer.
        QTest::newRow("0.07, 16-bit") << "NUMERIC(4,2)"
                                      << "-0.07";
        QTest::newRow("1.15, 32-bit") << "NUMERIC(9,2)"
                                      << "1.15";
        QTest::newRow("four decimals") << "NUMERIC(18,4)"
                                       << "12.3456";
        QTest::newRow("largest price") << "NUMERIC(18,4)"
                                       << "99999999999.9999";
        // Without its decimal point this number is close to 2 to the power of 53, where doubles
        // stop holding every integer, so a careless conversion would show in the last digits.
        QTest::newRow("cents of a large sum") << "NUMERIC(18,2)"
                                              << "99999999999999.99";
    }

    void numericReadExactly()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        // The cast has the server send the value in the type under test, with its scale, so no
        // column of that type is needed.
        const std::vector<QVariant> row =
            selectRow(m_connection.get(), m_read,
                      QStringLiteral("SELECT CAST('%1' AS %2) FROM RDB$DATABASE").arg(text, type));
        QCOMPARE(row.size(), size_t(1));
        // QCOMPARE of doubles is fuzzy: the digits that tell them apart are compared instead
        QCOMPARE(QString::number(row[0].toDouble(), 'g', 17), QString::number(text.toDouble(), 'g', 17));
    }

    void engineErrorCarriesServerMessage()
    {
        m_write->start();
        Command cmd(nullptr, "qryBad");
        // The command gets no connection of its own here; the one its transaction belongs to is
        // enough.
        cmd.setTransaction(m_write);
        cmd.setSql({"INSERT INTO no_such_table (id) VALUES (1)"});
        try {
            cmd.execute();
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("Table unknown"), qPrintable(e.message()));
            // Firebird folds unquoted names to upper case, so the message names the table this way
            // although the SQL has it in lower case.
            QVERIFY2(e.message().contains("NO_SUCH_TABLE"), qPrintable(e.message()));
            // 42S02 is the SQLSTATE for a table that doesn't exist.
            QCOMPARE(e.sqlState(), QString("42S02"));
        }
        m_write->rollback();
    }

    // A value that does not fit its parameter is refused with a clear message, never cut or wrapped
    // (a text's length travels in 16 bits, an INTEGER in 32).
    void valueThatDoesNotFitIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // Kept in 16 bits, the length 65586 would become 50. That fits the VARCHAR(60) column, so
        // a cut text would be stored without any error.
        QTest::newRow("text whose length would wrap")
            << "INSERT INTO dbt_item (id, name) VALUES (1, :name)" << QVariant(QString(65536 + 50, 'x'))
            << "The value for parameter name is too long: 65586 bytes, where a text can have at most 32765";
        // This length does fit 16 bits but is above what a text parameter can take. The message
        // gives that limit and not the 60 characters of the column.
        QTest::newRow("text over the longest a parameter takes")
            << "INSERT INTO dbt_item (id, name) VALUES (1, :name)" << QVariant(QString(40000, 'x'))
            << "The value for parameter name is too long: 40000 bytes, where a text can have at most 32765";
        // The number is 2 to the power of 32 plus 1. Cut to 32 bits it would be 1, a perfectly
        // good id for the wrong row.
        QTest::newRow("integer over 32 bits")
            << "INSERT INTO dbt_item (id, name) VALUES (:id, 'big')" << QVariant(qlonglong(4294967297LL))
            << "The value 4294967297 is out of range for parameter id";
        // The same number as a double, which takes a different conversion than an integer does.
        QTest::newRow("number over 32 bits")
            << "INSERT INTO dbt_item (id, name) VALUES (:id, 'big')" << QVariant(4294967297.0)
            << "The value 4294967297 is out of range for parameter id";
    }

    void valueThatDoesNotFitIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        m_write->start();
        Command cmd(nullptr, "qryInsert");
        cmd.setTransaction(m_write);
        cmd.setSql({sql});
        // Each case has exactly one parameter, but its name differs, so it is looked up by
        // position.
        cmd.setParam(cmd.params().at(0).name, value);
        QString message = "<none>";
        try {
            cmd.execute();
        } catch (const Error& e) {
            // Only noted here and compared after the transaction has ended, so a failing
            // comparison leaves nothing open.
            message = e.message();
        }
        // A commit rather than a rollback: had the refused command written a row after all, the
        // count below would now find it.
        m_write->commit();
        QCOMPARE(message, expected);
        QCOMPARE(qbtest::database().selectValue("SELECT COUNT(*) FROM dbt_item").toInt(), 0);
        // A text that fits goes through whole.
        const QString fits(8000, QChar(0x6771)); // 24,000 bytes in UTF-8
        m_write->start();
        Command fitting(nullptr, "qryFits");
        fitting.setTransaction(m_write);
        fitting.setSql({"INSERT INTO dbt_item (id, wide) VALUES (2, :wide)"});
        fitting.setParam("wide", fits);
        fitting.execute();
        m_write->commit();
        QCOMPARE(qbtest::database().selectValue("SELECT wide FROM dbt_item WHERE id = 2").toString(), fits);
    }

    void writingNeedsActiveTransaction()
    {
        Command cmd(nullptr, "qryX");
        cmd.setTransaction(m_write);
        cmd.setSql({"DELETE FROM dbt_item"});
        try {
            cmd.execute();
            QFAIL("no error");
        } catch (const DatabaseError&) {
            // DatabaseError is the wrong kind here. The layer has to notice the inactive
            // transaction itself and refuse with a plain Error that names it.
            QFAIL("a layer error was expected");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString("trWrite: Transaction is not active"));
        }
    }

    void cachedInsertDrawsGeneratorOnlyOnApply()
    {
        auto q = customers();
        q->open();
        QVERIFY(q->isEmpty());
        // The generator's value before anything happens; the checks below compare with it and not
        // with a fixed number.
        QVariant before = qbtest::customerGenerator();
        q->setCachedUpdates(true);
        q->insert();
        QCOMPARE(q->state(), Query::State::Insert);
        q->fieldByName("NAME").setValue(QString::fromUtf8("Ünïcode; 'Ltd'"));
        q->post();
        QCOMPARE(q->state(), Query::State::Browse);
        QVERIFY(q->updatesPending());
        // After post() the row exists only in the query's cache: no number has been drawn, and its
        // key is still null.
        QCOMPARE(qbtest::customerGenerator(), before);
        QVERIFY(q->fieldByName("CUSTOMER_ID").isNull());

        m_write->start();
        // Returns how many rows the server refused, so 0 means that all of them went through. The
        // statements run in m_write, which therefore has to be active before this call.
        QCOMPARE(q->applyUpdates(-1), 0);
        // Makes the applied rows count as unchanged in the query. It comes after a successful
        // applyUpdates() and is separate from the commit that makes them permanent in the
        // database; after a refusal it is left out so that the rows stay pending.
        q->commitUpdates();
        m_write->commit();
        q->setCachedUpdates(false);
        QCOMPARE(qbtest::customerGenerator().toLongLong(), before.toLongLong() + 1);
        QCOMPARE(q->fieldByName("CUSTOMER_ID").asInteger(), int(before.toLongLong() + 1));
        QVERIFY(!q->updatesPending());
        QList<QVariantList> held =
            qbtest::database().selectRows("SELECT customer_id, name, address FROM customer");
        QCOMPARE(held.size(), 1);
        QCOMPARE(held[0][0].toInt(), q->fieldByName("CUSTOMER_ID").asInteger());
        QCOMPARE(held[0][1].toString(), QString::fromUtf8("Ünïcode; 'Ltd'"));
        // A field nobody filled in is stored as NULL and not as an empty text.
        QVERIFY(held[0][2].isNull());
    }

    void cachedEditAndCancel()
    {
        qbtest::seedCustomers({"Alpha", "Beta"});
        auto q = customers();
        q->open();
        q->setCachedUpdates(true);
        q->setRecNo(1);
        q->edit();
        q->fieldByName("NAME").setValue("Gamma");
        // The blanks at the end are there to be trimmed: ZIPCODE is a FixedChar field, and the
        // value reads back as "12345".
        q->fieldByName("ZIPCODE").setValue("12345   ");
        q->post();
        QCOMPARE(q->rowStatus(1), Query::RowStatus::Modified);
        QCOMPARE(q->fieldByName("ZIPCODE").asString(), QString("12345"));
        // Brings back the values as they were read and clears the Modified mark; the row can then
        // be edited again, as the second half shows.
        q->cancelUpdates();
        QCOMPARE(q->fieldByName("NAME").asString(), QString("Beta"));
        QVERIFY(!q->updatesPending());

        q->edit();
        q->fieldByName("NAME").setValue("Gamma");
        q->post();
        m_write->start();
        QCOMPARE(q->applyUpdates(), 0);
        q->commitUpdates();
        m_write->commit();
        q->setCachedUpdates(false);
        // The seeded customers are numbered from 1 in the order given, so 2 is the former Beta.
        QCOMPARE(qbtest::database().selectValue("SELECT name FROM customer WHERE customer_id = 2").toString(),
                 QString("Gamma"));
        QCOMPARE(q->recordCount(), 2);
    }

    void cancelledInsertDisappears()
    {
        qbtest::seedCustomers({"Alpha"});
        auto q = customers();
        q->open();
        q->setCachedUpdates(true);
        q->insert();
        QCOMPARE(q->recordCount(), 2);
        // The new row went in front of Alpha and became the current one, which is row 0. After
        // cancel() it is gone and Alpha is current again.
        QCOMPARE(q->recNo(), 0);
        q->cancel();
        QCOMPARE(q->recordCount(), 1);
        QCOMPARE(q->fieldByName("NAME").asString(), QString("Alpha"));
    }

    void refusedApplyKeepsRowPosted()
    {
        auto q = goods();
        q->open();
        q->setCachedUpdates(true);
        q->insert();
        q->post(); // the goods list checks nothing itself
        m_write->start();
        // One row was sent and one refused. The server's reason is kept with the row, where
        // currentRowError() finds it.
        QCOMPARE(q->applyUpdates(-1), 1);
        QVERIFY2(q->currentRowError().contains("NAME"), qPrintable(q->currentRowError()));
        // Undoes only the database side. The row stays in the cache, still waiting to be applied.
        m_write->rollback();
        try {
            // The row was already posted and the refusal doesn't put it back into insert mode, so
            // a second post() without edit() is an error.
            q->post();
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString("qryGoods: Dataset not in edit or insert mode"));
        }
        QVERIFY(q->updatesPending());
        // Editing the refused row completes the same pending insert, and the next applyUpdates()
        // sends it with the values filled in.
        q->edit();
        q->fieldByName("NAME").setValue("Bolt");
        q->fieldByName("PRICE").setText("12.5");
        q->post();
        m_write->start();
        QCOMPARE(q->applyUpdates(-1), 0);
        q->commitUpdates();
        m_write->commit();
        QCOMPARE(q->fieldByName("PRICE").displayText(), QString("12.50"));
    }

    // After the insert is applied, the row must hold the key the server chose. The second half
    // depends on it, because the update looks for its row by that key.
    void returningKeyGoesIntoRow()
    {
        auto q = goods();
        q->open();
        q->setCachedUpdates(true);
        q->insert();
        q->fieldByName("NAME").setValue("Nut");
        q->fieldByName("PRICE").setValue(3.25);
        q->fieldByName("DESCRIPTION").setValue("Line one\nline two");
        q->post();
        m_write->start();
        QCOMPARE(q->applyUpdates(-1), 0);
        q->commitUpdates();
        m_write->commit();
        // Reads the key from the table itself, so that the row's value is compared with what was
        // really stored.
        QVariant key = qbtest::database().selectValue("SELECT product_id FROM product WHERE name = 'Nut'");
        QVERIFY(!key.isNull());
        QCOMPARE(q->fieldByName("PRODUCT_ID").asInteger(), key.toInt());
        QCOMPARE(qbtest::database().selectValue("SELECT description FROM product").toString(),
                 QString("Line one\nline two"));

        // A modify sends the key to itself and the description as read.
        q->setCachedUpdates(true);
        q->edit();
        // Only the price is changed, but the update statement writes each column, so the
        // description has to come through unharmed.
        q->fieldByName("PRICE").setValue(4.0);
        q->post();
        m_write->start();
        QCOMPARE(q->applyUpdates(-1), 0);
        q->commitUpdates();
        m_write->commit();
        QCOMPARE(qbtest::database().selectValue("SELECT price FROM product").toDouble(), 4.0);
        QCOMPARE(qbtest::database().selectValue("SELECT description FROM product").toString(),
                 QString("Line one\nline two"));
    }

    void requiredFieldCheckedAtPost()
    {
        auto q = customers();
        q->open();
        QVariant before = qbtest::customerGenerator();
        q->setCachedUpdates(true);
        q->edit(); // on an empty list this inserts
        QCOMPARE(q->state(), Query::State::Insert);
        try {
            q->post();
            QFAIL("no error");
        } catch (const Error& e) {
            // The message speaks to the user and therefore names the field by its label, 'Name',
            // and not by the column name.
            QCOMPARE(e.message(), QString("Field 'Name' must have a value"));
        }
        // A refused post() leaves the row open, so the user can fill in the field and post again
        // without losing anything typed.
        QCOMPARE(q->state(), Query::State::Insert);
        q->fieldByName("NAME").setText("");
        q->post(); // an erased text is not a missing value
        QCOMPARE(qbtest::customerGenerator(), before);
        q->cancelUpdates();
        QVERIFY(q->isEmpty());
    }

    void deleteOnEmptyList()
    {
        auto q = customers();
        q->open();
        // Started although nothing will be written, so that the empty list is the only possible
        // reason for the refusal.
        m_write->start();
        try {
            q->deleteRecord();
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString("qryCustomer: Cannot perform this operation on an empty dataset"));
        }
        m_write->rollback();
    }

    // Without cached updates a delete goes to the server immediately. The list may drop the row
    // only if that worked, so the first attempt, with no active transaction, has to leave all
    // three rows in place.
    void deleteWritesAtOnce()
    {
        qbtest::seedCustomers({"Alpha", "Beta", "Gamma"});
        auto q = customers();
        q->open();
        q->setRecNo(1);
        try {
            q->deleteRecord();
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QString("trWrite: Transaction is not active"));
        }
        QCOMPARE(q->recordCount(), 3);
        m_write->start();
        q->deleteRecord();
        m_write->commit();
        QCOMPARE(q->recordCount(), 2);
        // The row number stays at 1, and Gamma, the row that followed the deleted one, has moved
        // up into it.
        QCOMPARE(q->recNo(), 1);
        QCOMPARE(q->fieldByName("NAME").asString(), QString("Gamma"));
        QCOMPARE(qbtest::database().selectValue("SELECT COUNT(*) FROM customer WHERE name = 'Beta'").toInt(),
                 0);
    }

    void refreshKeepsPosition_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<int>("expectedRow");
        QTest::addColumn<QString>("expectedName");
        // Aaron sorts in front, so Beta moves from row 1 to row 2. The refresh finds it again by
        // its key and not by its old row number.
        QTest::newRow("key kept when rows come before")
            << 1
            << "INSERT INTO customer (customer_id, name, address, zipcode, phone) VALUES (9, 'Aaron', NULL, "
               "NULL, NULL)"
            << 2 << "Beta";
        // The key no longer exists, so the row number is kept, and row 1 now holds Gamma.
        QTest::newRow("deleted row: same row number")
            << 1 << "DELETE FROM customer WHERE name = 'Beta'" << 1 << "Gamma";
        // Here the old number 2 lies past the end of the shorter list, so the position goes to the
        // last row, 1.
        QTest::newRow("deleted last row: last row")
            << 2 << "DELETE FROM customer WHERE name = 'Gamma'" << 1 << "Beta";
    }

    void refreshKeepsPosition()
    {
        QFETCH(int, row);
        QFETCH(QString, otherSql);
        QFETCH(int, expectedRow);
        QFETCH(QString, expectedName);
        qbtest::seedCustomers({"Alpha", "Beta", "Gamma"});
        auto q = customers();
        q->open();
        q->setRecNo(row);
        // The change is made over a connection of its own, as if by another user, so the query
        // learns of it only from refresh().
        auto other = qbtest::database().connect();
        qbtest::execute(other.get(), otherSql);
        q->refresh();
        QCOMPARE(q->recNo(), expectedRow);
        QCOMPARE(q->fieldByName("NAME").asString(), expectedName);
    }

    // A long list: the noted key is looked for among the rows the list had fetched and one block more,
    // never through the whole rest of the list.
    void refreshSearchesOnlyAsFarAsFetched_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<int>("expectedRow");
        QTest::addColumn<QString>("expectedName");
        // Row n holds customer n + 1 here. With customer 11 gone, row 10 shows customer 12.
        QTest::newRow("current row deleted")
            << 10 << "DELETE FROM customer WHERE customer_id = 11" << 10 << "customer 0012";
        // Row 70 needs a second block, so 100 rows are fetched and the search may go up to 150.
        QTest::newRow("current row deleted, two blocks fetched")
            << 70 << "DELETE FROM customer WHERE customer_id = 71" << 70 << "customer 0072";
        // The 50 customers 951 to 1000 become 'acustomer ...' and sort in front, which moves
        // customer 71 from row 70 to row 120. That is past the 100 rows fetched before but within
        // the one block more.
        QTest::newRow("current row moved by a block")
            << 70 << "UPDATE customer SET name = 'a' || name WHERE customer_id > 950" << 120
            << "customer 0071";
    }

    void refreshSearchesOnlyAsFarAsFetched()
    {
        QFETCH(int, current);
        QFETCH(QString, otherSql);
        QFETCH(int, expectedRow);
        QFETCH(QString, expectedName);
        // The 1,000 rows stay under Firebird's limit of 1,024 levels for a recursive query.
        qbtest::database().exec(
            "INSERT INTO customer (customer_id, name) WITH RECURSIVE n (i) AS (SELECT 1 FROM rdb$database "
            "UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i, 'customer ' || LPAD(i, 4, '0') FROM n");
        auto q = customers();
        q->open();
        // Fetches until the wanted row exists: one block for row 10, two for row 70.
        while (q->recordCount() <= current)
            q->fetchMore();
        const int fetched = q->recordCount();
        q->setRecNo(current);
        auto other = qbtest::database().connect();
        qbtest::execute(other.get(), otherSql);
        q->refresh();
        QCOMPARE(q->recNo(), expectedRow);
        QCOMPARE(q->fieldByName("NAME").asString(), expectedName);
        // The limit itself: with 100 rows fetched before, the refresh may hold at most 150. That
        // more can be fetched shows it didn't read on to the end of the list.
        QVERIFY2(q->recordCount() <= fetched + Query::FetchBlock,
                 qPrintable(QString::number(q->recordCount())));
        QVERIFY(q->canFetchMore());
    }

    void detailFollowsMaster()
    {
        qbtest::seedCustomers({"Alpha", "Beta"});
        qbtest::database().exec("INSERT INTO dbt_item (id, name, master_id) VALUES (1, 'a1', 1)");
        qbtest::database().exec("INSERT INTO dbt_item (id, name, master_id) VALUES (2, 'a2', 1)");
        qbtest::database().exec("INSERT INTO dbt_item (id, name, master_id) VALUES (3, 'b1', 2)");
        auto master = customers();
        // The parameter has the name of the master's key column, which is how the two are matched;
        // the difference in case doesn't matter.
        auto detail = items({"SELECT id, name FROM dbt_item WHERE master_id = :customer_id ORDER BY id"});
        detail->setMaster(master.get(), {"CUSTOMER_ID"});
        master->open();
        detail->open();
        QCOMPARE(detail->recordCount(), 2);
        // Moving in the master is enough: the detail reads its rows again for customer 2 without
        // being told to.
        master->setRecNo(1);
        QCOMPARE(detail->recordCount(), 1);
        QCOMPARE(detail->fieldByName("NAME").asString(), QString("b1"));
        qbtest::database().exec("INSERT INTO dbt_item (id, name, master_id) VALUES (4, 'b2', 2)");
        // The master stays on the same row, yet its refresh has to reach the detail too, or the
        // new item b2 wouldn't show.
        master->refresh();
        QCOMPARE(detail->recordCount(), 2);
        master->close();
        QCOMPARE(detail->recordCount(), 0);
        // With the master closed, the link's parameter goes back to null, so the detail doesn't
        // stay tied to the last customer.
        QCOMPARE(detail->param("CUSTOMER_ID"), QVariant());
    }

    void fixedCharTrimmed()
    {
        qbtest::database().exec("INSERT INTO dbt_item (id, code) VALUES (1, 'ab')");
        auto q = items({"SELECT id, code FROM dbt_item"});
        // The trimming comes with the FixedChar type. The raw read below gets the same value with
        // the eight blanks that fill CHAR(10).
        q->setFields(
            {fieldOf("ID", FieldType::Integer, "Id"), fieldOf("CODE", FieldType::FixedChar, "Code")});
        q->open();
        QCOMPARE(q->fieldByName("CODE").asString(), QString("ab"));
        auto raw = selectRow(m_connection.get(), m_read, "SELECT code FROM dbt_item");
        QCOMPARE(raw.at(0).toString(), QString("ab        "));
    }

    // Rows are kept packed; a value read back is what the server sent, a CHAR's padding included.
    void valuesAsSent_data()
    {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QVariant>("asString");
        QTest::newRow("ascii") << QVariant("ab") << QVariant(QString("ab        "));
        // The padding counts characters and not bytes: three letters and seven blanks make ten,
        // although these letters take more than one byte each in UTF-8.
        QTest::newRow("beyond ascii")
            << QVariant(QString::fromUtf8("äö€")) << QVariant(QString::fromUtf8("äö€       "));
        QTest::newRow("blanks") << QVariant(" ") << QVariant(QString(10, ' '));
        // NULL has to stay NULL and must not turn into ten blanks.
        QTest::newRow("null") << QVariant() << QVariant();
    }

    void valuesAsSent()
    {
        QFETCH(QVariant, code);
        QFETCH(QVariant, asString);
        const bool null = code.isNull();
        const QDateTime stamp(QDate(2015, 7, 18), QTime(9, 5), Qt::UTC);
        // The same text goes into a VARCHAR and a CHAR column, so one row shows both: name comes
        // back as it was given and code with its padding. In the null case everything but the id
        // is null.
        qbtest::execute(m_connection.get(),
                        "INSERT INTO dbt_item (id, name, code, amount, stamp) VALUES (1, :name, :code, "
                        ":amount, :stamp)",
                        {{"name", code},
                         {"code", code},
                         {"amount", null ? QVariant() : QVariant(2.5)},
                         {"stamp", null ? QVariant() : QVariant(stamp)}});
        auto q = items({"SELECT id, name, code, amount, stamp FROM dbt_item"});
        // CODE is defined as String here and not as FixedChar, so its blanks are kept.
        q->setFields({fieldOf("ID", FieldType::Integer, "Id"), fieldOf("NAME", FieldType::String, "Name"),
                      fieldOf("CODE", FieldType::String, "Code"),
                      fieldOf("AMOUNT", FieldType::Float, "Amount"),
                      fieldOf("STAMP", FieldType::Timestamp, "Stamp")});
        q->open();
        QCOMPARE(q->value(0, 0), QVariant(1));
        QCOMPARE(q->value(0, 1), null ? QVariant() : QVariant(code.toString()));
        QCOMPARE(q->value(0, 2), asString);
        QCOMPARE(q->value(0, 3), null ? QVariant() : QVariant(2.5));
        QCOMPARE(q->value(0, 4), null ? QVariant() : QVariant(stamp));
        QCOMPARE(q->value(0, 2), selectRow(m_connection.get(), m_read, "SELECT code FROM dbt_item").at(0));
    }

    void floatText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::newRow("number") << "12.5"
                                << ""
                                << "12.50";
        QTest::newRow("exponent") << "1e2"
                                  << ""
                                  << "100.00";
        // An erased number means no value: it gives no error, and the field shows nothing.
        QTest::newRow("empty is null") << ""
                                       << ""
                                       << "";
        QTest::newRow("letters") << "12x"
                                 << "'12x' is not a valid floating point value for field 'Price'"
                                 << "";
        QTest::newRow("two points") << "1.2.3"
                                    << "'1.2.3' is not a valid floating point value for field 'Price'"
                                    << "";
    }

    void floatText()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        auto q = goods();
        q->open();
        // The row is only opened and then cancelled, never posted, so no write transaction is
        // needed.
        q->insert();
        try {
            q->fieldByName("PRICE").setText(text);
            // Reached only when the text was accepted, which fails a case that expects an error.
            QVERIFY2(error.isEmpty(), "no error");
            QCOMPARE(q->fieldByName("PRICE").displayText(), shown);
        } catch (const Error& e) {
            QCOMPARE(e.message(), error);
        }
        q->cancel();
    }

    // A number is read in the user's locale only; what the field cannot hold as the box will show it
    // is refused with the field's range.
    void floatTextInTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("stored");
        const QString noNumber = "'%1' is not a valid floating point value for field 'Price'";
        const QString ambiguous = "'%1' can be read in two ways for field 'Price': type it without the "
                                  "thousands separator '%2' or with the decimal separator '%3'";
        const QString english = "'%1' does not fit field 'Price': it takes numbers from -999,999,999.99 to "
                                "999,999,999.99 with at most 2 decimals";
        const QString german = "'%1' does not fit field 'Price': it takes numbers from -999.999.999,99 to "
                               "999.999.999,99 with at most 2 decimals";
        // Builds one case. A refused text needs neither shown nor stored, hence the defaults. The
        // text is put into the message here, except when there is no message: arg() warns if it
        // finds no place to fill.
        auto row = [](const char* name, const char* locale, const QString& text, const QString& error,
                      const QString& shown = {}, double stored = 0) {
            QTest::newRow(name) << locale << text << (error.isEmpty() ? error : error.arg(text)) << shown
                                << stored;
        };
        row("de: decimal comma", "de_DE", "12,5", "", "12,50", 12.5);
        row("de: grouped", "de_DE", "1.234,5", "", "1234,50", 1234.5);
        row("de: grouped twice", "de_DE", "-1.234.567,89", "", "-1234567,89", -1234567.89);
        // Read as a group this is 2250, with an English eye 2.25, so the user is asked to choose.
        // The three replacements happen in one pass, and giving "%1" for the first puts the marker
        // back for row() to fill with the text.
        row("de: one group, no decimals", "de_DE", "2.250", ambiguous.arg("%1", ".", ","));
        row("de: English grouping", "de_DE", "1,234.5", noNumber);
        row("de: decimal point", "de_DE", "12.5", noNumber);
        // Groups must have exactly three digits and stand before the decimals; this case and the
        // next two each break that rule in another way.
        row("de: group of two", "de_DE", "1.23,4", noNumber);
        row("de: group of four", "de_DE", "1.2345,6", noNumber);
        row("de: group after the decimals", "de_DE", "1,234.567", noNumber);
        // The comma can only be the decimal separator in German, so nothing is ambiguous here. The
        // number is clear but has three decimals.
        row("de: too many decimals", "de_DE", "12,345", german);
        row("de: largest", "de_DE", "999.999.999,99", "", "999999999,99", 999999999.99);
        row("en: grouped", "en_US", "1,234.5", "", "1234.50", 1234.5);
        row("en: one group, no decimals", "en_US", "2,250", ambiguous.arg("%1", ",", "."));
        row("en: German grouping", "en_US", "1.234,5", noNumber);
        row("en: decimal comma", "en_US", "12,5", noNumber);
        row("en: leading group separator", "en_US", ",123.5", noNumber);
        row("en: exponent", "en_US", "-3e2", "", "-300.00", -300.0);
        row("en: largest", "en_US", "999999999.99", "", "999999999.99", 999999999.99);
        row("en: smallest", "en_US", "-999,999,999.99", "", "-999999999.99", -999999999.99);
        row("en: just beyond", "en_US", "1000000000", english);
        row("en: not exact in a double", "en_US", "99999999999999.99", english);
        row("en: beyond a double", "en_US", "1e308", english);
        // Larger than any double. It must get the same message as other numbers out of range, not
        // the one for text that is no number.
        row("en: overflow", "en_US", "1e309", english);
        // Too small for a double, which would make it 0. It is refused rather than quietly stored
        // as zero.
        row("en: underflow", "en_US", "1e-400", english);
        row("en: nan", "en_US", "nan", english);
        row("en: inf", "en_US", "inf", english);
        row("en: minus infinity", "en_US", "-Infinity", english);
        // Within the range, but with two decimals the box would show 0.00, which isn't what was
        // typed.
        row("en: a tenth of a cent", "en_US", "0.001", english);
        row("en: three decimals", "en_US", "12.345", english);
        row("C: grouped", "C", "1,234.5", "", "1234.50", 1234.5);
    }

    void floatTextInTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, shown);
        QFETCH(double, stored);
        // A default-constructed QLocale is a copy of the current default, kept here to be put back
        // at the end.
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        auto q = goods();
        q->open();
        q->insert();
        QString message;
        try {
            q->fieldByName("PRICE").setText(text);
        } catch (const Error& e) {
            message = e.message();
        }
        const QVariant value = q->fieldByName("PRICE").value();
        const QString display = q->fieldByName("PRICE").displayText();
        q->cancel();
        // Has to happen before the first check: a failing QCOMPARE returns at once and would leave
        // the locale set for the tests that follow. Value and display text are therefore taken
        // beforehand.
        QLocale::setDefault(previous);
        QCOMPARE(message, error);
        if (error.isEmpty()) {
            QCOMPARE(display, shown);
            // Seventeen significant digits tell any two doubles apart, so this comparison is exact
            // where QCOMPARE on doubles allows a small difference.
            QCOMPARE(QString::number(value.toDouble(), 'g', 17), QString::number(stored, 'g', 17));
        } else {
            // A refused text must leave the new row's field empty, with no half-read number in it.
            QVERIFY(value.isNull());
        }
    }

    void timestampShownWithoutMidnight_data()
    {
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<bool>("timeShown");
        QTest::newRow("midnight") << QDateTime(QDate(2015, 7, 18), QTime(0, 0), Qt::UTC) << false;
        QTest::newRow("morning") << QDateTime(QDate(2015, 7, 18), QTime(9, 5, 7), Qt::UTC) << true;
    }

    void timestampShownWithoutMidnight()
    {
        QFETCH(QDateTime, stamp);
        QFETCH(bool, timeShown);
        FieldDef def = fieldOf("D", FieldType::Timestamp, "Date");
        // Formats directly from a definition and a value, so this test needs no query and no
        // table.
        QString text = formatValue(def, stamp);
        QVERIFY2(text.startsWith(QLocale().toString(stamp.date(), QLocale::ShortFormat)), qPrintable(text));
        QCOMPARE(text.contains("09:05:07"), timeShown);
        // At midnight the text is the date and nothing else; at any other time something has to
        // follow the date.
        QCOMPARE(text == QLocale().toString(stamp.date(), QLocale::ShortFormat), !timeShown);
    }

    void busyHandlerAroundExecuteAndFetch()
    {
        qbtest::database().exec("INSERT INTO dbt_item (id, name) VALUES (1, 'one')");
        QList<bool> calls;
        setBusyHandler([&](bool on) { calls << on; });
        auto q = items();
        q->open();
        // The handler refers to the local list, so it is taken out before any check can return
        // from the function.
        setBusyHandler({});
        QVERIFY(!calls.isEmpty());
        // Each switch to busy needs its switch back. Together with the first and last call this
        // makes sure that a wait cursor, say, wouldn't be left on.
        QCOMPARE(calls.count(true), calls.count(false));
        QCOMPARE(calls.first(), true);
        QCOMPARE(calls.last(), false);
    }

    // A test program drops its database on the server when it ends, so none pile up.
    void testDatabaseGoesWithItsProgram()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same program with the name of a single small test, so the child doesn't come
        // to this test and start yet another one.
        child.start(QCoreApplication::applicationFilePath(), {"busyHandlerAroundExecuteAndFetch"});
        QVERIFY(child.waitForStarted());
        // Taken while the child runs, since QProcess gives 0 once it has ended.
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished(qbtest::PatienceMs));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // The child's database file should lie beside this run's own and be named after the
        // program and its process number, for example name-1234.fdb for process 1234.
        const QString file =
            QFileInfo(qbtest::database().path)
                .dir()
                .filePath(QStringLiteral("%1-%2.fdb")
                              .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                              .arg(pid));
        // Makes sure the child really got as far as using a database; otherwise a missing file
        // would prove nothing.
        QVERIFY2(output.contains("PASS   : TestDbAccess::busyHandlerAroundExecuteAndFetch()"),
                 output.constData());
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    }

    // A server whose packets are dropped: a loopback listener whose one place in the queue is taken
    // and which never accepts, so the kernel drops every further connection request.
    void serverThatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<int>("boundSeconds");
        // Bounds far above the timeouts, for a busy machine, yet below what they are told from: the
        // default's 15 seconds for the first, the operating system's two minutes for the second.
        QTest::newRow("ConnectTimeout=1") << "1" << 10;
        // A null string means that the parameter is left out altogether, which brings in the
        // default.
        QTest::newRow("the default") << QString() << 90;
    }

    void serverThatDoesNotAnswer()
    {
        QFETCH(QString, timeout);
        QFETCH(int, boundSeconds);
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        // The checks below return from the function when they fail, so the sockets are closed by
        // guards on every way out.
        const auto closeAll = qScopeGuard([&] { ::close(listener); });
        // The port stays 0, which lets the system choose a free one; getsockname() then reads
        // which it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        QCOMPARE(listen(listener, 0), 0);
        QCOMPARE(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        // This connection takes the one place in the queue. It is non-blocking, so connect()
        // returns at once.
        const int queued = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const auto closeQueued = qScopeGuard([&] { ::close(queued); });
        ::connect(queued, reinterpret_cast<sockaddr*>(&address), length);
        // The socket becomes writable when its connection is established. Waiting for that ensures
        // the queue is full before c.open() tries to get in.
        pollfd done{queued, POLLOUT, 0};
        QCOMPARE(poll(&done, 1, 5000), 1);

        QStringList params = qbtest::database().connectionParams();
        // The listener is bound to the IPv4 loopback address, so the server is given as that
        // address and not by a name that might lead elsewhere.
        params.replaceInStrings(QRegularExpression("^Server=.*$"), "Server=127.0.0.1");
        params << QStringLiteral("Port=%1").arg(ntohs(address.sin_port));
        if (!timeout.isNull())
            params << "ConnectTimeout=" + timeout;
        Connection c;
        c.setClientLibrary(qbtest::clientLibraryPath());
        c.setParams(params);
        QElapsedTimer clock;
        clock.start();
        try {
            c.open();
            QFAIL("opened");
        } catch (const DatabaseError& e) {
            // The operating system alone would wait about two minutes.
            QVERIFY2(clock.elapsed() < boundSeconds * 1000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(e.message().startsWith("Unable to complete network request to host \"127.0.0.1\""),
                     qPrintable(e.message()));
            QVERIFY(e.isConnectionLost());
        }
        QVERIFY(!c.isOpen());
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("expected");
        // Each case changes one thing in a copy of the working parameters, so the error can only
        // come from that change.
        QStringList good = qbtest::database().connectionParams();
        QStringList wrongDriver = good;
        wrongDriver.replaceInStrings(QRegularExpression("^DriverID=.*$"), "DriverID=IB");
        // The expected text stops after the colon because the system's own reason follows, and
        // that differs between machines.
        QTest::newRow("missing client library") << good << "/nonexistent/fbclient/libfbclient.so"
                                                << "Cannot load the Firebird client library "
                                                   "\"/nonexistent/fbclient/libfbclient.so\": ";
        QTest::newRow("unknown driver") << wrongDriver << QString() << "Unknown DriverID \"IB\"";
        QTest::newRow("empty parameter list")
            << QStringList() << QString() << "The connection has no parameters";
        QStringList badPassword = good;
        // An easily recognised password, so the test can check that it doesn't turn up in the
        // error message.
        badPassword.replaceInStrings(QRegularExpression("^Password=.*$"), "Password=wrong-secret");
        QTest::newRow("wrong password")
            << badPassword << QString() << "Your user name and password are not defined";
        // A parameter block keeps a text's length in one byte.
        QStringList longPassword = good;
        // Cut to one byte, the length 300 would become 44 and a wrong password would be sent; the
        // layer has to refuse it before connecting.
        longPassword.replaceInStrings(QRegularExpression("^Password=.*$"), "Password=" + QString(300, 'p'));
        QTest::newRow("password longer than a parameter block takes")
            << longPassword << QString()
            << "The connection parameter Password is too long: at most 255 bytes";
        QStringList longRole = good;
        // 256 is the first length past the limit and would become 0 in one byte.
        longRole.replaceInStrings(QRegularExpression("^RoleName=.*$"), "RoleName=" + QString(256, 'R'));
        QTest::newRow("role name longer than a parameter block takes")
            << longRole << QString() << "The connection parameter RoleName is too long: at most 255 bytes";
        QTest::newRow("connect timeout that is no number of seconds")
            << good + QStringList{"ConnectTimeout=soon"} << QString()
            << "The connection parameter ConnectTimeout must be a number of seconds from 0 to 3600";
    }

    void connectionFailures()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, library);
        QFETCH(QString, expected);
        Connection c;
        // Cases that aren't about the library leave it empty and get the one the test database
        // uses.
        c.setClientLibrary(library.isEmpty() ? qbtest::clientLibraryPath() : library);
        c.setParams(params);
        try {
            c.open();
            QFAIL("opened");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // Error texts may end up on screens and in logs, so neither the wrong password nor the
            // real one may appear in them.
            QVERIFY(!e.message().contains("wrong-secret"));
            QVERIFY(!e.message().contains(qbtest::database().password));
        }
        QVERIFY(!c.isOpen());
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// at the end, after the class is complete.
QBTEST_MAIN(TestDbAccess)
#include "test_dbaccess.moc"
