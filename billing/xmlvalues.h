#pragma once

#include "billing/document.h"

#include <QString>

// How the electronic invoices write values: a dot as decimal separator, no grouping, dates as the
// syntax wants them. Shared by the CII and UBL writers.
namespace billing::xml {

QString amount(Amount amount);      // "1234.50"
QString price(Price price);         // "0.125", "12.50": two to four decimals
QString rate(Rate rate);            // "19", "5.5"
QString quantity(qint64 count);     // "3"
QString date102(const QDate& date); // "20251231": UNTDID 2379 format 102
QString isoDate(const QDate& date); // "2025-12-31"

// Whether a line or breakdown row of the category states a rate: "not subject to VAT" states none.
bool statesRate(VatCategory category);
// The document's categories; for "not subject to VAT" the VAT IDs must not appear (BR-O-02).
bool hasCategory(const Document& document, VatCategory category);

} // namespace billing::xml
