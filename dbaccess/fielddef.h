#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <limits>

namespace db {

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
    // The values a Float takes from a box's text, both ends included; it takes no more decimals than
    // its display format shows, so that what the box shows afterwards is what is stored.
    double minimum = -std::numeric_limits<double>::max();
    double maximum = std::numeric_limits<double>::max();
    // The decimals a Float takes from a box's text and shows in a box, when more than its display
    // format shows (a price kept to four decimals but listed with two); -1: those of the format.
    int editDecimals = -1;
    // The text a higher layer gives the value on screen in place of the type's plain form (grouped
    // amounts, dates with their century); the value arrives as the field holds it, never null.
    std::function<QString(const QVariant&)> displayText;
};

// A value read from the server as a field of that kind holds it: Integer as int (qlonglong beyond
// int's range), Float as double, texts as QString with a FixedChar's trailing blanks dropped,
// Timestamp as QDateTime; nulls and blob ids stay as they are.
QVariant fieldValue(FieldType type, const QVariant& raw);

// The decimals that a Float's display format shows; -1 when it shows the value as it is.
int shownDecimals(const FieldDef& def);

// The decimals that a Float takes from a box's text: its edit decimals, or else those it shows.
int enteredDecimals(const FieldDef& def);

// A value as a field of that kind shows it (see Field::displayText).
QString formatValue(const FieldDef& def, const QVariant& value);
// A value as a box shows it for editing: a Float with edit decimals shows at least the decimals of
// its display format and at most its edit decimals; every other value as formatValue gives it.
QString formatEditValue(const FieldDef& def, const QVariant& value);

} // namespace db
