/*
 * Checks the money arithmetic, the calculation of invoices and the conversion between numbers and
 * text. Values are whole numbers of a fixed unit: cents for an Amount, ten-thousandths for a
 * Price, hundredths of a percent for a Rate; this keeps binary fractions out of the sums. The
 * invoice tests build a Document from line(), pass it to calculate(), which fills in the line
 * amounts, the VAT breakdown and the totals in place, and read the results from the same object.
 * Expected values are written as text, so a failure shows them as they would be printed.
 */
#include "billing/calculation.h"
#include "billing/einvoice.h"
#include "billing/money.h"
#include "billing/moneytext.h"
#include "support/testmain.h"

#include <QtTest>

using namespace billing;

namespace {

// Takes text and not a double, so that 0.335 arrives as exactly 3350. The text must be a valid
// number with at most four decimals, because the result of parseDecimal is used without a test.
Price price(const char* text)
{
    return Price::fromTenThousandths(*parseDecimal(QString::fromLatin1(text), QLocale::c(), 4));
}

// 1900 stands for 19 %, 550 for 5.5 %.
Rate rate(int percentHundredths)
{
    return Rate::fromHundredthsOfPercent(percentHundredths);
}

// Outside the Standard category the rate becomes 0 whatever rateHundredths says, since calculate()
// refuses a line that is exempt and has a rate. A test that needs such a line sets the rate
// afterwards.
Line line(qint64 quantity, const char* unitPrice, VatCategory category = VatCategory::Standard,
          int rateHundredths = 1900)
{
    Line l;
    l.quantity = quantity;
    l.unitPrice = price(unitPrice);
    l.category = category;
    l.rate = rate(category == VatCategory::Standard ? rateHundredths : 0);
    return l;
}

// The C locale gives a decimal point on whatever system the tests run.
QString text(Amount a)
{
    return formatAmount(a, QLocale::c());
}

} // namespace

// QTest::addColumn and QFETCH carry their values in a QVariant, which needs these declarations.
// They must stand at global scope and before the first use of the types.
Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(std::vector<Line>)

class TestBilling : public QObject
{
    Q_OBJECT

private slots:
    void lineAmountRoundsOnceHalfAwayFromZero_data()
    {
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("expected");
        // 1250 ten-thousandths are 12.5 cents, which become 13.
        QTest::newRow("half a cent up") << qint64(1) << "0.125"
                                        << "0.13";
        QTest::newRow("0.335, below half in binary") << qint64(1) << "0.335"
                                                     << "0.34";
        // The double nearest to 1.005 lies slightly below it and would round to 1.00. As 10050
        // ten-thousandths it is exactly 100.5 cents and gives 1.01.
        QTest::newRow("1.005, below half in binary") << qint64(1) << "1.005"
                                                     << "1.01";
        QTest::newRow("just under half") << qint64(1) << "0.1249"
                                         << "0.12";
        // 3 x 3333 = 9999 ten-thousandths, or 99.99 cents, gives 1.00. Rounding the price to 0.33
        // first would give 0.99.
        QTest::newRow("rounded after multiplying") << qint64(3) << "0.3333"
                                                   << "1.00";
        // -12.5 cents become -13, the mirror image of the positive case; rounding half up would
        // give -0.12. lineAmount takes a negative quantity, while calculate() refuses one in a
        // document.
        QTest::newRow("negative half away from zero") << qint64(-1) << "0.125"
                                                      << "-0.13";
        // The product, 10737418235 ten-thousandths, no longer fits into 32 bits. It is
        // 107374182.35 cents and rounds down.
        QTest::newRow("many pieces") << qint64(2147483647) << "0.0005"
                                     << "1073741.82";
    }

    void lineAmountRoundsOnceHalfAwayFromZero()
    {
        QFETCH(qint64, quantity);
        QFETCH(QString, unitPrice);
        QFETCH(QString, expected);
        const Price p = Price::fromTenThousandths(*parseDecimal(unitPrice, QLocale::c(), 4));
        QCOMPARE(text(lineAmount(quantity, p)), expected);
    }

    // The totals are the sums of what is printed beside them.
    void invoiceTotals_data()
    {
        QTest::addColumn<std::vector<Line>>("lines");
        QTest::addColumn<QStringList>("breakdown"); // category rate taxable tax
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("gross");
        // The lines are rounded before they are added: 0.13 + 0.13 + 0.34 = 0.60, where the
        // unrounded sum 0.585 would give 0.59. The VAT is 19 % of 0.60, which is 0.114 and becomes
        // 0.11.
        QTest::newRow("0.125 + 0.125 + 0.335")
            << std::vector<Line>{line(1, "0.125"), line(1, "0.125"), line(1, "0.335")}
            << QStringList{"S 1900 0.60 0.11"} << "0.60"
            << "0.11"
            << "0.71";
        // At 7 %: 1.05 + 6.93 = 7.98, VAT 0.5586, so 0.56. At 19 %: 10.00 + 9.99 = 19.99, VAT
        // 3.7981, so 3.80. The subtotal of 19 % comes first although a line of 7 % opens the
        // document.
        QTest::newRow("two rates, VAT on each rate's sum")
            << std::vector<Line>{line(3, "0.35", VatCategory::Standard, 700), line(1, "10.00"),
                                 line(7, "0.99", VatCategory::Standard, 700), line(2, "4.995")}
            << QStringList{"S 1900 19.99 3.80", "S 700 7.98 0.56"} << "27.97"
            << "4.36"
            << "32.33";
        QTest::newRow("exempt beside standard")
            << std::vector<Line>{line(1, "100"), line(2, "50", VatCategory::Exempt)}
            << QStringList{"S 1900 100.00 19.00", "E 0 100.00 0.00"} << "200.00"
            << "19.00"
            << "219.00";
        QTest::newRow("reverse charge") << std::vector<Line>{line(4, "250", VatCategory::ReverseCharge)}
                                        << QStringList{"AE 0 1000.00 0.00"} << "1000.00"
                                        << "0.00"
                                        << "1000.00";
        // VAT on a single line would be 0.0019 and round to nothing, giving 0.00 for the invoice;
        // taken once on the sum of 10.00 it is 1.90.
        std::vector<Line> many(1000, line(1, "0.01"));
        QTest::newRow("1,000 lines of a cent: VAT once on the sum")
            << many << QStringList{"S 1900 10.00 1.90"} << "10.00"
            << "1.90"
            << "11.90";
        // An empty document is calculated without an error: no subtotals, and totals of zero.
        QTest::newRow("no lines") << std::vector<Line>{} << QStringList{} << "0.00"
                                  << "0.00"
                                  << "0.00";
    }

    void invoiceTotals()
    {
        QFETCH(std::vector<Line>, lines);
        QFETCH(QStringList, breakdown);
        Document d;
        d.lines = lines;
        calculate(d);
        QStringList got;
        for (const VatSubtotal& s : d.breakdown)
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(categoryCode(s.category))
                       .arg(s.rate.hundredthsOfPercent())
                       .arg(text(s.taxable), text(s.tax));
        QCOMPARE(got, breakdown);
        // QTEST compares with the column of that name in the current row, so these need no QFETCH.
        QTEST(text(d.totals.net), "net");
        QTEST(text(d.totals.vat), "vat");
        QTEST(text(d.totals.gross), "gross");
        // Added up again from the rounded parts, so that a total worked out on its own from
        // unrounded values would show as a difference of a cent.
        Amount lineSum, taxableSum, taxSum;
        for (const Line& l : d.lines)
            lineSum += l.net;
        for (const VatSubtotal& s : d.breakdown) {
            taxableSum += s.taxable;
            taxSum += s.tax;
        }
        QCOMPARE(lineSum, d.totals.lines);
        QCOMPARE(taxableSum, d.totals.net);
        QCOMPARE(taxSum, d.totals.vat);
        // Nothing here marks the document as paid, so the whole gross amount is due;
        // paidAndCreditNote covers the other case.
        QCOMPARE(d.totals.due, d.totals.gross);
    }

    void exemptCategoriesSayWhy()
    {
        Document d;
        // The breakdown has its own order: the standard line comes last here but its subtotal
        // first, then the intra-community one, then the export.
        d.lines = {line(1, "10", VatCategory::Export), line(1, "5", VatCategory::IntraCommunity),
                   line(1, "1")};
        // A reason is given for the export alone. The intra-community subtotal must then get a
        // text from calculate() itself, while the one given here has to arrive unchanged.
        d.exemptionReasons = {{VatCategory::Export, "Steuerfreie Ausfuhr, § 4 Nr. 1a UStG"}};
        calculate(d);
        // Export and intra-community lines both have the rate 0 and still get separate subtotals:
        // lines are grouped by category as well as by rate.
        QCOMPARE(d.breakdown.size(), size_t(3));
        QCOMPARE(d.breakdown[0].exemptionReason, QString());
        QCOMPARE(d.breakdown[1].exemptionCode, "VATEX-EU-IC");
        QVERIFY(!d.breakdown[1].exemptionReason.isEmpty());
        QCOMPARE(d.breakdown[2].exemptionCode, "VATEX-EU-G");
        QCOMPARE(d.breakdown[2].exemptionReason, "Steuerfreie Ausfuhr, § 4 Nr. 1a UStG");
    }

    void refusedDocuments_data()
    {
        QTest::addColumn<Line>("bad");
        QTest::newRow("zero quantity") << line(0, "1");
        QTest::newRow("negative quantity") << line(-2, "1");
        QTest::newRow("negative price") << line(1, "-1");
        // line() would set the rate of an exempt line to 0, so the contradiction is made by hand.
        Line rated = line(1, "1", VatCategory::Exempt);
        rated.rate = rate(1900);
        QTest::newRow("a rate on an exempt line") << rated;
        // A rate of 0 needs a category that says why; Standard does not.
        QTest::newRow("standard without a rate") << line(1, "1", VatCategory::Standard, 0);
    }

    void refusedDocuments()
    {
        QFETCH(Line, bad);
        Document d;
        // The first line is valid, so the refusal comes from the second, and one bad line is
        // enough to refuse the whole document.
        d.lines = {line(1, "1"), bad};
        QVERIFY_THROWS_EXCEPTION(CalculationError, calculate(d));
    }

    void currencyMinorUnits_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("minorUnit");
        QTest::newRow("EUR") << "EUR" << 2;
        QTest::newRow("USD") << "USD" << 2;
        QTest::newRow("JPY") << "JPY" << 0;
        QTest::newRow("KRW") << "KRW" << 0;
        QTest::newRow("BHD") << "BHD" << 3;
        QTest::newRow("KWD") << "KWD" << 3;
        QTest::newRow("JOD") << "JOD" << 3;
        QTest::newRow("OMR") << "OMR" << 3;
        QTest::newRow("TND") << "TND" << 3;
        // currencyMinorUnit has to cope with blanks and lower case itself; the document further
        // down gets the code already trimmed and in capitals.
        QTest::newRow("lower case, padded") << " jpy" << 0;
    }

    // Amounts are held in hundredths: a document in a currency of other decimals is neither calculated
    // (so not printed) nor written as an e-invoice, where 3 x 0.50 JPY would read 1.50.
    void currencyMinorUnits()
    {
        QFETCH(QString, currency);
        QFETCH(int, minorUnit);
        QCOMPARE(currencyMinorUnit(currency), minorUnit);
        Document d;
        d.currency = currency.trimmed().toUpper();
        d.lines = {line(3, "0.5")};
        const QString sentence =
            QStringLiteral("The invoice is in %1, whose amounts have other decimals than "
                           "hundredths: Quillbrook cannot invoice in it.")
                .arg(d.currency);
        if (minorUnit == 2) {
            calculate(d);
            // The document has next to nothing but a currency and a line, so other details may
            // well be reported as missing. What counts is that this sentence is not among them.
            QVERIFY(!missingForEInvoice(d, EInvoiceFormat::XRechnungCii).contains(sentence));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(CalculationError, calculate(d));
        // The sentence has to come although calculate() threw and left no usable totals: the
        // currency check of the e-invoice stands on its own, for the three formats alike.
        QVERIFY(missingForEInvoice(d, EInvoiceFormat::XRechnungCii).contains(sentence));
        QVERIFY(missingForEInvoice(d, EInvoiceFormat::XRechnungUbl).contains(sentence));
        QVERIFY(missingForEInvoice(d, EInvoiceFormat::FacturX).contains(sentence));
    }

    void paidAndCreditNote()
    {
        Document d;
        d.lines = {line(2, "10")};
        // With the flag set, calculate() enters the whole gross as paid: 20.00 + 3.80 VAT = 23.80,
        // which leaves 0.00 due.
        d.paid = true;
        calculate(d);
        QCOMPARE(text(d.totals.paid), "23.80");
        QCOMPARE(text(d.totals.due), "0.00");
        // The type is changed after the calculation and the totals stay positive. The minus of a
        // credit note is added by signedAmount when an amount is shown or passed on.
        d.type = DocumentType::CreditNote;
        QCOMPARE(text(signedAmount(d, d.totals.gross)), "-23.80");
        QCOMPARE(text(signedAmount(DocumentType::Invoice, d.totals.gross)), "23.80");
    }

    void amountsAsText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("en") << "en_US" << qint64(123456789) << "1234567.89"
                            << "1,234,567.89";
        QTest::newRow("de") << "de_DE" << qint64(123456789) << "1234567,89"
                            << "1.234.567,89";
        // The whole part is 0 and has no sign of its own, so the minus must be taken from the full
        // amount.
        QTest::newRow("de negative") << "de_DE" << qint64(-5) << "-0,05"
                                     << "-0,05";
        QTest::newRow("three digits") << "de_DE" << qint64(99900) << "999,00"
                                      << "999,00";
        // The positive counterpart of this value does not fit into 64 bits, so a formatter that
        // simply negates the number would overflow.
        QTest::newRow("smallest") << "en_US" << std::numeric_limits<qint64>::min() << "-92233720368547758.08"
                                  << "-92,233,720,368,547,758.08";
    }

    void amountsAsText()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, cents);
        const QLocale l(locale);
        // Grouping is off unless asked for: the plain column is what the call without a third
        // argument gives.
        QTEST(formatAmount(Amount::fromCents(cents), l), "plain");
        QTEST(formatAmount(Amount::fromCents(cents), l, Grouping::Locale), "grouped");
    }

    void pricesAndRatesAsText()
    {
        const QLocale de(QStringLiteral("de_DE"));
        // A price shows at least two decimals and up to four, without further trailing zeros; a
        // rate, below, drops trailing zeros altogether.
        QCOMPARE(formatPrice(price("12.5"), de), "12,50");
        QCOMPARE(formatPrice(price("0.125"), de), "0,125");
        QCOMPARE(formatPrice(price("1.0001"), de), "1,0001");
        QCOMPARE(formatRate(rate(1900), de), "19 %");
        QCOMPARE(formatRate(rate(550), de), "5,5 %");
        QCOMPARE(formatRate(rate(0), QLocale::c()), "0 %");
    }

    // Typed and pasted numbers in the user's locale only.
    void decimalsParsed_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("input");
        // As -1 marks a refusal, an amount of -0.01 cannot be tested in this table.
        QTest::addColumn<qint64>("expected"); // in hundredths; -1 for refused
        QTest::newRow("de plain") << "de_DE"
                                  << "2,25" << qint64(225);
        // In German the point groups thousands, so this is 2250 and not 2.25.
        QTest::newRow("de grouped thousands") << "de_DE"
                                              << "2.250" << qint64(225000);
        QTest::newRow("de English text refused") << "de_DE"
                                                 << "1,234.5" << qint64(-1);
        // A group needs three digits. Skipping the points without counting would turn a mistyped
        // 22.50 into 2250.
        QTest::newRow("de group in the wrong place") << "de_DE"
                                                     << "22.50" << qint64(-1);
        QTest::newRow("en grouped") << "en_US"
                                    << "1,234.5" << qint64(123450);
        QTest::newRow("en group after the point") << "en_US"
                                                  << "1.234,5" << qint64(-1);
        QTest::newRow("en leading group") << "en_US"
                                          << ",123" << qint64(-1);
        // Too many decimals are refused and not rounded. The limit is the third argument of
        // parseDecimal: with 4, as for prices, the same text is accepted.
        QTest::newRow("too many decimals") << "en_US"
                                           << "0.125" << qint64(-1);
        QTest::newRow("negative") << "en_US"
                                  << "-3.5" << qint64(-350);
        // This and the next two are texts that a conversion through floating point would accept as
        // numbers.
        QTest::newRow("nan") << "en_US"
                             << "nan" << qint64(-1);
        QTest::newRow("inf") << "en_US"
                             << "inf" << qint64(-1);
        QTest::newRow("exponent") << "en_US"
                                  << "1e308" << qint64(-1);
        QTest::newRow("beyond 64 bits") << "en_US"
                                        << "99999999999999999999" << qint64(-1);
        QTest::newRow("empty") << "en_US"
                               << "" << qint64(-1);
        QTest::newRow("blanks around") << "en_US"
                                       << " 7 " << qint64(700);
    }

    void decimalsParsed()
    {
        QFETCH(QString, locale);
        QFETCH(QString, input);
        QFETCH(qint64, expected);
        const std::optional<qint64> got = parseDecimal(input, QLocale(locale), 2);
        // The number is fetched just for the message, which shows what was read from a text that
        // should have been refused.
        if (expected == -1)
            QVERIFY2(!got, qPrintable(QString::number(got.value_or(0))));
        else
            QCOMPARE(got.value_or(-1), expected);
    }

    void beyondSixtyFourBitsRefused()
    {
        // The product is about 2.1e21 and the largest 64-bit number about 9.2e18. The overflow
        // must throw, since a wrapped product would look like an ordinary amount.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                                 lineAmount(2147483647, Price::fromTenThousandths(999999999999)));
    }

    // Doubles are rounded to the nearest unit and not cut off: 1.005 is stored slightly too small
    // and still gives 10050. Values that cannot be represented, and a rate of 101 %, give no
    // value.
    void valuesFromDoubleColumns()
    {
        QCOMPARE(Amount::fromDouble(0.35)->cents(), 35);
        QCOMPARE(Price::fromDouble(1.005)->tenThousandths(), 10050);
        QCOMPARE(Amount::fromDouble(99999999999.99)->cents(), 9999999999999);
        QVERIFY(!Amount::fromDouble(std::nan("")));
        QVERIFY(!Amount::fromDouble(1e308));
        QCOMPARE(Rate::fromDouble(19.0)->hundredthsOfPercent(), 1900);
        QVERIFY(!Rate::fromDouble(101));
    }
};

QBTEST_MAIN(TestBilling)
#include "test_billing.moc"
