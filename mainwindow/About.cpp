#include "mainwindow/About.h"

#include "dbaccess/client.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/transaction.h"
#include "startup/dMain.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <firebird/Interface.h>

namespace {

QLabel* addText(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* AOwner)
    : TInfoDialog(AOwner, QStringLiteral("AboutForm"), tr("About Quillbrook"))
{
    lblProgram =
        addText(this, QStringLiteral("lblProgram"), tr("Quillbrook %1").arg(QStringLiteral(QB_VERSION)));
    QFont heading = lblProgram->font();
    heading.setBold(true);
    heading.setPixelSize(14);
    lblProgram->setFont(heading);
    lblCopyright =
        addText(this, QStringLiteral("lblCopyright"), tr("Copyright \u00a9 2026 Quillbrook developers"));
    lblLicence = addText(this, QStringLiteral("lblLicence"),
                         tr("Licence: proprietary. All rights reserved. This program may be used and copied "
                            "only as its owners allow."));
    // qVersion reports the Qt library loaded at run time, which can be newer than the one the
    // program was built with.
    lblQtVersion = addText(this, QStringLiteral("lblQtVersion"), QString::fromLatin1(qVersion()));
    lblClientVersion = addText(this, QStringLiteral("lblClientVersion"), ClientVersion());
    // An empty string stands for "no connection" and is turned into text only here.
    const QString server = ServerVersion();
    lblServerVersion =
        addText(this, QStringLiteral("lblServerVersion"), server.isEmpty() ? tr("not connected") : server);

    auto* versions = new QFormLayout;
    versions->addRow(tr("Qt"), lblQtVersion);
    versions->addRow(tr("Firebird client library"), lblClientVersion);
    versions->addRow(tr("Firebird server"), lblServerVersion);

    QDialogButtonBox* buttons = addCloseButton();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProgram);
    layout->addWidget(lblCopyright);
    layout->addWidget(lblLicence);
    layout->addSpacing(8);
    layout->addLayout(versions);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The wrapping labels need a width to work out their height; the fixed one sets it for a
    // dialog that the user can't resize.
    lblLicence->setFixedWidth(360);
}

QString TAboutForm::ClientVersion()
{
    db::Client* client = dmMain && dmMain->FDConnection ? dmMain->FDConnection->client() : nullptr;
    if (!client)
        return tr("not loaded");
    const unsigned version = client->util()->getClientVersion();
    // The major version is above the low byte and the minor one in it: 1280 gives 5 and 0, so
    // "5.0".
    return QStringLiteral("%1.%2").arg(version >> 8).arg(version & 0xff);
}

QString TAboutForm::ServerVersion()
{
    // The query needs an open connection and an already active trRead; it starts neither. The test
    // for dmMain has to come first.
    if (!dmMain || !dmMain->FDConnection->isOpen() || !dmMain->trRead->isActive())
        return {};
    // rdb$database has exactly one row, so the query returns one value, at index 0.
    return db::selectRow(
               dmMain->FDConnection, dmMain->trRead,
               QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database"))
        .at(0)
        .toString();
}
