#pragma once

#include "mainwindow/InfoDialog.h"

class QLabel;
class QTreeWidget;

// "Keyboard shortcuts": every command's keys, as the windows and menus use them.
class TKeyboardShortcutsForm : public TInfoDialog
{
    Q_OBJECT
public:
    explicit TKeyboardShortcutsForm(QWidget* AOwner = nullptr);

    QTreeWidget* lvShortcuts;
    QLabel* lblAccelerators;
};
