/*
 * Builds tool bars and their actions, and gives commands their keys from one table. keysOf and
 * commandName look a command up there; bindCommand sets the keys on an action and ties them to a
 * scope widget, where an event filter leaves Insert, Delete and F2 to a focused text box.
 * addToolBar stores the hint choice as a property of the bar, which addToolButton reads for each
 * button it adds. The style and the table are made on first use and then shared.
 */
#include "forms/toolbar.h"

#include "forms/application.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QTextEdit>
#include <QToolBar>

namespace ui {

namespace {

const char* const HideHints = "quillbrookHideHints";

class ToolBarStyle : public QProxyStyle
{
public:
    // Margin, frame and spacing add nothing, so two buttons with a separator between them take 31
    // + 8 + 31 = 70 pixels.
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
    // The pointer turns null when the application deletes the style, so a later application object
    // in the same process gets a new one.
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
        // Swallowed before the button sees it; the action keeps its tooltip text.
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// While the focus is in a text box, Insert, Delete and F2 are the box's own keys, not a command's:
// accepting the override hands the key to the box instead of the shortcut.
class TextBoxKeys : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt offers a key to the focused widget and then to its parents, so a filter on the scope
        // sees what the box itself did not accept.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool editingKey =
                key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete || key->key() == Qt::Key_F2;
            // Shift is left out on purpose of the test: Shift+Insert and Shift+Delete stay with
            // the box, while Ctrl+Delete does not.
            const bool plain =
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            // The focus widget is asked because watched is the scope. With the focus in a grid, F2
            // passes on and can trigger Edit.
            if (editingKey && plain && isTextBox(QApplication::focusWidget())) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isTextBox(const QWidget* widget)
    {
        // The type alone decides, so a read-only box keeps these keys too.
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
               qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
    }
};

void keepTextBoxKeys(QWidget* scope)
{
    const char* const Kept = "quillbrookTextBoxKeys";
    // bindCommand comes here once for each command it binds, often with the same scope; the
    // property keeps that to one filter, which the scope owns.
    if (scope->property(Kept).toBool())
        return;
    scope->setProperty(Kept, true);
    scope->installEventFilter(new TextBoxKeys(scope));
}

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

} // namespace

const QList<CommandKeys>& commandKeys()
{
    // The first key of an entry is the one shown in hints. Qt reports Tab with Shift as Backtab,
    // so PreviousWindow is stored that way. Names stay untranslated here, and commandName
    // translates them at each call.
    static const QList<CommandKeys> table{
        {Command::Add, QT_TRANSLATE_NOOP("ui", "Add"), {keys(Qt::Key_Insert), keys(Qt::CTRL | Qt::Key_N)}},
        {Command::Edit, QT_TRANSLATE_NOOP("ui", "Edit"), {keys(Qt::Key_F2), keys(Qt::CTRL | Qt::Key_E)}},
        {Command::Delete, QT_TRANSLATE_NOOP("ui", "Delete"), {keys(Qt::Key_Delete)}},
        {Command::Refresh, QT_TRANSLATE_NOOP("ui", "Refresh"), {keys(Qt::Key_F5)}},
        {Command::Print, QT_TRANSLATE_NOOP("ui", "Print"), {keys(Qt::CTRL | Qt::Key_P)}},
        {Command::SaveAsPdf,
         QT_TRANSLATE_NOOP("ui", "Save as PDF"),
         {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {Command::Find, QT_TRANSLATE_NOOP("ui", "Find"), QKeySequence::keyBindings(QKeySequence::Find)},
        {Command::NextWindow, QT_TRANSLATE_NOOP("ui", "Next window"), {keys(Qt::CTRL | Qt::Key_Tab)}},
        {Command::PreviousWindow,
         QT_TRANSLATE_NOOP("ui", "Previous window"),
         {keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}},
        {Command::Quit, QT_TRANSLATE_NOOP("ui", "Quit"), {keys(Qt::CTRL | Qt::Key_Q)}},
    };
    return table;
}

QList<QKeySequence> keysOf(Command command)
{
    for (const CommandKeys& entry : commandKeys()) {
        if (entry.command == command)
            return entry.keys;
    }
    return {};
}

QString commandName(Command command)
{
    for (const CommandKeys& entry : commandKeys()) {
        if (entry.command == command)
            return QCoreApplication::translate("ui", entry.name);
    }
    return {};
}

// A key as the keyboard labels it: Qt names Shift+Tab "Backtab".
QString shownKey(const QKeySequence& key)
{
    // Ctrl+Shift+Backtab becomes Ctrl+Shift+Tab; Shift is also added where a Backtab was stored
    // without it.
    if (key.count() == 1 && key[0].key() == Qt::Key_Backtab)
        return QKeySequence(key[0].keyboardModifiers() | Qt::ShiftModifier | Qt::Key_Tab)
            .toString(QKeySequence::NativeText);
    return key.toString(QKeySequence::NativeText);
}

QString keysText(Command command)
{
    QStringList texts;
    for (const QKeySequence& key : keysOf(command))
        texts << shownKey(key);
    return texts.join(QStringLiteral(", "));
}

void showCommandKey(QAction* action, Command command)
{
    const QList<QKeySequence> commandKeys = keysOf(command);
    // Without keys the hint stays the plain caption, with no empty brackets.
    if (commandKeys.isEmpty())
        return;
    // The caption is read now, so it must be set before this call; a later change of text leaves
    // this hint as it is.
    action->setToolTip(
        QCoreApplication::translate("ui", "%1 (%2)").arg(action->text(), shownKey(commandKeys.first())));
}

void bindCommand(QAction* action, Command command, QWidget* scope)
{
    action->setShortcuts(keysOf(command));
    // A window hosted by the main window is no window of its own: its keys must not reach the
    // other child windows, so they work only while the focus is inside it.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context counts from the widgets that hold the action; without this the keys
    // would not work from the scope's other children.
    scope->addAction(action);
    keepTextBoxKeys(scope);
    showCommandKey(action, command);
}

QAction* addAction(QObject* actionList, const QString& name, const QString& caption, const QIcon& icon,
                   std::function<void(QObject* sender)> handler)
{
    auto* action = new QAction(actionList);
    action->setObjectName(name);
    action->setText(caption);
    action->setToolTip(caption);
    action->setIcon(icon);
    // The lambda owns the handler. The plain action pointer is valid in it, since only that
    // action's own signal runs it.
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
    // The bar creates the button while adding the action, so it can be looked up only afterwards.
    QWidget* button = bar->widgetForAction(action);
    button->setObjectName(name);
    button->setFixedSize(31, 31);
    // Read once, here: changing the property later does not affect buttons already added.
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
