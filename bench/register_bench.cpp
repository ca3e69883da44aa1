// The invoice register at 300,000 invoices of 2 lines: opening the invoice list (its first block of rows,
// newest first) and a row move (the current invoice's lines read), each with the register's statements
// against the statements of the described register (without the gross, due date and state columns, and
// with the line total computed instead of stored), through the same query class in the same run.
// Prints the medians and their ratios (lines beginning with `RATIO`). Run:
// `QT_QPA_PLATFORM=offscreen <build>/bench/register_bench` (embedded engine; no server needed).

#include "benchsupport.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace bench;

constexpr int InvoiceCount = 300000;
constexpr int Rounds = 21;
constexpr int MovesPerRound = 50;

// Invoices 20 seconds apart from 2015-07-20 on, within the register's default range; every third one
// issued and paid, lines added as the procedures add them (the trigger keeps the line amount), totals
// written as the procedures write them.
void createDatabase(const QString& path)
{
    const QString script =
        QStringLiteral(
            "CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
            "INPUT '%2/database/schema.sql';\n"
            "INSERT INTO customer (customer_id, name) VALUES (1, 'Nordlicht Feinkost GmbH');\n"
            "INSERT INTO customer (customer_id, name) VALUES (2, 'Harbour Supplies Ltd');\n"
            "INSERT INTO product (product_id, name, price) VALUES (1, 'Assam tea, 250 g', 6.4);\n"
            "INSERT INTO product (product_id, name, price) VALUES (2, 'Electric kettle', 34.99);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS\n"
            "DECLARE VARIABLE i INTEGER = 1;\n"
            "BEGIN\n"
            "  WHILE (i <= %3) DO BEGIN\n"
            "    INSERT INTO invoice (invoice_id, customer_id, invoice_date, total_sale, payed, due_date, "
            "issued,\n"
            "                         paid_date, total_net, total_vat, total_gross)\n"
            "    VALUES (:i, MOD(:i, 2) + 1, DATEADD(:i * 20 SECOND TO TIMESTAMP '2015-07-20 00:00:00'), "
            "41.39,\n"
            "            IIF(MOD(:i, 3) = 0, 1, 0), DATEADD(14 + :i / 4320 DAY TO DATE '2015-07-20'),\n"
            "            IIF(MOD(:i, 3) = 0, 1, 0), NULL, 41.39, 7.86, 49.25);\n"
            "    INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price)\n"
            "    VALUES (:i, 1, 1, 6.4);\n"
            "    INSERT INTO invoice_line (invoice_id, product_id, quantity, sale_price)\n"
            "    VALUES (:i, 2, 1, 34.99);\n"
            "    i = i + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n")
            .arg(path, QStringLiteral(QB_SOURCE_DIR))
            .arg(InvoiceCount);
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    if (!isql.waitForStarted())
        fail(QStringLiteral("isql-fb does not start"));
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    if (isql.exitCode() != 0)
        fail(QStringLiteral("creating the database failed: ") + QString::fromUtf8(isql.readAll()));
}

const QStringList DescribedList = {
    QStringLiteral("SELECT invoice.invoice_id AS invoice_id, invoice.customer_id AS customer_id,"),
    QStringLiteral("  customer.NAME AS customer_name, invoice.invoice_date AS invoice_date,"),
    QStringLiteral("  invoice.total_sale AS total_sale, IIF(invoice.payed=1, 'Yes', 'No') AS payed"),
    QStringLiteral("FROM invoice JOIN customer ON customer.customer_id = invoice.customer_id"),
    QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
    QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
};

// The register's statement as invoices/InvoiceData.cpp has it.
const QStringList RegisterList = {
    QStringLiteral("SELECT invoice.invoice_id AS invoice_id, invoice.customer_id AS customer_id,"),
    QStringLiteral("  customer.NAME AS customer_name, invoice.invoice_date AS invoice_date,"),
    QStringLiteral("  invoice.total_sale AS total_sale, IIF(invoice.payed=1, 'Yes', 'No') AS payed,"),
    QStringLiteral(
        "  IIF(invoice.doc_type = 381, -invoice.total_gross, invoice.total_gross) AS total_gross,"),
    QStringLiteral("  invoice.due_date AS due_date,"),
    QStringLiteral("  TRIM(CASE"),
    QStringLiteral(
        "    WHEN invoice.doc_type = 381 THEN IIF(invoice.issued = 1, 'Credit note', 'Credit draft')"),
    QStringLiteral("    WHEN invoice.payed = 1 THEN 'Paid'"),
    QStringLiteral("    WHEN invoice.issued = 0 THEN 'Draft'"),
    QStringLiteral("    WHEN invoice.due_date < CURRENT_DATE THEN 'Overdue'"),
    QStringLiteral("    ELSE 'Issued'"),
    QStringLiteral("  END) AS invoice_state"),
    QStringLiteral("FROM invoice JOIN customer ON customer.customer_id = invoice.customer_id"),
    QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
    QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
};

const QStringList DescribedLines = {
    QStringLiteral(
        "SELECT invoice_line.invoice_line_id AS invoice_line_id, invoice_line.invoice_id AS invoice_id,"),
    QStringLiteral("  invoice_line.product_id AS product_id, product.name AS productname,"),
    QStringLiteral("  invoice_line.quantity AS quantity, invoice_line.sale_price AS sale_price,"),
    QStringLiteral("  invoice_line.quantity * invoice_line.sale_price AS total"),
    QStringLiteral("FROM invoice_line JOIN product ON product.product_id = invoice_line.product_id"),
    QStringLiteral("WHERE invoice_line.invoice_id = :invoice_id ORDER BY invoice_line.invoice_line_id"),
};

const QStringList RegisterLines = {
    QStringLiteral(
        "SELECT invoice_line.invoice_line_id AS invoice_line_id, invoice_line.invoice_id AS invoice_id,"),
    QStringLiteral("  invoice_line.product_id AS product_id,"),
    QStringLiteral("  COALESCE(invoice_line.product_name, product.name) AS productname,"),
    QStringLiteral("  invoice_line.quantity AS quantity, invoice_line.sale_price AS sale_price,"),
    QStringLiteral("  invoice_line.line_amount AS total"),
    QStringLiteral("FROM invoice_line JOIN product ON product.product_id = invoice_line.product_id"),
    QStringLiteral("WHERE invoice_line.invoice_id = :invoice_id ORDER BY invoice_line.invoice_line_id"),
};

template <typename F> double timed(F f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

struct Lists
{
    db::Connection* connection;
    db::Transaction* transaction;

    // Opens the list as the register does: prepared, executed, its first block fetched.
    double open(const QStringList& sql)
    {
        db::Query query;
        query.setConnection(connection);
        query.setTransaction(transaction);
        query.setReadOnly(true);
        query.setSql(sql);
        query.setParam(QStringLiteral("DATE_BEGIN"),
                       QVariant::fromValue(db::SqlTimestamp{2015, 7, 18, 0, 0, 0, 0}));
        query.setParam(QStringLiteral("DATE_END"),
                       QVariant::fromValue(db::SqlTimestamp{2015, 10, 16, 23, 59, 59, 999}));
        const double ms = timed([&] { query.open(); });
        if (query.recordCount() == 0)
            fail(QStringLiteral("the list is empty"));
        query.close();
        return ms;
    }

    // A row move: the line list of each of the invoices read again for it.
    double moves(const QStringList& sql, const std::vector<int>& invoices)
    {
        db::Query query;
        query.setConnection(connection);
        query.setTransaction(transaction);
        query.setReadOnly(true);
        query.setSql(sql);
        return timed([&] {
                   for (int id : invoices) {
                       query.close();
                       query.setParam(QStringLiteral("INVOICE_ID"), id);
                       query.open();
                       if (query.recordCount() != 2)
                           fail(QStringLiteral("invoice %1 has %2 lines").arg(id).arg(query.recordCount()));
                   }
               }) /
               double(invoices.size());
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    const QString path = dir.filePath(QStringLiteral("register.fdb"));
    std::printf("creating %d invoices of 2 lines in %s...\n", InvoiceCount, qPrintable(path));
    createDatabase(path);
    db::Connection connection;
    connection.setClientLibrary(clientLibrary());
    connection.setParams({QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=Local"),
                          QStringLiteral("Database=") + path, QStringLiteral("CharacterSet=UTF8"),
                          QStringLiteral("User_Name=SYSDBA")});
    connection.open();
    db::Transaction transaction;
    transaction.setConnection(&connection);
    transaction.setOptions({true, db::Transaction::Isolation::ReadCommitted, false});
    transaction.start();
    Lists lists{&connection, &transaction};

    std::mt19937 random(16);
    std::uniform_int_distribution<int> invoice(1, InvoiceCount);
    std::vector<double> describedOpen, registerOpen, describedMove, registerMove;
    // Warm the cache with both, then take turns so that neither always runs on a warmer one.
    lists.open(DescribedList);
    lists.open(RegisterList);
    for (int round = 0; round < Rounds; ++round) {
        std::vector<int> ids;
        for (int i = 0; i < MovesPerRound; ++i)
            ids.push_back(invoice(random));
        if (round % 2 == 0) {
            describedOpen.push_back(lists.open(DescribedList));
            registerOpen.push_back(lists.open(RegisterList));
            describedMove.push_back(lists.moves(DescribedLines, ids));
            registerMove.push_back(lists.moves(RegisterLines, ids));
        } else {
            registerOpen.push_back(lists.open(RegisterList));
            describedOpen.push_back(lists.open(DescribedList));
            registerMove.push_back(lists.moves(RegisterLines, ids));
            describedMove.push_back(lists.moves(DescribedLines, ids));
        }
    }
    transaction.commit();
    connection.close();

    const double dOpen = median(describedOpen), rOpen = median(registerOpen);
    const double dMove = median(describedMove), rMove = median(registerMove);
    std::printf("medians of %d rounds, %d invoices:\n", Rounds, InvoiceCount);
    std::printf("  open, described columns:        %8.2f ms\n", dOpen);
    std::printf("  open, with gross, due, state:   %8.2f ms\n", rOpen);
    std::printf("  row move, described lines:      %8.3f ms\n", dMove);
    std::printf("  row move, stored line amounts:  %8.3f ms\n", rMove);
    std::printf("RATIO open %.3f  row move %.3f (register / described; the goal is at most 1.10)\n",
                rOpen / dOpen, rMove / dMove);
    return 0;
}
