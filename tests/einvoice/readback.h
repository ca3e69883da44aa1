#pragma once

#include <QString>

#include <vector>

// An electronic invoice read back with QXmlStreamReader into one shape for both syntaxes: the texts as
// written, dates as yyyy-MM-dd, absent elements empty.
struct ReadParty
{
    QString name, street, additional, postcode, city, country;
    QString vatId, taxNumber, legalId;
    QString electronicAddress, electronicScheme;
    QString contactName, phone, email;
};

struct ReadLine
{
    QString id, name, quantity, unit, price, category, rate, net;
};

struct ReadRow
{
    QString category, rate, basis, tax, reason, code;
};

struct ReadBack
{
    QString guideline, process, number, type, issueDate, dueDate, currency, buyerReference;
    QString paymentTerms, paymentMeans, iban, bic, correctedNumber, correctedDate;
    QString deliveryDate, periodStart, periodEnd, deliverToCountry;
    ReadParty seller, buyer;
    std::vector<ReadLine> lines;
    std::vector<ReadRow> breakdown;
    QString taxCurrency, lineTotal, taxBasisTotal, taxTotal, grandTotal, prepaid, due;
};

ReadBack readCii(const QByteArray& xml);
ReadBack readUbl(const QByteArray& xml);

// The EN 16931 rules (BR-*, BR-CO-*, BR-S/Z/E/AE/K/G/O-*, BR-IC-*) and, for XRechnung, the BR-DE rules
// that name fields the program holds: the identifiers of every rule the invoice breaks.
QStringList brokenRules(const ReadBack& invoice, bool xrechnung);
