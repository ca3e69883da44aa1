/*
 * Reads a number typed in a given locale in one pass. A Reader moves a position over the text
 * while readNumber checks the order of the parts and collects a copy in the C locale's form, which
 * std::from_chars converts at the end. No character is skipped, so a leading blank or leftover
 * text makes the result NoNumber.
 */
#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace db {

namespace {

class Reader
{
public:
    explicit Reader(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    bool take(const QString& token)
    {
        // An empty token must not match: readNumber passes one to switch group separators off, and
        // its loop would otherwise never advance.
        if (token.isEmpty() || !QStringView(m_text).mid(m_pos).startsWith(token))
            return false;
        m_pos += token.size();
        return true;
    }
    bool take(QChar c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    // The digits that follow, appended to the C form; how many there were.
    qsizetype digits(QByteArray& out)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
            out += char(m_text[m_pos++].unicode());
        return m_pos - start;
    }
    // An optional sign: the locale's, or the "+" and "-" that the number boxes let through.
    bool negative(const QLocale& locale)
    {
        if (take(locale.negativeSign()) || take(u'-'))
            return true;
        // A plus is consumed without being passed on, since std::from_chars accepts none in front
        // of a number.
        if (!take(locale.positiveSign()))
            take(u'+');
        return false;
    }
    QString rest() const { return m_text.mid(m_pos); }

private:
    // A reference, so the text has to outlive the reader.
    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

NumberText readNumber(const QString& text, const QLocale& locale)
{
    using Kind = NumberText::Kind;
    Reader reader(text);
    QByteArray c; // the number in the C locale's form, for the conversion
    if (reader.negative(locale))
        c += '-';

    const QString word = reader.rest().toLower();
    // The sign is already taken, so "-inf" ends here as well.
    if (word == u"nan" || word == u"inf" || word == u"infinity")
        return {Kind::OutOfRange};

    const QString group =
        locale.numberOptions().testFlag(QLocale::RejectGroupSeparator) ? QString() : locale.groupSeparator();
    qsizetype run = reader.digits(c);
    qsizetype integerDigits = run;
    int groupSeparators = 0;
    while (reader.take(group)) {
        // The first group has one to three digits, each later one exactly three. With "." as
        // separator "1.234.567" passes, while "1234.567" fails on its first run of four and "1.23"
        // on its second of two.
        if (groupSeparators == 0 && (run < 1 || run > 3))
            return {};
        run = reader.digits(c);
        if (run != 3)
            return {};
        ++groupSeparators;
        integerDigits += run;
    }
    const bool decimals = reader.take(locale.decimalPoint());
    qsizetype fractionDigits = 0;
    if (decimals) {
        c += '.';
        fractionDigits = reader.digits(c);
    }
    // Digits on one side of the separator are enough: ".5" and "5." are numbers where "." is the
    // decimal separator, "." alone is not.
    if (integerDigits + fractionDigits == 0)
        return {};
    bool exponent = false;
    if (reader.take(u'e') || reader.take(u'E')) {
        exponent = true;
        c += 'e';
        if (reader.negative(locale))
            c += '-';
        if (reader.digits(c) == 0)
            return {};
    }
    if (!reader.atEnd() || (groupSeparators > 0 && exponent))
        return {};
    // In German "2.250" stops here, but "2.250,0" and "1.234.567" go on, as a second separator
    // settles which one groups.
    if (groupSeparators == 1 && !decimals)
        return {Kind::Ambiguous};

    NumberText number;
    const auto [end, error] = std::from_chars(c.constData(), c.constData() + c.size(), number.value);
    if (error == std::errc::result_out_of_range || !std::isfinite(number.value))
        return {Kind::OutOfRange};
    if (error != std::errc() || end != c.constData() + c.size())
        return {};
    // -0.0 compares equal to 0, so the assignment drops its sign.
    if (number.value == 0)
        number.value = 0;
    number.kind = Kind::Number;
    // Judged by the way it is written, not by the value: "1e3" is not integral.
    number.integral = !decimals && !exponent;
    return number;
}

} // namespace db
