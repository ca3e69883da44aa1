#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace db {

// A number of units of 10^-decimals as a decimal text, in the locale's digits, decimal separator and
// negative sign: with at least `shown` decimals, the trailing zeros beyond them dropped ("12.50" with
// two shown, "12.5" with none), grouped by the locale's group separator only when asked for and the
// locale does not omit it. Exact for every count, the smallest qint64 too.
QString formatDecimal(qint64 units, int decimals, int shown, const QLocale& locale, bool grouped = false);

// The number rounded to units of 10^-decimals; none when that count does not fit 64 bits.
std::optional<qint64> decimalUnits(double value, int decimals);

// A floating-point number the same way, rounded to `decimals` decimals; one too large for a count of
// units comes in the locale's fixed form with `shown` decimals.
QString formatDecimal(double value, int decimals, int shown, const QLocale& locale);

} // namespace db
