/*
 * Turns a document into a Cross Industry Invoice in XML, held in memory as bytes. writeCii makes a
 * CiiWriter for one call; its write opens the root and runs the helpers in a fixed order, and they
 * append to the same stream writer, so the order of the calls is the order of the elements.
 * Nothing is calculated here: line nets, the VAT breakdown and the totals are read as they stand,
 * so calculate has to have run on the document before. Blank optional values leave out their
 * element, and mostly the wrapper around it too.
 */
#include "billing/documenttext.h"
#include "billing/einvoice.h"
#include "billing/xmlvalues.h"

#include <QXmlStreamWriter>

namespace billing {

namespace {

const QString Rsm = QStringLiteral("urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100");
const QString Ram =
    QStringLiteral("urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100");
const QString Udt = QStringLiteral("urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100");
// Needed only for the date of a corrected invoice; the other dates use Udt.
const QString Qdt = QStringLiteral("urn:un:unece:uncefact:data:standard:QualifiedDataType:100");

// The element order is the schema's: each helper writes one aggregate in it.
class CiiWriter
{
public:
    // Keeps a reference to the document and writes straight into out, so both must outlive the
    // writer.
    CiiWriter(const Document& document, QByteArray* out) : d(document), w(out)
    {
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
    }

    void write(CiiGuideline guideline)
    {
        w.writeStartDocument();
        // Declared ahead of the root, the namespaces land on the root element, and the elements
        // below reuse these prefixes instead of getting generated ones.
        w.writeNamespace(Rsm, QStringLiteral("rsm"));
        w.writeNamespace(Ram, QStringLiteral("ram"));
        w.writeNamespace(Qdt, QStringLiteral("qdt"));
        w.writeNamespace(Udt, QStringLiteral("udt"));
        w.writeStartElement(Rsm, QStringLiteral("CrossIndustryInvoice"));
        context(guideline);
        header();
        w.writeStartElement(Rsm, QStringLiteral("SupplyChainTradeTransaction"));
        // The lines come before the header's agreement, delivery and settlement, as the schema has
        // them.
        for (const Line& line : d.lines)
            lineItem(line);
        agreement();
        delivery();
        settlement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
    }

private:
    // Writes the element even when the value is empty; for values that may be missing there is
    // textIf.
    void text(const QString& name, const QString& value) { w.writeTextElement(Ram, name, value); }
    void textIf(const QString& name, const QString& value)
    {
        if (!value.trimmed().isEmpty())
            text(name, value.trimmed());
    }
    // Each start needs its own end: the writer closes whichever element was opened last, so a
    // missing end would nest what follows one level too deep.
    void start(const QString& name) { w.writeStartElement(Ram, name); }
    void end() { w.writeEndElement(); }

    void withScheme(const QString& name, const QString& scheme, const QString& value)
    {
        start(name);
        // Attributes have to be written before the element's text, since the first characters
        // close the start tag.
        w.writeAttribute(QStringLiteral("schemeID"), scheme);
        w.writeCharacters(value);
        end();
    }

    // ns is the namespace of the inner DateTimeString alone; the outer element is in Ram.
    void dateTime(const QString& name, const QDate& date, const QString& ns)
    {
        start(name);
        w.writeStartElement(ns, QStringLiteral("DateTimeString"));
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("102"));
        w.writeCharacters(xml::date102(date));
        w.writeEndElement();
        end();
    }

    void context(CiiGuideline guideline)
    {
        w.writeStartElement(Rsm, QStringLiteral("ExchangedDocumentContext"));
        start(QStringLiteral("BusinessProcessSpecifiedDocumentContextParameter"));
        text(QStringLiteral("ID"), businessProcessId());
        end();
        start(QStringLiteral("GuidelineSpecifiedDocumentContextParameter"));
        text(QStringLiteral("ID"), guidelineId(guideline));
        end();
        w.writeEndElement();
    }

    void header()
    {
        w.writeStartElement(Rsm, QStringLiteral("ExchangedDocument"));
        text(QStringLiteral("ID"), d.number);
        // The enumerator's own number goes out as the type code, so renumbering DocumentType would
        // change the invoices.
        text(QStringLiteral("TypeCode"), QString::number(int(d.type)));
        dateTime(QStringLiteral("IssueDateTime"), d.issueDate, Udt);
        w.writeEndElement();
    }

    // The net price, the billed quantity and the line total sit in three separate wrappers; the
    // total is the net that calculate stored, not a product formed here.
    void lineItem(const Line& line)
    {
        start(QStringLiteral("IncludedSupplyChainTradeLineItem"));
        start(QStringLiteral("AssociatedDocumentLineDocument"));
        text(QStringLiteral("LineID"), QString::number(line.position));
        end();
        start(QStringLiteral("SpecifiedTradeProduct"));
        text(QStringLiteral("Name"), line.productName);
        end();
        start(QStringLiteral("SpecifiedLineTradeAgreement"));
        start(QStringLiteral("NetPriceProductTradePrice"));
        text(QStringLiteral("ChargeAmount"), xml::price(line.unitPrice));
        end();
        end();
        start(QStringLiteral("SpecifiedLineTradeDelivery"));
        start(QStringLiteral("BilledQuantity"));
        w.writeAttribute(QStringLiteral("unitCode"), line.unitCode);
        w.writeCharacters(xml::quantity(line.quantity));
        end();
        end();
        start(QStringLiteral("SpecifiedLineTradeSettlement"));
        start(QStringLiteral("ApplicableTradeTax"));
        text(QStringLiteral("TypeCode"), QStringLiteral("VAT"));
        text(QStringLiteral("CategoryCode"), categoryCode(line.category));
        // Where statesRate says no, the line omits the rate altogether; the breakdown row of the
        // same category still gives it.
        if (xml::statesRate(line.category))
            text(QStringLiteral("RateApplicablePercent"), xml::rate(line.rate));
        end();
        start(QStringLiteral("SpecifiedTradeSettlementLineMonetarySummation"));
        text(QStringLiteral("LineTotalAmount"), xml::amount(line.net));
        end();
        end();
        end();
    }

    // The postcode precedes the street because the schema orders it so. The country is written in
    // any case, trimmed and in capitals: " de " becomes "DE".
    void address(const Address& a)
    {
        start(QStringLiteral("PostalTradeAddress"));
        textIf(QStringLiteral("PostcodeCode"), a.postcode);
        textIf(QStringLiteral("LineOne"), a.street);
        textIf(QStringLiteral("LineTwo"), a.additional);
        textIf(QStringLiteral("CityName"), a.city);
        text(QStringLiteral("CountryID"), a.countryCode.trimmed().toUpper());
        end();
    }

    // Writes seller or buyer, name being the element to use. withVatId false drops the VAT
    // identifier but keeps the tax number, which has a registration of its own.
    void party(const QString& name, const Party& p, bool withVatId)
    {
        start(name);
        text(QStringLiteral("Name"), p.name);
        if (!p.legalRegistration.trimmed().isEmpty()) {
            start(QStringLiteral("SpecifiedLegalOrganization"));
            text(QStringLiteral("ID"), p.legalRegistration.trimmed());
            end();
        }
        const Contact& c = p.contact;
        // The contact is opened only if at least one of its three values is not blank, so no empty
        // element results; phone and email then need checks of their own because each has a
        // wrapper.
        if (!c.name.trimmed().isEmpty() || !c.phone.trimmed().isEmpty() || !c.email.trimmed().isEmpty()) {
            start(QStringLiteral("DefinedTradeContact"));
            textIf(QStringLiteral("PersonName"), c.name);
            if (!c.phone.trimmed().isEmpty()) {
                start(QStringLiteral("TelephoneUniversalCommunication"));
                text(QStringLiteral("CompleteNumber"), c.phone.trimmed());
                end();
            }
            if (!c.email.trimmed().isEmpty()) {
                start(QStringLiteral("EmailURIUniversalCommunication"));
                text(QStringLiteral("URIID"), c.email.trimmed());
                end();
            }
            end();
        }
        address(p.address);
        if (!p.electronicAddress.trimmed().isEmpty()) {
            start(QStringLiteral("URIUniversalCommunication"));
            withScheme(QStringLiteral("URIID"), xml::electronicScheme(p), p.electronicAddress.trimmed());
            end();
        }
        if (!p.taxNumber.trimmed().isEmpty()) {
            start(QStringLiteral("SpecifiedTaxRegistration"));
            // FC marks the tax number and VA, further down, the VAT identifier; a party with both
            // gets two registrations.
            withScheme(QStringLiteral("ID"), QStringLiteral("FC"), p.taxNumber.trimmed());
            end();
        }
        if (withVatId && !p.vatId.trimmed().isEmpty()) {
            start(QStringLiteral("SpecifiedTaxRegistration"));
            withScheme(QStringLiteral("ID"), QStringLiteral("VA"), p.vatId.trimmed());
            end();
        }
        end();
    }

    void agreement()
    {
        // "not subject to VAT" names no VAT identifier (BR-O-02)
        const bool vatIds = !xml::hasCategory(d, VatCategory::OutsideScope);
        start(QStringLiteral("ApplicableHeaderTradeAgreement"));
        textIf(QStringLiteral("BuyerReference"), d.buyerReference);
        party(QStringLiteral("SellerTradeParty"), d.seller, vatIds);
        party(QStringLiteral("BuyerTradeParty"), d.buyer, vatIds);
        end();
    }

    // The delivery element itself is always written, even with neither a recipient nor a date in
    // it.
    void delivery()
    {
        start(QStringLiteral("ApplicableHeaderTradeDelivery"));
        // an intra-community supply names the country it goes to (BR-IC-12): the buyer's
        if (xml::hasCategory(d, VatCategory::IntraCommunity)) {
            start(QStringLiteral("ShipToTradeParty"));
            text(QStringLiteral("Name"), d.buyer.name);
            address(d.buyer.address);
            end();
        }
        if (xml::deliveredOn(d).isValid()) {
            start(QStringLiteral("ActualDeliverySupplyChainEvent"));
            dateTime(QStringLiteral("OccurrenceDateTime"), xml::deliveredOn(d), Udt);
            end();
        }
        end();
    }

    // One row of the breakdown, for one category and rate. The reason and its code are not
    // neighbours: the schema puts the basis amount and the category between them.
    void vatRow(const VatSubtotal& row)
    {
        start(QStringLiteral("ApplicableTradeTax"));
        text(QStringLiteral("CalculatedAmount"), xml::amount(row.tax));
        text(QStringLiteral("TypeCode"), QStringLiteral("VAT"));
        textIf(QStringLiteral("ExemptionReason"), row.exemptionReason);
        text(QStringLiteral("BasisAmount"), xml::amount(row.taxable));
        text(QStringLiteral("CategoryCode"), categoryCode(row.category));
        textIf(QStringLiteral("ExemptionReasonCode"), row.exemptionCode);
        // the breakdown always states its rate (BR-DE-14), 0 where there is no VAT
        text(QStringLiteral("RateApplicablePercent"), xml::rate(row.rate));
        end();
    }

    void settlement()
    {
        start(QStringLiteral("ApplicableHeaderTradeSettlement"));
        text(QStringLiteral("InvoiceCurrencyCode"), d.currency);
        start(QStringLiteral("SpecifiedTradeSettlementPaymentMeans"));
        text(QStringLiteral("TypeCode"), xml::paymentMeansCode(d));
        // The BIC is written only along with an account: with no account, a known BIC is left out
        // as well.
        if (!xml::paymentAccount(d).isEmpty()) {
            start(QStringLiteral("PayeePartyCreditorFinancialAccount"));
            text(QStringLiteral("IBANID"), xml::paymentAccount(d));
            end();
            if (!xml::paymentBic(d).isEmpty()) {
                start(QStringLiteral("PayeeSpecifiedCreditorFinancialInstitution"));
                text(QStringLiteral("BICID"), xml::paymentBic(d));
                end();
            }
        }
        end();
        for (const VatSubtotal& row : d.breakdown)
            vatRow(row);
        // Only with both dates is there a period, and the delivery date is then its start; with
        // the delivery date alone none is written.
        if (d.deliveryDate.isValid() && d.periodEnd.isValid()) {
            start(QStringLiteral("BillingSpecifiedPeriod"));
            dateTime(QStringLiteral("StartDateTime"), d.deliveryDate, Udt);
            dateTime(QStringLiteral("EndDateTime"), d.periodEnd, Udt);
            end();
        }
        // a credit note asks for no payment: it has no due date
        const bool due = asksForPayment(d) && d.dueDate.isValid();
        // Either a text or a due date is enough to open the terms. A credit note with a due date
        // but no text gets none.
        if (!d.paymentTerms.trimmed().isEmpty() || due) {
            start(QStringLiteral("SpecifiedTradePaymentTerms"));
            textIf(QStringLiteral("Description"), d.paymentTerms);
            if (due)
                dateTime(QStringLiteral("DueDateDateTime"), d.dueDate, Udt);
            end();
        }
        const Totals& t = d.totals;
        start(QStringLiteral("SpecifiedTradeSettlementHeaderMonetarySummation"));
        text(QStringLiteral("LineTotalAmount"), xml::amount(t.lines));
        text(QStringLiteral("TaxBasisTotalAmount"), xml::amount(t.net));
        // The VAT total is the one sum here that names its currency, so it is written by hand
        // instead of through text.
        start(QStringLiteral("TaxTotalAmount"));
        w.writeAttribute(QStringLiteral("currencyID"), d.currency);
        w.writeCharacters(xml::amount(t.vat));
        end();
        text(QStringLiteral("GrandTotalAmount"), xml::amount(t.gross));
        // Nothing paid means no prepaid element, while the amount due is stated even at zero: a
        // paid invoice of 119.00 shows 119.00 prepaid and 0.00 due.
        if (t.paid != Amount())
            text(QStringLiteral("TotalPrepaidAmount"), xml::amount(t.paid));
        text(QStringLiteral("DuePayableAmount"), xml::amount(t.due));
        end();
        if (!d.correctedNumber.trimmed().isEmpty()) {
            start(QStringLiteral("InvoiceReferencedDocument"));
            text(QStringLiteral("IssuerAssignedID"), d.correctedNumber.trimmed());
            // The reference stands with the number alone if the date is not valid; without a
            // number the date is not written either.
            if (d.correctedDate.isValid())
                dateTime(QStringLiteral("FormattedIssueDateTime"), d.correctedDate, Qdt);
            end();
        }
        end();
    }

    const Document& d;
    QXmlStreamWriter w;
};

} // namespace

QString guidelineId(CiiGuideline guideline)
{
    // Any guideline other than XRechnung gets the bare EN 16931 identifier.
    return guideline == CiiGuideline::XRechnung
               ? QStringLiteral("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0")
               : QStringLiteral("urn:cen.eu:en16931:2017");
}

QString businessProcessId()
{
    return QStringLiteral("urn:fdc:peppol.eu:2017:poacc:billing:01:1.0");
}

QByteArray writeCii(const Document& document, CiiGuideline guideline)
{
    QByteArray out;
    CiiWriter(document, &out).write(guideline);
    return out;
}

} // namespace billing
