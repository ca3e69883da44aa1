/*
 * Builds the common part of the informing dialogs: the constructor sets name, title, font and
 * frame, and addCloseButton() makes the row that a derived dialog puts into its own layout.
 */
#include "mainwindow/InfoDialog.h"

#include "forms/dialogparts.h"

#include <QDialogButtonBox>
#include <QPushButton>

TInfoDialog::TInfoDialog(QWidget* AOwner, const QString& name, const QString& title) : ui::Form(AOwner)
{
    setObjectName(name);
    setWindowTitle(title);
    ui::setProgramFont(this);
    // CustomizeWindowHint turns off the default frame buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

QDialogButtonBox* TInfoDialog::addCloseButton()
{
    auto* buttons = new QDialogButtonBox(this);
    btnClose = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, [this] { setModalResult(ui::mrCancel); });
    return buttons;
}
