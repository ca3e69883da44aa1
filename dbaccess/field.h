#pragma once

#include "datetime.h"
#include "fielddef.h"

#include <QString>
#include <QVariant>

namespace db {

class Query;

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
    // The value as a box shows it for editing (formatEditValue): a price with all its decimals.
    QString editText() const;

    // Writing needs the query in editing or inserting state ("<query>: Dataset not in edit or insert
    // mode" otherwise) and a field that is not read-only. FixedChar values lose trailing blanks.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }
    // From a box's text: for a number field an empty text gives null; other text must read as a
    // number in the user's locale (readNumber), otherwise db::Error("'%1' is not a valid floating
    // point value for field '%2'") with the text and the display label; a Float must lie within its
    // field's range and decimals, otherwise the error names them. A text is stored as db::storedText
    // gives it, and one the server could not be sent is refused (db::checkTextLength).
    void setText(const QString& text);

private:
    Query* m_query;
    int m_index;
};

} // namespace db
