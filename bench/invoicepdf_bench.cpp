// Writes the range PDF of 1,000 invoices of 5 lines each and compares it with a plain QPdfWriter program
// that draws the same texts of every invoice on a page of its own, both measured in the same run.
// Prints the time per invoice and the file size per invoice of each, and their ratios.

#include "benchsupport.h"
#include "billing/moneytext.h"
#include "billing/reader.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "printing/InvoicePainter.h"
#include "printing/InvoicePdf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int InvoiceCount = 1000;
constexpr int LinesPerInvoice = 5;
constexpr int Rounds = 5;

// A database of its own, opened by the embedded engine: the benchmark needs no server and no password.
void createDatabase(const QString& path)
{
    const QString script =
        QStringLiteral(
            "CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
            "INPUT '%2/database/schema.sql';\n"
            "INSERT INTO company (company_id, name, address, phone, email, tax_number, "
            "bank_details, footer) VALUES (1, 'Quillbrook Trading Co.', '27 Linden Lane' || "
            "ASCII_CHAR(10) || 'Oxford OX1 2JD', '+44 1865 555 0198', 'accounts@quillbrook.example', "
            "'VAT GB 123 4567 89', 'Northbank plc, account 41926538', 'Thank you for your business.');\n"
            "INSERT INTO customer (customer_id, name, address, zipcode) VALUES (1, 'Nordlicht Feinkost "
            "GmbH', 'Große Bergstraße 7' || ASCII_CHAR(10) || 'Hamburg', '22767');\n"
            "INSERT INTO product (product_id, name, price) VALUES (1, 'Assam tea, 250 g', 6.4);\n"
            "INSERT INTO product (product_id, name, price) VALUES (2, 'Мёд гречишный, 500 г', 7.25);\n"
            "INSERT INTO product (product_id, name, price) VALUES (3, 'Ελαιόλαδο, 1 l', 12.5);\n"
            "INSERT INTO product (product_id, name, price) VALUES (4, '抹茶 Matcha, 30 g', 14);\n"
            "INSERT INTO product (product_id, name, price) VALUES (5, 'Electric kettle', 34.99);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS\n"
            "DECLARE VARIABLE i INTEGER = 1;\n"
            "DECLARE VARIABLE p INTEGER;\n"
            "BEGIN\n"
            "  WHILE (i <= %3) DO BEGIN\n"
            "    EXECUTE PROCEDURE sp_add_invoice(:i, 1, DATEADD(:i * 90 MINUTE TO TIMESTAMP "
            "'2015-08-01 00:00:00')) RETURNING_VALUES :i;\n"
            "    p = 1;\n"
            "    WHILE (p <= %4) DO BEGIN\n"
            "      EXECUTE PROCEDURE sp_add_invoice_line(:i, :p, MOD(:i + :p, 9) + 1);\n"
            "      p = p + 1;\n"
            "    END\n"
            "    IF (MOD(:i, 3) = 0) THEN EXECUTE PROCEDURE sp_pay_for_inovice(:i);\n"
            "    i = i + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n")
            .arg(path, QStringLiteral(QB_SOURCE_DIR))
            .arg(InvoiceCount)
            .arg(LinesPerInvoice);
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

// The reference: the same texts of every invoice drawn with plain drawText calls on a page of its own,
// in the same fonts, with no layout, wrapping, table or page breaking.
void writePlain(const QString& fileName, const TPrintJob& job)
{
    QPdfWriter writer(fileName);
    writer.setPageLayout(InvoicePageLayout());
    writer.setResolution(600);
    QPainter painter(&writer);
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(10);
    painter.setFont(font);
    const QLocale locale;
    const qreal line = QFontMetricsF(font, &writer).lineSpacing();
    const qreal width = writer.width();
    for (std::size_t i = 0; i < job.size(); ++i) {
        const billing::Document& invoice = job[i];
        if (i > 0)
            writer.newPage();
        qreal y = line;
        const auto text = [&](qreal x, const QString& s) { painter.drawText(QPointF(x, y), s); };
        const auto money = [&](billing::Amount a) { return billing::formatAmount(a, locale); };
        text(0, invoice.seller.name);
        for (const QString& part : invoice.seller.address.lines.split(QLatin1Char('\n'))) {
            y += line;
            text(0, part);
        }
        text(width * 0.7, QStringLiteral("Invoice No. %1").arg(invoice.number));
        y += 2 * line;
        text(0, invoice.buyer.name);
        for (const QString& part : invoice.buyer.address.lines.split(QLatin1Char('\n'))) {
            y += line;
            text(0, part);
        }
        y += 2 * line;
        for (const billing::Line& l : invoice.lines) {
            text(0, l.productName);
            text(width * 0.5, locale.toString(l.quantity));
            text(width * 0.65, billing::formatPrice(l.unitPrice, locale));
            text(width * 0.82, money(l.net));
            y += line;
        }
        text(width * 0.7, QStringLiteral("Amount: %1").arg(money(invoice.totals.net)));
        if (invoice.paid) {
            y += line;
            text(width * 0.8, QStringLiteral("Paid"));
        }
        y += 2 * line;
        text(0, invoice.footer);
    }
}

template <typename F> double timed(F f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // The embedded engine's lock files beside the database: /tmp/firebird belongs to the server's group.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    QApplication app(argc, argv);

    const QString path = dir.filePath(QStringLiteral("invoices.fdb"));
    std::printf("creating %d invoices of %d lines in %s...\n", InvoiceCount, LinesPerInvoice,
                qPrintable(path));
    createDatabase(path);
    db::Connection connection;
    connection.setClientLibrary(clientLibrary());
    connection.setParams({QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=Local"),
                          QStringLiteral("Database=") + path, QStringLiteral("CharacterSet=UTF8"),
                          QStringLiteral("User_Name=SYSDBA")});
    connection.open();
    const db::SqlTimestamp begin{2015, 7, 1, 0, 0, 0, 0};
    const db::SqlTimestamp end{2015, 12, 31, 23, 59, 59, 999};

    TPrintJob job;
    std::vector<double> readTimes, ourTimes, plainTimes, oneTimes;
    const QString ours = dir.filePath(QStringLiteral("range.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    for (int round = 0; round < Rounds; ++round) {
        readTimes.push_back(timed([&] { job = billing::readDocuments(&connection, begin, end); }));
        if (job.size() != InvoiceCount)
            fail(QStringLiteral("the range holds %1 invoices").arg(job.size()));
        ourTimes.push_back(timed([&] { TInvoicePdf::Save(ours, job); }));
        plainTimes.push_back(timed([&] { writePlain(plain, job); }));
        oneTimes.push_back(timed([&] {
            const TPrintJob single{*billing::readDocument(&connection, job.front().id)};
            TInvoicePdf::Save(one, single);
        }));
    }
    connection.close();

    const double read = median(readTimes), a = median(ourTimes), r = median(plainTimes);
    const double oursSize = double(QFileInfo(ours).size()), plainSize = double(QFileInfo(plain).size());
    std::printf("medians of %d rounds, %d invoices of %d lines:\n", Rounds, InvoiceCount, LinesPerInvoice);
    std::printf("  reading the range (five statements):     %8.1f ms  (%.3f ms per invoice)\n", read,
                read / InvoiceCount);
    std::printf(
        "  (a) range PDF, laid out and written:     %8.1f ms  (%.2f ms per invoice), %.1f KiB per invoice\n",
        a, a / InvoiceCount, oursSize / 1024.0 / InvoiceCount);
    std::printf(
        "  (r) plain QPdfWriter, same texts:        %8.1f ms  (%.2f ms per invoice), %.1f KiB per invoice\n",
        r, r / InvoiceCount, plainSize / 1024.0 / InvoiceCount);
    std::printf("  one invoice, read and written:           %8.1f ms\n", median(oneTimes));
    std::printf("  file sizes: (a) %.0f KiB, (r) %.0f KiB\n", oursSize / 1024.0, plainSize / 1024.0);
    std::printf("RATIO time (a)/(r): %.1fx   RATIO size (a)/(r): %.1fx\n", a / r, oursSize / plainSize);
    return 0;
}
