#pragma once

class QLineEdit;

namespace ui {

// A line box that takes at most limit characters (code points, as the database counts a text), where
// QLineEdit's own maximum counts UTF-16 units and lets in only half as many characters beyond the
// Basic Multilingual Plane, emoji among them. What is typed or pasted beyond the limit is cut, as
// the plain maximum cuts it. The box composes its text (normal form C) as it is stored, so that the
// count is the database's. A limit of 0 takes the limit away.
void setCharacterLimit(QLineEdit* box, int limit);
int characterLimit(const QLineEdit* box); // 0: none

} // namespace ui
