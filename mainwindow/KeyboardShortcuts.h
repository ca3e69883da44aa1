#pragma once

#include "forms/form.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// "Keyboard shortcuts": every command's keys, as the windows and menus use them.
class TKeyboardShortcutsForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TKeyboardShortcutsForm(QWidget* AOwner = nullptr);

    QTreeWidget* lvShortcuts;
    QLabel* lblAccelerators;
    QPushButton* btnClose;
};
