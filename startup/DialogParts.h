#pragma once

#include <QString>

class QFrame;
class QPushButton;
class QWidget;

// The pieces the program's small dialogs share: the font, the fixed dialog frame, the button panel
// along the bottom edge and the OK and Cancel buttons with their pictures.
namespace dialogparts {

void setProgramFont(QWidget* widget);
void makeFixedDialog(QWidget* dialog, int clientWidth, int clientHeight);
QFrame* bottomPanel(QWidget* dialog, const QString& name, int height);
QPushButton* okButton(QWidget* panel, const QString& name, int left, int top);
QPushButton* cancelButton(QWidget* panel, const QString& name, int left, int top);

} // namespace dialogparts
