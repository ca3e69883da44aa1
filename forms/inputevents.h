#pragma once

class QFocusEvent;
class QKeyEvent;

namespace ui {

// Focus that leaves because another window (a message box) became active is not the user leaving
// the box: the text stays where it is.
bool userLeft(const QFocusEvent* event);

// A key that types a character, not a shortcut such as Ctrl+A or Ctrl+V.
bool typesCharacter(const QKeyEvent* event);

} // namespace ui
