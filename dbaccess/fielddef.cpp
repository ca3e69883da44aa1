/*
 * Turns raw server values into the values that fields hold, and those into text for the screen and
 * for edit boxes. fieldValue works on the way in; formatValue gives the shown text, and
 * formatEditValue has its own path only for non-null Floats with edit decimals, passing the rest
 * to formatValue. Both take the number of decimals from the display format through shownDecimals.
 * No state is kept here, but number and date texts follow the default QLocale at the time of the
 * call.
 */
#include "fielddef.h"

#include "blob.h"
#include "datetime.h"
#include "text.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <climits>

namespace db {

namespace {
QLocale plainLocale()
{
    QLocale locale;
    // A German locale then writes 1234.5 as "1234,5", not "1.234,5".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

int shownDecimals(const FieldDef& def)
{
    if (def.displayFormat.isEmpty())
        return -1;
    // "0.00" has four characters with the dot at 1, so 4 - 1 - 1 = 2 decimals. A format without a
    // dot gives 0, which differs from the -1 of an empty format.
    qsizetype dot = def.displayFormat.indexOf(u'.');
    return dot < 0 ? 0 : int(def.displayFormat.size() - dot - 1);
}

QVariant fieldValue(FieldType type, const QVariant& raw)
{
    // Blob ids have to leave before the switch, or a Memo's id would be put through toString().
    if (raw.isNull() || raw.metaType() == QMetaType::fromType<BlobId>())
        return raw;
    switch (type) {
    case FieldType::Integer: {
        qlonglong n = raw.toLongLong();
        // 2147483647 stays an int, 2147483648 becomes a qlonglong.
        return n >= INT_MIN && n <= INT_MAX ? QVariant(int(n)) : QVariant(n);
    }
    case FieldType::Float:
        return raw.toDouble();
    case FieldType::String:
    case FieldType::Memo:
        // Bytes pass through undecoded; toString() would read them as UTF-8.
        return raw.typeId() == QMetaType::QByteArray ? raw : QVariant(raw.toString());
    case FieldType::FixedChar:
        return withoutTrailingBlanks(raw.toString());
    case FieldType::Timestamp:
        if (raw.typeId() == QMetaType::QDate)
            return QDateTime(raw.toDate(), QTime(0, 0), Qt::UTC);
        // A bare time needs some date to become a QDateTime. UTC has no daylight saving gaps, so
        // no time of day is shifted.
        if (raw.typeId() == QMetaType::QTime)
            return QDateTime(QDate(1899, 12, 30), raw.toTime(), Qt::UTC);
        return raw;
    }
    return raw;
}

QString formatValue(const FieldDef& def, const QVariant& value)
{
    if (value.isNull())
        return {};
    if (!def.valueTexts.isEmpty()) {
        // In each pair "shown" is the database's value and "text" its replacement. Only the given
        // value is trimmed, so blanks around a listed value would keep it from matching; without a
        // match the type's own form follows.
        const QString given = value.toString().trimmed();
        for (const auto& [shown, text] : def.valueTexts) {
            if (given == shown)
                return text;
        }
    }
    switch (def.type) {
    case FieldType::Float: {
        QLocale locale = plainLocale();
        double v = value.toDouble();
        if (const int decimals = shownDecimals(def); decimals >= 0)
            return locale.toString(v, 'f', decimals);
        return locale.toString(v, 'g', QLocale::FloatingPointShortest);
    }
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    case FieldType::Timestamp: {
        QDateTime dt = value.typeId() == QMetaType::Double ? toQDateTime(value.toDouble())
                       : value.metaType() == QMetaType::fromType<SqlTimestamp>()
                           ? toQDateTime(value.value<SqlTimestamp>())
                           : value.toDateTime();
        QLocale locale;
        QString text = locale.toString(dt.date(), QLocale::ShortFormat);
        // Midnight counts as a date without a time and is shown as the date alone.
        if (dt.time() != QTime(0, 0)) {
            // The long time format's zone part means nothing for a wall-clock value.
            QString format = locale.timeFormat(QLocale::LongFormat);
            format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
            text += u' ' + locale.toString(dt.time(), format.trimmed());
        }
        return text;
    }
    default:
        return value.toString();
    }
}

int enteredDecimals(const FieldDef& def)
{
    return def.type == FieldType::Float && def.editDecimals >= 0 ? def.editDecimals : shownDecimals(def);
}

QString formatEditValue(const FieldDef& def, const QVariant& value)
{
    if (def.type != FieldType::Float || def.editDecimals < 0 || value.isNull())
        return formatValue(def, value);
    QString text = plainLocale().toString(value.toDouble(), 'f', def.editDecimals);
    const QString decimal = plainLocale().decimalPoint();
    // The length below which no zero is cut. With four edit decimals and the format "0.00", 2.5
    // starts as "2.5000"; least is 1 + 1 + 2 = 4, which leaves "2.50".
    const qsizetype least = text.lastIndexOf(decimal) + decimal.size() + std::max(shownDecimals(def), 0);
    while (text.size() > least && text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(decimal))
        text.chop(decimal.size());
    return text;
}

} // namespace db
