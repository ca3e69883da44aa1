/*
 * Stateless helpers that write values in the C locale, whatever the user's settings, and pick the
 * payment and delivery facts an electronic invoice states.
 */
#include "billing/xmlvalues.h"

#include "billing/moneytext.h"
#include "dbaccess/decimaltext.h"

#include <algorithm>

namespace billing::xml {

QString amount(Amount value)
{
    return formatAmount(value, QLocale::c());
}

QString price(Price value)
{
    return formatPrice(value, QLocale::c());
}

QString rate(Rate value)
{
    // The value counts hundredths of a percent and trailing zeros are dropped: 1900 gives "19",
    // 550 gives "5.5".
    return db::formatDecimal(qint64(value.hundredthsOfPercent()), 2, 0, QLocale::c());
}

QString quantity(qint64 count)
{
    return QString::number(count);
}

QString date102(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

bool statesRate(VatCategory category)
{
    return category != VatCategory::OutsideScope;
}

bool hasCategory(const Document& document, VatCategory category)
{
    return std::any_of(document.lines.begin(), document.lines.end(),
                       [category](const Line& line) { return line.category == category; });
}

QString paymentMeansCode(const Document& document)
{
    // Tests the same IBAN that paymentAccount() returns for a credit note, so 97 and an empty
    // account go together.
    if (document.type == DocumentType::CreditNote && document.buyer.iban.trimmed().isEmpty())
        return QStringLiteral("97");
    return QStringLiteral("58");
}

QString paymentAccount(const Document& document)
{
    const QString iban = document.type == DocumentType::CreditNote ? document.buyer.iban : document.iban;
    // Works on a copy, leaving the document's own spelling alone: "de12 3456" becomes "DE123456".
    return QString(iban).remove(u' ').toUpper();
}

QString paymentBic(const Document& document)
{
    // document.bic goes with document.iban, not with the buyer's account.
    return document.type == DocumentType::CreditNote ? QString() : document.bic.trimmed().toUpper();
}

QString electronicScheme(const Party& party)
{
    const QString scheme = party.electronicScheme.trimmed();
    return scheme.isEmpty() ? QStringLiteral("EM") : scheme;
}

// Invalid when neither date is set, so callers check before writing.
QDate deliveredOn(const Document& document)
{
    return document.periodEnd.isValid() ? document.periodEnd : document.deliveryDate;
}

} // namespace billing::xml
