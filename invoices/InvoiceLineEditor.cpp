/*
 * Lets the user enter one invoice line (goods, quantity and VAT choice) and writes it to the
 * database when the dialog closes with OK. The opener first sets the register form, the edit mode
 * and the ids, then shows the dialog. While it is open, FQuantity and FProductId follow the boxes.
 * FormClose hands a write function to invoicedialog::saveOnClose, which runs it through the
 * register's WriteChange. Adding and editing take separate branches there, and both may finish
 * with a second statement for the VAT choice. The money helpers at the top produce the text of the
 * price box.
 */
#include "invoices/InvoiceLineEditor.h"

#include "billing/vat.h"
#include "catalogs/Goods.h"
#include "catalogs/VatRates.h"
#include "dbaccess/command.h"
#include "dbaccess/decimaltext.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/buttonedit.h"
#include "forms/dialogparts.h"
#include "forms/digitsedit.h"
#include "forms/imagelist.h"
#include "invoices/Invoice.h"
#include "invoices/SaveOnClose.h"
#include "startup/dMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLocale>
#include <QPushButton>
#include <cmath>
#include <limits>
#include <memory>

// Scales first and rounds afterwards, halves going away from zero: 12.34567 becomes 123456.7 and
// is kept as 123457 units, which is 12.3457.
TCurrency TCurrency::fromDouble(double value)
{
    // Beyond 2^63 ten-thousandths the conversion would wrap: such a value is refused, never shown wrong.
    const double units = std::round(value * 10000.0);
    // The comparison is negated so that NaN fails it too, since every comparison with NaN is
    // false. The limit is 2^63, which a double holds exactly, so whatever passes fits a qint64.
    if (!(std::fabs(units) < 9223372036854775808.0))
        throw db::Error(
            QCoreApplication::translate("TEditInvoiceLineForm",
                                        "The amount %1 does not fit a money amount of four decimals")
                .arg(QLocale().toString(value, 'g', 17)));
    return TCurrency{qint64(units)};
}

QString formatGeneral(double value)
{
    QString text = QString::number(value, 'g', 15);
    // QString::number ignores the locale and writes a point, so the separator has to be exchanged
    // afterwards.
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text;
}

QString formatGeneral(TCurrency value)
{
    // Works on the integer units, so the amount does not pass through floating point on its way to
    // the text.
    return db::formatDecimal(value.units, 4, 0, QLocale());
}

TEditInvoiceLineForm::TEditInvoiceLineForm(QWidget* owner) : ui::Form(owner)
{
    setWindowTitle(QStringLiteral("EditInvoiceLineForm"));
    ui::setProgramFont(this);
    resize(375, 194);

    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Goods"), {16, 13, 30, 13});
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Cost"), {16, 59, 22, 13});
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Quantity"), {199, 59, 42, 13});

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 184, 280);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    edtProduct = new ui::ButtonEdit(this, QStringLiteral("edtProduct"));
    edtProduct->setGeometry(16, 32, 339, 21);
    edtProduct->setReadOnly(true);

    edtPrice = new QLineEdit(this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    edtPrice->setGeometry(16, 78, 153, 21);
    edtPrice->setReadOnly(true);

    edtQuantity = new ui::DigitsEdit(this, QStringLiteral("edtQuantity"));
    edtQuantity->setGeometry(199, 78, 156, 21);

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, edtProduct);
    setTabOrder(edtProduct, edtPrice);
    setTabOrder(edtPrice, edtQuantity);
    // Must follow the creation of edtQuantity, because the VAT box is placed after it in the tab
    // order.
    CreateVatControls();
    BitBtn1->setFocus();

    // textChanged also fires when the program sets the text, so setQuantity passes through
    // edtQuantityChange as well.
    connect(edtQuantity, &QLineEdit::textChanged, this,
            ui::guard([this](const QString&) { edtQuantityChange(edtQuantity); }));
    edtProduct->onRightButtonClick = [this] { edtProductRightButtonClick(edtProduct); };
    setCloseHandler([this](ui::Form* sender, ui::CloseAction& action) { FormClose(sender, action); });

    ui::guarded([this] { FormCreate(this); });
}

// Each entry carries a "code:rate" key as its data, and the first entry an empty string for no
// choice of its own. FormClose and setLineVat work with these keys, not with the visible texts.
void TEditInvoiceLineForm::CreateVatControls()
{
    // Below the described boxes: the line's VAT category, which may be changed by hand before issue.
    lblVatCategory =
        ui::addLabel(this, QStringLiteral("lblVatCategory"), tr("VAT category"), {16, 107, 339, 13});
    cbVatCategory = new QComboBox(this);
    cbVatCategory->setObjectName(QStringLiteral("cbVatCategory"));
    cbVatCategory->setGeometry(16, 124, 339, 21);
    cbVatCategory->addItem(tr("As the goods and the customer say"), QString());
    const auto add = [this](billing::VatCategory category, int rate, const QString& name) {
        // The rate is written in hundredths of a percent: 19 % in category S gives "S:1900". A key
        // that is already in the box is not added again, so of two equal rows in the rates table
        // the first one names the entry.
        const QString value = QStringLiteral("%1:%2").arg(billing::categoryCode(category)).arg(rate);
        if (cbVatCategory->findData(value) < 0)
            cbVatCategory->addItem(QStringLiteral("%1 (%2)").arg(name, billing::categoryCode(category)),
                                   value);
    };
    for (const TVatRate& rate : ReadVatRates()) {
        // Rows whose category code is unknown are passed over. A category that carries no rate
        // gets 0 whatever its row says, so its key is the same as the one the next loop builds.
        if (const auto category = billing::categoryFromCode(rate.Category))
            add(*category, billing::categoryCarriesRate(*category) ? rate.Rate : 0, VatRateText(rate));
    }
    // Completes the box with the categories without a rate that the table does not list. For those
    // it does list, add finds the key and the table's own wording stays.
    for (const billing::VatCategory category : billing::allCategories()) {
        if (!billing::categoryCarriesRate(category))
            add(category, 0, billing::categoryName(category));
    }
    // it fits above the buttons: the dialog keeps its size
    setTabOrder(edtQuantity, cbVatCategory);
}

void TEditInvoiceLineForm::setLineVat(const QString& category, int rateHundredths)
{
    // The code is trimmed because a padded one would build a key that matches no entry.
    const int index =
        cbVatCategory->findData(QStringLiteral("%1:%2").arg(category.trimmed()).arg(rateHundredths));
    // findData answers -1 for a pair that is not in the box; max turns this into 0, the entry
    // without a choice.
    cbVatCategory->setCurrentIndex(std::max(index, 0));
    // Taken from the box and not from the arguments, so it is exactly what FormClose later
    // compares with, also when the pair was not found.
    FShownVat = cbVatCategory->currentData().toString();
}

void TEditInvoiceLineForm::FormCreate(QObject*)
{
    // 0 stands for no product chosen; FormClose refuses to add a line while it is still there.
    FProductId = 0;
    FQuantity = 0;
}

void TEditInvoiceLineForm::resizeEvent(QResizeEvent* event)
{
    ui::Form::resizeEvent(event);
    // 36 is the left edge of 16 plus a right margin of 20: at the initial width of 375 the box is
    // 339 wide, as the constructor made it.
    edtProduct->setGeometry(16, 32, width() - 36, 21);
}

void TEditInvoiceLineForm::setInvoiceForm(TInvoiceForm* value)
{
    // The register is only referred to, not owned. It has to be set before the dialog closes,
    // because FormClose takes its commands, queries and transaction from it.
    FInvoiceForm = value;
    edtProduct->setButtonIcon(value ? value->ImageList1->icon(0) : QIcon());
}

void TEditInvoiceLineForm::setQuantity(int value)
{
    FQuantity = value;
    edtQuantity->setText(QString::number(value));
}

// The price is for display only: FormClose does not send it to the database.
void TEditInvoiceLineForm::SetProduct(int AProductId, const QString& AProductName, TCurrency APrice)
{
    FProductId = AProductId;
    edtProduct->setText(AProductName);
    edtPrice->setText(formatGeneral(APrice));
}

void TEditInvoiceLineForm::edtQuantityChange(QObject*)
{
    bool ok = false;
    const int value = edtQuantity->text().toInt(&ok, 10);
    // An empty box, letters or a number above 2147483647 all end as 0 here; CheckQuantityText
    // tells these cases apart when saving.
    FQuantity = ok ? value : 0;
}

void TEditInvoiceLineForm::CheckQuantityText() const
{
    // A text that is no 32-bit number (too large, or pasted letters) is saved as 0, which the database
    // refuses as "not greater than zero": a sentence about what the box takes says more.
    const QString text = edtQuantity->text();
    bool ok = false;
    text.toInt(&ok, 10);
    // An empty box and a typed 0 pass and are left to the database. "3000000000" is stopped here
    // because it does not fit an int.
    if (!ok && !text.isEmpty())
        throw db::Error(tr("The quantity %1 cannot be saved: Quantity takes a whole number from 1 to %2")
                            .arg(text, QLocale().toString(std::numeric_limits<int>::max())));
}

void TEditInvoiceLineForm::edtProductRightButtonClick(QObject*)
{
    // The product of an existing line is fixed.
    if (FEditMode == emInvoiceLineEdit)
        return;
    auto picker = std::make_unique<TGoodsForm>(this);
    picker->hide();
    if (picker->showModal() == ui::mrOk) {
        // The chosen product is the current row of the picker's own query, so the values must be
        // read before the picker is destroyed at the end of the function.
        db::Query* goods = picker->qryGoods;
        FProductId = goods->fieldByName(QStringLiteral("PRODUCT_ID")).asInteger();
        edtProduct->setText(goods->fieldByName(QStringLiteral("NAME")).asString());
        const db::Field price = goods->fieldByName(QStringLiteral("PRICE"));
        // A product without a price leaves the box empty instead of showing 0.
        edtPrice->setText(price.isNull() ? QString() : formatGeneral(price.asFloat()));
    }
}

// Needs a non-empty key. It runs in the same transaction as the statement that wrote the line, so
// the two belong to one change.
void TEditInvoiceLineForm::SetLineVat(int lineId, const QString& choice)
{
    db::Command command;
    command.setConnection(dmMain->FDConnection);
    command.setTransaction(FInvoiceForm->trWrite);
    command.setSql(
        {QStringLiteral("EXECUTE PROCEDURE sp_set_line_vat(:invoice_line_id, :vat_category, :vat_rate)")});
    command.setParam(QStringLiteral("INVOICE_LINE_ID"), lineId);
    command.setParam(QStringLiteral("VAT_CATEGORY"), choice.section(u':', 0, 0));
    // Undoes the key's scaling: "S:1900" splits into "S" and 1900, and the procedure receives
    // 19.0.
    command.setParam(QStringLiteral("VAT_RATE"), choice.section(u':', 1).toInt() / 100.0);
    command.execute();
}

void TEditInvoiceLineForm::FormClose(QObject*, ui::CloseAction& Action)
{
    // Input that cannot be saved is reported by throwing, which makes the save fail and keeps the
    // dialog open with its entries.
    const auto write = [this] {
        if (FEditMode == emInvoiceLineAdd) {
            db::Command* command = FInvoiceForm->qryAddInvoiceLine;
            command->setParam(QStringLiteral("INVOICE_ID"), FInvoiceId);
            if (FProductId == 0)
                throw db::Error(tr("Not selected product"));
            command->setParam(QStringLiteral("PRODUCT_ID"), FProductId);
            CheckQuantityText();
            command->setParam(QStringLiteral("QUANTITY"), FQuantity);
            command->execute();
            // The VAT choice comes second because the procedure needs the id of a line that
            // exists. Without a choice the line stays as the insert made it.
            const QString chosen = cbVatCategory->currentData().toString();
            if (!chosen.isEmpty()) {
                // the line just added: the newest of this product on the invoice, in this transaction
                const int line = db::selectRow(dmMain->FDConnection, FInvoiceForm->trWrite,
                                               QStringLiteral("SELECT MAX(invoice_line_id) FROM invoice_line "
                                                              "WHERE invoice_id = %1 AND product_id = %2")
                                                   .arg(FInvoiceId)
                                                   .arg(FProductId))
                                     .at(0)
                                     .toInt();
                SetLineVat(line, chosen);
            }
        } else {
            CheckQuantityText();
            // Has to come before the update: afterwards the row would hold this dialog's own
            // values and a change by another user could no longer be noticed.
            FInvoiceForm->CheckRowUnchanged(FLineAsShown);
            db::Command* command = FInvoiceForm->qryEditInvoiceLine;
            command->setParam(QStringLiteral("INVOICE_LINE_ID"), FInvoiceLineId);
            command->setParam(QStringLiteral("QUANTITY"), FQuantity);
            command->execute();
            // A choice that is still the one shown at opening is not written again.
            const QString chosen = cbVatCategory->currentData().toString();
            if (!chosen.isEmpty() && chosen != FShownVat)
                SetLineVat(FInvoiceLineId, chosen);
        }
    };
    // m_saving goes in by reference: it is true while the write runs, so a second close request
    // arriving meanwhile is turned away.
    invoicedialog::saveOnClose(this, FInvoiceForm, m_saving, Action, write,
                               {FInvoiceForm->qryInvoice, FInvoiceForm->qryInvoiceLine});
}
