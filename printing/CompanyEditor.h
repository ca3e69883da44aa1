#pragma once

#include "forms/form.h"

#include <QVariant>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace db {
class Command;
class Transaction;
} // namespace db

// The seller's details printed on every invoice. Opened from Settings; shows the row of the table
// company as read in trRead, and OK saves it in the dialog's own trWrite unless another user changed
// the row since it was read. A refused save keeps the dialog open with everything typed.
class TEditCompanyForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TEditCompanyForm(QWidget* AOwner = nullptr);

    QLabel* Label1;
    QLineEdit* edtName;
    QLabel* Label2;
    QPlainTextEdit* edtAddress;
    QLabel* Label3;
    QLineEdit* edtPhone;
    QLabel* Label4;
    QLineEdit* edtEMail;
    QLabel* Label5;
    QLineEdit* edtTaxNumber;
    QLabel* Label6;
    QPlainTextEdit* edtBankDetails;
    QLabel* Label7;
    QLineEdit* edtFooter;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    db::Transaction* trWrite;
    db::Command* qrySaveCompany;

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, ui::CloseAction& Action);

private:
    // The one-line boxes take no control or invisible characters (db::checkOneLineText).
    void CheckOneLineBoxes() const;
    bool m_saving = false;
    std::vector<QVariant> FCompanyAsRead; // empty: there was no row
};
