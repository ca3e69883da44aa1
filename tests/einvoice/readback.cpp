/*
 * Turns an electronic invoice, in CII or in UBL syntax, back into one flat ReadBack and checks
 * that against named business rules. The two readers share a small XML tree: each parses the bytes
 * into it, looks elements up by path and copies their texts out, so nothing in the result points
 * into the tree. A missing element becomes an empty string, not an error, and it is the rule check
 * that reports the gaps it has a rule for. Amounts and rates stay as written until that check,
 * which computes in whole cents. XML that cannot be parsed ends the process.
 */
#include "readback.h"

#include "billing/moneytext.h"

#include <QDate>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <optional>

namespace {

// The document as a tree of local names, enough to look elements up by path.
struct Node
{
    QString name;
    QString text;
    QMap<QString, QString> attributes;
    std::vector<std::unique_ptr<Node>> children;
};

// Builds the tree with a stack of the elements still open: a start tag hangs a node under the top
// and pushes it, an end tag pops it. The returned node is a nameless holder, and the document's
// own root element is its child.
std::unique_ptr<Node> parse(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    auto root = std::make_unique<Node>();
    std::vector<Node*> open{root.get()};
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto node = std::make_unique<Node>();
            // The name without its namespace prefix, so ram:ID and cbc:ID both become ID and the
            // paths need no prefixes.
            node->name = reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                node->attributes.insert(a.name().toString(), a.value().toString());
            // The raw pointer is taken before the move empties the unique_ptr. It stays valid
            // while the children vector grows, as only the owning pointers move and not the nodes.
            Node* raw = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(raw);
        } else if (reader.isEndElement()) {
            open.pop_back();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            // Appended, not assigned, because the reader may deliver one element's text in several
            // pieces. The whitespace that indents child elements never gets here.
            open.back()->text += reader.text();
        }
    }
    // An error also makes atEnd() true and so ends the loop, hence the check after it; without it
    // a half-read tree would pass for a whole document.
    if (reader.hasError())
        qFatal("unreadable XML: %s", qPrintable(reader.errorString()));
    return root;
}

// Follows the path one step at a time, taking the first child of each name. It does not go back:
// if the first PaymentMeans lacks the next step, a second PaymentMeans is not tried. A null node
// or a missing step gives null, so lookups can be chained without checks. The result belongs to
// the tree and is valid only as long as it.
const Node* at(const Node* node, const QString& path)
{
    for (const QString& step : path.split(u'/')) {
        if (!node)
            return nullptr;
        const Node* next = nullptr;
        for (const auto& child : node->children) {
            if (child->name == step) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    return node;
}

// An absent element and one without text look the same to the caller: both give an empty string.
QString value(const Node* node, const QString& path)
{
    const Node* found = at(node, path);
    return found ? found->text : QString();
}

QString attribute(const Node* node, const QString& path, const QString& name)
{
    const Node* found = at(node, path);
    return found ? found->attributes.value(name) : QString();
}

// Takes the name of a direct child, not a path, and returns the matches in document order; a null
// node gives an empty list, so loops over absent sections simply do nothing.
std::vector<const Node*> all(const Node* node, const QString& name)
{
    std::vector<const Node*> found;
    if (node) {
        for (const auto& child : node->children) {
            if (child->name == name)
                found.push_back(child.get());
        }
    }
    return found;
}

// Brings the compact dates of CII to the form UBL already uses: 20240131 becomes 2024-01-31. A
// text that is no such date gives an invalid QDate, whose string is empty, so it reads as a
// missing date.
QString date102(const QString& text)
{
    return text.isEmpty() ? QString()
                          : QDate::fromString(text, QStringLiteral("yyyyMMdd")).toString(Qt::ISODate);
}

// A null party is allowed and leaves each field empty, which the rules then see as missing.
ReadParty ciiParty(const Node* p)
{
    ReadParty r;
    r.name = value(p, "Name");
    r.legalId = value(p, "SpecifiedLegalOrganization/ID");
    r.contactName = value(p, "DefinedTradeContact/PersonName");
    r.phone = value(p, "DefinedTradeContact/TelephoneUniversalCommunication/CompleteNumber");
    r.email = value(p, "DefinedTradeContact/EmailURIUniversalCommunication/URIID");
    r.postcode = value(p, "PostalTradeAddress/PostcodeCode");
    r.street = value(p, "PostalTradeAddress/LineOne");
    r.additional = value(p, "PostalTradeAddress/LineTwo");
    r.city = value(p, "PostalTradeAddress/CityName");
    r.country = value(p, "PostalTradeAddress/CountryID");
    r.electronicAddress = value(p, "URIUniversalCommunication/URIID");
    r.electronicScheme = attribute(p, "URIUniversalCommunication/URIID", "schemeID");
    // The registrations share one element name and differ by scheme: VA is the VAT identifier, and
    // whatever else is there goes to the tax number. If two fall to the same field, the later one
    // wins.
    for (const Node* registration : all(p, "SpecifiedTaxRegistration")) {
        const QString scheme = attribute(registration, "ID", "schemeID");
        (scheme == "VA" ? r.vatId : r.taxNumber) = value(registration, "ID");
    }
    return r;
}

ReadParty ublParty(const Node* p)
{
    ReadParty r;
    r.electronicAddress = value(p, "EndpointID");
    r.electronicScheme = attribute(p, "EndpointID", "schemeID");
    r.street = value(p, "PostalAddress/StreetName");
    r.additional = value(p, "PostalAddress/AdditionalStreetName");
    r.city = value(p, "PostalAddress/CityName");
    r.postcode = value(p, "PostalAddress/PostalZone");
    r.country = value(p, "PostalAddress/Country/IdentificationCode");
    // The same split as in CII, but the scheme is a child element here and its code is VAT instead
    // of VA.
    for (const Node* scheme : all(p, "PartyTaxScheme"))
        (value(scheme, "TaxScheme/ID") == "VAT" ? r.vatId : r.taxNumber) = value(scheme, "CompanyID");
    r.name = value(p, "PartyLegalEntity/RegistrationName");
    r.legalId = value(p, "PartyLegalEntity/CompanyID");
    r.contactName = value(p, "Contact/Name");
    r.phone = value(p, "Contact/Telephone");
    r.email = value(p, "Contact/ElectronicMail");
    return r;
}

// Reads with the C locale, so the decimal point is a dot whatever the system's settings. The
// result counts units of the last decimal: 19.00 with two decimals is 1900.
std::optional<qint64> units(const QString& text, int decimals)
{
    return billing::parseDecimal(text, QLocale::c(), decimals);
}

// A text that yields no number counts as 0. An absent prepaid amount thus subtracts nothing, while
// an absent total fails its rule as soon as the figures it is compared with are not zero.
qint64 cents(const QString& text)
{
    return units(text, 2).value_or(0);
}

} // namespace

ReadBack readCii(const QByteArray& xml)
{
    // Must stay alive to the end of the function, as the node pointers below all point into it.
    const auto tree = parse(xml);
    const Node* root = at(tree.get(), "CrossIndustryInvoice");
    ReadBack r;
    r.guideline = value(root, "ExchangedDocumentContext/GuidelineSpecifiedDocumentContextParameter/ID");
    r.process = value(root, "ExchangedDocumentContext/BusinessProcessSpecifiedDocumentContextParameter/ID");
    r.number = value(root, "ExchangedDocument/ID");
    r.type = value(root, "ExchangedDocument/TypeCode");
    r.issueDate = date102(value(root, "ExchangedDocument/IssueDateTime/DateTimeString"));
    const Node* t = at(root, "SupplyChainTradeTransaction");
    for (const Node* item : all(t, "IncludedSupplyChainTradeLineItem")) {
        ReadLine l;
        l.id = value(item, "AssociatedDocumentLineDocument/LineID");
        l.name = value(item, "SpecifiedTradeProduct/Name");
        l.price = value(item, "SpecifiedLineTradeAgreement/NetPriceProductTradePrice/ChargeAmount");
        l.quantity = value(item, "SpecifiedLineTradeDelivery/BilledQuantity");
        l.unit = attribute(item, "SpecifiedLineTradeDelivery/BilledQuantity", "unitCode");
        l.category = value(item, "SpecifiedLineTradeSettlement/ApplicableTradeTax/CategoryCode");
        l.rate = value(item, "SpecifiedLineTradeSettlement/ApplicableTradeTax/RateApplicablePercent");
        l.net = value(
            item,
            "SpecifiedLineTradeSettlement/SpecifiedTradeSettlementLineMonetarySummation/LineTotalAmount");
        r.lines.push_back(l);
    }
    const Node* a = at(t, "ApplicableHeaderTradeAgreement");
    r.buyerReference = value(a, "BuyerReference");
    r.seller = ciiParty(at(a, "SellerTradeParty"));
    r.buyer = ciiParty(at(a, "BuyerTradeParty"));
    const Node* d = at(t, "ApplicableHeaderTradeDelivery");
    r.deliveryDate = date102(value(d, "ActualDeliverySupplyChainEvent/OccurrenceDateTime/DateTimeString"));
    r.deliverToCountry = value(d, "ShipToTradeParty/PostalTradeAddress/CountryID");
    const Node* s = at(t, "ApplicableHeaderTradeSettlement");
    r.currency = value(s, "InvoiceCurrencyCode");
    r.paymentMeans = value(s, "SpecifiedTradeSettlementPaymentMeans/TypeCode");
    r.iban = value(s, "SpecifiedTradeSettlementPaymentMeans/PayeePartyCreditorFinancialAccount/IBANID");
    r.bic = value(s, "SpecifiedTradeSettlementPaymentMeans/PayeeSpecifiedCreditorFinancialInstitution/BICID");
    for (const Node* tax : all(s, "ApplicableTradeTax")) {
        // Filled by position: category, rate, basis, tax, reason, reason code. The UBL reader
        // passes the same order, and a change to the order of the fields in ReadRow has to be
        // followed in both.
        r.breakdown.push_back({value(tax, "CategoryCode"), value(tax, "RateApplicablePercent"),
                               value(tax, "BasisAmount"), value(tax, "CalculatedAmount"),
                               value(tax, "ExemptionReason"), value(tax, "ExemptionReasonCode")});
    }
    r.periodStart = date102(value(s, "BillingSpecifiedPeriod/StartDateTime/DateTimeString"));
    r.periodEnd = date102(value(s, "BillingSpecifiedPeriod/EndDateTime/DateTimeString"));
    r.paymentTerms = value(s, "SpecifiedTradePaymentTerms/Description");
    r.dueDate = date102(value(s, "SpecifiedTradePaymentTerms/DueDateDateTime/DateTimeString"));
    const Node* m = at(s, "SpecifiedTradeSettlementHeaderMonetarySummation");
    r.lineTotal = value(m, "LineTotalAmount");
    r.taxBasisTotal = value(m, "TaxBasisTotalAmount");
    r.taxTotal = value(m, "TaxTotalAmount");
    r.taxCurrency = attribute(m, "TaxTotalAmount", "currencyID");
    r.grandTotal = value(m, "GrandTotalAmount");
    r.prepaid = value(m, "TotalPrepaidAmount");
    r.due = value(m, "DuePayableAmount");
    r.correctedNumber = value(s, "InvoiceReferencedDocument/IssuerAssignedID");
    r.correctedDate = date102(value(s, "InvoiceReferencedDocument/FormattedIssueDateTime/DateTimeString"));
    return r;
}

ReadBack readUbl(const QByteArray& xml)
{
    const auto tree = parse(xml);
    // Taken by position, not by name, since the root element is Invoice or CreditNote, and its
    // name decides below which element names to look for.
    const Node* root = tree->children.empty() ? nullptr : tree->children.front().get();
    const bool credit = root && root->name == "CreditNote";
    ReadBack r;
    r.guideline = value(root, "CustomizationID");
    r.process = value(root, "ProfileID");
    r.number = value(root, "ID");
    // UBL writes its dates in ISO form, so they are copied without the conversion the CII reader
    // needs.
    r.issueDate = value(root, "IssueDate");
    // A credit note's due date is read from its payment means, an invoice's from the document
    // itself.
    r.dueDate = credit ? value(root, "PaymentMeans/PaymentDueDate") : value(root, "DueDate");
    r.type = value(root, credit ? "CreditNoteTypeCode" : "InvoiceTypeCode");
    r.currency = value(root, "DocumentCurrencyCode");
    r.buyerReference = value(root, "BuyerReference");
    r.periodStart = value(root, "InvoicePeriod/StartDate");
    r.periodEnd = value(root, "InvoicePeriod/EndDate");
    r.correctedNumber = value(root, "BillingReference/InvoiceDocumentReference/ID");
    r.correctedDate = value(root, "BillingReference/InvoiceDocumentReference/IssueDate");
    r.seller = ublParty(at(root, "AccountingSupplierParty/Party"));
    r.buyer = ublParty(at(root, "AccountingCustomerParty/Party"));
    r.deliveryDate = value(root, "Delivery/ActualDeliveryDate");
    r.deliverToCountry = value(root, "Delivery/DeliveryLocation/Address/Country/IdentificationCode");
    r.paymentMeans = value(root, "PaymentMeans/PaymentMeansCode");
    r.iban = value(root, "PaymentMeans/PayeeFinancialAccount/ID");
    r.bic = value(root, "PaymentMeans/PayeeFinancialAccount/FinancialInstitutionBranch/ID");
    r.paymentTerms = value(root, "PaymentTerms/Note");
    r.taxTotal = value(root, "TaxTotal/TaxAmount");
    r.taxCurrency = attribute(root, "TaxTotal/TaxAmount", "currencyID");
    // Looks only under the first TaxTotal, the one the tax amount and its currency were taken
    // from, so rows and total belong together.
    for (const Node* sub : all(at(root, "TaxTotal"), "TaxSubtotal")) {
        r.breakdown.push_back({value(sub, "TaxCategory/ID"), value(sub, "TaxCategory/Percent"),
                               value(sub, "TaxableAmount"), value(sub, "TaxAmount"),
                               value(sub, "TaxCategory/TaxExemptionReason"),
                               value(sub, "TaxCategory/TaxExemptionReasonCode")});
    }
    r.lineTotal = value(root, "LegalMonetaryTotal/LineExtensionAmount");
    r.taxBasisTotal = value(root, "LegalMonetaryTotal/TaxExclusiveAmount");
    r.grandTotal = value(root, "LegalMonetaryTotal/TaxInclusiveAmount");
    r.prepaid = value(root, "LegalMonetaryTotal/PrepaidAmount");
    r.due = value(root, "LegalMonetaryTotal/PayableAmount");
    const QString quantity = credit ? "CreditedQuantity" : "InvoicedQuantity";
    for (const Node* item : all(root, credit ? "CreditNoteLine" : "InvoiceLine")) {
        ReadLine l;
        l.id = value(item, "ID");
        l.quantity = value(item, quantity);
        l.unit = attribute(item, quantity, "unitCode");
        l.net = value(item, "LineExtensionAmount");
        l.name = value(item, "Item/Name");
        l.category = value(item, "Item/ClassifiedTaxCategory/ID");
        l.rate = value(item, "Item/ClassifiedTaxCategory/Percent");
        l.price = value(item, "Price/PriceAmount");
        r.lines.push_back(l);
    }
    return r;
}

namespace {

// VAT of a basis at a rate in percent, both as written, to the cent half away from zero (BR-CO-17).
qint64 vatOf(const QString& basis, const QString& rate)
{
    // Cents times hundredths of a percent is 10000 times the wanted cents. A basis of 100.00 at 19
    // gives 10000 * 1900 = 19000000, and divided by 10000 that is 1900, or 19.00.
    const qint64 product = cents(basis) * units(rate, 2).value_or(0);
    // Integer division cuts towards zero, so half the divisor is added first: 0.50 at 19 percent
    // gives 95000, then 100000 / 10000 = 10 cents. A negative product is negated, rounded and
    // negated back, so that -0.50 gives -10 cents, the mirror image.
    return product >= 0 ? (product + 5000) / 10000 : -((-product + 5000) / 10000);
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Runs the checks over one invoice and gathers the identifiers of those that fail. Checking goes
// on after a failure, so one run reports all the broken rules it knows.
class Rules
{
public:
    Rules(const ReadBack& invoice, bool xrechnung) : r(invoice), xrechnung(xrechnung) {}

    QStringList run()
    {
        sums();
        categories();
        parties();
        if (xrechnung)
            german();
        // A rule checked for each line or row can fail many times; the list names it once, at the
        // place of its first failure.
        broken.removeDuplicates();
        return broken;
    }

private:
    void rule(const char* id, bool holds)
    {
        if (!holds)
            broken << QString::fromLatin1(id);
    }

    bool hasLine(const QString& category) const
    {
        return std::any_of(r.lines.begin(), r.lines.end(),
                           [&](const ReadLine& l) { return l.category == category; });
    }

    // Recomputes the totals from the lines and the breakdown. Whole cents make the comparisons
    // exact, with no tolerance: lines of 10.00 and 5.50 need a line total of 1550 cents.
    void sums()
    {
        qint64 lines = 0;
        for (const ReadLine& l : r.lines)
            lines += cents(l.net);
        qint64 tax = 0;
        for (const ReadRow& row : r.breakdown) {
            tax += cents(row.tax);
            rule("BR-CO-17", cents(row.tax) == vatOf(row.basis, row.rate));
        }
        rule("BR-CO-10", cents(r.lineTotal) == lines);
        rule("BR-CO-13", cents(r.taxBasisTotal) == cents(r.lineTotal)); // no allowances nor charges
        rule("BR-CO-14", cents(r.taxTotal) == tax);
        rule("BR-CO-15", cents(r.grandTotal) == cents(r.taxBasisTotal) + cents(r.taxTotal));
        rule("BR-CO-16", cents(r.due) == cents(r.grandTotal) - cents(r.prepaid));
        rule("BR-61", r.paymentMeans != "58" || !blank(r.iban));
    }

    // BR-x-01, -05, -08, -09, -10 of each category and BR-48; the identifiers of each rule follow the
    // category's code.
    void categories()
    {
        const QStringList codes{"S", "Z", "E", "AE", "K", "G", "O"};
        for (const QString& code : codes) {
            // the rules of an intra-community supply (K) are named BR-IC-*
            const QString prefix = code == "K" ? QStringLiteral("IC") : code;
            // Returns a QByteArray by value. It lives until the end of the calling statement, long
            // enough for rule() to copy the text into the list.
            const auto id = [&](const char* n) {
                return QStringLiteral("BR-%1-%2").arg(prefix, n).toLatin1();
            };
            std::vector<const ReadRow*> rows;
            for (const ReadRow& row : r.breakdown) {
                if (row.category == code)
                    rows.push_back(&row);
            }
            // Standard-rated lines may carry several rates and so need at least one row; each
            // other category has exactly one. A row without any line is caught further down, where
            // its basis is compared with a sum of 0.
            if (hasLine(code))
                rule(id("01"), code == "S" ? !rows.empty() : rows.size() == 1);
            for (const ReadLine& l : r.lines) {
                if (l.category != code)
                    continue;
                // The rate must be above zero for S and absent for O. The others need a zero that
                // is written out: 0.00 passes, while an empty or unreadable rate does not.
                if (code == "S")
                    rule(id("05"), units(l.rate, 2).value_or(0) > 0);
                else if (code == "O")
                    rule(id("05"), l.rate.isEmpty());
                else
                    rule(id("05"), !l.rate.isEmpty() && units(l.rate, 2) == 0);
            }
            for (const ReadRow* row : rows) {
                rule("BR-48", code == "O" || !row->rate.isEmpty());
                qint64 basis = 0;
                for (const ReadLine& l : r.lines) {
                    // An S row collects only the lines at its own rate, compared as numbers so
                    // that 19 matches 19.00. With 100.00 at 19 and 50.00 at 7, each row is held
                    // against its own lines and not against 150.00.
                    if (l.category == code && (code != "S" || units(l.rate, 2) == units(row->rate, 2)))
                        basis += cents(l.net);
                }
                rule(id("08"), cents(row->basis) == basis);
                if (code == "S") {
                    // The same comparison as BR-CO-17 in sums(), so a wrong tax on an S row is
                    // reported under both identifiers.
                    rule(id("09"), cents(row->tax) == vatOf(row->basis, row->rate));
                    rule(id("10"), blank(row->reason) && blank(row->code));
                } else {
                    rule(id("09"), cents(row->tax) == 0);
                    // Zero-rated rows, like S rows, must give no exemption reason. The remaining
                    // categories must explain themselves, by a text or by a code.
                    if (code == "Z")
                        rule(id("10"), blank(row->reason) && blank(row->code));
                    else
                        rule(id("10"), !blank(row->reason) || !blank(row->code));
                }
            }
        }
        // Category O tolerates no other beside it: its row must be the only one, and each line
        // must be O as well.
        if (std::any_of(r.breakdown.begin(), r.breakdown.end(),
                        [](const ReadRow& row) { return row.category == "O"; })) {
            rule("BR-O-11", r.breakdown.size() == 1);
            rule("BR-O-12", std::all_of(r.lines.begin(), r.lines.end(),
                                        [](const ReadLine& l) { return l.category == "O"; }));
        }
        if (hasLine("K")) {
            rule("BR-IC-11", !blank(r.deliveryDate) || !blank(r.periodStart));
            rule("BR-IC-12", !blank(r.deliverToCountry));
        }
    }

    // Checks the identities of both sides. Which tax identifiers are needed depends on the
    // categories found on the lines, not on those of the breakdown.
    void parties()
    {
        const ReadParty& s = r.seller;
        const ReadParty& b = r.buyer;
        const bool sellerTax = !blank(s.vatId) || !blank(s.taxNumber);
        rule("BR-06", !blank(s.name));
        rule("BR-07", !blank(b.name));
        rule("BR-09", !blank(s.country));
        rule("BR-11", !blank(b.country));
        rule("BR-CO-26", !blank(s.vatId) || !blank(s.legalId));
        // An electronic address is optional, but one that is given must name its scheme.
        rule("BR-62", blank(s.electronicAddress) || !blank(s.electronicScheme));
        rule("BR-63", blank(b.electronicAddress) || !blank(b.electronicScheme));
        if (hasLine("S"))
            rule("BR-S-02", sellerTax);
        if (hasLine("Z"))
            rule("BR-Z-02", sellerTax);
        if (hasLine("E"))
            rule("BR-E-02", sellerTax);
        // The buyer has to be identified too here, by a VAT or a legal identifier, whereas K below
        // insists on VAT identifiers for both sides.
        if (hasLine("AE"))
            rule("BR-AE-02", sellerTax && (!blank(b.vatId) || !blank(b.legalId)));
        if (hasLine("K"))
            rule("BR-IC-02", !blank(s.vatId) && !blank(b.vatId));
        if (hasLine("G"))
            rule("BR-G-02", !blank(s.vatId));
        if (hasLine("O"))
            rule("BR-O-02", blank(s.vatId) && blank(b.vatId));
    }

    // The additional rules of XRechnung, which run() adds only on request. Several overlap: a
    // seller without any contact breaks BR-DE-2 and also BR-DE-5, -6 and -7.
    void german()
    {
        const ReadParty& s = r.seller;
        rule("BR-DE-1", !blank(r.paymentMeans));
        rule("BR-DE-2", !blank(s.contactName) || !blank(s.phone) || !blank(s.email));
        rule("BR-DE-3", !blank(s.city));
        rule("BR-DE-4", !blank(s.postcode));
        rule("BR-DE-5", !blank(s.contactName));
        rule("BR-DE-6", !blank(s.phone));
        rule("BR-DE-7", !blank(s.email));
        rule("BR-DE-8", !blank(r.buyer.city));
        rule("BR-DE-9", !blank(r.buyer.postcode));
        // Stricter than BR-48, which exempts category O: here each row has to state a rate.
        for (const ReadRow& row : r.breakdown)
            rule("BR-DE-14", !row.rate.isEmpty());
        rule("BR-DE-15", !blank(r.buyerReference));
        const bool taxed =
            std::any_of(r.lines.begin(), r.lines.end(), [](const ReadLine& l) { return l.category != "O"; });
        if (taxed)
            rule("BR-DE-16", !blank(s.vatId) || !blank(s.taxNumber));
        // Compared character by character, so a guideline naming another version or extension
        // fails.
        rule("BR-DE-21",
             r.guideline == "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");
        rule("BR-DE-23-a", r.paymentMeans != "58" || !blank(r.iban));
    }

    // A reference, not a copy: the invoice has to outlive this object.
    const ReadBack& r;
    const bool xrechnung;
    QStringList broken;
};

} // namespace

// An empty list means that none of the rules checked here is broken. The order follows the checks,
// not the identifiers.
QStringList brokenRules(const ReadBack& invoice, bool xrechnung)
{
    return Rules(invoice, xrechnung).run();
}
