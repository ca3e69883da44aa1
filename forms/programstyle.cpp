#include "forms/programstyle.h"

#include <QGuiApplication>
#include <QStyleFactory>
#include <QWidget>

namespace ui {

ProgramStyle::ProgramStyle(const QString& baseStyleName) : QProxyStyle(QStyleFactory::create(baseStyleName))
{
}

QIcon ProgramStyle::standardIcon(StandardPixmap picture, const QStyleOption* option,
                                 const QWidget* widget) const
{
    // An option may ask for a picture of its own state: made each time, as the style makes it.
    if (option)
        return QProxyStyle::standardIcon(picture, option, widget);
    const Qt::LayoutDirection direction =
        widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
    auto found = m_icons.find({picture, direction});
    if (found == m_icons.end())
        found =
            m_icons.emplace(std::pair{picture, direction}, QProxyStyle::standardIcon(picture, option, widget))
                .first;
    return found->second;
}

} // namespace ui
