#pragma once

#include "forms/form.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class TCustomerForm;
namespace ui {
class DBComboBox;
class DBEdit;
class DBMemo;
} // namespace ui

// The customer editor: boxes bound to the current row of the catalog window that opened it.
class TEditCustomerForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TEditCustomerForm(QWidget* AOwner = nullptr);

    TCustomerForm* CustomerForm() const { return FCustomerForm; }
    void setCustomerForm(TCustomerForm* AForm); // binds the boxes to that window's DataSource

    QLabel* Label4;
    ui::DBEdit* DBEdit3;
    QLabel* Label1;
    ui::DBMemo* DBMemo1;
    QLabel* Label3;
    ui::DBEdit* DBEdit2;
    QLabel* Label2;
    ui::DBEdit* DBEdit1;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* lblCity;
    ui::DBEdit* edtCity;
    QLabel* lblCountryCode;
    ui::DBEdit* edtCountryCode; // ISO 3166 alpha-2
    QLabel* lblVatId;
    ui::DBEdit* edtVatId;
    QLabel* lblEMail;
    ui::DBEdit* edtEMail;
    QLabel* lblBuyerReference;
    ui::DBEdit* edtBuyerReference; // the German Leitweg-ID of a public buyer
    QLabel* lblTaxTreatment;
    ui::DBComboBox* cbTaxTreatment;
    QLabel* lblElectronicAddress;
    ui::DBEdit* edtElectronicAddress;
    QLabel* lblElectronicScheme;
    ui::DBComboBox* cbElectronicScheme; // CEF EAS codes
    QLabel* lblIban;
    ui::DBEdit* edtIban;
    QLabel* lblPublicBuyer;
    ui::DBComboBox* cbPublicBuyer; // "0" or "1"

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The dialog's parts, made in this order by the constructor (the order of the tab chain).
    void CreateDescribedControls(); // name, address, zip code and phone, OK and Cancel
    void CreateTaxDetailControls(); // city, country, VAT ID, e-mail, buyer reference, tax treatment
    void CreateEInvoiceControls();  // electronic address and scheme, IBAN, public buyer
    TCustomerForm* FCustomerForm = nullptr;
};
