#include "forms/toolbar.h"

#include "forms/application.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QToolBar>

namespace ui {

namespace {

const char* const HideHints = "quillbrookHideHints";

class ToolBarStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ToolBarItemMargin:
        case PM_ToolBarFrameWidth:
        case PM_ToolBarItemSpacing:
            return 0;
        case PM_ToolBarSeparatorExtent:
            return 8;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

QStyle* toolBarStyle()
{
    // Shared and owned by the application, so that it outlives every tool bar using it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ToolBarStyle;
        style->setParent(qApp);
    }
    return style;
}

class NoToolTips : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QAction* addAction(QObject* actionList, const QString& name, const QString& caption, const QIcon& icon,
                   std::function<void(QObject* sender)> handler)
{
    auto* action = new QAction(actionList);
    action->setObjectName(name);
    action->setText(caption);
    action->setToolTip(caption);
    action->setIcon(icon);
    QObject::connect(action, &QAction::triggered, actionList,
                     [action, handler = std::move(handler)] { guarded([&] { handler(action); }); });
    return action;
}

QToolBar* addToolBar(QWidget* parent, const QString& name, bool showHints)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setStyle(toolBarStyle());
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setFixedHeight(35);
    bar->setProperty(HideHints, !showHints);
    return bar;
}

void addToolButton(QToolBar* bar, QAction* action, const QString& name)
{
    bar->addAction(action);
    QWidget* button = bar->widgetForAction(action);
    button->setObjectName(name);
    button->setFixedSize(31, 31);
    if (bar->property(HideHints).toBool())
        button->installEventFilter(new NoToolTips(button));
}

void addToolSeparator(QToolBar* bar, const QString& name)
{
    QAction* separator = bar->addSeparator();
    separator->setObjectName(name);
    QWidget* widget = bar->widgetForAction(separator);
    widget->setObjectName(name);
    // A widget's own style is not handed down to the widgets put into it later.
    widget->setStyle(toolBarStyle());
}

} // namespace ui
