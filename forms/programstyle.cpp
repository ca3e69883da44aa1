#include "forms/programstyle.h"

#include <QGuiApplication>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace ui {

ProgramStyle::ProgramStyle(const QString& baseStyleName) : QProxyStyle(QStyleFactory::create(baseStyleName))
{
}

QIcon ProgramStyle::standardIcon(StandardPixmap picture, const QStyleOption* option,
                                 const QWidget* widget) const
{
    // Of an option or a widget, a standard picture depends only on the direction of the text (an
    // arrow may be mirrored): its states are the icon's modes, drawn as it is painted.
    const Qt::LayoutDirection direction = option   ? option->direction
                                          : widget ? widget->layoutDirection()
                                                   : QGuiApplication::layoutDirection();
    const auto key = std::pair{picture, direction};
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.emplace(key, QProxyStyle::standardIcon(picture, option, widget)).first;
    return found->second;
}

} // namespace ui
