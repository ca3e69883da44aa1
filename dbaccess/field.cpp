#include "field.h"

#include "error.h"
#include "query.h"
#include "text.h"

#include <QCoreApplication>
#include <QLocale>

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
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (v.metaType() == QMetaType::fromType<SqlTimestamp>())
        return toDateTime(v.value<SqlTimestamp>());
    return toDateTime(v.toDateTime());
}

QDateTime Field::asQDateTime() const
{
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

void Field::setValue(const QVariant& value)
{
    m_query->setCurrentValue(m_index, value);
}

void Field::setText(const QString& text)
{
    const FieldDef& d = def();
    switch (d.type) {
    case FieldType::Float:
    case FieldType::Integer: {
        QString t = text.trimmed();
        if (t.isEmpty()) {
            setValue(QVariant());
            return;
        }
        bool ok = false;
        if (d.type == FieldType::Float) {
            double v = QLocale().toDouble(t, &ok);
            if (!ok)
                v = QLocale::c().toDouble(t, &ok);
            if (!ok)
                throw Error(QCoreApplication::translate(
                                "db", "'%1' is not a valid floating point value for field '%2'")
                                .arg(text, d.displayLabel));
            setValue(v);
        } else {
            int v = QLocale().toInt(t, &ok);
            if (!ok)
                v = QLocale::c().toInt(t, &ok);
            if (!ok)
                throw Error(
                    QCoreApplication::translate("db", "'%1' is not a valid integer value for field '%2'")
                        .arg(text, d.displayLabel));
            setValue(v);
        }
        return;
    }
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        const QString stored = storedText(text);
        checkTextLength(d, stored);
        setValue(stored);
        return;
    }
    default:
        setValue(text);
    }
}

} // namespace db
