#pragma once

#include "billing/document.h"

#include <QLocale>
#include <QString>

namespace billing {

// The texts a document says in its own words, which issuing keeps: they are written in the language
// the document is written in, never in that of the window that happens to issue or export it. Today a
// document is written in the program's language, as the print is; this is the one place that decides.
QString documentText(const Document& document, const char* sourceText);
QLocale documentLocale(const Document& document);
// A date as the document prints it: the locale's short form with the full year.
QString documentDate(const Document& document, const QDate& date);

// The payment terms the document states. An invoice with a due date: the company's own terms where
// they were written for that many days, otherwise a sentence naming the due date, so the text never
// contradicts it; without a due date the terms as they are. A credit note says what becomes of its
// amount: refunded to the buyer's account when known, otherwise offset. The document must be
// calculated.
QString paymentTermsFor(const Document& document, int companyPaymentDays);

// Whether the document asks the buyer for money: a credit note never does.
bool asksForPayment(const Document& document);

} // namespace billing
