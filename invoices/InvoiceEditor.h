#pragma once

#include "dbaccess/datetime.h"
#include "forms/form.h"
#include "invoices/RowAsShown.h"

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTimeEdit;
class TInvoiceForm;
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

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, ui::CloseAction& Action);
    void edtInvoiceDateChange(QObject* Sender);
    void edtInvoiceTimeChange(QObject* Sender);
    void edtCustomerRightButtonClick(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void combineDateAndTime();

    TInvoiceForm* FInvoiceForm = nullptr;
    TInvoiceEditMode FEditMode = emInvoiceAdd;
    int FCustomerId = 0;
    int FInvoiceId = 0;
    db::DateTime FInvoiceDate = 0;
    TRowAsShown FInvoiceAsShown;

    bool m_filling = false; // the setter fills the pickers
    bool m_saving = false;  // a save runs: a close request meanwhile is refused
};
