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

// How the money moves (BG-16/17): an invoice is paid by SEPA credit transfer (58) to the seller's
// account; a credit note's amount is transferred to the buyer's account when it is known (58), and
// otherwise cleared against other invoices (97). The account is empty for 97.
QString paymentMeansCode(const Document& document);
QString paymentAccount(const Document& document);
QString paymentBic(const Document& document);
// The scheme of a party's electronic address (BT-34/BT-49): EM where none is named.
QString electronicScheme(const Party& party);
// The delivery date the files state (BT-72): the date of supply, or the last day of a service period,
// when the supply was completed.
QDate deliveredOn(const Document& document);

} // namespace billing::xml
