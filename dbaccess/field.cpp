/*
 * Gives typed and textual access to one field of a query's current row. A Field holds no value of
 * its own: it asks the query by index on each read, so it follows the query as the row changes.
 * Writing goes the other way through setValue(). Text from a box first passes setText(), which
 * reads and checks it by the field's type and throws before the query is touched when it does not
 * fit.
 */
#include "field.h"

#include "error.h"
#include "numbertext.h"
#include "query.h"
#include "text.h"

#include <QCoreApplication>
#include <QLocale>
#include <climits>
#include <cmath>

namespace db {

const FieldDef& Field::def() const
{
    return m_query->fieldDef(m_index);
}

QVariant Field::value() const
{
    return m_query->currentValue(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

int Field::asInteger() const
{
    return value().toInt();
}

double Field::asFloat() const
{
    return value().toDouble();
}

QString Field::asString() const
{
    QVariant v = value();
    if (v.isNull())
        return {};
    // A definition with nothing but the type set keeps the field's own display settings out of
    // this text; displayText() is the one that applies them.
    if (def().type == FieldType::Float || def().type == FieldType::Timestamp) {
        FieldDef plain;
        plain.type = def().type;
        return formatValue(plain, v);
    }
    return v.toString();
}

DateTime Field::asDateTime() const
{
    QVariant v = value();
    if (v.isNull())
        return 0;
    // The value may be a day count, an SqlTimestamp or something QVariant itself can turn into a
    // QDateTime; the first two need their own conversion.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (v.metaType() == QMetaType::fromType<SqlTimestamp>())
        return toDateTime(v.value<SqlTimestamp>());
    return toDateTime(v.toDateTime());
}

QDateTime Field::asQDateTime() const
{
    // By way of the day count, so a null comes out as 30 December 1899 at midnight and not as an
    // invalid QDateTime.
    return toQDateTime(asDateTime());
}

SqlTimestamp Field::asSqlTimestamp() const
{
    return toSqlTimestamp(asDateTime());
}

QString Field::displayText() const
{
    return formatValue(def(), value());
}

QString Field::editText() const
{
    return formatEditValue(def(), value());
}

void Field::setValue(const QVariant& value)
{
    m_query->setCurrentValue(m_index, value);
}

namespace {

bool hasAtMostDecimals(double value, int decimals)
{
    // A negative count means that there is no limit.
    if (decimals < 0)
        return true;
    const double scale = std::pow(10.0, decimals);
    // A value survives the rounding only if it has no further decimals: with two allowed, 0.125
    // becomes 13 / 100 = 0.13 and fails, while 0.12 comes back as it was.
    return std::round(value * scale) / scale == value;
}

QString limitText(const FieldDef& d, double value)
{
    // A field that takes more decimals than it shows names its ends as they are.
    if (d.editDecimals >= 0)
        return QLocale().toString(value, 'f', QLocale::FloatingPointShortest);
    const int decimals = shownDecimals(d);
    return decimals >= 0 ? QLocale().toString(value, 'f', decimals)
                         : QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

double floatOf(const QString& text, const FieldDef& d)
{
    const NumberText number = readNumber(text.trimmed(), QLocale());
    switch (number.kind) {
    case NumberText::Kind::NoNumber:
        throw Error(
            QCoreApplication::translate("db", "'%1' is not a valid floating point value for field '%2'")
                .arg(text, d.displayLabel));
    case NumberText::Kind::Ambiguous:
        throw Error(QCoreApplication::translate("db", "'%1' can be read in two ways for field '%2': type it "
                                                      "without the thousands separator '%3' or with the "
                                                      "decimal separator '%4'")
                        .arg(text, d.displayLabel, QLocale().groupSeparator(), QLocale().decimalPoint()));
    case NumberText::Kind::OutOfRange:
    // A number out of range is still a number, so it goes on to the message that names the field's
    // ends instead of being called invalid.
    case NumberText::Kind::Number:
        break;
    }
    const int decimals = enteredDecimals(d);
    // Both ends of the range are allowed. A value with too many decimals is refused, not rounded,
    // so that the user sees what will be stored.
    if (number.kind == NumberText::Kind::Number && number.value >= d.minimum && number.value <= d.maximum &&
        hasAtMostDecimals(number.value, decimals))
        return number.value;
    const QString from = limitText(d, d.minimum);
    const QString to = limitText(d, d.maximum);
    if (decimals < 0)
        throw Error(
            QCoreApplication::translate("db", "'%1' does not fit field '%2': it takes numbers from %3 to %4")
                .arg(text, d.displayLabel, from, to));
    throw Error(
        QCoreApplication::translate(
            "db", "'%1' does not fit field '%2': it takes numbers from %3 to %4 with at most %5 decimals")
            .arg(text, d.displayLabel, from, to, QString::number(decimals)));
}

int integerOf(const QString& text, const FieldDef& d)
{
    const NumberText number = readNumber(text.trimmed(), QLocale());
    // The range is tested before the cast, which could not hold a larger number: 2147483648 is
    // refused, 2147483647 passes.
    if (number.kind != NumberText::Kind::Number || !number.integral || number.value < INT_MIN ||
        number.value > INT_MAX)
        throw Error(QCoreApplication::translate("db", "'%1' is not a valid integer value for field '%2'")
                        .arg(text, d.displayLabel));
    return int(number.value);
}

} // namespace

void Field::setText(const QString& text)
{
    const FieldDef& d = def();
    switch (d.type) {
    case FieldType::Float:
    case FieldType::Integer:
        // Blanks alone count as empty and give null, not 0.
        if (text.trimmed().isEmpty())
            setValue(QVariant());
        else if (d.type == FieldType::Float)
            setValue(floatOf(text, d));
        else
            setValue(integerOf(text, d));
        return;
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        const QString stored = storedText(text);
        // The length is checked on the stored form, since that is what the field will hold, and
        // before setValue(), so that a refused text leaves the old value in place.
        checkTextLength(d, stored);
        setValue(stored);
        return;
    }
    default:
        // Other types, timestamps among them, hand the text on as it is; the edit buffer converts
        // it to the field's type.
        setValue(text);
    }
}

} // namespace db
