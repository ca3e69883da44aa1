/*
 * Lists the program's commands with their keys. The rows come from ui::commandKeys() when the
 * dialog is built, so no second table has to be kept in step here; the base class supplies the
 * frame and the Close button.
 */
#include "mainwindow/KeyboardShortcuts.h"

#include "forms/toolbar.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TKeyboardShortcutsForm::TKeyboardShortcutsForm(QWidget* AOwner)
    : TInfoDialog(AOwner, QStringLiteral("KeyboardShortcutsForm"), tr("Keyboard shortcuts"))
{
    lvShortcuts = new QTreeWidget(this);
    lvShortcuts->setObjectName(QStringLiteral("lvShortcuts"));
    lvShortcuts->setRootIsDecorated(false);
    lvShortcuts->setHeaderLabels({tr("Command"), tr("Keys")});
    for (const ui::CommandKeys& entry : ui::commandKeys())
        new QTreeWidgetItem(lvShortcuts, {ui::commandName(entry.command), ui::keysText(entry.command)});
    // Fitted once the rows are in, because the width is measured from their contents; the second
    // column then takes the space that is left.
    lvShortcuts->resizeColumnToContents(0);
    lvShortcuts->header()->setStretchLastSection(true);
    lvShortcuts->setMinimumSize(340, 240);

    lblAccelerators =
        new QLabel(tr("In a dialog, Alt with the underlined letter of a caption moves to its box."), this);
    lblAccelerators->setObjectName(QStringLiteral("lblAccelerators"));
    lblAccelerators->setWordWrap(true);

    QDialogButtonBox* buttons = addCloseButton();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvShortcuts);
    layout->addWidget(lblAccelerators);
    layout->addWidget(buttons);
}
