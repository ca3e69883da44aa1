/*
 * Keeps a label centred along the top of its parent window by watching the window's events and
 * placing itself again at each resize.
 */
#include "forms/busyindicator.h"

#include <QEvent>

namespace ui {

BusyIndicator::BusyIndicator(QWidget* window) : QLabel(window)
{
    setObjectName(QStringLiteral("lblDatabaseWait"));
    setText(tr("Waiting for the database… (Esc cancels)"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setAlignment(Qt::AlignCenter);
    setMargin(6);
    window->installEventFilter(this);
    place();
    raise();
}

bool BusyIndicator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

void BusyIndicator::place()
{
    const QSize size = sizeHint();
    // A window 400 wide and a label 200 wide give x = 100; the top stays 8 pixels down.
    setGeometry((parentWidget()->width() - size.width()) / 2, 8, size.width(), size.height());
}

} // namespace ui
