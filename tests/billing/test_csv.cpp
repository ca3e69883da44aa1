/*
 * Checks the CSV export at two levels: billing::csv::value, which turns one value into the text of
 * a cell, and billing::writeCsv, which runs a statement and writes its rows to a file. Both are
 * steered by CsvColumn, which holds the title, the field name, the type and the number format of a
 * column. The tests of cells need no database; the others send their own SELECT through the
 * connection opened in initTestCase and compare the file byte by byte. Their files go into a
 * temporary folder shared by the tests, under a name of its own for each test.
 */
#include "billing/csv.h"
#include "dbaccess/connection.h"
#include "dbaccess/params.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using billing::CsvColumn;
using db::FieldType;

// The CSV file of an exported list, written without a window: its cells as spreadsheets read them,
// and the file as the database gives it.
class TestCsv : public QObject
{
    Q_OBJECT

    std::unique_ptr<db::Connection> m_connection;
    // Removes the folder and the files in it when the test object is destroyed.
    QTemporaryDir m_dir;

    // A missing file gives a text of its own, so that a failed comparison tells it apart from an
    // empty file.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

private slots:
    // Qt Test calls this once before the tests, which rely on both the connection and the folder.
    void initTestCase()
    {
        m_connection = qbtest::database().connect();
        QVERIFY(m_dir.isValid());
    }

    void cells_data()
    {
        // The field type travels as an int, which QVariant knows without a declaration; cells()
        // converts it back.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        // The times are in UTC, so a time skipped by a change to summer time on the test machine
        // cannot make a value invalid.
        const auto stamp = [](int y, int m, int d, int h, int mi, int s, int ms = 0) {
            return QVariant(QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC));
        };
        const int text = int(FieldType::String), fixed = int(FieldType::FixedChar);
        const int number = int(FieldType::Float), integer = int(FieldType::Integer);
        const int timestamp = int(FieldType::Timestamp);
        QTest::newRow("plain text") << text << "" << QVariant("Anvil") << "Anvil";
        // The comma separates cells in this format, so a text that holds one must be quoted.
        QTest::newRow("comma") << text << "" << QVariant("Nordic Timber, Ltd.") << "\"Nordic Timber, Ltd.\"";
        QTest::newRow("quote") << text << "" << QVariant("Bolt \"M8\"") << "\"Bolt \"\"M8\"\"\"";
        QTest::newRow("line break") << text << "" << QVariant("Quay 1\r\nHarbour") << "\"Quay 1\r\nHarbour\"";
        // Spreadsheets take a text with such a first character for a formula. The apostrophe makes
        // it plain text, and the cell is quoted as well, even without a separator in it.
        QTest::newRow("formula =") << text << "" << QVariant("=1+2") << "\"'=1+2\"";
        // The first character decides, not whether the text would work as a formula, so a phone
        // number gets the apostrophe too.
        QTest::newRow("formula +") << text << "" << QVariant("+49 30 1234") << "\"'+49 30 1234\"";
        QTest::newRow("formula -") << text << "" << QVariant("-2+3") << "\"'-2+3\"";
        QTest::newRow("formula @") << text << "" << QVariant("@SUM(A1:A9)") << "\"'@SUM(A1:A9)\"";
        QTest::newRow("formula tab") << text << "" << QVariant("\t=1") << "\"'\t=1\"";
        // Both rules meet here: the apostrophe goes in front, and the quotes inside the text are
        // doubled.
        QTest::newRow("formula with quote")
            << text << "" << QVariant("=HYPERLINK(\"x\")") << "\"'=HYPERLINK(\"\"x\"\")\"";
        // A CHAR column comes from the database filled up with blanks to its full length; they are
        // not part of the text.
        QTest::newRow("fixed, blanks cut") << fixed << "" << QVariant("No ") << "No";
        QTest::newRow("fixed formula") << fixed << "" << QVariant("=A1  ") << "\"'=A1\"";
        QTest::newRow("null") << text << "" << QVariant() << "";
        QTest::newRow("money") << number << "0.00" << QVariant(12.5) << "12.50";
        // The guard against formulas is for texts. With an apostrophe a negative number would no
        // longer count in a spreadsheet's sums.
        QTest::newRow("negative money, no quote") << number << "0.00" << QVariant(-3.0) << "-3.00";
        // All digits are kept: a conversion to six significant digits, the usual default, would
        // write 1.23457e+06.
        QTest::newRow("number, no grouping") << number << "" << QVariant(1234567.25) << "1234567.25";
        QTest::newRow("integer") << integer << "" << QVariant(-1001) << "-1001";
        QTest::newRow("date-time") << timestamp << "" << stamp(2015, 7, 20, 10, 30, 0)
                                   << "2015-07-20T10:30:00";
        // Fractions of a second appear when there are some; the row above, with none, ends at the
        // seconds.
        QTest::newRow("milliseconds")
            << timestamp << "" << stamp(2015, 7, 20, 10, 30, 0, 250) << "2015-07-20T10:30:00.250";
        // The year is padded to four digits, because a reader may take a year of two digits for
        // one in the current or last century.
        QTest::newRow("year 99, four digits")
            << timestamp << "" << stamp(99, 3, 4, 5, 6, 7) << "0099-03-04T05:06:07";
        QTest::newRow("year 1") << timestamp << "" << stamp(1, 1, 1, 0, 0, 0) << "0001-01-01T00:00:00";
        QTest::newRow("year 9999") << timestamp << "" << stamp(9999, 12, 31, 23, 59, 59)
                                   << "9999-12-31T23:59:59";
    }

    void cells()
    {
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, cell);
        const CsvColumn column{QStringLiteral("Column"), QStringLiteral("C"), FieldType(type), format};
        QCOMPARE(billing::csv::value(column, value), cell);
    }

    // A locale with a decimal comma: ";" between cells, the comma in numbers, the locale's dates with
    // four-digit years, and stored words in the words the program shows.
    void localCells_data()
    {
        // In the rows that follow, de_DE and fr_FR stand for locales with a decimal comma, en_US
        // and en_GB for those that keep the plain format of cells().
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        const int text = int(FieldType::String), fixed = int(FieldType::FixedChar);
        const int number = int(FieldType::Float), integer = int(FieldType::Integer);
        const int timestamp = int(FieldType::Timestamp);
        const QVariant stamp(QDateTime(QDate(2015, 7, 8), QTime(9, 5, 0, 250), Qt::UTC));
        QTest::newRow("money") << "de_DE" << number << "0.00" << QVariant(-1234.5) << "-1234,50";
        QTest::newRow("number") << "de_DE" << number << "" << QVariant(0.125) << "0,125";
        QTest::newRow("integer") << "de_DE" << integer << "" << QVariant(1234567) << "1234567";
        // The decimal comma of the locale also goes before the milliseconds.
        QTest::newRow("date") << "de_DE" << timestamp << "" << stamp << "08.07.2015 09:05:00,250";
        QTest::newRow("date, French order")
            << "fr_FR" << timestamp << "" << stamp << "08/07/2015 09:05:00,250";
        QTest::newRow("separator quoted")
            << "de_DE" << text << "" << QVariant("Bauer; Söhne") << "\"Bauer; Söhne\"";
        // With ";" between the cells a comma is an ordinary character and needs no quotes, the
        // reverse of the plain format.
        QTest::newRow("comma plain") << "de_DE" << text << "" << QVariant("Bauer, Söhne") << "Bauer, Söhne";
        QTest::newRow("formula") << "de_DE" << text << "" << QVariant("=1;2") << "\"'=1;2\"";
        QTest::newRow("stored word shown") << "de_DE" << fixed << "" << QVariant("Yes") << "Ja";
        // The stored word is replaced first and the quoting is decided on the result: "Later"
        // needs no quotes, but the word shown for it contains the separator.
        QTest::newRow("stored word with separator")
            << "de_DE" << text << "" << QVariant("Later") << "\"bald; später\"";
        // The column carries the same table of words as in the German rows, but the plain format
        // leaves them unused, so such a file holds what the database holds.
        QTest::newRow("plain locale keeps the stored word")
            << "en_US" << fixed << "" << QVariant("Yes") << "Yes";
        QTest::newRow("plain locale money") << "en_GB" << number << "0.00" << QVariant(-1234.5) << "-1234.50";
    }

    void localCells()
    {
        QFETCH(QString, locale);
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, cell);
        CsvColumn column{QStringLiteral("Column"), QStringLiteral("C"), FieldType(type), format};
        // Set for each row, whatever its type, so the numbers and dates also show that the table
        // leaves them alone.
        column.valueTexts = {{QStringLiteral("Yes"), QStringLiteral("Ja")},
                             {QStringLiteral("Later"), QStringLiteral("bald; später")}};
        // cells() calls value() without the third argument and so tests the default, which is the
        // plain format.
        QCOMPARE(billing::csv::value(column, value, billing::CsvFormat::forLocale(QLocale(locale))), cell);
    }

    // The whole file as the server hands the rows over: the header of titles, CR LF line ends, and the
    // dates with four-digit years also where the year is small.
    void fileFromTheDatabase()
    {
        // The outer SELECT lets ORDER BY fix the order of the two rows. The parameter stands in a
        // CAST because Firebird cannot tell the type of a bare parameter in a select list.
        const QString sql = QStringLiteral(
            "SELECT * FROM (SELECT 1 AS n, CAST('Anvil, large' AS VARCHAR(20)) AS name, "
            "CAST('0099-03-04 05:06:07' AS TIMESTAMP) AS stamp, CAST(:price AS DOUBLE PRECISION) AS price "
            "FROM rdb$database UNION ALL SELECT 2, '=cmd', CAST('2015-07-20 10:30:00' AS TIMESTAMP), -1 "
            "FROM rdb$database) ORDER BY n");
        db::Params params;
        params.parse(sql);
        params.setValue(QStringLiteral("PRICE"), 10.5);
        // Titles and field names differ on purpose: the header must show the titles, and the
        // values are found by the field names. One title contains a comma, so the header has to
        // follow the quoting rules too.
        const std::vector<CsvColumn> columns = {
            {QStringLiteral("Number"), QStringLiteral("N"), FieldType::Integer, {}},
            {QStringLiteral("Name, as written"), QStringLiteral("NAME"), FieldType::String, {}},
            {QStringLiteral("Date"), QStringLiteral("STAMP"), FieldType::Timestamp, {}},
            {QStringLiteral("Price"), QStringLiteral("PRICE"), FieldType::Float, QStringLiteral("0.00")},
        };
        const QString path = m_dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(billing::writeCsv(path, m_connection.get(), sql, params, columns));
        // Compared as bytes, so a byte order mark, a bare LF or a missing line end after the last
        // row would fail. The price of the first row comes from the parameter.
        QCOMPARE(contentOf(path), QByteArray("Number,\"Name, as written\",Date,Price\r\n"
                                             "1,\"Anvil, large\",0099-03-04T05:06:07,10.50\r\n"
                                             "2,\"'=cmd\",2015-07-20T10:30:00,-1.00\r\n"));
    }

    // One cell of each kind as the server hands it over, written into the file as cells() writes it.
    void cellsFromTheDatabase_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("cell");
        const int text = int(FieldType::String), fixed = int(FieldType::FixedChar);
        const int number = int(FieldType::Float), integer = int(FieldType::Integer);
        QTest::newRow("text") << "CAST('Anvil' AS VARCHAR(20))" << text << "" << QByteArray("Anvil");
        QTest::newRow("text with comma and quote") << "CAST('Bolt \"M8\", zinc' AS VARCHAR(20))" << text << ""
                                                   << QByteArray("\"Bolt \"\"M8\"\", zinc\"");
        QTest::newRow("formula") << "CAST('=1+2' AS VARCHAR(20))" << text << "" << QByteArray("\"'=1+2\"");
        // The umlauts are expected in the file as UTF-8.
        QTest::newRow("umlauts and comma")
            << "CAST('Müller, Süß' AS VARCHAR(20))" << text << "" << QByteArray("\"Müller, Süß\"");
        // The guard has to work when the character after the sign is not ASCII.
        QTest::newRow("umlaut formula")
            << "CAST('-Öl' AS VARCHAR(20))" << text << "" << QByteArray("\"'-Öl\"");
        QTest::newRow("empty text") << "CAST('' AS VARCHAR(20))" << text << "" << QByteArray("");
        QTest::newRow("null text") << "CAST(NULL AS VARCHAR(20))" << text << "" << QByteArray("");
        // The server sends the two letters followed by three blanks, which must not reach the
        // file.
        QTest::newRow("fixed text") << "CAST('No' AS CHAR(5))" << fixed << "" << QByteArray("No");
        QTest::newRow("integer") << "CAST(-1001 AS INTEGER)" << integer << "" << QByteArray("-1001");
        // The smallest 64-bit number; on a way through a double its last digits would be lost.
        QTest::newRow("big integer") << "CAST(-9223372036854775808 AS BIGINT)" << integer << ""
                                     << QByteArray("-9223372036854775808");
        QTest::newRow("small integer") << "CAST(7 AS SMALLINT)" << integer << "" << QByteArray("7");
        QTest::newRow("null integer") << "CAST(NULL AS INTEGER)" << integer << "" << QByteArray("");
        QTest::newRow("money") << "CAST(12.345 AS DOUBLE PRECISION)" << number << "0.00"
                               << QByteArray("12.35");
        QTest::newRow("negative money")
            << "CAST(-0.5 AS DOUBLE PRECISION)" << number << "0.00" << QByteArray("-0.50");
        // Rounding leaves nothing of the value, and the minus must go with it: no "-0.00" in the
        // file.
        QTest::newRow("negative money rounding to zero")
            << "CAST(-0.001 AS DOUBLE PRECISION)" << number << "0.00" << QByteArray("0.00");
        // 1e19 is larger than the largest 64-bit number, about 9.2e18, so the decimals cannot be
        // made by way of a 64-bit integer here.
        QTest::newRow("money beyond 64 bits")
            << "CAST(1e19 AS DOUBLE PRECISION)" << number << "0.00" << QByteArray("10000000000000000000.00");
        QTest::newRow("number") << "CAST(1234567.25 AS DOUBLE PRECISION)" << number << ""
                                << QByteArray("1234567.25");
        // A NUMERIC with two decimals is stored as the whole number -350 with a scale. Without a
        // format the cell shows the value without the trailing zero.
        QTest::newRow("scaled number")
            << "CAST(-3.5 AS NUMERIC(15, 2))" << number << "" << QByteArray("-3.5");
    }

    void cellsFromTheDatabase()
    {
        QFETCH(QString, expression);
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QByteArray, cell);
        // The number in front gives the row a known start, so an empty or null cell still shows as
        // "1," and the separator is tested along with the cell.
        const QString sql = QStringLiteral("SELECT 1 AS n, %1 AS c FROM rdb$database").arg(expression);
        const std::vector<CsvColumn> columns = {
            {QStringLiteral("N"), QStringLiteral("N"), FieldType::Integer, {}},
            {QStringLiteral("C"), QStringLiteral("C"), FieldType(type), format},
        };
        const QString path = m_dir.filePath(QStringLiteral("cell.csv"));
        QVERIFY(billing::writeCsv(path, m_connection.get(), sql, {}, columns));
        QCOMPARE(contentOf(path), "N,C\r\n1," + cell + "\r\n");
    }

    // Stopped after the first block, or failing on a column the statement lacks: no file, and one
    // that was there stays as it was.
    void stoppedOrFailedLeavesTheFileAsItWas()
    {
        const QString path = m_dir.filePath(QStringLiteral("kept.csv"));
        // An earlier export under the same name, which must survive both the stop and the failure
        // below.
        QVERIFY(qbtest::writeFile(path, "before\r\n"));
        const QString sql = QStringLiteral("SELECT 1 AS n FROM rdb$database");
        const std::vector<CsvColumn> columns = {
            {QStringLiteral("N"), QStringLiteral("N"), FieldType::Integer, {}}};
        long long seen = 0;
        // The callback gets the number of rows so far and returns false to stop; writeCsv then
        // returns false itself. By that time the row has been read, so the target must not be
        // touched before the export is complete.
        QVERIFY(!billing::writeCsv(path, m_connection.get(), sql, {}, columns, [&](long long rows) {
            seen = rows;
            return false;
        }));
        QCOMPARE(seen, 1LL);
        QCOMPARE(contentOf(path), QByteArray("before\r\n"));

        // The statement has no field X. This failure comes as an exception and not as a result of
        // false, so a caller can tell a stop by the user from an error.
        const std::vector<CsvColumn> missing = {
            {QStringLiteral("X"), QStringLiteral("X"), FieldType::Integer, {}}};
        bool refused = false;
        try {
            billing::writeCsv(path, m_connection.get(), sql, {}, missing);
        } catch (const std::exception&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(contentOf(path), QByteArray("before\r\n"));
    }
};

QBTEST_MAIN(TestCsv)
#include "test_csv.moc"
