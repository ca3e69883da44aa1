#pragma once

#include "billing/money.h"
#include "billing/vat.h"

#include <QByteArray>
#include <QDate>
#include <QString>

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

// Seller or buyer, as the invoice names them.
struct Party
{
    QString name;
    Address address;
    QString vatId;             // e.g. DE123456789
    QString taxNumber;         // the national tax number, apart from the VAT ID
    QString legalRegistration; // e.g. the commercial register's entry
    Contact contact;
    QString electronicAddress; // where e-invoices go (an e-mail address)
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
    bool paid = false;
    QDate paidDate;
    std::vector<Line> lines;
    // What the company prints as the reason of a category without VAT; the default where empty.
    std::vector<std::pair<VatCategory, QString>> exemptionReasons;

    std::vector<VatSubtotal> breakdown; // set by calculate()
    Totals totals;                      // set by calculate()
};

} // namespace billing
