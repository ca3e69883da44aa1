#pragma once

#include "billing/money.h"
#include "billing/vat.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace billing {

struct Address
{
    QString street;
    QString additional; // a second address line
    QString postcode;
    QString city;
    QString countryCode; // ISO 3166-1 alpha-2
    QString lines;       // the address as one text, lines separated by line feeds, as the editors keep it
};

struct Contact
{
    QString name;
    QString phone;
    QString email;
};

// A reason why a category carries no VAT, with its VATEX code (none where the reason has no code).
struct ExemptionText
{
    ExemptionText() = default;
    ExemptionText(VatCategory c, const QString& r, const QString& vatex = {})
        : category(c), reason(r), code(vatex)
    {
    }

    VatCategory category = VatCategory::Exempt;
    QString reason;
    QString code;
};

// Seller or buyer, as the invoice names them.
struct Party
{
    QString name;
    Address address;
    QString vatId;             // e.g. DE123456789
    QString taxNumber;         // the national tax number, apart from the VAT ID
    QString legalRegistration; // e.g. the commercial register's entry
    Contact contact;
    QString electronicAddress; // where e-invoices go
    QString electronicScheme;  // its scheme in the CEF EAS list: EM e-mail, 0204 Leitweg-ID, 0088 GLN, …
    QString iban;              // the buyer's account, where a credit note's amount is refunded
};

struct Line
{
    int position = 0; // 1, 2, … in the invoice's order
    QString productName;
    QString unitCode = QStringLiteral("C62"); // UN/ECE Rec. 20: "one"
    qint64 quantity = 0;
    Price unitPrice;
    VatCategory category = VatCategory::Standard;
    Rate rate;
    Amount net; // quantity × unit price, rounded once; set by calculate()
};

// One row of the VAT breakdown: every line of one category and rate.
struct VatSubtotal
{
    VatCategory category = VatCategory::Standard;
    Rate rate;
    Amount taxable;
    Amount tax;
    QString exemptionReason; // for the categories that need one
    QString exemptionCode;   // VATEX
};

struct Totals
{
    Amount lines; // the sum of the lines' net amounts
    Amount net;   // the taxable total: lines, as there are no allowances or charges
    Amount vat;
    Amount gross; // net + VAT
    Amount paid;
    Amount due; // gross − paid
};

enum class DocumentType
{
    Invoice = 380,    // UNTDID 1001: commercial invoice
    CreditNote = 381, // credit note
};

// An invoice or credit note as it is sent: everything printed on it or written into its electronic
// form, read in one snapshot of the database and computed by calculate().
struct Document
{
    DocumentType type = DocumentType::Invoice;
    qint64 id = 0;
    QString number;
    QDate issueDate;
    QDate dueDate;
    QDate deliveryDate;                       // the date of supply, or the first day of the service period
    QDate periodEnd;                          // the last day of the service period, when there is one
    QString currency = QStringLiteral("EUR"); // ISO 4217
    QString buyerReference;                   // e.g. the German Leitweg-ID of a public buyer
    QString paymentTerms;
    QString iban;
    QString bic;
    QString bankDetails; // the seller's bank details as one text
    QString footer;      // the seller's line at the foot of every page
    QByteArray logo;     // the seller's logo as its image file holds it (PNG, JPEG, SVG); empty for none
    Party seller;
    Party buyer;
    QString correctedNumber; // a credit note's invoice
    QDate correctedDate;
    bool issued = false;
    QDateTime issuedAt;
    bool paid = false;
    QDate paidDate;
    // What was paid when the document was issued, as issuing kept it; none for a draft (its paid flag
    // says) and for documents issued before it was kept.
    std::optional<Amount> prepaid;
    bool publicBuyer = false; // the customer receives XRechnung and needs the buyer reference
    std::vector<Line> lines;
    // The reasons of the categories without VAT, the first of a category counting: an issued document's
    // as issuing kept them, then the company's; the default where none.
    std::vector<ExemptionText> exemptionReasons;

    std::vector<VatSubtotal> breakdown; // set by calculate()
    Totals totals;                      // set by calculate()
};

} // namespace billing
