/*
 * Stateless tests that read one focus or key event and change nothing.
 */
#include "forms/inputevents.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

bool userLeft(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

bool typesCharacter(const QKeyEvent* event)
{
    const QString text = event->text();
    // Backspace and Enter carry control characters as text, so isPrint turns them away.
    return !text.isEmpty() && text.front().isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace ui
