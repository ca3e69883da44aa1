/*
 * Turns incoming values into the form their field's type holds and keeps them as the row under
 * edit. start() or startEmpty() must have sized the values before set() or checkRequired() runs,
 * as both index them by field position without a check. A refused value throws before anything is
 * stored, so the earlier one stays.
 */
#include "editbuffer.h"

#include "datetime.h"
#include "error.h"
#include "sqlvalue.h"
#include "text.h"

#include <QCoreApplication>
#include <QDateTime>

namespace db {

namespace {

QVariant timestampOf(const QVariant& v)
{
    // The day count and SqlTimestamp are converted by hand, as QVariant has no built-in way from
    // them to QDateTime.
    if (v.typeId() == QMetaType::Double)
        return toQDateTime(v.toDouble());
    if (v.metaType() == QMetaType::fromType<SqlTimestamp>())
        return toQDateTime(v.value<SqlTimestamp>());
    return v.toDateTime();
}

// A value that is not null as a field of the type holds it; ok false when it cannot take it.
QVariant asFieldValue(FieldType type, const QVariant& v, bool& ok)
{
    ok = true;
    switch (type) {
    case FieldType::Integer:
        return v.toInt(&ok);
    case FieldType::Float:
        return v.toDouble(&ok);
    case FieldType::FixedChar:
        return withoutTrailingBlanks(v.toString());
    case FieldType::String:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Timestamp:
        return timestampOf(v);
    }
    return v;
}

} // namespace

void EditBuffer::set(int field, const QVariant& value, const QString& errorPrefix)
{
    const FieldDef& def = m_fields.at(size_t(field));
    if (def.readOnly)
        throw Error(errorPrefix +
                    QCoreApplication::translate("db", "Field '%1' cannot be modified").arg(def.displayLabel));
    QVariant v = value;
    // Null skips the conversion, which would refuse it for a number field and make an empty text
    // of it for a string field.
    if (!v.isNull()) {
        bool ok = true;
        v = asFieldValue(def.type, value, ok);
        if (!ok)
            throw Error(errorPrefix +
                        QCoreApplication::translate("db", "'%1' is not a valid value for field '%2'")
                            .arg(value.toString(), def.displayLabel));
    }
    m_values[size_t(field)] = v;
}

void EditBuffer::checkRequired(const QString& generatedField) const
{
    for (size_t f = 0; f < m_fields.size(); ++f) {
        const FieldDef& def = m_fields[f];
        // Null alone counts as missing, so an empty text passes.
        if (def.required && m_values[f].isNull() &&
            def.name.compare(generatedField, Qt::CaseInsensitive) != 0)
            throw Error(
                QCoreApplication::translate("db", "Field '%1' must have a value").arg(def.displayLabel));
    }
}

} // namespace db
