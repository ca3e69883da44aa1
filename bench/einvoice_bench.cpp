// Writes 1,000 invoices of 5 lines each as XRechnung CII, XRechnung UBL and Factur-X, and compares
// each with the plain PDF of the same invoice (QPdfWriter drawing the same texts on a page), all
// measured in the same run. Prints the time and size per invoice of each and their ratios to the
// plain PDF. A Factur-X file is the plain PDF made PDF/A-3 with its CII: its time includes drawing.

#include "billing/calculation.h"
#include "billing/einvoice.h"
#include "billing/moneytext.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace billing;

namespace {

constexpr int InvoiceCount = 1000;
constexpr int LinesPerInvoice = 5;
constexpr int Rounds = 3;

// Product names in several scripts, so the writers handle multi-byte UTF-8 and not just ASCII. The
// entries pair up by index with Prices, and the % 5 in invoice() relies on both arrays having
// five.
const char* const Products[] = {"Assam tea, 250 g", "Мёд гречишный, 500 г", "Ελαιόλαδο, 1 l",
                                "抹茶 Matcha, 30 g", "Electric kettle"};
// In ten-thousandths of the currency unit: 64000 is 6.40 and 349900 is 34.99.
const qint64 Prices[] = {64000, 72500, 125000, 140000, 349900};

// Everything follows from n, with no clock or random numbers, so each format is given the same
// documents and runs can be compared. The n % 300 keeps issue dates between 2026-01-01 and
// 2026-10-27.
Document invoice(int n)
{
    Document d;
    d.number = QString::number(10000 + n);
    d.issueDate = QDate(2026, 1, 1).addDays(n % 300);
    d.dueDate = d.issueDate.addDays(14);
    d.deliveryDate = d.issueDate;
    // Two digits, padded with a zero: invoices 7 and 107 both end in -07.
    d.buyerReference = QStringLiteral("04011000-12345-%1").arg(n % 100, 2, 10, QLatin1Char('0'));
    d.paymentTerms = QStringLiteral("Payable within 14 days without deduction.");
    d.iban = QStringLiteral("DE02120300000000202051");
    d.seller = {QStringLiteral("Quillbrook Trading Co."),
                {QStringLiteral("27 Linden Lane"),
                 {},
                 QStringLiteral("20457"),
                 QStringLiteral("Hamburg"),
                 QStringLiteral("DE"),
                 {}},
                QStringLiteral("DE123456789"),
                QStringLiteral("22/123/45678"),
                QStringLiteral("HRB 12345"),
                {QStringLiteral("Anna Berg"), QStringLiteral("+49 40 1234567"),
                 QStringLiteral("accounts@quillbrook.example")},
                QStringLiteral("invoices@quillbrook.example"),
                QStringLiteral("EM"),
                {}};
    d.buyer.name = QStringLiteral("Nordlicht Feinkost GmbH");
    d.buyer.address = {QStringLiteral("Große Bergstraße 7"),
                       {},
                       QStringLiteral("22767"),
                       QStringLiteral("Hamburg"),
                       QStringLiteral("DE"),
                       {}};
    d.buyer.electronicAddress = QStringLiteral("ap@nordlicht.example");
    // Product, price and quantity shift with n. For n = 7 the first line takes index 2, at 12.50,
    // with quantity 7 % 9 + 1 = 8; the second takes index 3, at 14.00, with quantity 9. Quantities
    // stay within 1 to 9. The rate depends on p alone: 19 % for positions 1, 3 and 5, 7 % for 2
    // and 4, so each invoice has two VAT rates to break down.
    for (int p = 0; p < LinesPerInvoice; ++p) {
        Line l;
        l.position = p + 1;
        l.productName = QString::fromUtf8(Products[(n + p) % 5]);
        l.quantity = (n + p) % 9 + 1;
        l.unitPrice = Price::fromTenThousandths(Prices[(n + p) % 5]);
        l.rate = Rate::fromHundredthsOfPercent(p % 2 ? 700 : 1900);
        d.lines.push_back(l);
    }
    // Has to follow the last line added: the line nets, the VAT breakdown and the totals that
    // plainPdf() prints are not set anywhere above.
    calculate(d);
    return d;
}

// The same texts the printed invoice carries, drawn on one page.
QByteArray plainPdf(const Document& d)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // The C locale keeps the number texts, and with them the PDF's size, independent of the
    // machine's settings.
    const QLocale c = QLocale::c();
    // At 300 dots per inch, 150 is half an inch and a row's 60 is 14.4 points, enough for the
    // 10-point font. An invoice takes 15 rows, the last at y = 990. Nothing here starts a new
    // page, so many more lines per invoice would run off the bottom.
    int y = 150;
    const auto row = [&](const QString& text) {
        painter.drawText(150, y, text);
        y += 60;
    };
    row(d.seller.name);
    row(d.seller.address.street + QStringLiteral(", ") + d.seller.address.postcode + u' ' +
        d.seller.address.city);
    row(d.buyer.name);
    row(d.buyer.address.street + QStringLiteral(", ") + d.buyer.address.postcode + u' ' +
        d.buyer.address.city);
    row(QStringLiteral("Invoice No. %1 of %2").arg(d.number, d.issueDate.toString(Qt::ISODate)));
    for (const Line& l : d.lines)
        row(QStringLiteral("%1  %2  %3  %4  %5")
                .arg(l.productName)
                .arg(l.quantity)
                .arg(formatPrice(l.unitPrice, c), formatRate(l.rate, c), formatAmount(l.net, c)));
    for (const VatSubtotal& s : d.breakdown)
        row(QStringLiteral("VAT %1 on %2: %3")
                .arg(formatRate(s.rate, c), formatAmount(s.taxable, c), formatAmount(s.tax, c)));
    row(QStringLiteral("Total %1 %2").arg(formatAmount(d.totals.gross, c), d.currency));
    row(d.paymentTerms);
    row(QStringLiteral("IBAN %1").arg(d.iban));
    // Ending the painter writes the closing part of the PDF into the buffer; before that, pdf is
    // not a complete file.
    painter.end();
    return pdf;
}

struct Result
{
    double microseconds = 0; // per invoice, the median of the rounds
    double bytes = 0;        // per invoice
};

// Times whole passes over the documents instead of single calls, which evens out the timer's
// resolution. A pass of 2 seconds over 1,000 documents gives 2,000 µs per invoice. The list must
// not be empty, since both results are divided by its size.
Result measure(const std::vector<Document>& documents,
               const std::function<QByteArray(const Document&)>& write)
{
    std::vector<double> rounds;
    qint64 bytes = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Started afresh each round, so the size returned is that of the last round and not the
        // sum of all.
        bytes = 0;
        QElapsedTimer timer;
        timer.start();
        for (const Document& d : documents)
            bytes += write(d).size();
        rounds.push_back(double(timer.nsecsElapsed()) / 1000.0 / double(documents.size()));
    }
    std::sort(rounds.begin(), rounds.end());
    // With three rounds, index 3 / 2 = 1 is the middle of the sorted times, so one slow round
    // doesn't affect the result.
    return {rounds[rounds.size() / 2], double(bytes) / double(documents.size())};
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and text drawing in plainPdf() need a QGuiApplication to exist.
    QGuiApplication app(argc, argv);
    std::vector<Document> documents;
    for (int n = 0; n < InvoiceCount; ++n)
        documents.push_back(invoice(n));

    const Result plain = measure(documents, plainPdf);
    const Result cii =
        measure(documents, [](const Document& d) { return writeEInvoice(d, EInvoiceFormat::XRechnungCii); });
    const Result ubl =
        measure(documents, [](const Document& d) { return writeEInvoice(d, EInvoiceFormat::XRechnungUbl); });
    const Result facturX = measure(
        documents, [](const Document& d) { return writeEInvoice(d, EInvoiceFormat::FacturX, plainPdf(d)); });

    std::printf("%d invoices of %d lines, median of %d rounds, per invoice\n", InvoiceCount, LinesPerInvoice,
                Rounds);
    std::printf("%-26s %10s %10s %10s %10s\n", "", "time (µs)", "size (B)", "time ×", "size ×");
    // The last two columns are multiples of the plain PDF, whose own row therefore shows 1.00; a
    // format taking 3,000 µs against 2,000 µs shows 1.50.
    const auto print = [&](const char* name, const Result& r) {
        std::printf("%-26s %10.0f %10.0f %10.2f %10.2f\n", name, r.microseconds, r.bytes,
                    r.microseconds / plain.microseconds, r.bytes / plain.bytes);
    };
    print("plain PDF (reference)", plain);
    print("XRechnung CII", cii);
    print("XRechnung UBL", ubl);
    print("Factur-X PDF/A-3", facturX);
    return 0;
}
