#pragma once

#include <QKeySequence>
#include <QList>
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

// The commands that have the same keys in every window and menu of the program.
enum class Command
{
    Add,
    Edit,
    Delete,
    Refresh,
    Print,
    SaveAsPdf,
    Find,
    NextWindow,
    PreviousWindow,
    Quit
};

struct CommandKeys
{
    Command command;
    const char* name; // translated in the context "ui"
    QList<QKeySequence> keys;
};

// Every command with its keys, in the order the shortcuts dialog lists them.
const QList<CommandKeys>& commandKeys();
QList<QKeySequence> keysOf(Command command);
QString commandName(Command command);
// The keys as the user reads them: "Ins, Ctrl+N".
QString keysText(Command command);

// Gives the action the command's keys, working while the focus is inside scope (the whole window
// when scope is a window), and shows the first of them in its hint: "Add (Ins)". A text box with the
// focus inside scope keeps Insert, Delete and F2 as its own editing keys.
void bindCommand(QAction* action, Command command, QWidget* scope);
// Only the hint: for an action whose keys another action of the same window holds (a menu item).
void showCommandKey(QAction* action, Command command);

} // namespace ui
