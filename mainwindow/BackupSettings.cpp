/*
 * Builds a small fixed dialog with an interval choice and a number of backups to keep. It stores
 * nothing itself: the opener fills the boxes before showing it and reads them afterwards. The
 * interval goes in and out as a number of days through the data of the combo box entries.
 */
#include "BackupSettings.h"

#include "forms/dialogparts.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int Left = 24;

QLabel* label(QWidget* parent, const QString& name, const QString& text, int top)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(Left, top, 285, 13);
    return l;
}

} // namespace

TBackupSettingsForm::TBackupSettingsForm(QWidget* owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("BackupSettingsForm"));
    setWindowTitle(tr("Automatic backups"));
    ui::makeFixedDialog(this, 335, 203);

    lblBackupInterval =
        label(this, QStringLiteral("lblBackupInterval"), tr("Back up when the program ends"), 13);
    cmbBackupInterval = new QComboBox(this);
    cmbBackupInterval->setObjectName(QStringLiteral("cmbBackupInterval"));
    cmbBackupInterval->setGeometry(Left, 32, 285, 21);
    // The data is the interval in days. The entries must stay in ascending order, because
    // SetIntervalDays takes the last one that is not too long.
    cmbBackupInterval->addItem(tr("Never"), 0);
    cmbBackupInterval->addItem(tr("Daily"), 1);
    cmbBackupInterval->addItem(tr("Weekly"), 7);
    cmbBackupInterval->addItem(tr("Monthly"), 30);
    lblBackupKeep = label(this, QStringLiteral("lblBackupKeep"), tr("Automatic backups kept"), 67);
    edtBackupKeep = new QSpinBox(this);
    edtBackupKeep->setObjectName(QStringLiteral("edtBackupKeep"));
    edtBackupKeep->setGeometry(Left, 86, 285, 21);
    // The lower limit of 1 means that keeping no backup at all cannot be chosen.
    edtBackupKeep->setRange(1, 999);
    lblBackupInterval->setBuddy(cmbBackupInterval);
    lblBackupKeep->setBuddy(edtBackupKeep);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 112, 224);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;
    ui::setTabChain({cmbBackupInterval, edtBackupKeep, BitBtn1, BitBtn2});
    cmbBackupInterval->setFocus();
}

int TBackupSettingsForm::IntervalDays() const
{
    return cmbBackupInterval->currentData().toInt();
}

void TBackupSettingsForm::SetIntervalDays(int days)
{
    // A number of days the choices do not name keeps the nearest shorter one.
    int best = 0;
    // With 10 days, 0, 1 and 7 fit and 30 does not, so Weekly is chosen. A negative number fits
    // nothing and stays at Never.
    for (int i = 0; i < cmbBackupInterval->count(); ++i) {
        if (cmbBackupInterval->itemData(i).toInt() <= days)
            best = i;
    }
    cmbBackupInterval->setCurrentIndex(best);
}
