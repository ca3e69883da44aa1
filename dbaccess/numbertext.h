#pragma once

#include <QLocale>
#include <QString>

namespace db {

// A number as a user writes it in their locale: a sign, digits with the locale's group separators
// only in their places (groups of three before the decimal separator), the locale's decimal separator,
// an exponent. Nothing falls back to another locale's way of writing numbers.
struct NumberText
{
    enum class Kind
    {
        Number,
        NoNumber,
        // One group separator and no decimal separator ("2.250" in German): the same text is another
        // number where the two separators swap, so it is not taken as either.
        Ambiguous,
        // Infinity, NaN, or a number beyond a double either way ("1e309", "1e-400").
        OutOfRange
    };
    Kind kind = Kind::NoNumber;
    double value = 0;      // of a Number; never -0
    bool integral = false; // written without a decimal separator and an exponent
};

NumberText readNumber(const QString& text, const QLocale& locale);

} // namespace db
