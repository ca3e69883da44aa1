#pragma once

#include <QFont>
#include <QKeySequence>
#include <QRect>
#include <QString>
#include <initializer_list>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace ui {

class Form;

// The program's font: Tahoma, 11 pixels high.
QFont programFont();
void setProgramFont(QWidget* widget);

// A dialog frame of a fixed client size, without minimise and maximise buttons.
void makeFixedDialog(QWidget* dialog, int clientWidth, int clientHeight);

// A label at a fixed place, as the dialogs were drawn; in a language other than English at least as
// wide as its text.
QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place);

// The strip "Panel1" along the dialog's bottom edge, 41 pixels high and the dialog's full width,
// holding "BitBtn1" (OK: the default button, result OK) and "BitBtn2" (Cancel: result Cancel),
// each 75 x 25, 8 pixels below the strip's top, at the given left edges. The strip keeps to the
// bottom edge and the full width when the dialog is resized.
struct ButtonPanel
{
    QFrame* panel;
    QPushButton* ok;
    QPushButton* cancel;
};
ButtonPanel addButtonPanel(Form* dialog, int okLeft, int cancelLeft);

// The tab chain through the widgets in the order given: each one's next is the one after it.
void setTabChain(std::initializer_list<QWidget*> chain);
// Makes the window's controls reachable and named, once, when it is first shown: every label with a
// buddy gets a letter of its text, unique within the window and underlined, whose Alt+letter moves
// the focus to the buddy (the label's text stays as it is); every control that takes the focus and
// has no accessible name gets one from its label, its text, its hint or, for a list, the window's
// caption.
void describeControls(QWidget* window);
// The Alt+letter that describeControls gave the label; empty for none.
QKeySequence labelAccelerator(const QLabel* label);

} // namespace ui
