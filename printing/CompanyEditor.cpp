#include "printing/CompanyEditor.h"

#include "dbaccess/command.h"
#include "dbaccess/error.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/dialogparts.h"
#include "forms/writetransaction.h"
#include "startup/dMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <utility>

namespace {

QLineEdit* addLineEdit(QWidget* parent, const QString& name, const QRect& place, int maxLength)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    ui::setCharacterLimit(edit, maxLength);
    return edit;
}

QPlainTextEdit* addMemo(QWidget* parent, const QString& name, const QRect& place)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setGeometry(place);
    memo->setTabChangesFocus(true);
    return memo;
}

const QString CompanySql = QStringLiteral(
    "SELECT name, address, phone, email, tax_number, bank_details, footer FROM company WHERE company_id = 1");

// An empty box is saved as no value, a text as the catalogs store theirs.
QVariant valueOf(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(db::storedText(text));
}

} // namespace

TEditCompanyForm::TEditCompanyForm(QWidget* AOwner) : ui::Form(AOwner)
{
    setObjectName(QStringLiteral("EditCompanyForm"));
    setWindowTitle(tr("Company details"));
    ui::setProgramFont(this);
    resize(420, 433);

    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Name"), QRect(16, 12, 388, 13));
    edtName = addLineEdit(this, QStringLiteral("edtName"), QRect(16, 29, 388, 21), 100);
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Address"), QRect(16, 58, 388, 13));
    edtAddress = addMemo(this, QStringLiteral("edtAddress"), QRect(16, 75, 388, 61));
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Phone"), QRect(16, 144, 186, 13));
    edtPhone = addLineEdit(this, QStringLiteral("edtPhone"), QRect(16, 161, 186, 21), 40);
    Label4 = ui::addLabel(this, QStringLiteral("Label4"), tr("E-mail"), QRect(218, 144, 186, 13));
    edtEMail = addLineEdit(this, QStringLiteral("edtEMail"), QRect(218, 161, 186, 21), 100);
    Label5 = ui::addLabel(this, QStringLiteral("Label5"), tr("Tax or registration number"),
                          QRect(16, 190, 388, 13));
    edtTaxNumber = addLineEdit(this, QStringLiteral("edtTaxNumber"), QRect(16, 207, 186, 21), 40);
    Label6 = ui::addLabel(this, QStringLiteral("Label6"), tr("Bank details"), QRect(16, 236, 388, 13));
    edtBankDetails = addMemo(this, QStringLiteral("edtBankDetails"), QRect(16, 253, 388, 61));
    Label7 = ui::addLabel(this, QStringLiteral("Label7"), tr("Footer line"), QRect(16, 322, 388, 13));
    edtFooter = addLineEdit(this, QStringLiteral("edtFooter"), QRect(16, 339, 388, 21), 250);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 233, 329);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    setTabOrder(edtName, edtAddress);
    setTabOrder(edtAddress, edtPhone);
    setTabOrder(edtPhone, edtEMail);
    setTabOrder(edtEMail, edtTaxNumber);
    setTabOrder(edtTaxNumber, edtBankDetails);
    setTabOrder(edtBankDetails, edtFooter);
    setTabOrder(edtFooter, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    edtName->setFocus();

    trWrite = new db::Transaction(this, QStringLiteral("trWrite"));
    trWrite->setConnection(dmMain->FDConnection);
    trWrite->setOptions({false, db::Transaction::Isolation::Snapshot, false});
    qrySaveCompany = new db::Command(this, QStringLiteral("qrySaveCompany"));
    qrySaveCompany->setConnection(dmMain->FDConnection);
    qrySaveCompany->setTransaction(trWrite);
    qrySaveCompany->setSql({
        QStringLiteral("UPDATE OR INSERT INTO company"),
        QStringLiteral("  (company_id, name, address, phone, email, tax_number, bank_details, footer)"),
        QStringLiteral("VALUES"),
        QStringLiteral("  (1, :name, :address, :phone, :email, :tax_number, :bank_details, :footer)"),
        QStringLiteral("MATCHING (company_id)"),
    });

    setCloseHandler([this](ui::Form* sender, ui::CloseAction& action) { FormClose(sender, action); });
    ui::guarded([this] { FormCreate(this); });
}

void TEditCompanyForm::FormCreate(QObject*)
{
    const std::vector<QVariant> row = db::selectRow(dmMain->FDConnection, dmMain->trRead, CompanySql);
    FCompanyAsRead = row;
    if (row.empty())
        return;
    edtName->setText(row[0].toString());
    edtAddress->setPlainText(row[1].toString());
    edtPhone->setText(row[2].toString());
    edtEMail->setText(row[3].toString());
    edtTaxNumber->setText(row[4].toString());
    edtBankDetails->setPlainText(row[5].toString());
    edtFooter->setText(row[6].toString());
}

void TEditCompanyForm::CheckOneLineBoxes() const
{
    for (const auto& [label, box] :
         {std::pair{Label1, edtName}, std::pair{Label3, edtPhone}, std::pair{Label4, edtEMail},
          std::pair{Label5, edtTaxNumber}, std::pair{Label7, edtFooter}})
        db::checkOneLineText(label->text(), box->text());
}

void TEditCompanyForm::FormClose(QObject*, ui::CloseAction& Action)
{
    // OK, Enter or Esc arriving while the save runs neither saves twice nor closes under it.
    if (m_saving) {
        Action = ui::CloseAction::None;
        return;
    }
    if (modalResult() != ui::mrOk) {
        Action = ui::CloseAction::Free;
        return;
    }
    QScopedValueRollback busy(m_saving, true);
    const bool saved = ui::writeInTransaction(trWrite, this, [this] {
        CheckOneLineBoxes();
        // Every column is written, so any change another user committed since the row was read would
        // be lost. trWrite is a snapshot: a commit after this check makes the save itself fail.
        if (db::selectRow(dmMain->FDConnection, trWrite, CompanySql) != FCompanyAsRead)
            throw db::rowChangedError();
        qrySaveCompany->setParam(QStringLiteral("NAME"), valueOf(edtName->text()));
        qrySaveCompany->setParam(QStringLiteral("ADDRESS"), valueOf(edtAddress->toPlainText()));
        qrySaveCompany->setParam(QStringLiteral("PHONE"), valueOf(edtPhone->text()));
        qrySaveCompany->setParam(QStringLiteral("EMAIL"), valueOf(edtEMail->text()));
        qrySaveCompany->setParam(QStringLiteral("TAX_NUMBER"), valueOf(edtTaxNumber->text()));
        qrySaveCompany->setParam(QStringLiteral("BANK_DETAILS"), valueOf(edtBankDetails->toPlainText()));
        qrySaveCompany->setParam(QStringLiteral("FOOTER"), valueOf(edtFooter->text()));
        qrySaveCompany->execute();
    });
    Action = saved ? ui::CloseAction::Free : ui::CloseAction::None;
}
