/*
 * Puts a query on its second row, has the list read again and checks that the same row is current
 * afterwards. The table and one long-running read transaction are set up once; init() empties the
 * table, the data row's inserts fill it, and list() then builds a new query with the key fields
 * under test.
 */
#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/findbox.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QTest>
#include <memory>

// The current row found again after its list is read anew, by Refresh and by a filter's re-read
// alike: it is the row whose key fields all hold the values they held.
class TestRowAgain : public QObject
{
    Q_OBJECT

    std::unique_ptr<db::Connection> m_connection;
    db::Transaction* m_read = nullptr;

    // Returns the query unopened, with the key flag set on the fields named in keys. Those names
    // must be in upper case, since contains() compares case-sensitively.
    std::unique_ptr<db::Query> list(const QStringList& keys)
    {
        auto q = std::make_unique<db::Query>(nullptr, "qryEntry");
        q->setConnection(m_connection.get());
        q->setTransaction(m_read);
        // The order by name fixes the positions: 'a' is record 0 and 'b' is record 1.
        q->setSql({"SELECT grp, code, name FROM rowagain_entry ORDER BY name"});
        std::vector<db::FieldDef> fields;
        for (const auto& [name, type] :
             {std::pair{"GRP", db::FieldType::Integer}, std::pair{"CODE", db::FieldType::String},
              std::pair{"NAME", db::FieldType::String}}) {
            db::FieldDef def;
            def.name = name;
            def.displayLabel = name;
            def.type = type;
            def.key = keys.contains(name);
            fields.push_back(def);
        }
        q->setFields(fields);
        return q;
    }

private slots:
    void initTestCase()
    {
        const qbtest::TestDatabase& db = qbtest::database();
        db.exec("CREATE TABLE rowagain_entry (grp INTEGER NOT NULL, code VARCHAR(2) CHARACTER SET OCTETS "
                "NOT NULL, name VARCHAR(20), PRIMARY KEY (grp, code))");
        db.exec("GRANT ALL ON rowagain_entry TO PUBLIC");
        m_connection = db.connect();
        m_read = new db::Transaction(m_connection.get(), "trRead");
        m_read->setConnection(m_connection.get());
        // Read Committed lets this transaction, started once, see the rows that tests insert
        // later; a snapshot would keep showing the table as it was at the start.
        m_read->setOptions({true, db::Transaction::Isolation::ReadCommitted, false});
        m_read->start();
    }

    // Data rows reuse the same primary keys, so leftovers from the previous one would make the
    // inserts fail.
    void init() { qbtest::database().exec("DELETE FROM rowagain_entry"); }

    void cleanupTestCase() { m_connection->close(); }

    void currentRowFoundAgain_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("rows");
        // Two binary codes that are no UTF-8 read as the same text: only their bytes tell them apart.
        const QStringList binary = {"1, x'FF01', 'a'", "2, x'FE01', 'b'"};
        // The first key field alone names both rows.
        const QStringList twoFields = {"1, x'41', 'a'", "1, x'42', 'b'"};
        QTest::newRow("refresh, binary key") << true << QStringList{"CODE"} << binary;
        QTest::newRow("re-read, binary key") << false << QStringList{"CODE"} << binary;
        QTest::newRow("refresh, two key fields") << true << QStringList{"GRP", "CODE"} << twoFields;
        QTest::newRow("re-read, two key fields") << false << QStringList{"GRP", "CODE"} << twoFields;
    }

    void currentRowFoundAgain()
    {
        QFETCH(bool, refresh);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, rows);
        for (const QString& row : rows)
            qbtest::database().exec("INSERT INTO rowagain_entry (grp, code, name) VALUES (" + row + ")");
        auto q = list(keys);
        q->open();
        // Records count from 0, so this is 'b'. Starting on the second row matters: a match by
        // text or by the first key field alone would stop at 'a', record 0, and fail the checks
        // below.
        q->setRecNo(1);
        QCOMPARE(q->fieldByName("NAME").asString(), QString("b"));
        if (refresh)
            q->refresh();
        else
            ui::requeryKeepingCurrent(q.get(), q->sql());
        QCOMPARE(q->recNo(), 1);
        QCOMPARE(q->fieldByName("NAME").asString(), QString("b"));
    }
};

QBTEST_MAIN(TestRowAgain)
#include "test_rowagain.moc"
