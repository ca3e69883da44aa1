/*
 * Turns one finished Document into the bytes of a UBL XML file. The writer walks the document once
 * from top to bottom, and since the stream cannot go back, the order of the calls is the order of
 * the elements. Each helper closes what it opens, so the next one starts at the same depth. Taxes
 * and totals are copied from the document, not computed here, while the xml helpers turn values
 * into text and choose the payment and delivery facts.
 */
#include "billing/einvoice.h"
#include "billing/xmlvalues.h"

#include <QXmlStreamWriter>

namespace billing {

namespace {

// The names of UBL's schemas, fixed by OASIS: every receiving system checks them letter for letter.
const QString UblSchemas = QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:");
// Both names are built from UblSchemas, so they must stay below it: globals of one source file are
// initialised in the order they are defined.
const QString Cac = UblSchemas + QStringLiteral("CommonAggregateComponents-2");
const QString Cbc = UblSchemas + QStringLiteral("CommonBasicComponents-2");

// The element order is the schema's: each helper writes one aggregate in it. An invoice and a credit
// note differ in the root, the type code's and the quantity's names and where the due date goes.
class UblWriter
{
public:
    // Keeps a reference to the document and writes straight into out, so both must outlive the
    // writer.
    UblWriter(const Document& document, QByteArray* out)
        : d(document), w(out), credit(document.type == DocumentType::CreditNote)
    {
        // Adds line breaks and indentation between elements only; the text inside an element stays
        // as written.
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
    }

    void write()
    {
        const QString root = credit ? QStringLiteral("CreditNote") : QStringLiteral("Invoice");
        w.writeStartDocument();
        // Namespaces declared before the first start element land on the root. The root itself is
        // written without a prefix and so belongs to this default namespace, which ends in
        // "CreditNote-2" for a credit note. Without the two declarations below, the stream would
        // make up its own prefixes for Cac and Cbc.
        w.writeDefaultNamespace(UblSchemas + root + QStringLiteral("-2"));
        w.writeNamespace(Cac, QStringLiteral("cac"));
        w.writeNamespace(Cbc, QStringLiteral("cbc"));
        w.writeStartElement(root);
        header();
        supplier();
        customer();
        delivery();
        paymentMeans();
        // Terms of nothing but blanks leave out the whole aggregate, not just its note.
        if (!d.paymentTerms.trimmed().isEmpty()) {
            start(QStringLiteral("PaymentTerms"));
            text(QStringLiteral("Note"), d.paymentTerms.trimmed());
            end();
        }
        taxTotal();
        monetaryTotal();
        for (const Line& line : d.lines)
            lineItem(line);
        w.writeEndElement();
        w.writeEndDocument();
    }

private:
    // Writes the element even when the value is empty; use textIf for anything optional.
    void text(const QString& name, const QString& value) { w.writeTextElement(Cbc, name, value); }
    // Drops a blank value together with its element and trims what it does write.
    void textIf(const QString& name, const QString& value)
    {
        if (!value.trimmed().isEmpty())
            text(name, value.trimmed());
    }
    void start(const QString& name) { w.writeStartElement(Cac, name); }
    // Closes the innermost open element whatever its name, so a missing or extra call shifts the
    // nesting of everything that follows.
    void end() { w.writeEndElement(); }

    void money(const QString& name, Amount value)
    {
        w.writeStartElement(Cbc, name);
        w.writeAttribute(QStringLiteral("currencyID"), d.currency);
        w.writeCharacters(xml::amount(value));
        w.writeEndElement();
    }

    void header()
    {
        text(QStringLiteral("CustomizationID"), guidelineId(CiiGuideline::XRechnung));
        text(QStringLiteral("ProfileID"), businessProcessId());
        text(QStringLiteral("ID"), d.number);
        text(QStringLiteral("IssueDate"), xml::isoDate(d.issueDate));
        if (!credit && d.dueDate.isValid())
            text(QStringLiteral("DueDate"), xml::isoDate(d.dueDate));
        // The enum's numeric value is the code that goes into the file, so renumbering
        // DocumentType changes the invoices.
        text(credit ? QStringLiteral("CreditNoteTypeCode") : QStringLiteral("InvoiceTypeCode"),
             QString::number(int(d.type)));
        text(QStringLiteral("DocumentCurrencyCode"), d.currency);
        textIf(QStringLiteral("BuyerReference"), d.buyerReference);
        // A period needs both dates, and deliveryDate then serves as its start: 1 to 31 January
        // gives StartDate 2025-01-01 and EndDate 2025-01-31. With a delivery date alone nothing is
        // written here, and delivery() states the day.
        if (d.deliveryDate.isValid() && d.periodEnd.isValid()) {
            start(QStringLiteral("InvoicePeriod"));
            text(QStringLiteral("StartDate"), xml::isoDate(d.deliveryDate));
            text(QStringLiteral("EndDate"), xml::isoDate(d.periodEnd));
            end();
        }
        // The number decides: without it, a corrected date on its own is not written.
        if (!d.correctedNumber.trimmed().isEmpty()) {
            start(QStringLiteral("BillingReference"));
            start(QStringLiteral("InvoiceDocumentReference"));
            text(QStringLiteral("ID"), d.correctedNumber.trimmed());
            if (d.correctedDate.isValid())
                text(QStringLiteral("IssueDate"), xml::isoDate(d.correctedDate));
            end();
            end();
        }
    }

    // The element's name is passed in because a party's address and the delivery location share
    // this content under different names. Blank parts are skipped, but the country is always
    // written, in upper case.
    void address(const QString& name, const Address& a)
    {
        start(name);
        textIf(QStringLiteral("StreetName"), a.street);
        textIf(QStringLiteral("AdditionalStreetName"), a.additional);
        textIf(QStringLiteral("CityName"), a.city);
        textIf(QStringLiteral("PostalZone"), a.postcode);
        start(QStringLiteral("Country"));
        text(QStringLiteral("IdentificationCode"), a.countryCode.trimmed().toUpper());
        end();
        end();
    }

    // Writes one complete PartyTaxScheme per identifier, so a party with both a VAT ID and a tax
    // number gets two of them side by side.
    void taxScheme(const QString& companyId, const QString& scheme)
    {
        start(QStringLiteral("PartyTaxScheme"));
        text(QStringLiteral("CompanyID"), companyId);
        start(QStringLiteral("TaxScheme"));
        text(QStringLiteral("ID"), scheme);
        end();
        end();
    }

    // withVatId holds back only the VAT ID; the tax number is written either way.
    void party(const Party& p, bool withVatId)
    {
        start(QStringLiteral("Party"));
        if (!p.electronicAddress.trimmed().isEmpty()) {
            w.writeStartElement(Cbc, QStringLiteral("EndpointID"));
            // The stream takes attributes only directly after the start element, so this must come
            // before the characters.
            w.writeAttribute(QStringLiteral("schemeID"), xml::electronicScheme(p));
            w.writeCharacters(p.electronicAddress.trimmed());
            w.writeEndElement();
        }
        address(QStringLiteral("PostalAddress"), p.address);
        if (withVatId && !p.vatId.trimmed().isEmpty())
            taxScheme(p.vatId.trimmed(), QStringLiteral("VAT"));
        if (!p.taxNumber.trimmed().isEmpty())
            taxScheme(p.taxNumber.trimmed(), QStringLiteral("FC"));
        start(QStringLiteral("PartyLegalEntity"));
        text(QStringLiteral("RegistrationName"), p.name);
        textIf(QStringLiteral("CompanyID"), p.legalRegistration);
        end();
        const Contact& c = p.contact;
        // Tested up front because textIf may skip all three fields, which would leave an empty
        // Contact element.
        if (!c.name.trimmed().isEmpty() || !c.phone.trimmed().isEmpty() || !c.email.trimmed().isEmpty()) {
            start(QStringLiteral("Contact"));
            textIf(QStringLiteral("Name"), c.name);
            textIf(QStringLiteral("Telephone"), c.phone);
            textIf(QStringLiteral("ElectronicMail"), c.email);
            end();
        }
        end();
    }

    // A single line outside the scope is enough to drop the VAT IDs of both seller and buyer.
    bool vatIds() const { return !xml::hasCategory(d, VatCategory::OutsideScope); } // BR-O-02

    void supplier()
    {
        start(QStringLiteral("AccountingSupplierParty"));
        party(d.seller, vatIds());
        end();
    }

    void customer()
    {
        start(QStringLiteral("AccountingCustomerParty"));
        party(d.buyer, vatIds());
        end();
    }

    // Written when there is a date to state or an intra-community line; the latter needs the place
    // and the recipient even when no date is known.
    void delivery()
    {
        const bool intraCommunity = xml::hasCategory(d, VatCategory::IntraCommunity);
        const bool date = xml::deliveredOn(d).isValid();
        if (!intraCommunity && !date)
            return;
        start(QStringLiteral("Delivery"));
        if (date)
            text(QStringLiteral("ActualDeliveryDate"), xml::isoDate(xml::deliveredOn(d)));
        // an intra-community supply names the country it goes to (BR-IC-12): the buyer's
        if (intraCommunity) {
            start(QStringLiteral("DeliveryLocation"));
            address(QStringLiteral("Address"), d.buyer.address);
            end();
            start(QStringLiteral("DeliveryParty"));
            start(QStringLiteral("PartyName"));
            text(QStringLiteral("Name"), d.buyer.name);
            end();
            end();
        }
        end();
    }

    void paymentMeans()
    {
        start(QStringLiteral("PaymentMeans"));
        text(QStringLiteral("PaymentMeansCode"), xml::paymentMeansCode(d));
        // An empty account, as on a credit note to a buyer without an IBAN, leaves only the means
        // code. The bank's BIC is nested in the account and so is never written without it.
        if (!xml::paymentAccount(d).isEmpty()) {
            start(QStringLiteral("PayeeFinancialAccount"));
            text(QStringLiteral("ID"), xml::paymentAccount(d));
            if (!xml::paymentBic(d).isEmpty()) {
                start(QStringLiteral("FinancialInstitutionBranch"));
                text(QStringLiteral("ID"), xml::paymentBic(d));
                end();
            }
            end();
        }
        end();
    }

    void vatScheme()
    {
        start(QStringLiteral("TaxScheme"));
        text(QStringLiteral("ID"), QStringLiteral("VAT"));
        end();
    }

    // States the stored VAT total first, then one subtotal per breakdown row in the breakdown's
    // order. Nothing is added up here, so the two must already agree.
    void taxTotal()
    {
        start(QStringLiteral("TaxTotal"));
        money(QStringLiteral("TaxAmount"), d.totals.vat);
        for (const VatSubtotal& row : d.breakdown) {
            start(QStringLiteral("TaxSubtotal"));
            money(QStringLiteral("TaxableAmount"), row.taxable);
            money(QStringLiteral("TaxAmount"), row.tax);
            start(QStringLiteral("TaxCategory"));
            text(QStringLiteral("ID"), categoryCode(row.category));
            // the breakdown always states its rate (BR-DE-14), 0 where there is no VAT
            text(QStringLiteral("Percent"), xml::rate(row.rate));
            textIf(QStringLiteral("TaxExemptionReasonCode"), row.exemptionCode);
            textIf(QStringLiteral("TaxExemptionReason"), row.exemptionReason);
            vatScheme();
            end();
            end();
        }
        end();
    }

    void monetaryTotal()
    {
        const Totals& t = d.totals;
        start(QStringLiteral("LegalMonetaryTotal"));
        money(QStringLiteral("LineExtensionAmount"), t.lines);
        money(QStringLiteral("TaxExclusiveAmount"), t.net);
        money(QStringLiteral("TaxInclusiveAmount"), t.gross);
        // A zero prepayment is left out rather than stated as 0.00.
        if (t.paid != Amount())
            money(QStringLiteral("PrepaidAmount"), t.paid);
        money(QStringLiteral("PayableAmount"), t.due);
        end();
    }

    void lineItem(const Line& line)
    {
        start(credit ? QStringLiteral("CreditNoteLine") : QStringLiteral("InvoiceLine"));
        text(QStringLiteral("ID"), QString::number(line.position));
        w.writeStartElement(Cbc,
                            credit ? QStringLiteral("CreditedQuantity") : QStringLiteral("InvoicedQuantity"));
        w.writeAttribute(QStringLiteral("unitCode"), line.unitCode);
        w.writeCharacters(xml::quantity(line.quantity));
        w.writeEndElement();
        money(QStringLiteral("LineExtensionAmount"), line.net);
        start(QStringLiteral("Item"));
        text(QStringLiteral("Name"), line.productName);
        start(QStringLiteral("ClassifiedTaxCategory"));
        text(QStringLiteral("ID"), categoryCode(line.category));
        // Unlike the breakdown above, a line outside the scope of VAT has no Percent element at
        // all, not even 0.
        if (xml::statesRate(line.category))
            text(QStringLiteral("Percent"), xml::rate(line.rate));
        vatScheme();
        end();
        end();
        start(QStringLiteral("Price"));
        w.writeStartElement(Cbc, QStringLiteral("PriceAmount"));
        w.writeAttribute(QStringLiteral("currencyID"), d.currency);
        w.writeCharacters(xml::price(line.unitPrice));
        w.writeEndElement();
        end();
        end();
    }

    const Document& d;
    QXmlStreamWriter w;
    // Fixed at construction, so the root, type code, line and quantity names cannot disagree
    // within one file.
    const bool credit;
};

} // namespace

// The writer is a temporary, destroyed at the end of its statement, so nothing still points at out
// when it is returned.
QByteArray writeUbl(const Document& document)
{
    QByteArray out;
    UblWriter(document, &out).write();
    return out;
}

} // namespace billing
