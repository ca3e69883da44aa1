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

// The characters that set the direction of the text after them (embeddings, overrides, isolates and
// the marks), stored by another program perhaps, as they are shown where the user reads a list or a
// print: each as its code point in brackets ("[U+202E]"), so that nothing is reordered and the stored
// text can be seen as it is.
QString visibleDirectionControls(const QString& text);
// The text with every embedding, override and isolate it opens closed at its end: what follows it (the
// next field of an export) keeps its own order. The characters of the text stay as they are.
QString closedDirectionControls(const QString& text);

} // namespace db
