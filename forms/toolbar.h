#pragma once

#include <QString>
#include <functional>

class QAction;
class QIcon;
class QObject;
class QToolBar;
class QWidget;

namespace ui {

// An action of a window's action list: the caption is also its hint; the handler runs guarded and
// gets the action as its sender.
QAction* addAction(QObject* actionList, const QString& name, const QString& caption, const QIcon& icon,
                   std::function<void(QObject* sender)> handler);

// A tool bar 35 pixels high whose 31 x 31 buttons show pictures only and sit edge to edge from its
// left end; separators are 8 pixels wide. With showHints off, the buttons show no tooltips.
QToolBar* addToolBar(QWidget* parent, const QString& name, bool showHints);
void addToolButton(QToolBar* bar, QAction* action, const QString& name);
void addToolSeparator(QToolBar* bar, const QString& name);

} // namespace ui
