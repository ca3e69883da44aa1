/*
 * Keeps a tool button inside the right end of a read-only line edit, fits it again at each resize
 * and passes its clicks to the handler, if one is set.
 */
#include "forms/buttonedit.h"

#include "forms/application.h"

#include <QResizeEvent>

namespace ui {

ButtonEdit::ButtonEdit(QWidget* parent, const QString& name)
    : QLineEdit(parent), m_button(new QToolButton(this))
{
    setObjectName(name);
    setReadOnly(true);
    m_button->setObjectName(QStringLiteral("RightButton"));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    m_button->setIconSize(QSize(16, 16));
    connect(m_button, &QToolButton::clicked, this, guard([this] {
                if (onRightButtonClick)
                    onRightButtonClick();
            }));
}

void ButtonEdit::setButtonIcon(const QIcon& icon)
{
    m_button->setIcon(icon);
}

void ButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // At 100 by 24 the button is 22 square at x = 77, which leaves one pixel free around it.
    const int side = std::max(0, height() - 2);
    m_button->setGeometry(width() - side - 1, 1, side, side);
    setTextMargins(0, 0, side, 0);
}

} // namespace ui
