#include "billing/xmlvalues.h"

#include "billing/moneytext.h"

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
    const int hundredths = value.hundredthsOfPercent();
    QString text = QString::number(hundredths / 100);
    if (const int fraction = hundredths % 100) {
        QString digits = QString::number(fraction).rightJustified(2, u'0');
        if (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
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

} // namespace billing::xml
