#pragma once

#include "fielddef.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace db {

// The values of the row being edited or inserted, each taken as its field's type holds it.
class EditBuffer
{
public:
    explicit EditBuffer(const std::vector<FieldDef>& fields) : m_fields(fields) {}

    void start(std::vector<QVariant> values) { m_values = std::move(values); }
    void startEmpty() { m_values.assign(m_fields.size(), QVariant()); }
    void clear() { m_values.clear(); }
    const std::vector<QVariant>& values() const { return m_values; }
    QVariant& at(int field) { return m_values[size_t(field)]; }

    // The value as the field holds it; db::Error (beginning with errorPrefix) for a read-only field
    // or a value the field's type cannot take.
    void set(int field, const QVariant& value, const QString& errorPrefix);
    // db::Error for the first required field without a value, but for the one a generator fills.
    void checkRequired(const QString& generatedField) const;

private:
    const std::vector<FieldDef>& m_fields;
    std::vector<QVariant> m_values;
};

} // namespace db
