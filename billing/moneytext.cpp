#include "billing/moneytext.h"

#include <limits>

namespace billing {

namespace {

QString groupedDigits(qint64 whole, const QLocale& locale, Grouping grouping)
{
    const QString digits = QString::number(whole);
    if (grouping == Grouping::None || locale.numberOptions().testFlag(QLocale::OmitGroupSeparator))
        return digits;
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += digits[i];
    }
    return grouped;
}

QString formatScaled(qint64 units, int decimals, int shown, const QLocale& locale, Grouping grouping)
{
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const bool negative = units < 0;
    // magnitudes as unsigned, so that the smallest qint64 has one too
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    const quint64 whole = magnitude / quint64(scale);
    QString fraction = QString::number(magnitude % quint64(scale)).rightJustified(decimals, u'0');
    while (fraction.size() > shown && fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text = groupedDigits(qint64(whole), locale, grouping);
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    return negative ? locale.negativeSign() + text : text;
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

std::optional<qint64> parseDecimal(const QString& input, const QLocale& locale, int decimals)
{
    const QString text = input.trimmed();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    qsizetype i = 0;
    bool negative = false;
    if (text.startsWith(locale.negativeSign()) || text.startsWith(u'-')) {
        negative = true;
        i = text.startsWith(locale.negativeSign()) ? locale.negativeSign().size() : 1;
    } else if (text.startsWith(locale.positiveSign()) || text.startsWith(u'+')) {
        i = text.startsWith(locale.positiveSign()) ? locale.positiveSign().size() : 1;
    }
    // The whole part: digits, with group separators either nowhere or at every third digit.
    std::vector<int> groupSizes{0};
    bool grouped = false;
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
            i += group.size() - 1;
        } else {
            break;
        }
    }
    if (groupSizes.front() == 0)
        return std::nullopt; // no digit before the decimal separator, or a separator first
    if (grouped) {
        if (groupSizes.front() > 3)
            return std::nullopt;
        for (size_t g = 1; g < groupSizes.size(); ++g) {
            if (groupSizes[g] != 3)
                return std::nullopt;
        }
    }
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
    for (; fractionDigits < decimals; ++fractionDigits) {
        units *= 10;
        if (units > std::numeric_limits<qint64>::max())
            return std::nullopt;
    }
    return qint64(negative ? -units : units);
}

} // namespace billing
