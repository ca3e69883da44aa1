#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace billing {

// An amount of money to the cent, held as a count of cents: sums and differences are exact, and
// an amount is decided once, when it is rounded, never again when it is shown.
class Amount
{
public:
    constexpr Amount() = default;
    static constexpr Amount fromCents(qint64 cents) { return Amount(cents); }
    // The nearest cent to a value read from a binary floating-point column; nullopt when it is
    // no finite number or lies beyond what a count of cents carries exactly in a double.
    static std::optional<Amount> fromDouble(double value);

    constexpr qint64 cents() const { return m_cents; }
    double toDouble() const;

    constexpr Amount operator-() const { return Amount(-m_cents); }
    constexpr Amount operator+(Amount other) const { return Amount(m_cents + other.m_cents); }
    constexpr Amount operator-(Amount other) const { return Amount(m_cents - other.m_cents); }
    constexpr Amount& operator+=(Amount other)
    {
        m_cents += other.m_cents;
        return *this;
    }
    constexpr Amount& operator-=(Amount other)
    {
        m_cents -= other.m_cents;
        return *this;
    }
    constexpr auto operator<=>(const Amount&) const = default;

private:
    constexpr explicit Amount(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// A unit price with four decimals, held as a count of ten-thousandths.
class Price
{
public:
    constexpr Price() = default;
    static constexpr Price fromTenThousandths(qint64 units) { return Price(units); }
    static std::optional<Price> fromDouble(double value);

    constexpr qint64 tenThousandths() const { return m_units; }
    double toDouble() const;
    constexpr auto operator<=>(const Price&) const = default;

private:
    constexpr explicit Price(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};

// A VAT rate in hundredths of a percent: 19 % is 1900, 5.5 % is 550.
class Rate
{
public:
    constexpr Rate() = default;
    static constexpr Rate fromHundredthsOfPercent(int hundredths) { return Rate(hundredths); }
    static std::optional<Rate> fromDouble(double percent);

    constexpr int hundredthsOfPercent() const { return m_hundredths; }
    double toPercent() const { return m_hundredths / 100.0; }
    constexpr auto operator<=>(const Rate&) const = default;

private:
    constexpr explicit Rate(int hundredths) : m_hundredths(hundredths) {}
    int m_hundredths = 0;
};

// Products of amounts, prices and rates are formed in 128 bits, so that only the result can overflow.
__extension__ typedef __int128 Wide;

// n / d rounded half away from zero; d > 0. Throws std::overflow_error when the result does not fit.
qint64 divideRounded(Wide n, qint64 d);

// A line's net amount: quantity × unit price, rounded once to the cent, half away from zero.
Amount lineAmount(qint64 quantity, Price price);
// The VAT of a net sum at a rate, rounded once to the cent, half away from zero.
Amount vatAmount(Amount net, Rate rate);

// The decimals of a currency's smallest unit (ISO 4217's minor unit): 2 for EUR, 0 for JPY, 3 for KWD.
// An unknown code counts as 2.
int currencyMinorUnit(const QString& code);
// Amounts are held in hundredths: only a currency whose minor unit is 2 can be invoiced in.
inline bool isHeldInHundredths(const QString& code)
{
    return currencyMinorUnit(code) == 2;
}

} // namespace billing
