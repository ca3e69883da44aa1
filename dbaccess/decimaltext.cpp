/*
 * Writes numbers as decimal text by way of whole units, so that the digits come from integer
 * arithmetic and not from a double's binary fraction.
 */
#include "decimaltext.h"

#include <cmath>

namespace db {

namespace {

QString groupedDigits(quint64 whole, const QLocale& locale, bool grouped)
{
    const QString digits = QString::number(whole);
    if (!grouped || locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return digits;
    QString text;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes where a multiple of three digits is left: 1234567 gets one before the 2
        // and one before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            text += locale.groupSeparator();
        text += digits[i];
    }
    return text;
}

} // namespace

QString formatDecimal(qint64 units, int decimals, int shown, const QLocale& locale, bool grouped)
{
    // 10^19 is the largest power of ten that fits here, so decimals must not exceed 19.
    quint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = units < 0;
    // the magnitude as unsigned, so that the smallest qint64 has one too
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    // The padding restores leading zeros: 1205 units at two decimals give 12 and "05", not "5".
    QString fraction = QString::number(magnitude % scale).rightJustified(decimals, u'0');
    while (fraction.size() > shown && fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = groupedDigits(magnitude / scale, locale, grouped);
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return negative ? locale.negativeSign() + text : text;
}

std::optional<qint64> decimalUnits(double value, int decimals)
{
    const double units = std::round(value * std::pow(10.0, decimals));
    // The limit is 2^63. The negated test turns NaN away too, which a plain >= would let through
    // to the cast.
    if (!(std::fabs(units) < 9223372036854775808.0))
        return std::nullopt;
    return qint64(units);
}

QString formatDecimal(double value, int decimals, int shown, const QLocale& locale)
{
    if (const std::optional<qint64> units = decimalUnits(value, decimals))
        return formatDecimal(*units, decimals, shown, locale);
    return locale.toString(value, 'f', shown);
}

} // namespace db
