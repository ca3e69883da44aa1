/*
 * Decides whether a document can go out as an electronic invoice, names its file and produces the
 * file's bytes. A Check goes through the document, the seller, the buyer and the VAT rules and
 * gathers a translated sentence for each gap it finds, without stopping at the first.
 * writeEInvoice() runs that check and throws the whole list, so it calls the XML writers only when
 * the list is empty. The XRechnung forms are returned as the writers give them, while Factur-X
 * combines the CII XML with the printed PDF and metadata taken from the document.
 */
#include "billing/einvoice.h"

#include "billing/documenttext.h"
#include "billing/facturx.h"
#include "billing/xmlvalues.h"

#include <QCoreApplication>

#include <algorithm>

namespace billing {

namespace {

// The sentences are marked with QT_TRANSLATE_NOOP where they are used and looked up here at run
// time. Both places must name the context "billing", or the lookup finds no translation and
// returns the source text.
QString translated(const char* text)
{
    return QCoreApplication::translate("billing", text);
}

// Text of spaces alone counts as missing, the same as an empty string.
bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// ISO 3166-1 alpha-2, as the code lists of both syntaxes want it
bool countryCode(const QString& text)
{
    // Tests the shape, not the list of countries: "DE" and " de " pass, "D1" and "Germany" do not.
    // The limit of 128 is needed because isLetter() also accepts letters such as "Ä".
    const QString code = text.trimmed();
    return code.size() == 2 && code.at(0).isLetter() && code.at(1).isLetter() && code.at(0).unicode() < 128 &&
           code.at(1).unicode() < 128;
}

// What the rules of EN 16931 (BR-*) and, for XRechnung, of the German CIUS (BR-DE-*) ask of the
// fields we hold. Each item names the place where the user enters it.
class Check
{
public:
    // Both XML forms set xrechnung; Factur-X is held to the shorter set of checks.
    Check(const Document& document, EInvoiceFormat format)
        : d(document), xrechnung(format != EInvoiceFormat::FacturX)
    {
    }

    // The order of the calls is the order in which the user reads the sentences. The list is never
    // cleared, so a Check is meant for one run.
    QStringList run()
    {
        document();
        seller();
        buyer();
        vat();
        return missing;
    }

private:
    // Records the gap and carries on, so that the user learns of all of them in one go.
    void need(bool present, const char* sentence)
    {
        if (!present)
            missing << translated(sentence);
    }

    bool has(VatCategory category) const { return xml::hasCategory(d, category); }

    void document()
    {
        // Number and issue date share one sentence: if either is absent, it appears once.
        need(!blank(d.number) && d.issueDate.isValid(),
             QT_TRANSLATE_NOOP("billing", "The invoice has no number yet: issue it first.")); // BR-2, BR-3
        need(!d.lines.empty(),
             QT_TRANSLATE_NOOP("billing",
                               "The invoice has no lines: add them in the invoice editor.")); // BR-16
        // Appended directly, not through need(), because the sentence takes the line's position as
        // an argument. Two nameless lines give two sentences.
        for (const Line& line : d.lines) {
            if (blank(line.productName)) // BR-25
                missing << QCoreApplication::translate(
                               "billing",
                               "The name of the goods on line %1 is missing: enter it in the goods editor.")
                               .arg(line.position);
        }
        // A credit note skips both checks. For an invoice, a due amount of zero or less needs
        // neither due date nor terms; with 119.00 due, one of the two is enough.
        if (asksForPayment(d)) {
            need(!blank(d.iban), // BR-61: the payment means is a SEPA credit transfer
                 QT_TRANSLATE_NOOP("billing",
                                   "The company's IBAN is missing: enter it in the company details."));
            // BR-CO-25
            need(d.totals.due <= Amount() || d.dueDate.isValid() || !blank(d.paymentTerms),
                 QT_TRANSLATE_NOOP("billing",
                                   "The invoice has neither a due date nor payment terms: enter the due date "
                                   "in the invoice editor."));
        }
        if (xrechnung && blank(d.buyerReference)) { // BR-DE-15
            // an issued document keeps the reference it was issued with: the customer editor no longer helps
            if (d.issued)
                missing << QCoreApplication::translate(
                    "billing", "It was issued without the buyer reference that XRechnung requires: send it "
                               "as Factur-X, or correct it with a credit note and issue a new invoice with "
                               "the reference.");
            else
                need(false, QT_TRANSLATE_NOOP("billing",
                                              "The customer's buyer reference (for a public buyer the "
                                              "Leitweg-ID) is missing: enter it in the customer editor."));
        }
    }

    void seller()
    {
        const Party& s = d.seller;
        need(!blank(s.name),
             QT_TRANSLATE_NOOP("billing", "The company's name is missing: enter it in the company details."));
        need(!blank(s.address.countryCode), // BR-9
             QT_TRANSLATE_NOOP("billing",
                               "The company's country is missing: enter it in the company details."));
        // Guarded so that an empty country is reported once, as missing, and not a second time as
        // malformed.
        if (!blank(s.address.countryCode))
            need(countryCode(s.address.countryCode),
                 QT_TRANSLATE_NOOP("billing",
                                   "The company's country is not a two-letter code such as DE: correct "
                                   "it in the company details."));
        // What follows is asked for XRechnung only; a check meant for Factur-X as well has to
        // stand above this return.
        if (!xrechnung)
            return;
        need(!blank(s.address.city), // BR-DE-3
             QT_TRANSLATE_NOOP("billing", "The company's city is missing: enter it in the company details."));
        need(!blank(s.address.postcode), // BR-DE-4
             QT_TRANSLATE_NOOP("billing",
                               "The company's postcode is missing: enter it in the company details."));
        need(!blank(s.electronicAddress),
             QT_TRANSLATE_NOOP("billing",
                               "The company's electronic address (the e-mail address that receives "
                               "e-invoices) is missing: enter it in the company details."));
        need(!blank(s.contact.name), // BR-DE-2, BR-DE-5
             QT_TRANSLATE_NOOP("billing",
                               "The company's contact person is missing: enter it in the company details."));
        need(!blank(s.contact.phone), // BR-DE-6
             QT_TRANSLATE_NOOP("billing",
                               "The company's phone number is missing: enter it in the company details."));
        need(!blank(s.contact.email), // BR-DE-7
             QT_TRANSLATE_NOOP("billing",
                               "The company's e-mail address is missing: enter it in the company details."));
    }

    void buyer()
    {
        const Party& b = d.buyer;
        need(
            !blank(b.name),
            QT_TRANSLATE_NOOP("billing", "The customer's name is missing: enter it in the customer editor."));
        need(!blank(b.address.countryCode), // BR-11
             QT_TRANSLATE_NOOP("billing",
                               "The customer's country is missing: enter it in the customer editor."));
        // As for the seller, an empty code gets just the sentence above, while "Germany" gets this
        // one.
        if (!blank(b.address.countryCode))
            need(countryCode(b.address.countryCode),
                 QT_TRANSLATE_NOOP("billing",
                                   "The customer's country is not a two-letter code such as DE: correct "
                                   "it in the customer editor."));
        // Factur-X asks no more of the buyer here; the buyer's VAT ID is checked in vat(), for
        // either format.
        if (!xrechnung)
            return;
        need(
            !blank(b.address.city), // BR-DE-8
            QT_TRANSLATE_NOOP("billing", "The customer's city is missing: enter it in the customer editor."));
        need(!blank(b.address.postcode), // BR-DE-9
             QT_TRANSLATE_NOOP("billing",
                               "The customer's postcode is missing: enter it in the customer editor."));
        need(!blank(b.electronicAddress),
             QT_TRANSLATE_NOOP("billing",
                               "The customer's electronic address (the e-mail address that receives "
                               "e-invoices) is missing: enter it in the customer editor."));
    }

    void vat()
    {
        const Party& s = d.seller;
        // A single line of this category is enough to enter the branch, and then all lines must
        // have it: one such line beside a standard-rated one is reported.
        if (has(VatCategory::OutsideScope)) {
            // such an invoice names no VAT identifier (BR-O-02) and no other category (BR-O-11/12)
            need(std::all_of(d.lines.begin(), d.lines.end(),
                             [](const Line& l) { return l.category == VatCategory::OutsideScope; }),
                 QT_TRANSLATE_NOOP("billing",
                                   "Lines not subject to VAT cannot share an invoice with other lines: "
                                   "put them on an invoice of their own."));
            need(!blank(s.legalRegistration), // BR-CO-26
                 QT_TRANSLATE_NOOP("billing",
                                   "The company's commercial register entry is missing (an invoice not "
                                   "subject to VAT names no VAT ID): enter it in the company details."));
            // Leaving here matters: the checks below could demand a VAT ID, which this kind of
            // invoice does not name.
            return;
        }
        // export and intra-community supply need the VAT ID itself (BR-G-02, BR-K-02); the other
        // categories take the tax number instead (BR-S-02, BR-Z-02, BR-E-02, BR-AE-02, BR-DE-16)
        const bool vatIdItself = has(VatCategory::Export) || has(VatCategory::IntraCommunity);
        // With a tax number and a register entry but no VAT ID, a standard-rated invoice passes;
        // add an export line and the VAT ID is demanded. Without a tax number the VAT ID is
        // demanded whatever the category.
        if (vatIdItself || blank(s.taxNumber))
            need(!blank(s.vatId),
                 QT_TRANSLATE_NOOP("billing",
                                   "The company's VAT ID is missing: enter it in the company details."));
        else
            need(!blank(s.vatId) || !blank(s.legalRegistration), // BR-CO-26
                 QT_TRANSLATE_NOOP("billing",
                                   "The company's VAT ID or its commercial register entry is missing: "
                                   "enter one in the company details."));
        // An intra-community line therefore has three requirements: the seller's VAT ID from
        // above, the buyer's here and the delivery date below. Reverse charge adds only the
        // buyer's.
        if (has(VatCategory::ReverseCharge) || has(VatCategory::IntraCommunity)) // BR-AE-02, BR-K-02
            need(!blank(d.buyer.vatId),
                 QT_TRANSLATE_NOOP("billing",
                                   "The customer's VAT ID is missing (reverse charge and intra-community "
                                   "supplies need it): enter it in the customer editor."));
        if (has(VatCategory::IntraCommunity)) // BR-IC-11
            need(d.deliveryDate.isValid(),
                 QT_TRANSLATE_NOOP("billing",
                                   "The delivery date of an intra-community supply is missing: enter "
                                   "it in the invoice editor."));
    }

    // A reference, not a copy: the document must outlive the Check.
    const Document& d;
    const bool xrechnung;
    QStringList missing;
};

// std::runtime_error takes a std::string, so what() holds the sentences as UTF-8, one to a line.
std::string joined(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

} // namespace

// The list is kept beside the joined text so that a caller can show the items one by one.
EInvoiceError::EInvoiceError(const QStringList& missing)
    : std::runtime_error(joined(missing)), m_missing(missing)
{
}

QString eInvoiceFileType(EInvoiceFormat format)
{
    // There is no default label, so a compiler can warn when a format is added but not handled.
    // Factur-X leaves the switch and uses the return below it.
    switch (format) {
    case EInvoiceFormat::XRechnungCii:
        return QCoreApplication::translate("billing", "XRechnung, UN/CEFACT CII (*.xml)");
    case EInvoiceFormat::XRechnungUbl:
        return QCoreApplication::translate("billing", "XRechnung, UBL (*.xml)");
    case EInvoiceFormat::FacturX:
        break;
    }
    return QCoreApplication::translate("billing", "Factur-X / ZUGFeRD, EN 16931 profile (*.pdf)");
}

QString eInvoiceFileName(const Document& document, EInvoiceFormat format)
{
    // The stem is not translated, so the proposed name is the same in every language: number 1042
    // gives "Invoice-1042.xml" for either XRechnung form and "Invoice-1042.pdf" for Factur-X.
    const QString stem = document.type == DocumentType::CreditNote ? QStringLiteral("Credit-note-%1")
                                                                   : QStringLiteral("Invoice-%1");
    const QString suffix =
        format == EInvoiceFormat::FacturX ? QStringLiteral(".pdf") : QStringLiteral(".xml");
    return stem.arg(document.number) + suffix;
}

QStringList missingForEInvoice(const Document& document, EInvoiceFormat format)
{
    // The Check lives only for this expression, well within the life of the document it refers to;
    // run() returns the list by value.
    return Check(document, format).run();
}

QByteArray writeEInvoice(const Document& document, EInvoiceFormat format, const QByteArray& pdf)
{
    // Comes before any writing, since the writers themselves do not judge whether the document is
    // complete.
    if (const QStringList missing = missingForEInvoice(document, format); !missing.isEmpty())
        throw EInvoiceError(missing);
    // The XML forms return from inside the switch and never look at pdf; only Factur-X goes on to
    // the code below.
    switch (format) {
    case EInvoiceFormat::XRechnungCii:
        return writeCii(document, CiiGuideline::XRechnung);
    case EInvoiceFormat::XRechnungUbl:
        return writeUbl(document);
    case EInvoiceFormat::FacturX:
        break;
    }
    // The title, unlike the file name, is translated. The creation time is set only for an issued
    // document with a valid issuing time; otherwise the field keeps the default of PdfMetadata.
    PdfMetadata metadata;
    metadata.title =
        (document.type == DocumentType::CreditNote ? QCoreApplication::translate("billing", "Credit note %1")
                                                   : QCoreApplication::translate("billing", "Invoice %1"))
            .arg(document.number);
    metadata.author = document.seller.name;
    // an issued document's file is the one that was sent, whenever it is written again
    if (document.issued && document.issuedAt.isValid())
        metadata.created = document.issuedAt;
    // The embedded XML must declare the Factur-X guideline, not the XRechnung one that the same
    // writer uses for the plain CII file.
    return makeFacturX(pdf, writeCii(document, CiiGuideline::FacturX), metadata);
}

} // namespace billing
