/*
 * Checks typed characters before the line editor sees them; one outside 0 to 9 makes it beep and
 * drop the whole key event.
 */
#include "forms/digitsedit.h"

#include "forms/inputevents.h"

#include <QApplication>
#include <QKeyEvent>

namespace ui {

DigitsEdit::DigitsEdit(QWidget* parent, const QString& name) : QLineEdit(parent)
{
    setObjectName(name);
}

void DigitsEdit::keyPressEvent(QKeyEvent* event)
{
    if (typesCharacter(event)) {
        for (const QChar c : event->text()) {
            // Plain ASCII digits only, where QChar::isDigit would accept other scripts' digits.
            if (c < u'0' || c > u'9') {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
