// Electronic invoices: every form written from a table of documents made for the purpose, checked
// against the official schemas with xmllint, read back and held against the document and against the
// EN 16931 and XRechnung rules our data can break; the Factur-X PDF checked with qpdf and poppler.
#include "readback.h"
#include "support/files.h"
#include "support/tool.h"

#include "billing/calculation.h"
#include "billing/einvoice.h"
#include "billing/facturx.h"
#include "billing/moneytext.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <functional>

using namespace billing;

using Change = std::function<void(Document&)>;
using ReadChange = std::function<void(ReadBack&)>;
// QTest stores each table cell by its meta-type, and QFETCH must ask for the same type that
// addColumn declared. These declarations make the two std::function aliases and the two billing
// enums usable as columns, so a test table can hold a piece of code that changes a document.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(ReadChange)
Q_DECLARE_METATYPE(billing::EInvoiceFormat)
Q_DECLARE_METATYPE(billing::DocumentType)

namespace {

// The build passes QB_EINVOICE_DATA as a string literal, which the compiler joins with the slash.
// The schema paths below are built from this constant at start-up, in the order of their
// definitions, so it has to stay above them.
const QString TestData = QStringLiteral(QB_EINVOICE_DATA "/");
const QString CiiSchema =
    TestData + "schemas/cii-d16b/CII/uncefact/data/standard/CrossIndustryInvoice_100pD16B.xsd";
// Narrower than CiiSchema: the Factur-X XML has to pass both, the XRechnung CII only the one
// above.
const QString FacturXSchema = TestData + "schemas/facturx-en16931/Factur-X_EN16931.xsd";
const QString UblInvoiceSchema = TestData + "schemas/ubl-2.1/maindoc/UBL-Invoice-2.1.xsd";
// UBL has a document type of its own for credit notes, so writtenFormsAreValid() picks the schema
// by the type of the document.
const QString UblCreditNoteSchema = TestData + "schemas/ubl-2.1/maindoc/UBL-CreditNote-2.1.xsd";

// With code left null a failing exit goes unreported, so such callers have to judge by the text.
// The qpdf check, for one, passes a code and looks at both.
QString run(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    const qbtest::ToolResult result = qbtest::runTool(program, arguments);
    if (code)
        *code = result.exitCode;
    return QString::fromUtf8(result.output);
}

// Bytes are left undecoded because the attachment is compared byte for byte with what writeCii()
// returns. Separate channels keep a warning on standard error from landing in the middle of XML or
// JSON.
QByteArray runBytes(const QString& program, const QStringList& arguments)
{
    return qbtest::runTool(program, arguments, QProcess::SeparateChannels).output;
}

// Four decimals make the parsed integer a count of ten-thousandths: "1.25" becomes 12500 and
// "0.0450" becomes 450. The result is dereferenced without a check, so the text must be a valid
// decimal.
Price price(const char* text)
{
    return Price::fromTenThousandths(*parseDecimal(QString::fromLatin1(text), QLocale::c(), 4));
}

// Leaves the position to setLines() and the net amount to calculate(). Rates are hundredths of a
// percent, so the default 1900 means 19 % and 700 means 7 %.
Line line(const QString& name, qint64 quantity, const char* unitPrice,
          VatCategory category = VatCategory::Standard, int rate = 1900)
{
    Line l;
    l.productName = name;
    l.quantity = quantity;
    l.unitPrice = price(unitPrice);
    l.category = category;
    // The rate argument counts for the standard category alone. A zero-rated line made with the
    // default 1900 still gets 0, so callers need not pass a rate with the other categories.
    l.rate = Rate::fromHundredthsOfPercent(category == VatCategory::Standard ? rate : 0);
    return l;
}

// Replaces the lines and numbers them from 1 in the order given. Code that pushes a line onto
// d.lines directly has to set its position itself, as the BR-O-11 row does.
void setLines(Document& d, std::vector<Line> lines)
{
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i].position = int(i) + 1;
    d.lines = std::move(lines);
}

// Puts the whole invoice under one category: 2 × 350.00 + 1 × 80.50 = 780.50. The rows that spoil
// breakdown[0] rely on this, since the first row is then the one of the category under test.
void allLines(Document& d, VatCategory category)
{
    setLines(d, {line("Harbour survey", 2, "350.00", category), line("Travel", 1, "80.50", category)});
}

// A domestic invoice with everything the rules and XRechnung ask for.
Document complete()
{
    // Type and currency are not set here and keep the defaults of Document. The cases below change
    // this document, so an item dropped here would show up as missing or as a broken rule in many
    // of them at once.
    Document d;
    d.number = "1001";
    d.issueDate = QDate(2026, 12, 1);
    d.dueDate = QDate(2026, 12, 15);
    d.deliveryDate = QDate(2026, 11, 30);
    d.buyerReference = "04011000-12345-03";
    d.paymentTerms = "Payable within 14 days without deduction.";
    // Written in groups as people write it, while compareWith() expects it read back without the
    // spaces.
    d.iban = "DE02 1203 0000 0000 2020 51";
    d.bic = "BYLADEM1001";
    d.seller.name = "Quillbrook Test GmbH";
    d.seller.address = {"Hafenstraße 5", "", "20457", "Hamburg", "DE", {}};
    d.seller.vatId = "DE123456789";
    d.seller.taxNumber = "22/123/45678";
    d.seller.legalRegistration = "HRB 12345 Hamburg";
    d.seller.contact = {"Anna Berg", "+49 40 1234567", "anna.berg@quillbrook.example"};
    d.seller.electronicAddress = "invoices@quillbrook.example";
    d.buyer.name = "Harbour Supplies AG";
    d.buyer.address = {"Kaistraße 1", "Building B", "10115", "Berlin", "DE", {}};
    d.buyer.vatId = "DE987654321";
    d.buyer.electronicAddress = "payables@harbour.example";
    // 10 × 1.25 = 12.50 and 3 × 4.50 = 13.50 give 26.00 net; 19 % of it is 4.94, so the gross
    // total is 30.94. The rows that shift a figure by one cent start from these.
    setLines(d, {line("Pencils", 10, "1.25"), line("Notebook A5", 3, "4.50")});
    return d;
}

// The change comes before calculate(), so line amounts, breakdown and totals follow from the
// changed document. A figure that is meant to be wrong has to be altered afterwards, as the spoil
// column does.
Document made(const Change& change)
{
    Document d = complete();
    // The plain "domestic" rows hold an empty function, and calling one would throw
    // std::bad_function_call.
    if (change)
        change(d);
    calculate(d);
    return d;
}

// Replaces the buyer's address and VAT ID and keeps the name and the electronic address. The town
// stays Paris for any country given, since the cases turn on the country code; an empty country or
// VAT ID is a valid argument and serves to break a rule.
void abroad(Document& d, const QString& country, const QString& vatId)
{
    d.buyer.address = {"Rue du Port 12", "", "75001", "Paris", country, {}};
    d.buyer.vatId = vatId;
}

// The documents of the table, each a change of the complete invoice.
void documentCases()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("domestic") << Change();
    // Three groups come out of five lines: 19 % on 12.50 + 8.99 = 21.49, 7 % on 39.80 + 6.30 =
    // 46.10 and zero-rated 4.75. The two lines at 19 % stand first and last, so grouping only
    // neighbours would give a row too many.
    QTest::newRow("several rates") << Change([](Document& d) {
        setLines(d, {line("Pencils", 10, "1.25"), line("Book", 2, "19.90", VatCategory::Standard, 700),
                     line("Bread", 3, "2.10", VatCategory::Standard, 700),
                     line("Stamps", 5, "0.95", VatCategory::ZeroRated),
                     line("Coffee", 1, "8.99", VatCategory::Standard, 1900)});
    });
    QTest::newRow("reverse charge") << Change([](Document& d) {
        abroad(d, "AT", "ATU12345678");
        allLines(d, VatCategory::ReverseCharge);
    });
    // This category also needs a delivery date and the buyer's country and VAT ID. The date comes
    // from complete(), the other two from abroad(); the BR-IC rows below take them away one at a
    // time.
    QTest::newRow("intra-community supply") << Change([](Document& d) {
        abroad(d, "FR", "FR12345678901");
        allLines(d, VatCategory::IntraCommunity);
    });
    // The buyer has no VAT ID here, which an export allows. The seller's VAT ID is the one it
    // needs, as the BR-G-02 row shows.
    QTest::newRow("export") << Change([](Document& d) {
        abroad(d, "CH", "");
        allLines(d, VatCategory::Export);
    });
    QTest::newRow("exempt with reason") << Change([](Document& d) {
        allLines(d, VatCategory::Exempt);
        // The reason is given per category, not per line; compareWith() looks for it on the
        // breakdown row of that category.
        d.exemptionReasons = {{VatCategory::Exempt, "Exempt under § 4 No. 21 UStG (teaching)."}};
    });
    QTest::newRow("zero-rated") << Change([](Document& d) { allLines(d, VatCategory::ZeroRated); });
    // The seller and buyer still hold their VAT IDs in the document, but compareWith() expects
    // neither in the XML, and no rate on the lines.
    QTest::newRow("not subject to VAT")
        << Change([](Document& d) { allLines(d, VatCategory::OutsideScope); });
    QTest::newRow("200 lines") << Change([](Document& d) {
        std::vector<Line> lines;
        for (int i = 0; i < 200; ++i) {
            // Quantities run from 1 to 7, prices alternate between 12.05 and 0.3333, and each
            // third line from the first on has 7 %. The second line is 2 × 0.3333 = 0.6666, which
            // no amount in cents can hold, so the total has to be the sum of the rounded line
            // amounts to satisfy BR-CO-10.
            lines.push_back(line(QStringLiteral("Part %1").arg(i + 1), i % 7 + 1, i % 2 ? "0.3333" : "12.05",
                                 VatCategory::Standard, i % 3 ? 1900 : 700));
        }
        setLines(d, lines);
    });
    QTest::newRow("one line") << Change([](Document& d) { setLines(d, {line("Consulting", 1, "1000.00")}); });
    // Ampersands, angle brackets and both kinds of quotes have to be escaped on writing and come
    // back unchanged on reading. The price 0.0450 also needs its third and fourth decimals: 100 ×
    // 0.0450 = 4.50.
    QTest::newRow("markup characters") << Change([](Document& d) {
        d.buyer.name = "Smith & Sons <\"Harbour\"> 'Ltd'";
        d.seller.name = "A&B <Trading> \"Quotes\"";
        setLines(d, {line("Bolts <M8> & nuts \"zinc\"", 100, "0.0450")});
        d.paymentTerms = "Net 14 days & <no> \"discount\".";
    });
    QTest::newRow("Cyrillic") << Change([](Document& d) {
        d.buyer.name = "ООО «Ромашка»";
        d.buyer.address.city = "Москва";
        setLines(d, {line("Карандаш простой", 12, "0.80")});
    });
    QTest::newRow("Japanese") << Change([](Document& d) {
        d.buyer.name = "株式会社テスト";
        d.buyer.address.street = "千代田区丸の内1-1";
        setLines(d, {line("鉛筆（黒）", 24, "0.55")});
    });
    // The text is compared character by character in its stored order, so a writer that added
    // direction marks or reordered it would fail here.
    QTest::newRow("right-to-left") << Change([](Document& d) {
        d.buyer.name = "شركة الاختبار";
        setLines(d, {line("עיפרון", 6, "1.10"), line("قلم", 2, "2.00")});
    });
    // Each line ends on half a cent, so the order of rounding shows. Rounding half up line by line
    // gives 0.13 + 0.13 + 0.34 = 0.60, while the exact sum 0.585 would round to 0.59. The total
    // has to agree with the lines as written.
    QTest::newRow("rounding 0.125 + 0.125 + 0.335") << Change([](Document& d) {
        setLines(d, {line("A", 1, "0.125"), line("B", 1, "0.125"), line("C", 1, "0.335")});
    });
    // The due date and the seller's IBAN stay in the document, and compareWith() checks that
    // neither is written. The buyer has no IBAN in complete(), so the payment means has to be 97.
    QTest::newRow("credit note") << Change([](Document& d) {
        d.type = DocumentType::CreditNote;
        d.number = "1002";
        d.correctedNumber = "1001";
        d.correctedDate = QDate(2026, 11, 20);
    });
    // Setting periodEnd turns deliveryDate into the first day of the period. The XML then has to
    // say 2026-11-01 to 2026-11-30, with 2026-11-30 as its delivery date.
    QTest::newRow("service period") << Change([](Document& d) {
        d.deliveryDate = QDate(2026, 11, 1);
        d.periodEnd = QDate(2026, 11, 30);
    });
    QTest::newRow("paid") << Change([](Document& d) {
        d.paid = true;
        d.paidDate = QDate(2026, 12, 3);
    });
}

// A failed check here is recorded and leaves this helper alone, as QVERIFY only returns from the
// function it stands in. The calling test fails, but its next statements still run.
void validate(const QByteArray& xml, const QString& schema)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("invoice.xml");
    QVERIFY(qbtest::writeFile(file, xml));
    int code = -1;
    // With --noout the tool prints its messages and not the document, so on a non-zero exit the
    // output names the offending element.
    const QString output = run("xmllint", {"--noout", "--schema", schema, file}, &code);
    QVERIFY2(code == 0, qPrintable(output));
}

// An unset date becomes an empty string, which is how ReadBack shows an absent element, so both
// can be compared directly.
QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// The C locale keeps the decimal point whatever the language of the machine that runs the tests.
QString amountText(Amount a)
{
    return formatAmount(a, QLocale::c());
}

// Compares numbers by value where the number of written decimals may differ: with two decimals
// "19" and "19.00" both give 1900. Text that does not parse gives -1, which no price or rate in
// these tests equals.
qint64 units(const QString& text, int decimals)
{
    return parseDecimal(text, QLocale::c(), decimals).value_or(-1);
}

// Passing false for vatId does not skip the VAT ID: it demands that none was written even though
// the party has one. Like validate(), a failure here ends only this helper.
void comparePartyWith(const ReadParty& read, const Party& party, bool vatId)
{
    QCOMPARE(read.name, party.name);
    QCOMPARE(read.street, party.address.street);
    QCOMPARE(read.additional, party.address.additional);
    QCOMPARE(read.postcode, party.address.postcode);
    QCOMPARE(read.city, party.address.city);
    QCOMPARE(read.country, party.address.countryCode);
    QCOMPARE(read.vatId, vatId ? party.vatId : QString());
    QCOMPARE(read.taxNumber, party.taxNumber);
    QCOMPARE(read.legalId, party.legalRegistration);
    QCOMPARE(read.electronicAddress, party.electronicAddress);
    // Three cases: no electronic address means no scheme either, a blank scheme falls back to EM,
    // and a scheme that was set is written as it is.
    QCOMPARE(read.electronicScheme, party.electronicAddress.isEmpty()            ? QString()
                                    : party.electronicScheme.trimmed().isEmpty() ? QStringLiteral("EM")
                                                                                 : party.electronicScheme);
    QCOMPARE(read.contactName, party.contact.name);
    QCOMPARE(read.phone, party.contact.phone);
    QCOMPARE(read.email, party.contact.email);
}

// What was read back is what the document holds.
void compareWith(const ReadBack& r, const Document& d)
{
    QCOMPARE(r.process, QStringLiteral("urn:fdc:peppol.eu:2017:poacc:billing:01:1.0"));
    QCOMPARE(r.number, d.number);
    // The enumerators of DocumentType carry the numeric type code itself, so their values cannot
    // be renumbered without changing what is written.
    QCOMPARE(r.type, QString::number(int(d.type)));
    QCOMPARE(r.issueDate, dateText(d.issueDate));
    const bool credit = d.type == DocumentType::CreditNote;
    // a credit note asks for no payment: no due date, and its amount goes to the buyer's account or is
    // cleared against other invoices
    QCOMPARE(r.dueDate, credit ? QString() : dateText(d.dueDate));
    QCOMPARE(r.currency, d.currency);
    QCOMPARE(r.taxCurrency, d.currency);
    QCOMPARE(r.buyerReference, d.buyerReference);
    QCOMPARE(r.paymentTerms, d.paymentTerms);
    // An invoice asks for a transfer to the seller, code 58. A credit note uses 58 too when the
    // buyer's IBAN is known, because the money then flows the other way; without one it falls to
    // 97.
    QCOMPARE(r.paymentMeans, credit && d.buyer.iban.isEmpty() ? QStringLiteral("97") : QStringLiteral("58"));
    // The account is the one that receives the money, so a credit note names the buyer's. The
    // spaces of the grouped form are dropped before the comparison.
    QCOMPARE(r.iban, QString(credit ? d.buyer.iban : d.iban).remove(' '));
    QCOMPARE(r.bic, credit ? QString() : d.bic);
    QCOMPARE(r.correctedNumber, d.correctedNumber);
    QCOMPARE(r.correctedDate, dateText(d.correctedDate));
    // the last day of a service period is when the supply was completed
    QCOMPARE(r.deliveryDate, dateText(d.periodEnd.isValid() ? d.periodEnd : d.deliveryDate));
    // Without a period end there is no period at all, and deliveryDate is then the date of
    // delivery and not a first day.
    QCOMPARE(r.periodStart, d.periodEnd.isValid() ? dateText(d.deliveryDate) : QString());
    QCOMPARE(r.periodEnd, dateText(d.periodEnd));
    // One line outside the scope of VAT is enough to ban both parties' VAT IDs from the invoice,
    // which is rule BR-O-02.
    const bool outside = std::any_of(d.lines.begin(), d.lines.end(),
                                     [](const Line& l) { return l.category == VatCategory::OutsideScope; });
    comparePartyWith(r.seller, d.seller, !outside);
    comparePartyWith(r.buyer, d.buyer, !outside);
    // Has to come before the loop: a mismatch returns here, so r.lines[i] below is never read past
    // its end.
    QCOMPARE(r.lines.size(), d.lines.size());
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const ReadLine& read = r.lines[i];
        const Line& l = d.lines[i];
        QCOMPARE(read.id, QString::number(l.position));
        QCOMPARE(read.name, l.productName);
        QCOMPARE(read.quantity, QString::number(l.quantity));
        QCOMPARE(read.unit, l.unitCode);
        QCOMPARE(units(read.price, 4), l.unitPrice.tenThousandths());
        QCOMPARE(read.category, categoryCode(l.category));
        // A line outside the scope of VAT must carry no rate element. A rate of 0 would be wrong
        // as well, which is what rule BR-O-05 is about.
        if (l.category == VatCategory::OutsideScope)
            QCOMPARE(read.rate, QString());
        else
            QCOMPARE(units(read.rate, 2), qint64(l.rate.hundredthsOfPercent()));
        // Compared as text, unlike price and rate, so the number of decimals written has to agree
        // with formatAmount() too.
        QCOMPARE(read.net, amountText(l.net));
    }
    QCOMPARE(r.breakdown.size(), d.breakdown.size());
    for (size_t i = 0; i < d.breakdown.size(); ++i) {
        const ReadRow& read = r.breakdown[i];
        const VatSubtotal& row = d.breakdown[i];
        QCOMPARE(read.category, categoryCode(row.category));
        // The rate of a breakdown row is compared for the outside-scope category as well, although
        // the lines of that category must have none.
        QCOMPARE(units(read.rate, 2), qint64(row.rate.hundredthsOfPercent()));
        QCOMPARE(read.basis, amountText(row.taxable));
        QCOMPARE(read.tax, amountText(row.tax));
        QCOMPARE(read.reason, row.exemptionReason);
        QCOMPARE(read.code, row.exemptionCode);
    }
    QCOMPARE(r.lineTotal, amountText(d.totals.lines));
    QCOMPARE(r.taxBasisTotal, amountText(d.totals.net));
    QCOMPARE(r.taxTotal, amountText(d.totals.vat));
    QCOMPARE(r.grandTotal, amountText(d.totals.gross));
    // A paid amount of zero is left out of the XML and not written as 0.00.
    QCOMPARE(r.prepaid, d.totals.paid == Amount() ? QString() : amountText(d.totals.paid));
    QCOMPARE(r.due, amountText(d.totals.due));
}

// A one-page invoice drawn by QPdfWriter as the print draws it: text in the system's fonts.
QByteArray printedPdf(const Document& d)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Positions are in dots at 300 per inch, so the row step of 50 below is a sixth of an inch, or
    // 12 points, enough for the 10-point font.
    writer.setResolution(300);
    QPainter painter(&writer);
    // This font has no Japanese glyphs, so for such text Qt turns to another font of the system.
    // That one ends up in the PDF too and has to be embedded like the first.
    painter.setFont(QFont("DejaVu Sans", 10));
    int y = 100;
    const auto row = [&](const QString& text) {
        painter.drawText(100, y, text);
        y += 50;
    };
    row(d.seller.name);
    row(d.buyer.name);
    row(QStringLiteral("Invoice No. %1").arg(d.number));
    for (const Line& l : d.lines) {
        // Keeps the print on one page, as nothing here starts a second one. The lines begin at
        // 250, so 62 of them fit before y reaches 3350; the total is still drawn after that.
        if (y > 3300)
            break;
        row(QStringLiteral("%1  %2 × %3  %4")
                .arg(l.productName)
                .arg(l.quantity)
                .arg(formatPrice(l.unitPrice, QLocale::c()), amountText(l.net)));
    }
    row(QStringLiteral("Total %1").arg(amountText(d.totals.gross)));
    // Ending the painter makes QPdfWriter write the rest of the file, including the
    // cross-reference table. It has to happen before the bytes are returned, not in the
    // destructors.
    painter.end();
    return pdf;
}

// Follows an indirect reference in the JSON of qpdf: "5 0 R" is found under the key "obj:5 0 R". A
// stream keeps its dictionary under stream/dict, any other object under value. A wrong reference,
// or a dictionary written in place, gives an empty object, so the comparison that follows fails
// and nothing crashes.
QJsonObject pdfObject(const QJsonObject& objects, const QJsonValue& reference)
{
    const QJsonObject entry = objects.value("obj:" + reference.toString()).toObject();
    return entry.contains("stream") ? entry.value("stream").toObject().value("dict").toObject()
                                    : entry.value("value").toObject();
}

// The XMP packet's text of an element, by local name.
QString xmpValue(const QByteArray& xmp, const QString& name)
{
    QXmlStreamReader reader(xmp);
    // readNextStartElement() returns false at an end tag as well as at the end of the data, so
    // atEnd() has to decide whether the search goes on.
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == name)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (reader.atEnd())
            break;
        reader.readNext();
    }
    // An absent element gives a null string, which differs from the values the tests expect and so
    // fails the comparison.
    return QString();
}

} // namespace

// QTest finds the private slots through the meta-object and fills each test's table from the slot
// with the same name plus _data. The tests share no members: each builds its own document, so they
// can run singly or in any order. As the class is declared in a .cpp file, the generated .moc has
// to be included at its end.
class TestEInvoice : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. A failure here makes QTest skip them all, so a missing
    // file shows up as one clear message.
    void initTestCase()
    {
        // the repository's own copies: without them every schema and example check would be void
        for (const QString& schema : {CiiSchema, FacturXSchema, UblInvoiceSchema, UblCreditNoteSchema})
            QVERIFY2(QFile::exists(schema), qPrintable(schema + " is missing"));
        // An empty folder would add no rows to the table of official examples, and that test would
        // pass without having read anything from it.
        for (const QString folder : {"cen-cii", "cen-ubl", "xrechnung"})
            QVERIFY2(!QDir(TestData + "examples/" + folder).entryList({"*.xml"}, QDir::Files).isEmpty(),
                     qPrintable(TestData + "examples/" + folder + " holds no example"));
    }

    void writtenFormsAreValid_data() { documentCases(); }

    // Each form passes its schema, breaks no rule and says what the document says.
    void writtenFormsAreValid()
    {
        QFETCH(Change, change);
        const Document d = made(change);
        // Comes first because writeEInvoice() throws when an item is missing; this way the failure
        // names the item.
        for (EInvoiceFormat format :
             {EInvoiceFormat::XRechnungCii, EInvoiceFormat::XRechnungUbl, EInvoiceFormat::FacturX})
            QCOMPARE(missingForEInvoice(d, format), QStringList());

        const QByteArray cii = writeEInvoice(d, EInvoiceFormat::XRechnungCii);
        validate(cii, CiiSchema);
        const ReadBack readCiiBack = readCii(cii);
        QCOMPARE(readCiiBack.guideline, guidelineId(CiiGuideline::XRechnung));
        QCOMPARE(brokenRules(readCiiBack, true), QStringList());
        compareWith(readCiiBack, d);

        const QByteArray ubl = writeEInvoice(d, EInvoiceFormat::XRechnungUbl);
        // A credit note has another root element in UBL, so the invoice schema would reject it. In
        // CII the same schema serves both types.
        validate(ubl, d.type == DocumentType::CreditNote ? UblCreditNoteSchema : UblInvoiceSchema);
        const ReadBack readUblBack = readUbl(ubl);
        QCOMPARE(readUblBack.guideline, guidelineId(CiiGuideline::XRechnung));
        QCOMPARE(brokenRules(readUblBack, true), QStringList());
        compareWith(readUblBack, d);

        // Calls writeCii() directly because the FacturX format of writeEInvoice() yields a PDF;
        // here the bare XML is needed.
        const QByteArray facturX = writeCii(d, CiiGuideline::FacturX);
        validate(facturX, CiiSchema);
        validate(facturX, FacturXSchema);
        const ReadBack readFacturX = readCii(facturX);
        // Spelled out instead of taken from guidelineId(), so a change of the identifier in the
        // program is noticed here.
        QCOMPARE(readFacturX.guideline, QStringLiteral("urn:cen.eu:en16931:2017"));
        // The BR-DE rules are switched off for Factur-X. With them on, its guideline alone would
        // break BR-DE-21, as the row of that name shows.
        QCOMPARE(brokenRules(readFacturX, false), QStringList());
        compareWith(readFacturX, d);
    }

    void ruleCheckCatchesABrokenRule_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<Change>("prepare");       // before calculate()
        QTest::addColumn<Change>("spoil");         // after it: figures the writer takes as they are
        QTest::addColumn<ReadChange>("spoilRead"); // what the writer never writes
        // An empty function means the step is skipped. A row breaks its rule in one of three
        // places: before calculate(), between calculate() and the writers, or after reading.
        const Change none;
        const ReadChange noRead;
        const auto category = [](VatCategory c, const QString& country = "DE",
                                 const QString& vatId = "DE987654321") {
            // Captures by value because the returned function outlives this call; references to
            // the parameters would dangle by the time the row is run.
            return Change([=](Document& d) {
                abroad(d, country, vatId);
                allLines(d, c);
            });
        };
        // Raises the line total from 26.00 to 26.01 while the lines still add up to 26.00. The net
        // total no longer fits either, so a second rule may break with it; the test asks only that
        // the named one is among them.
        QTest::newRow("BR-CO-10") << "BR-CO-10" << none
                                  << Change([](Document& d) { d.totals.lines += Amount::fromCents(1); })
                                  << noRead;
        QTest::newRow("BR-CO-13") << "BR-CO-13" << none
                                  << Change([](Document& d) { d.totals.net += Amount::fromCents(1); })
                                  << noRead;
        // The VAT total becomes 4.95 while the one breakdown row still says 4.94.
        QTest::newRow("BR-CO-14") << "BR-CO-14" << none
                                  << Change([](Document& d) { d.totals.vat += Amount::fromCents(1); })
                                  << noRead;
        QTest::newRow("BR-CO-15") << "BR-CO-15" << none
                                  << Change([](Document& d) { d.totals.gross += Amount::fromCents(1); })
                                  << noRead;
        QTest::newRow("BR-CO-16") << "BR-CO-16" << none
                                  << Change([](Document& d) { d.totals.due -= Amount::fromCents(1); })
                                  << noRead;
        // The row says 4.95 although 19 % of 26.00 is 4.94. The BR-S-09 row shifts the same figure
        // down instead, to 4.93.
        QTest::newRow("BR-CO-17") << "BR-CO-17" << none
                                  << Change([](Document& d) { d.breakdown[0].tax += Amount::fromCents(1); })
                                  << noRead;
        // The tax number stays, which shows that it does not identify the seller for this rule: a
        // VAT ID or a register entry has to be there.
        QTest::newRow("BR-CO-26") << "BR-CO-26" << Change([](Document& d) {
            d.seller.vatId.clear();
            d.seller.legalRegistration.clear();
        }) << none << noRead;
        QTest::newRow("BR-61") << "BR-61" << Change([](Document& d) { d.iban.clear(); }) << none << noRead;
        // The breakdown is removed from what was read, leaving standard-rated lines without a row
        // of their category.
        QTest::newRow("BR-S-01") << "BR-S-01" << none << none
                                 << ReadChange([](ReadBack& r) { r.breakdown.clear(); });
        // Both numbers have to go, since either of them satisfies the rule.
        QTest::newRow("BR-S-02") << "BR-S-02" << Change([](Document& d) {
            d.seller.vatId.clear();
            d.seller.taxNumber.clear();
        }) << none << noRead;
        QTest::newRow("BR-S-05") << "BR-S-05" << none << none
                                 << ReadChange([](ReadBack& r) { r.lines[0].rate = "0"; });
        QTest::newRow("BR-S-08") << "BR-S-08" << none << Change([](Document& d) {
            d.breakdown[0].taxable += Amount::fromCents(1);
        }) << noRead;
        QTest::newRow("BR-S-09") << "BR-S-09" << none
                                 << Change([](Document& d) { d.breakdown[0].tax -= Amount::fromCents(1); })
                                 << noRead;
        QTest::newRow("BR-S-10") << "BR-S-10" << none
                                 << Change([](Document& d) { d.breakdown[0].exemptionReason = "Exempt."; })
                                 << noRead;
        QTest::newRow("BR-Z-05") << "BR-Z-05" << category(VatCategory::ZeroRated) << none
                                 << ReadChange([](ReadBack& r) { r.lines[0].rate = "7"; });
        // Clears the rate of a zero-rated row. BR-DE-14 below does the same to a standard-rated
        // one; the two rules overlap, and each row asks for its own.
        QTest::newRow("BR-48") << "BR-48" << category(VatCategory::ZeroRated) << none
                               << ReadChange([](ReadBack& r) { r.breakdown[0].rate.clear(); });
        QTest::newRow("BR-Z-08") << "BR-Z-08" << category(VatCategory::ZeroRated) << Change([](Document& d) {
            d.breakdown[0].taxable += Amount::fromCents(1);
        }) << noRead;
        QTest::newRow("BR-Z-09") << "BR-Z-09" << category(VatCategory::ZeroRated)
                                 << Change([](Document& d) { d.breakdown[0].tax = Amount::fromCents(1); })
                                 << noRead;
        QTest::newRow("BR-Z-10") << "BR-Z-10" << category(VatCategory::ZeroRated)
                                 << Change([](Document& d) { d.breakdown[0].exemptionReason = "Zero."; })
                                 << noRead;
        // The category needs exactly one row, so a copy of the existing one is enough to break the
        // rule. No reason is given in this document, yet it has to pass before it is spoiled, so
        // calculate() must supply a reason or a code for it.
        QTest::newRow("BR-E-01") << "BR-E-01" << category(VatCategory::Exempt) << none
                                 << ReadChange([](ReadBack& r) { r.breakdown.push_back(r.breakdown[0]); });
        QTest::newRow("BR-E-02") << "BR-E-02" << Change([](Document& d) {
            allLines(d, VatCategory::Exempt);
            d.seller.vatId.clear();
            d.seller.taxNumber.clear();
        }) << none << noRead;
        // Reason and code are both cleared because either one would do. The BR-AE-10 and BR-G-10
        // rows follow the same pattern.
        QTest::newRow("BR-E-10") << "BR-E-10" << category(VatCategory::Exempt) << Change([](Document& d) {
            d.breakdown[0].exemptionReason.clear();
            d.breakdown[0].exemptionCode.clear();
        }) << noRead;
        QTest::newRow("BR-AE-02") << "BR-AE-02" << category(VatCategory::ReverseCharge, "AT", "") << none
                                  << noRead;
        // Reverse charge leaves the tax to the buyer, so the row's tax has to be zero and 0.05
        // breaks the rule.
        QTest::newRow("BR-AE-09") << "BR-AE-09" << category(VatCategory::ReverseCharge, "AT", "ATU12345678")
                                  << Change([](Document& d) { d.breakdown[0].tax = Amount::fromCents(5); })
                                  << noRead;
        QTest::newRow("BR-AE-10") << "BR-AE-10" << category(VatCategory::ReverseCharge, "AT", "ATU12345678")
                                  << Change([](Document& d) {
                                         d.breakdown[0].exemptionReason.clear();
                                         d.breakdown[0].exemptionCode.clear();
                                     })
                                  << noRead;
        QTest::newRow("BR-IC-02") << "BR-IC-02" << category(VatCategory::IntraCommunity, "FR", "") << none
                                  << noRead;
        QTest::newRow("BR-IC-08") << "BR-IC-08"
                                  << category(VatCategory::IntraCommunity, "FR", "FR12345678901")
                                  << Change(
                                         [](Document& d) { d.breakdown[0].taxable -= Amount::fromCents(1); })
                                  << noRead;
        // The document has no service period either, whose end would otherwise stand in for the
        // delivery date.
        QTest::newRow("BR-IC-11") << "BR-IC-11" << Change([](Document& d) {
            abroad(d, "FR", "FR12345678901");
            allLines(d, VatCategory::IntraCommunity);
            d.deliveryDate = {};
        }) << none << noRead;
        // The country is emptied but the buyer's VAT ID kept, so that the missing country is the
        // cause and not BR-IC-02.
        QTest::newRow("BR-IC-12") << "BR-IC-12" << Change([](Document& d) {
            abroad(d, "", "FR12345678901");
            allLines(d, VatCategory::IntraCommunity);
        }) << none << noRead;
        // The seller's tax number is still there: for an export it does not replace the VAT ID,
        // whereas for a standard-rated invoice it does.
        QTest::newRow("BR-G-02") << "BR-G-02" << Change([](Document& d) {
            abroad(d, "CH", "");
            allLines(d, VatCategory::Export);
            d.seller.vatId.clear();
        }) << none << noRead;
        QTest::newRow("BR-G-10") << "BR-G-10" << category(VatCategory::Export, "CH", "")
                                 << Change([](Document& d) {
                                        d.breakdown[0].exemptionReason.clear();
                                        d.breakdown[0].exemptionCode.clear();
                                    })
                                 << noRead;
        // Added after reading because the writers leave both VAT IDs out of such an invoice, even
        // when the document has them.
        QTest::newRow("BR-O-02") << "BR-O-02" << category(VatCategory::OutsideScope) << none
                                 << ReadChange([](ReadBack& r) { r.seller.vatId = "DE123456789"; });
        QTest::newRow("BR-O-05") << "BR-O-05" << category(VatCategory::OutsideScope) << none
                                 << ReadChange([](ReadBack& r) { r.lines[0].rate = "0"; });
        QTest::newRow("BR-O-11") << "BR-O-11" << Change([](Document& d) {
            allLines(d, VatCategory::OutsideScope);
            // Pushed on directly and not through setLines(), hence the position set by hand:
            // allLines() has used 1 and 2.
            d.lines.push_back(line("Pencils", 1, "1.00"));
            d.lines.back().position = 3;
        }) << none << noRead;
        // Only the line changes its category. The breakdown still has its single outside-scope
        // row, which separates this rule from BR-O-11, where a second row exists as well.
        QTest::newRow("BR-O-12") << "BR-O-12" << category(VatCategory::OutsideScope) << none
                                 << ReadChange([](ReadBack& r) {
                                        r.lines[0].category = "S";
                                        r.lines[0].rate = "19";
                                    });
        QTest::newRow("BR-DE-1") << "BR-DE-1" << none << none
                                 << ReadChange([](ReadBack& r) { r.paymentMeans.clear(); });
        // Empties the whole contact, while BR-DE-5, 6 and 7 below each clear a single part of it.
        QTest::newRow("BR-DE-2") << "BR-DE-2" << Change([](Document& d) { d.seller.contact = {}; }) << none
                                 << noRead;
        QTest::newRow("BR-DE-3") << "BR-DE-3" << Change([](Document& d) { d.seller.address.city.clear(); })
                                 << none << noRead;
        QTest::newRow("BR-DE-4") << "BR-DE-4"
                                 << Change([](Document& d) { d.seller.address.postcode.clear(); }) << none
                                 << noRead;
        QTest::newRow("BR-DE-5") << "BR-DE-5" << Change([](Document& d) { d.seller.contact.name.clear(); })
                                 << none << noRead;
        QTest::newRow("BR-DE-6") << "BR-DE-6" << Change([](Document& d) { d.seller.contact.phone.clear(); })
                                 << none << noRead;
        QTest::newRow("BR-DE-7") << "BR-DE-7" << Change([](Document& d) { d.seller.contact.email.clear(); })
                                 << none << noRead;
        QTest::newRow("BR-DE-8") << "BR-DE-8" << Change([](Document& d) { d.buyer.address.city.clear(); })
                                 << none << noRead;
        QTest::newRow("BR-DE-9") << "BR-DE-9" << Change([](Document& d) { d.buyer.address.postcode.clear(); })
                                 << none << noRead;
        QTest::newRow("BR-DE-14") << "BR-DE-14" << none << none
                                  << ReadChange([](ReadBack& r) { r.breakdown[0].rate.clear(); });
        QTest::newRow("BR-DE-15") << "BR-DE-15" << Change([](Document& d) { d.buyerReference.clear(); })
                                  << none << noRead;
        QTest::newRow("BR-DE-16") << "BR-DE-16" << Change([](Document& d) {
            d.seller.vatId.clear();
            d.seller.taxNumber.clear();
        }) << none << noRead;
        QTest::newRow("BR-DE-21") << "BR-DE-21" << none << none
                                  << ReadChange([](ReadBack& r) { r.guideline = "urn:cen.eu:en16931:2017"; });
        // The same change as in the BR-61 row: the missing IBAN breaks a rule of EN 16931 and one
        // of XRechnung.
        QTest::newRow("BR-DE-23-a") << "BR-DE-23-a" << Change([](Document& d) { d.iban.clear(); }) << none
                                    << noRead;
    }

    // Each rule the tests check can fail: the document made to break it is caught in both syntaxes.
    // Where the break is a spoiled figure, the document before it passes.
    void ruleCheckCatchesABrokenRule()
    {
        QFETCH(QString, rule);
        QFETCH(Change, prepare);
        QFETCH(Change, spoil);
        QFETCH(ReadChange, spoilRead);
        Document d = made(prepare);
        // Shows that the spoiling causes the break and not something already wrong. A row that
        // breaks its rule in prepare is left out, as its document is not meant to pass.
        if (spoil || spoilRead) {
            QCOMPARE(brokenRules(readCii(writeCii(d, CiiGuideline::XRechnung)), true), QStringList());
            QCOMPARE(brokenRules(readUbl(writeUbl(d)), true), QStringList());
        }
        if (spoil)
            spoil(d);
        // Uses writeCii() and writeUbl() because writeEInvoice() would refuse a document with a
        // missing item. Each r is a copy, so spoilRead changes the result of one syntax without
        // touching the other.
        for (ReadBack r : {readCii(writeCii(d, CiiGuideline::XRechnung)), readUbl(writeUbl(d))}) {
            if (spoilRead)
                spoilRead(r);
            const QStringList broken = brokenRules(r, true);
            // Asks for the rule among others and not alone, since one wrong figure can break
            // several. On failure the message lists what was found instead.
            QVERIFY2(broken.contains(rule), qPrintable(broken.join(' ')));
        }
    }

    void facturX_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("domestic") << Change();
        // Brings a second font into the PDF, for glyphs the first one lacks, so the font check
        // covers more than a single entry.
        QTest::newRow("Japanese") << Change([](Document& d) {
            d.buyer.name = "株式会社テスト";
            setLines(d, {line("鉛筆（黒）", 24, "0.55")});
        });
        QTest::newRow("credit note") << Change([](Document& d) {
            d.type = DocumentType::CreditNote;
            d.correctedNumber = "1000";
            d.correctedDate = QDate(2026, 11, 20);
        });
    }

    // The PDF/A-3 with its factur-x.xml: sound for qpdf, the attachment the CII, fonts embedded, the
    // catalogue's /AF, output intent and XMP metadata as PDF/A-3 and Factur-X ask.
    void facturX()
    {
        QFETCH(Change, change);
        const Document d = made(change);
        const QByteArray pdf = writeEInvoice(d, EInvoiceFormat::FacturX, printedPdf(d));
        QTemporaryDir dir;
        const QString file = dir.filePath("Invoice.pdf");
        QVERIFY(qbtest::writeFile(file, pdf));

        int code = -1;
        const QString check = run("qpdf", {"--check", file}, &code);
        // Both the exit code and the sentence are checked, so a run that stops early without an
        // error code does not count as a pass.
        QVERIFY2(code == 0 && check.contains("No syntax or stream encoding errors"), qPrintable(check));
        QCOMPARE(runBytes("qpdf", {"--show-attachment=factur-x.xml", file}),
                 writeCii(d, CiiGuideline::FacturX));
        validate(runBytes("qpdf", {"--show-attachment=factur-x.xml", file}), FacturXSchema);

        // The first two lines of pdffonts are the column titles and the dashes below them.
        const QStringList fonts = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString& font : fonts) {
            const QStringList columns = font.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
            // Counted from the right because a font type such as "CID TrueType" contains a space
            // and shifts the columns from the left. A row ends in emb, sub, uni, object number and
            // generation, so the fifth from the end says whether the font is embedded.
            QVERIFY2(columns.size() >= 6 && columns.at(columns.size() - 5) == "yes", qPrintable(font));
        }

        const QJsonObject json =
            QJsonDocument::fromJson(runBytes("qpdf", {"--json=2", "--json-key=qpdf", file})).object();
        QJsonObject objects;
        // The qpdf entry is an array: first an object with details of the file, then the one with
        // the PDF's objects. The loop keeps the last object it meets, which is that second one.
        for (const QJsonValue& part : json.value("qpdf").toArray()) {
            if (part.isObject())
                objects = part.toObject();
        }
        const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
        const QJsonObject catalogue = pdfObject(objects, trailer.value("/Root"));
        const QJsonArray af = catalogue.value("/AF").toArray();
        QCOMPARE(af.size(), 1);
        const QJsonObject fileEntry = pdfObject(objects, af.at(0));
        QCOMPARE(fileEntry.value("/AFRelationship").toString(), QStringLiteral("/Alternative"));
        // The JSON of qpdf puts u: before a text string, to tell it from a name or a reference;
        // the prefix is not part of the file name.
        QCOMPARE(fileEntry.value("/F").toString(), QStringLiteral("u:factur-x.xml"));
        QCOMPARE(fileEntry.value("/UF").toString(), QStringLiteral("u:factur-x.xml"));
        const QJsonObject embedded = pdfObject(objects, fileEntry.value("/EF").toObject().value("/F"));
        QCOMPARE(embedded.value("/Subtype").toString(), QStringLiteral("/text/xml"));
        // Read straight from the catalogue, so /Names has to be a dictionary in place; a reference
        // would appear as a string and fail here.
        QVERIFY(catalogue.value("/Names").toObject().contains("/EmbeddedFiles"));
        const QJsonArray intents = catalogue.value("/OutputIntents").toArray();
        QCOMPARE(intents.size(), 1);
        const QJsonObject intent = pdfObject(objects, intents.at(0));
        // PDF/A keeps this name for the output intent in its later parts too, so it is right for
        // PDF/A-3. The /N of 3 below says the colour profile has three components.
        QCOMPARE(intent.value("/S").toString(), QStringLiteral("/GTS_PDFA1"));
        QCOMPARE(pdfObject(objects, intent.value("/DestOutputProfile")).value("/N").toInt(), 3);

        const QByteArray xmp = runBytes("pdfinfo", {"-meta", file});
        QCOMPARE(xmpValue(xmp, "part"), QStringLiteral("3"));
        QCOMPARE(xmpValue(xmp, "conformance"), QStringLiteral("B"));
        // The credit note row expects INVOICE as well: the type in the metadata does not follow
        // the type of the document.
        QCOMPARE(xmpValue(xmp, "DocumentType"), QStringLiteral("INVOICE"));
        QCOMPARE(xmpValue(xmp, "DocumentFileName"), QStringLiteral("factur-x.xml"));
        QCOMPARE(xmpValue(xmp, "Version"), QStringLiteral("1.0"));
        QCOMPARE(xmpValue(xmp, "ConformanceLevel"), QStringLiteral("EN 16931"));
        QCOMPARE(xmpValue(xmp, "namespaceURI"),
                 QStringLiteral("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#"));
        QVERIFY(run("pdfinfo", {file}).contains(QRegularExpression("PDF version:\\s+1\\.7")));
    }

    // PDF/A (ISO 19005-2/3, 6.1.7.1): every stream's data ends with an end-of-line before "endstream",
    // and the XMP declares the PDF/A identification's namespace on the rdf:Description that holds it,
    // where a reader of PDF/A looks for it.
    void facturXIsPdfA_data() { facturX_data(); }

    void facturXIsPdfA()
    {
        QFETCH(Change, change);
        const Document d = made(change);
        const QByteArray pdf = writeEInvoice(d, EInvoiceFormat::FacturX, printedPdf(d));
        int streams = 0;
        // Searches the raw bytes instead of asking a PDF tool, because tools read a stream by its
        // length and would not show a missing line end.
        for (qsizetype at = pdf.indexOf("endstream"); at >= 0; at = pdf.indexOf("endstream", at + 1)) {
            ++streams;
            QVERIFY2(at >= 1 && (pdf.at(at - 1) == '\n' || pdf.at(at - 1) == '\r'),
                     qPrintable(QStringLiteral("stream %1 at byte %2 has no end-of-line before endstream")
                                    .arg(streams)
                                    .arg(at)));
        }
        // Without a lower bound the loop above would also pass on a file in which it found no
        // stream at all.
        QVERIFY(streams >= 3);

        QTemporaryDir dir;
        const QString file = dir.filePath("Invoice.pdf");
        QVERIFY(qbtest::writeFile(file, pdf));
        const QByteArray xmp = runBytes("pdfinfo", {"-meta", file});
        QXmlStreamReader reader(xmp);
        bool found = false;
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"Description")
                continue;
            bool declares = false;
            // namespaceDeclarations() lists what this very element declares, so a declaration
            // inherited from a parent does not count.
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
                declares = declares || declaration.namespaceUri() == u"http://www.aiim.org/pdfa/ns/id/";
            if (!declares)
                continue;
            found = true;
            QStringList children;
            // Visits the direct children one by one. readElementText() leaves the reader on the
            // child's end tag, which is where readNextStartElement() has to go on from; it returns
            // false at the end of the Description.
            while (reader.readNextStartElement()) {
                QCOMPARE(reader.namespaceUri().toString(), QStringLiteral("http://www.aiim.org/pdfa/ns/id/"));
                QCOMPARE(reader.prefix().toString(), QStringLiteral("pdfaid"));
                QVERIFY(reader.namespaceDeclarations().isEmpty());
                children << reader.name().toString() + '=' + reader.readElementText();
            }
            QCOMPARE(children, (QStringList{"part=3", "conformance=B"}));
        }
        QVERIFY2(found, xmp.constData());
        // atEnd() is also true after an error, so malformed XML would end the loop quietly without
        // this check.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }

    // What is not a PDF is refused with the reason, and nothing is written.
    void facturXOfNoPdf()
    {
        const Document d = made({});
        // The document itself is complete, so the refusal can only come from the bytes handed in,
        // and it is a FacturXError and not the EInvoiceError of a missing item.
        QVERIFY_THROWS_EXCEPTION(FacturXError, writeEInvoice(d, EInvoiceFormat::FacturX, "no PDF at all"));
    }

    void officialExamplesPassTheRuleCheck_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("xrechnung");
        // the examples with allowances or charges, which the program never writes, are left out
        for (const QString folder : {"cen-cii", "cen-ubl", "xrechnung"}) {
            for (const QString& name :
                 QDir(TestData + "examples/" + folder).entryList({"*.xml"}, QDir::Files)) {
                const QString file = TestData + "examples/" + folder + '/' + name;
                QFile in(file);
                // The end of the tag name is matched without its prefix, so the text finds the
                // element in both syntaxes, CII's SpecifiedTradeAllowanceCharge included. The
                // folder in the row name keeps files of the same name apart.
                if (in.open(QIODevice::ReadOnly) && !in.readAll().contains("AllowanceCharge>"))
                    QTest::newRow(qPrintable(folder + '/' + name))
                        << file << (folder == QLatin1String("xrechnung"));
            }
        }
    }

    void officialExamplesPassTheRuleCheck()
    {
        QFETCH(QString, file);
        QFETCH(bool, xrechnung);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray xml = in.readAll();
        // The root element of CII has this name and that of UBL does not, so the content decides
        // the reader and not the folder; the xrechnung folder can hold either syntax.
        const ReadBack r = xml.contains("CrossIndustryInvoice") ? readCii(xml) : readUbl(xml);
        const QStringList broken = brokenRules(r, xrechnung);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(' ')));
    }

    void missingItem_data()
    {
        QTest::addColumn<EInvoiceFormat>("format");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("expected");
        const auto cii = EInvoiceFormat::XRechnungCii;
        const auto facturX = EInvoiceFormat::FacturX;
        // The expected sentences are the untranslated English ones, compared in full, so rewording
        // a message means changing it here too. Each change must leave exactly one item missing.
        QTest::newRow("no number") << facturX << Change([](Document& d) { d.number.clear(); })
                                   << "The invoice has no number yet: issue it first.";
        QTest::newRow("no lines") << facturX << Change([](Document& d) { d.lines.clear(); })
                                  << "The invoice has no lines: add them in the invoice editor.";
        QTest::newRow("goods name") << facturX << Change([](Document& d) {
            d.lines[1].productName = " ";
        }) << "The name of the goods on line 2 is missing: enter it in the goods editor.";
        QTest::newRow("IBAN") << facturX << Change([](Document& d) { d.iban.clear(); })
                              << "The company's IBAN is missing: enter it in the company details.";
        QTest::newRow("buyer reference") << cii << Change([](Document& d) { d.buyerReference.clear(); })
                                         << "The customer's buyer reference (for a public buyer the "
                                            "Leitweg-ID) is missing: enter it in the customer editor.";
        QTest::newRow("buyer reference, UBL")
            << EInvoiceFormat::XRechnungUbl << Change([](Document& d) { d.buyerReference.clear(); })
            << "The customer's buyer reference (for a public buyer the Leitweg-ID) is missing: enter it in "
               "the customer editor.";
        QTest::newRow("company name") << facturX << Change([](Document& d) { d.seller.name.clear(); })
                                      << "The company's name is missing: enter it in the company details.";
        QTest::newRow("company country")
            << facturX << Change([](Document& d) { d.seller.address.countryCode.clear(); })
            << "The company's country is missing: enter it in the company details.";
        QTest::newRow("company city") << cii << Change([](Document& d) { d.seller.address.city.clear(); })
                                      << "The company's city is missing: enter it in the company details.";
        QTest::newRow("company postcode")
            << cii << Change([](Document& d) { d.seller.address.postcode.clear(); })
            << "The company's postcode is missing: enter it in the company details.";
        QTest::newRow("company electronic address")
            << cii << Change([](Document& d) { d.seller.electronicAddress.clear(); })
            << "The company's electronic address (the e-mail address that receives e-invoices) is missing: "
               "enter it in the company details.";
        QTest::newRow("contact person")
            << cii << Change([](Document& d) { d.seller.contact.name.clear(); })
            << "The company's contact person is missing: enter it in the company details.";
        QTest::newRow("company phone")
            << cii << Change([](Document& d) { d.seller.contact.phone.clear(); })
            << "The company's phone number is missing: enter it in the company details.";
        QTest::newRow("company e-mail")
            << cii << Change([](Document& d) { d.seller.contact.email.clear(); })
            << "The company's e-mail address is missing: enter it in the company details.";
        QTest::newRow("customer name") << facturX << Change([](Document& d) { d.buyer.name.clear(); })
                                       << "The customer's name is missing: enter it in the customer editor.";
        QTest::newRow("customer country")
            << facturX << Change([](Document& d) { d.buyer.address.countryCode.clear(); })
            << "The customer's country is missing: enter it in the customer editor.";
        QTest::newRow("customer country not a code")
            << facturX << Change([](Document& d) { d.buyer.address.countryCode = "Deutschland"; })
            << "The customer's country is not a two-letter code such as DE: correct it in the customer "
               "editor.";
        QTest::newRow("company country not a code") << facturX << Change([](Document& d) {
            d.seller.address.countryCode = "D";
        }) << "The company's country is not a two-letter code such as DE: correct it in the company details.";
        QTest::newRow("customer city") << cii << Change([](Document& d) { d.buyer.address.city.clear(); })
                                       << "The customer's city is missing: enter it in the customer editor.";
        QTest::newRow("customer postcode")
            << cii << Change([](Document& d) { d.buyer.address.postcode.clear(); })
            << "The customer's postcode is missing: enter it in the customer editor.";
        QTest::newRow("customer electronic address")
            << cii << Change([](Document& d) { d.buyer.electronicAddress.clear(); })
            << "The customer's electronic address (the e-mail address that receives e-invoices) is missing: "
               "enter it in the customer editor.";
        // The tax number has to go as well, since it can replace the VAT ID here. The register
        // entry stays, otherwise a second item would be reported.
        QTest::newRow("company VAT ID") << facturX << Change([](Document& d) {
            d.seller.vatId.clear();
            d.seller.taxNumber.clear();
        }) << "The company's VAT ID is missing: enter it in the company details.";
        QTest::newRow("company VAT ID for an export") << facturX << Change([](Document& d) {
            abroad(d, "CH", "");
            allLines(d, VatCategory::Export);
            d.seller.vatId.clear();
        }) << "The company's VAT ID is missing: enter it in the company details.";
        // With the tax number still there the previous message does not apply; what is missing is
        // something that identifies the seller under BR-CO-26.
        QTest::newRow("VAT ID or register entry") << facturX << Change([](Document& d) {
            d.seller.vatId.clear();
            d.seller.legalRegistration.clear();
        })
                                                  << "The company's VAT ID or its commercial register entry "
                                                     "is missing: enter one in the company details.";
        QTest::newRow("customer VAT ID")
            << facturX << Change([](Document& d) {
                   abroad(d, "AT", "");
                   allLines(d, VatCategory::ReverseCharge);
               })
            << "The customer's VAT ID is missing (reverse charge and intra-community supplies need it): "
               "enter it in the customer editor.";
        QTest::newRow("delivery date") << facturX << Change([](Document& d) {
            abroad(d, "FR", "FR12345678901");
            allLines(d, VatCategory::IntraCommunity);
            d.deliveryDate = {};
        }) << "The delivery date of an intra-community supply is missing: enter it in the invoice editor.";
        QTest::newRow("mixed with not subject to VAT")
            << facturX << Change([](Document& d) {
                   d.lines[0].category = VatCategory::OutsideScope;
                   // Changing the category alone would leave the line at 19 %, which line() never
                   // produces for this category. The second line stays standard-rated and makes
                   // the mixture.
                   d.lines[0].rate = {};
               })
            << "Lines not subject to VAT cannot share an invoice with other lines: put them on an invoice of "
               "their own.";
        // An invoice outside the scope of VAT names no VAT ID, so the register entry is all that
        // is left to identify the seller.
        QTest::newRow("register entry")
            << facturX << Change([](Document& d) {
                   allLines(d, VatCategory::OutsideScope);
                   d.seller.legalRegistration.clear();
               })
            << "The company's commercial register entry is missing (an invoice not subject to VAT names no "
               "VAT ID): enter it in the company details.";
    }

    // One missing item, one sentence; nothing is written.
    void missingItem()
    {
        QFETCH(EInvoiceFormat, format);
        QFETCH(Change, change);
        QFETCH(QString, expected);
        // calculate() runs on the incomplete document too, even on the one without lines, and has
        // to cope with it.
        const Document d = made(change);
        QCOMPARE(missingForEInvoice(d, format), QStringList{expected});
        try {
            writeEInvoice(d, format, printedPdf(d));
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            QFAIL("written");
        } catch (const EInvoiceError& e) {
            QCOMPARE(e.missing(), QStringList{expected});
        }
    }

    void fileNames_data()
    {
        QTest::addColumn<DocumentType>("type");
        QTest::addColumn<EInvoiceFormat>("format");
        QTest::addColumn<QString>("expected");
        // Both XRechnung syntaxes give the same name, so writing one after the other into the same
        // folder meets an existing file.
        QTest::newRow("invoice, CII")
            << DocumentType::Invoice << EInvoiceFormat::XRechnungCii << "Invoice-1001.xml";
        QTest::newRow("invoice, UBL")
            << DocumentType::Invoice << EInvoiceFormat::XRechnungUbl << "Invoice-1001.xml";
        QTest::newRow("invoice, Factur-X")
            << DocumentType::Invoice << EInvoiceFormat::FacturX << "Invoice-1001.pdf";
        QTest::newRow("credit note, UBL")
            << DocumentType::CreditNote << EInvoiceFormat::XRechnungUbl << "Credit-note-1001.xml";
        QTest::newRow("credit note, Factur-X")
            << DocumentType::CreditNote << EInvoiceFormat::FacturX << "Credit-note-1001.pdf";
    }

    void fileNames()
    {
        QFETCH(DocumentType, type);
        QFETCH(EInvoiceFormat, format);
        QFETCH(QString, expected);
        // No calculate() is needed, as the name is made from type, number and format.
        Document d = complete();
        d.type = type;
        QCOMPARE(eInvoiceFileName(d, format), expected);
    }

    // Under the German translation the user reads each item in German.
    void missingItemInGerman()
    {
        QTranslator german;
        QVERIFY(german.load(QStringLiteral("quillbrook_de"), QStringLiteral(QB_QM_DIR)));
        QCoreApplication::installTranslator(&german);
        const Document d = made([](Document& d) {
            // Cleared in the opposite order to the expected list, in which the company's item
            // comes before the customer's.
            d.buyer.address.countryCode.clear();
            d.iban.clear();
        });
        const QStringList missing = missingForEInvoice(d, EInvoiceFormat::XRechnungCii);
        // Taken out before the comparison, because a failing QCOMPARE returns at once; the other
        // tests expect the English sentences.
        QCoreApplication::removeTranslator(&german);
        QCOMPARE(missing, (QStringList{"Die IBAN der Firma fehlt: Geben Sie sie in den Firmendaten ein.",
                                       "Das Land des Kunden fehlt: Geben Sie es in den Kundendaten ein."}));
    }
};

int main(int argc, char** argv)
{
    // Drawing text with QPainter needs the font system of a GUI application, so a QCoreApplication
    // would not do. It has to exist before the tests run. qExec() returns the number of failures,
    // which becomes the exit code.
    QGuiApplication app(argc, argv);
    TestEInvoice test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_einvoice.moc"
