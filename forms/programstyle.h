#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <map>
#include <utility>

namespace ui {

// The application's style: the platform's own, except that each of its standard pictures (the
// dialogs' OK and Cancel, the message boxes' signs, the file dialog's buttons, the search box's clear
// button) is made once for the whole run. The style caches what it paints of an icon under the icon's
// pixmaps, so a picture made anew for every window would leave its copies in that cache each time one
// is shown.
class ProgramStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit ProgramStyle(const QString& baseStyleName);

    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // A picture may be mirrored for right-to-left text.
    mutable std::map<std::pair<StandardPixmap, Qt::LayoutDirection>, QIcon> m_icons;
};

} // namespace ui
