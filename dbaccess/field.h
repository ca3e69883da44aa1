#pragma once

#include "datetime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace db {

class Query;

enum class FieldType
{
    Integer,
    Float,
    String,
    FixedChar,
    Memo,
    Timestamp
};

// A declared field of a list query.
struct FieldDef
{
    QString name; // the result column's upper-case name, "CUSTOMER_ID"
    FieldType type = FieldType::String;
    QString displayLabel;
    int size = 0; // characters, for text
    bool required = false;
    bool visible = true;
    QString displayFormat; // "0.00" for money; empty for the type's plain form
    bool readOnly = false;
    bool key = false;     // identifies the row (Refresh, update conditions)
    int displayWidth = 0; // characters; 0: the size, or a width of the type's own
    QString component;    // the field component's name, "qryCustomerNAME"
    // Texts shown in place of the values the database gives, {value, text}: the user's language
    // for a word the query produces.
    QList<QPair<QString, QString>> valueTexts;
};

// A value as a field of that kind shows it (see Field::displayText).
QString formatValue(const FieldDef& def, const QVariant& value);

// One field of the current row (or of the edit buffer while editing or inserting).
// Reading a null gives 0, 0.0, an empty text or the zero date-time.
class Field
{
public:
    Field(Query* query, int index) : m_query(query), m_index(index) {}

    const FieldDef& def() const;
    QString name() const { return def().name; }
    int index() const { return m_index; }

    QVariant value() const;
    bool isNull() const;
    int asInteger() const;
    double asFloat() const;
    QString asString() const;
    DateTime asDateTime() const;
    QDateTime asQDateTime() const;
    SqlTimestamp asSqlTimestamp() const;

    // The value as the grid and the boxes show it: "0.00" with the locale's decimal separator for
    // a Float with that format; date, blank, long time for a timestamp (no time at midnight).
    QString displayText() const;

    // Writing needs the query in editing or inserting state ("<query>: Dataset not in edit or insert
    // mode" otherwise) and a field that is not read-only. FixedChar values lose trailing blanks.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }
    // From a box's text: for a Float an empty text gives null, other text must read as a number in
    // the locale or the C locale, otherwise db::Error("'%1' is not a valid floating point value for
    // field '%2'") with the text and the display label.
    void setText(const QString& text);

private:
    Query* m_query;
    int m_index;
};

} // namespace db
