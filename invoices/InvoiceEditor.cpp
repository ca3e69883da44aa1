#include "invoices/InvoiceEditor.h"

#include "catalogs/Customers.h"
#include "dbaccess/command.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/buttonedit.h"
#include "forms/dialogparts.h"
#include "forms/imagelist.h"
#include "invoices/Invoice.h"
#include "invoices/SaveOnClose.h"

#include <QDateEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimeEdit>
#include <memory>

TEditInvoiceForm::TEditInvoiceForm(QWidget* owner) : ui::Form(owner)
{
    setWindowTitle(QStringLiteral("EditInvoiceForm"));
    ui::setProgramFont(this);
    resize(368, 196);

    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Date"), {17, 13, 23, 13});
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Time"), {201, 13, 22, 13});
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Customer"), {17, 61, 46, 13});

    edtInvoiceDate = new QDateEdit(this);
    edtInvoiceDate->setObjectName(QStringLiteral("edtInvoiceDate"));
    edtInvoiceDate->setGeometry(17, 32, 161, 21);
    edtInvoiceDate->setCalendarPopup(true);
    // Wall-clock values: no time zone, so no daylight-saving gap can move a date.
    edtInvoiceDate->setTimeSpec(Qt::UTC);
    edtInvoiceDate->setMinimumDate(QDate(100, 1, 1));

    edtCustomer = new ui::ButtonEdit(this, QStringLiteral("edtCustomer"));
    edtCustomer->setGeometry(17, 80, 338, 21);
    edtCustomer->setReadOnly(true);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 184, 280);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    edtInvoiceTime = new QTimeEdit(this);
    edtInvoiceTime->setObjectName(QStringLiteral("edtInvoiceTime"));
    edtInvoiceTime->setGeometry(201, 32, 154, 21);
    edtInvoiceTime->setTimeSpec(Qt::UTC);

    setTabOrder(edtInvoiceDate, edtCustomer);
    setTabOrder(edtCustomer, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, edtInvoiceTime);
    edtInvoiceDate->setFocus();

    connect(edtInvoiceDate, &QDateEdit::dateChanged, this,
            ui::guard([this](QDate) { edtInvoiceDateChange(edtInvoiceDate); }));
    connect(edtInvoiceTime, &QTimeEdit::timeChanged, this,
            ui::guard([this](QTime) { edtInvoiceTimeChange(edtInvoiceTime); }));
    edtCustomer->onRightButtonClick = [this] { edtCustomerRightButtonClick(edtCustomer); };
    setCloseHandler([this](ui::Form* sender, ui::CloseAction& action) { FormClose(sender, action); });

    ui::guarded([this] { FormCreate(this); });
}

void TEditInvoiceForm::FormCreate(QObject*)
{
    FInvoiceId = 0;
    FCustomerId = 0;
    FInvoiceDate = db::now();
    edtInvoiceDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edtInvoiceTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
}

void TEditInvoiceForm::resizeEvent(QResizeEvent* event)
{
    ui::Form::resizeEvent(event);
    edtCustomer->setGeometry(17, 80, width() - 30, 21);
}

void TEditInvoiceForm::setInvoiceForm(TInvoiceForm* value)
{
    FInvoiceForm = value;
    edtCustomer->setButtonIcon(value ? value->ImageList1->icon(0) : QIcon());
}

void TEditInvoiceForm::setInvoiceDate(db::DateTime value)
{
    FInvoiceDate = value;
    // The pickers' change handlers stay silent while the setter fills them, so that a dialog whose
    // pickers are not touched saves the opener's value exactly, to the millisecond.
    QScopedValueRollback filling(m_filling, true);
    const QDateTime shown = db::toQDateTime(value);
    edtInvoiceDate->setDate(shown.date());
    edtInvoiceTime->setTime(shown.time());
}

void TEditInvoiceForm::SetCustomer(int ACustomerId, const QString& ACustomerName)
{
    FCustomerId = ACustomerId;
    edtCustomer->setText(ACustomerName);
}

void TEditInvoiceForm::combineDateAndTime()
{
    if (m_filling)
        return;
    // Joined as a date and a time of day: a plain sum of the two parts would count the time backwards
    // for a day before 30.12.1899, whose value is negative.
    FInvoiceDate = db::toDateTime(QDateTime(edtInvoiceDate->date(), edtInvoiceTime->time(), Qt::UTC));
}

void TEditInvoiceForm::edtInvoiceDateChange(QObject*)
{
    combineDateAndTime();
}

void TEditInvoiceForm::edtInvoiceTimeChange(QObject*)
{
    combineDateAndTime();
}

void TEditInvoiceForm::edtCustomerRightButtonClick(QObject*)
{
    auto picker = std::make_unique<TCustomerForm>(this);
    picker->hide();
    if (picker->showModal() == ui::mrOk) {
        FCustomerId = picker->qryCustomer->fieldByName(QStringLiteral("CUSTOMER_ID")).asInteger();
        edtCustomer->setText(picker->qryCustomer->fieldByName(QStringLiteral("NAME")).asString());
    }
}

void TEditInvoiceForm::FormClose(QObject*, ui::CloseAction& Action)
{
    int added = 0;
    const auto write = [this, &added] {
        const QVariant date = QVariant::fromValue(db::toSqlTimestamp(FInvoiceDate));
        if (FEditMode == emInvoiceAdd) {
            db::Command* command = FInvoiceForm->qryAddInvoice;
            command->setParam(QStringLiteral("CUSTOMER_ID"), FCustomerId);
            command->setParam(QStringLiteral("INVOICE_DATE"), date);
            const std::vector<QVariant> out = command->execute();
            added = out.empty() ? 0 : out.front().toInt();
        } else {
            FInvoiceForm->CheckRowUnchanged(FInvoiceAsShown);
            db::Command* command = FInvoiceForm->qryEditInvoice;
            command->setParam(QStringLiteral("INVOICE_ID"), FInvoiceId);
            command->setParam(QStringLiteral("CUSTOMER_ID"), FCustomerId);
            command->setParam(QStringLiteral("INVOICE_DATE"), date);
            command->execute();
        }
    };
    invoicedialog::saveOnClose(this, FInvoiceForm, m_saving, Action, write, {FInvoiceForm->qryInvoice});
    // The new invoice becomes the current row, so that the lines added next go onto it. One dated
    // outside the operating range is not listed, and the current row stays.
    if (added != 0 && Action != ui::CloseAction::None)
        ui::guarded([&] { FInvoiceForm->qryInvoice->locate(QStringLiteral("INVOICE_ID"), added); });
}
