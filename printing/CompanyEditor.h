#pragma once

#include "forms/form.h"

#include <QByteArray>
#include <QVariant>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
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

    // The seller's details an invoice must carry, in a second column beside the described ones.
    QLabel* lblStreet;
    QLineEdit* edtStreet;
    QLabel* lblPostcode;
    QLineEdit* edtPostcode;
    QLabel* lblCity;
    QLineEdit* edtCity;
    QLabel* lblCountryCode;
    QLineEdit* edtCountryCode; // ISO 3166 alpha-2
    QLabel* lblVatId;
    QLineEdit* edtVatId;
    QLabel* lblLegalRegistration;
    QLineEdit* edtLegalRegistration;
    QLabel* lblContactName;
    QLineEdit* edtContactName;
    QLabel* lblIban;
    QLineEdit* edtIban; // stored without blanks
    QLabel* lblBic;
    QLineEdit* edtBic;
    QLabel* lblCurrency;
    QLineEdit* edtCurrency; // ISO 4217
    QLabel* lblPaymentDays;
    QSpinBox* edtPaymentDays;
    QLabel* lblElectronicAddress;
    QLineEdit* edtElectronicAddress;
    QLabel* lblPaymentTerms;
    QLineEdit* edtPaymentTerms;
    // The logo printed at the top right of an invoice: chosen from a file, shown, removed.
    QLabel* lblLogo;
    QLabel* imgLogo;
    QPushButton* btnLogo;
    QPushButton* btnRemoveLogo;

    db::Transaction* trWrite;
    db::Command* qrySaveCompany;

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, ui::CloseAction& Action);
    // Takes the image file as the logo; a file that is too large or no image throws db::Error with
    // the reason and leaves the logo as it was.
    void SetLogoFile(const QString& fileName);
    const QByteArray& Logo() const { return FLogo; }

    static constexpr qint64 MaxLogoBytes = 1024 * 1024;

private:
    // The dialog's parts, made in this order by the constructor.
    void CreateDescribedControls(); // name, address, phone, e-mail, tax number, bank, footer
    void CreateTaxDetailControls(); // the second column: address parts, VAT ID, bank, payment terms
    void CreateLogoControls();      // below the second column (CompanyLogo.cpp)
    void PlaceButtons();            // OK and Cancel, and the tab chain through both columns
    void CreateSaveCommand();       // trWrite and qrySaveCompany
    // The one-line boxes take no control or invisible characters (db::checkOneLineText).
    void CheckOneLineBoxes() const;
    // The codes an electronic invoice is read by; db::Error names the box and what is wrong.
    void CheckCodes() const;
    void btnLogoClick();
    void ShowLogo();
    bool m_saving = false;
    QByteArray FLogo;                     // the image file's bytes; empty for no logo
    std::vector<QVariant> FCompanyAsRead; // empty: there was no row
};
