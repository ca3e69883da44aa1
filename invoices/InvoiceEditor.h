#pragma once

#include "dbaccess/datetime.h"
#include "forms/form.h"
#include "invoices/RowAsShown.h"

#include <QVariant>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTimeEdit;
class TInvoiceForm;
namespace db {
class Command;
class Transaction;
} // namespace db
namespace ui {
class ButtonEdit;
}

enum TInvoiceEditMode
{
    emInvoiceAdd,
    emInvoiceEdit
};

// The invoice editor: date, time of day and customer of a new or an existing invoice. OK saves
// through the register's commands in its trWrite; a failed save keeps the dialog open.
class TEditInvoiceForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TEditInvoiceForm(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QDateEdit* edtInvoiceDate;
    ui::ButtonEdit* edtCustomer;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QTimeEdit* edtInvoiceTime;
    // The terms below the described controls, saved with sp_set_invoice_terms after the invoice itself.
    QLabel* lblDueDate;
    QDateEdit* edtDueDate; // follows the date (plus the company's payment days) until changed
    QLabel* lblDeliveryDate;
    QDateEdit* edtDeliveryDate; // follows the date until changed
    QCheckBox* chkPeriodEnd;
    QDateEdit* edtPeriodEnd; // the end of a service period that began on the delivery date
    QLabel* lblBuyerReference;
    QLineEdit* edtBuyerReference; // follows the customer's until changed
    db::Command* qrySetInvoiceTerms;
    // Below the terms, shown only for an invoice that can no longer be changed: the reason.
    QLabel* lblReadOnly = nullptr;

    TInvoiceForm* InvoiceForm() const { return FInvoiceForm; }
    void setInvoiceForm(TInvoiceForm* value);
    TInvoiceEditMode EditMode() const { return FEditMode; }
    void setEditMode(TInvoiceEditMode value) { FEditMode = value; }
    int InvoiceId() const { return FInvoiceId; }
    void setInvoiceId(int value) { FInvoiceId = value; }
    int CustomerId() const { return FCustomerId; }
    db::DateTime InvoiceDate() const { return FInvoiceDate; }
    void setInvoiceDate(db::DateTime value);

    void SetCustomer(int ACustomerId, const QString& ACustomerName);
    // The list row the edit started from: a save refuses to write over it once another user changed it.
    void setInvoiceAsShown(const TRowAsShown& value) { FInvoiceAsShown = value; }
    // An issued invoice: everything is shown and nothing can be changed; the line below
    // says why, and OK closes the dialog as Cancel does.
    void setReadOnlyBecause(const QString& reason);
    bool isReadOnly() const { return lblReadOnly != nullptr; }

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, ui::CloseAction& Action);
    void edtInvoiceDateChange(QObject* Sender);
    void edtInvoiceTimeChange(QObject* Sender);
    void edtCustomerRightButtonClick(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The dialog's parts, made in this order by the constructor (the order of the tab chain).
    void CreateDescribedControls(); // date, time and customer, OK and Cancel
    void CreateTermControls();      // due and delivery dates, service period, buyer reference
    void ConnectControls();
    void combineDateAndTime();
    void LoadTerms();         // the stored terms of the invoice edited, or the defaults of a new one
    void FollowInvoiceDate(); // the dates still at their defaults move with the invoice date
    void FollowCustomer();    // so does a buyer reference still the customer's
    QString CustomerBuyerReference(int ACustomerId) const;
    std::vector<QVariant> StoredTerms(db::Transaction* ATransaction) const;
    void WriteTerms(int AInvoiceId);

    TInvoiceForm* FInvoiceForm = nullptr;
    TInvoiceEditMode FEditMode = emInvoiceAdd;
    int FCustomerId = 0;
    int FInvoiceId = 0;
    db::DateTime FInvoiceDate = 0;
    TRowAsShown FInvoiceAsShown;

    int FPaymentDays = 14;
    bool FDueFollows = true;
    bool FDeliveryFollows = true;
    bool FBuyerReferenceFollows = true;
    bool FTermsLoaded = false;
    std::vector<QVariant> FTermsAsRead; // of the invoice edited, for the check against other users

    bool m_filling = false; // the setter fills the pickers
    bool m_saving = false;  // a save runs: a close request meanwhile is refused
};
