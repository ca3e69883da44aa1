#include "mainwindow/KeyboardShortcuts.h"

#include "forms/dialogparts.h"
#include "forms/toolbar.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TKeyboardShortcutsForm::TKeyboardShortcutsForm(QWidget* AOwner) : ui::Form(AOwner)
{
    setObjectName(QStringLiteral("KeyboardShortcutsForm"));
    setWindowTitle(tr("Keyboard shortcuts"));
    ui::setProgramFont(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lvShortcuts = new QTreeWidget(this);
    lvShortcuts->setObjectName(QStringLiteral("lvShortcuts"));
    lvShortcuts->setRootIsDecorated(false);
    lvShortcuts->setHeaderLabels({tr("Command"), tr("Keys")});
    for (const ui::CommandKeys& entry : ui::commandKeys())
        new QTreeWidgetItem(lvShortcuts, {ui::commandName(entry.command), ui::keysText(entry.command)});
    lvShortcuts->resizeColumnToContents(0);
    lvShortcuts->header()->setStretchLastSection(true);
    lvShortcuts->setMinimumSize(340, 240);

    lblAccelerators =
        new QLabel(tr("In a dialog, Alt with the underlined letter of a caption moves to its box."), this);
    lblAccelerators->setObjectName(QStringLiteral("lblAccelerators"));
    lblAccelerators->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    btnClose = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { setModalResult(ui::mrCancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvShortcuts);
    layout->addWidget(lblAccelerators);
    layout->addWidget(buttons);
}
