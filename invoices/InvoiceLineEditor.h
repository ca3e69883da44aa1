#pragma once

#include "forms/form.h"
#include "invoices/RowAsShown.h"

#include <QString>
#include <QtGlobal>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TInvoiceForm;
namespace ui {
class ButtonEdit;
class DigitsEdit;
} // namespace ui

// A money amount with exactly four decimals, held as a count of ten-thousandths.
struct TCurrency
{
    qint64 units = 0;

    // Rounds to the nearest ten-thousandth; a value beyond the range (or not finite) is a db::Error.
    static TCurrency fromDouble(double value);
    double toDouble() const { return double(units) / 10000.0; }
    bool operator==(const TCurrency&) const = default;
};

// A number in the general format: the locale's decimal separator, no thousands separators and no
// trailing zeros ("10", "12.5"). A floating-point value is written with up to 15 significant digits.
QString formatGeneral(double value);
QString formatGeneral(TCurrency value);

enum TInvoiceLineEditMode
{
    emInvoiceLineAdd,
    emInvoiceLineEdit
};

// The invoice line editor: the product (picked from the goods catalog, for a new line only) and the
// quantity. OK saves through the register's commands in its trWrite; a failed save keeps it open.
class TEditInvoiceLineForm : public ui::Form
{
    Q_OBJECT
public:
    explicit TEditInvoiceLineForm(QWidget* owner = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    ui::ButtonEdit* edtProduct;
    QLineEdit* edtPrice;
    ui::DigitsEdit* edtQuantity;
    QLabel* lblVatCategory;
    QComboBox* cbVatCategory; // "S:1900", "AE:0", …; empty for what the goods and the customer say

    TInvoiceForm* InvoiceForm() const { return FInvoiceForm; }
    void setInvoiceForm(TInvoiceForm* value);
    TInvoiceLineEditMode EditMode() const { return FEditMode; }
    void setEditMode(TInvoiceLineEditMode value) { FEditMode = value; }
    int InvoiceLineId() const { return FInvoiceLineId; }
    void setInvoiceLineId(int value) { FInvoiceLineId = value; }
    int InvoiceId() const { return FInvoiceId; }
    void setInvoiceId(int value) { FInvoiceId = value; }
    int ProductId() const { return FProductId; }
    int Quantity() const { return FQuantity; }
    void setQuantity(int value);
    // The list row the edit started from: a save refuses to write over it once another user changed it.
    void setLineAsShown(const TRowAsShown& value) { FLineAsShown = value; }

    void SetProduct(int AProductId, const QString& AProductName, TCurrency APrice);
    // The category and rate the edited line has now.
    void setLineVat(const QString& category, int rateHundredths);

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, ui::CloseAction& Action);
    void edtQuantityChange(QObject* Sender);
    void CheckQuantityText() const;
    void edtProductRightButtonClick(QObject* Sender);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TInvoiceForm* FInvoiceForm = nullptr;
    TInvoiceLineEditMode FEditMode = emInvoiceLineAdd;
    int FInvoiceLineId = 0;
    QString FShownVat;
    void CreateVatControls();
    void SetLineVat(int lineId, const QString& choice); // in trWrite
    int FInvoiceId = 0;
    int FProductId = 0;
    int FQuantity = 0;
    TRowAsShown FLineAsShown;

    bool m_saving = false; // a save runs: a close request meanwhile is refused
};
