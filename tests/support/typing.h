#pragma once

#include <QString>

class QWidget;

// Typing as a keyboard does, key by key, into the widget that has the focus.
namespace qbtest {

// Also letters beyond Latin-1, which QTest::keyClicks cannot type.
void typeText(QWidget* widget, const QString& text);
// Gives the window's child of that objectName the focus and types the text; fails the test when
// there is no such child.
void typeInto(QWidget* window, const char* boxName, const QString& text);
// Ctrl+A, Delete, then the text: what the box held is replaced.
void retype(QWidget* box, const QString& text);

} // namespace qbtest
