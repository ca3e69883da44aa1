#pragma once

#include "fielddef.h"

#include <QString>

namespace db {

// The longest text the server takes in a parameter (a VARCHAR's limit); its length travels in 16 bits.
constexpr qsizetype MaxTextBytes = 32765;

// The text as it is stored: in Unicode normal form C, a lone surrogate (shown as U+FFFD) as U+FFFD.
QString storedText(const QString& text);

// The length in characters (code points), as the database counts a text.
qsizetype characterCount(QStringView text);

// The text without its trailing blanks, of which it keeps as many as make it keep characters long
// (a CHAR(n) keeps n characters where the server padded more).
QString withoutTrailingBlanks(const QString& text, qsizetype keep = 0);

// The first count characters, never cutting a character in two.
QString leftCharacters(const QString& text, qsizetype count);

// A one-line field holds no control character, no bidirectional override or isolate, no invisible
// character such as a zero-width space and no lone surrogate: db::Error naming the field and the
// first such character otherwise.
void checkOneLineText(const FieldDef& def, const QString& text);
// The same for a box whose field the user knows by that label.
void checkOneLineText(const QString& label, const QString& text);

// A text the server could not even be sent is refused with the field's limit in characters.
void checkTextLength(const FieldDef& def, const QString& text);

} // namespace db
