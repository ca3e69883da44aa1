/*
 * Converts between integer counts of a decimal's smallest unit and text in a given locale. Going
 * out, the format functions hand the count, its number of decimals and the least number to show to
 * one helper. Coming in, parseDecimal walks the text once, through sign, whole part and fraction,
 * and scales the digits up to the requested decimals.
 */
#include "billing/moneytext.h"

#include "dbaccess/decimaltext.h"

#include <limits>

namespace billing {

namespace {

QString formatScaled(qint64 units, int decimals, int shown, const QLocale& locale, Grouping grouping)
{
    return db::formatDecimal(units, decimals, shown, locale, grouping == Grouping::Locale);
}

} // namespace

QString formatAmount(Amount amount, const QLocale& locale, Grouping grouping)
{
    return formatScaled(amount.cents(), 2, 2, locale, grouping);
}

QString formatPrice(Price price, const QLocale& locale, Grouping grouping)
{
    return formatScaled(price.tenThousandths(), 4, 2, locale, grouping);
}

QString formatRate(Rate rate, const QLocale& locale)
{
    return formatScaled(rate.hundredthsOfPercent(), 2, 0, locale, Grouping::None) + QStringLiteral(" %");
}

namespace {

// Reads a leading sign, the locale's or ASCII's, and moves i past it; true for a minus.
bool readSign(const QString& text, const QLocale& locale, qsizetype& i)
{
    // The locale's sign is tried before the ASCII one, since it may be another character or longer
    // than one; i moves by its length.
    if (text.startsWith(locale.negativeSign()) || text.startsWith(u'-')) {
        i = text.startsWith(locale.negativeSign()) ? locale.negativeSign().size() : 1;
        return true;
    }
    if (text.startsWith(locale.positiveSign()) || text.startsWith(u'+'))
        i = text.startsWith(locale.positiveSign()) ? locale.positiveSign().size() : 1;
    return false;
}

// The digits between group separators: at most three before the first, three after each.
bool regularlyGrouped(const std::vector<int>& groupSizes)
{
    if (groupSizes.front() > 3)
        return false;
    for (size_t g = 1; g < groupSizes.size(); ++g) {
        if (groupSizes[g] != 3)
            return false;
    }
    return true;
}

} // namespace

std::optional<qint64> parseDecimal(const QString& input, const QLocale& locale, int decimals)
{
    const QString text = input.trimmed();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    qsizetype i = 0;
    const bool negative = readSign(text, locale, i);
    // The whole part: digits, with group separators either nowhere or at every third digit.
    std::vector<int> groupSizes{0};
    bool grouped = false;
    // Held in 128 bits: addDigit multiplies before it compares, and ten times the largest qint64
    // plus nine still fits. The limit is on the magnitude, so the lowest qint64 itself is refused.
    Wide units = 0;
    auto addDigit = [&units](QChar c) {
        units = units * 10 + (c.unicode() - u'0');
        return units <= std::numeric_limits<qint64>::max();
    };
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            if (!addDigit(c))
                return std::nullopt;
            ++groupSizes.back();
        } else if (!group.isEmpty() && text.mid(i, group.size()) == group) {
            grouped = true;
            groupSizes.push_back(0);
            // The loop's own ++i steps over the separator's last character.
            i += group.size() - 1;
        } else {
            break;
        }
    }
    if (groupSizes.front() == 0)
        return std::nullopt; // no digit before the decimal separator, or a separator first
    // With a comma as separator, "1,234" gives the sizes 1 and 3 and passes; "1234,567" gives 4
    // and 3, and "1,234," ends in 0, so both fail.
    if (grouped && !regularlyGrouped(groupSizes))
        return std::nullopt;
    int fractionDigits = 0;
    if (i < text.size() && text.mid(i, decimal.size()) == decimal) {
        i += decimal.size();
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9' || ++fractionDigits > decimals)
                return std::nullopt;
            if (!addDigit(c))
                return std::nullopt;
        }
    }
    if (i != text.size())
        return std::nullopt;
    // Missing decimals are filled with zeros: "12.5" with decimals 4 has gathered 125, and three
    // more steps make it 125000.
    for (; fractionDigits < decimals; ++fractionDigits) {
        units *= 10;
        if (units > std::numeric_limits<qint64>::max())
            return std::nullopt;
    }
    return qint64(negative ? -units : units);
}

} // namespace billing
