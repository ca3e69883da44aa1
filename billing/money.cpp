#include "billing/money.h"

#include <cmath>
#include <stdexcept>

namespace billing {

namespace {

// A double carries a value of d decimals exactly enough to find it again while the gap between
// neighbouring doubles stays below half a unit of the last decimal: below 2^52 units.
constexpr double ExactUnits = 4503599627370496.0; // 2^52

std::optional<qint64> unitsOf(double value, double unitsPerOne)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double units = value * unitsPerOne;
    if (!(std::fabs(units) < ExactUnits / 2))
        return std::nullopt;
    return qint64(std::llround(units));
}

} // namespace

qint64 divideRounded(Wide n, qint64 d)
{
    const Wide half = d / 2;
    const Wide q = n >= 0 ? (n + half) / d : -((-n + half) / d);
    if (q > std::numeric_limits<qint64>::max() || q < std::numeric_limits<qint64>::min())
        throw std::overflow_error("amount out of range");
    return qint64(q);
}

std::optional<Amount> Amount::fromDouble(double value)
{
    const auto cents = unitsOf(value, 100);
    return cents ? std::optional(Amount(*cents)) : std::nullopt;
}

double Amount::toDouble() const
{
    return double(m_cents) / 100;
}

std::optional<Price> Price::fromDouble(double value)
{
    const auto units = unitsOf(value, 10000);
    return units ? std::optional(Price(*units)) : std::nullopt;
}

double Price::toDouble() const
{
    return double(m_units) / 10000;
}

std::optional<Rate> Rate::fromDouble(double percent)
{
    const auto hundredths = unitsOf(percent, 100);
    if (!hundredths || *hundredths < 0 || *hundredths > 100'00)
        return std::nullopt;
    return Rate(int(*hundredths));
}

Amount lineAmount(qint64 quantity, Price price)
{
    // ten-thousandths to cents: one division by 100, rounded once
    return Amount::fromCents(divideRounded(Wide(quantity) * price.tenThousandths(), 100));
}

Amount vatAmount(Amount net, Rate rate)
{
    // cents × hundredths of a percent / 10000 gives cents
    return Amount::fromCents(divideRounded(Wide(net.cents()) * rate.hundredthsOfPercent(), 10000));
}

int currencyMinorUnit(const QString& code)
{
    // ISO 4217's active codes whose minor unit is not 2 (the database's chk_invoice_currency lists the same).
    static const struct
    {
        const char* code;
        int minorUnit;
    } others[] = {{"BIF", 0}, {"CLP", 0}, {"DJF", 0}, {"GNF", 0}, {"ISK", 0}, {"JPY", 0}, {"KMF", 0},
                  {"KRW", 0}, {"PYG", 0}, {"RWF", 0}, {"UGX", 0}, {"UYI", 0}, {"VND", 0}, {"VUV", 0},
                  {"XAF", 0}, {"XOF", 0}, {"XPF", 0}, {"BHD", 3}, {"IQD", 3}, {"JOD", 3}, {"KWD", 3},
                  {"LYD", 3}, {"OMR", 3}, {"TND", 3}, {"CLF", 4}, {"UYW", 4}};
    const QString upper = code.trimmed().toUpper();
    for (const auto& other : others) {
        if (upper == QLatin1String(other.code))
            return other.minorUnit;
    }
    return 2;
}

} // namespace billing
