#pragma once

#include "billing/money.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace billing {

enum class Grouping
{
    None,   // "1234.50": the lists' format "0.00"
    Locale, // "1,234.50" / "1.234,50": paper and the new columns
};

// Two decimals, the locale's decimal separator, no currency sign.
QString formatAmount(Amount amount, const QLocale& locale, Grouping grouping = Grouping::None);
// Two to four decimals: 12.50, 0.125, 1.0001.
QString formatPrice(Price price, const QLocale& locale, Grouping grouping = Grouping::None);
// "19 %", "5.5 %" (the locale's decimal separator).
QString formatRate(Rate rate, const QLocale& locale);

// A decimal typed or pasted in the locale's way, as a count of 10^-decimals: an optional sign,
// digits with the locale's group separator either nowhere or between every group of three, the
// decimal separator and at most `decimals` decimals. Nothing else: no exponent, no "nan" or
// "inf", no group separator in the wrong place, nothing beyond 64 bits.
std::optional<qint64> parseDecimal(const QString& text, const QLocale& locale, int decimals);

} // namespace billing
