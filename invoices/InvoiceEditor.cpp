/*
 * Edits the date, time, customer and terms of an invoice and saves them when the dialog closes.
 * The constructor builds and connects the controls, the opener supplies mode, customer and date
 * through the setters, and the first show loads the terms. Due date, delivery date and buyer
 * reference follow the invoice date and the customer until the user changes them; a shared filling
 * flag tells the program's own date changes from the user's. On closing, the invoice is written
 * first and its terms second, and an edit is first compared with what was shown.
 */
#include "invoices/InvoiceEditor.h"

#include "catalogs/Customers.h"
#include "dbaccess/command.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/text.h"
#include "forms/application.h"
#include "forms/buttonedit.h"
#include "forms/characterlimit.h"
#include "forms/dialogparts.h"
#include "forms/imagelist.h"
#include "invoices/Invoice.h"
#include "invoices/SaveOnClose.h"
#include "startup/dMain.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimeEdit>
#include <memory>

TEditInvoiceForm::TEditInvoiceForm(QWidget* owner) : ui::Form(owner)
{
    setWindowTitle(QStringLiteral("EditInvoiceForm"));
    ui::setProgramFont(this);
    resize(368, 196);

    CreateDescribedControls();
    CreateTermControls();
    qrySetInvoiceTerms = new db::Command(this, QStringLiteral("qrySetInvoiceTerms"));
    qrySetInvoiceTerms->setConnection(dmMain->FDConnection);
    // The parameter names here must match those that WriteTerms sets.
    qrySetInvoiceTerms->setSql({
        QStringLiteral("EXECUTE PROCEDURE sp_set_invoice_terms("),
        QStringLiteral("  :INVOICE_ID, :DUE_DATE, :DELIVERY_DATE, :PERIOD_END, :BUYER_REFERENCE"),
        QStringLiteral(")"),
    });

    // Connected only once both groups of controls exist, since the connections reach into each of
    // them.
    ConnectControls();
    setCloseHandler([this](ui::Form* sender, ui::CloseAction& action) { FormClose(sender, action); });

    ui::guarded([this] { FormCreate(this); });
}

void TEditInvoiceForm::CreateDescribedControls()
{
    Label1 = ui::addLabel(this, QStringLiteral("Label1"), tr("Date"), {17, 13, 23, 13});
    Label2 = ui::addLabel(this, QStringLiteral("Label2"), tr("Time"), {201, 13, 22, 13});
    Label3 = ui::addLabel(this, QStringLiteral("Label3"), tr("Customer"), {17, 61, 46, 13});

    edtInvoiceDate = new QDateEdit(this);
    edtInvoiceDate->setObjectName(QStringLiteral("edtInvoiceDate"));
    edtInvoiceDate->setGeometry(17, 32, 161, 21);
    edtInvoiceDate->setCalendarPopup(true);
    // Wall-clock values: no time zone, so no daylight-saving gap can move a date.
    edtInvoiceDate->setTimeSpec(Qt::UTC);
    // Qt's default minimum for a date edit lies in 1752, and an earlier invoice date would be
    // moved up to it.
    edtInvoiceDate->setMinimumDate(QDate(100, 1, 1));

    edtCustomer = new ui::ButtonEdit(this, QStringLiteral("edtCustomer"));
    edtCustomer->setGeometry(17, 80, 338, 21);
    // The name cannot be typed: it changes together with FCustomerId, so the two stay a pair.
    edtCustomer->setReadOnly(true);

    const ui::ButtonPanel buttons = ui::addButtonPanel(this, 184, 280);
    Panel1 = buttons.panel;
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    edtInvoiceTime = new QTimeEdit(this);
    edtInvoiceTime->setObjectName(QStringLiteral("edtInvoiceTime"));
    edtInvoiceTime->setGeometry(201, 32, 154, 21);
    edtInvoiceTime->setTimeSpec(Qt::UTC);

    // The time comes last here because the chain of the term controls continues from it.
    ui::setTabChain({edtInvoiceDate, edtCustomer, BitBtn1, BitBtn2, edtInvoiceTime});
}

void TEditInvoiceForm::CreateTermControls()
{
    // The terms: the dialog grows below the described controls, which keep their places.
    const auto datePicker = [this](const QString& name, const QRect& place) {
        auto* picker = new QDateEdit(this);
        picker->setObjectName(name);
        picker->setGeometry(place);
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        picker->setMinimumDate(QDate(100, 1, 1));
        return picker;
    };
    lblDueDate = ui::addLabel(this, QStringLiteral("lblDueDate"), tr("Due date"), {17, 109, 161, 13});
    edtDueDate = datePicker(QStringLiteral("edtDueDate"), {17, 126, 161, 21});
    lblDeliveryDate =
        ui::addLabel(this, QStringLiteral("lblDeliveryDate"), tr("Delivery date"), {201, 109, 154, 13});
    edtDeliveryDate = datePicker(QStringLiteral("edtDeliveryDate"), {201, 126, 154, 21});
    chkPeriodEnd = new QCheckBox(tr("Service period until"), this);
    chkPeriodEnd->setObjectName(QStringLiteral("chkPeriodEnd"));
    chkPeriodEnd->setGeometry(17, 153, 161, 17);
    edtPeriodEnd = datePicker(QStringLiteral("edtPeriodEnd"), {17, 172, 161, 21});
    // The toggled signal fires only on a change, so the disabled state that fits the unticked box
    // is set by hand.
    edtPeriodEnd->setEnabled(false);
    // The picker has no label of its own, so assistive tools get the text of the check box.
    edtPeriodEnd->setAccessibleName(chkPeriodEnd->text());
    lblBuyerReference =
        ui::addLabel(this, QStringLiteral("lblBuyerReference"), tr("Buyer reference"), {201, 155, 154, 13});
    edtBuyerReference = new QLineEdit(this);
    edtBuyerReference->setObjectName(QStringLiteral("edtBuyerReference"));
    edtBuyerReference->setGeometry(201, 172, 154, 21);
    ui::setCharacterLimit(edtBuyerReference, 60);
    // The lowest row ends at 172 + 21 = 193, so the height grows from the constructor's 196 to 242
    // to leave room below it.
    resize(368, 242);
    // Begins with the control that ended the first chain, which joins the two.
    ui::setTabChain(
        {edtInvoiceTime, edtDueDate, edtDeliveryDate, chkPeriodEnd, edtPeriodEnd, edtBuyerReference});
    edtInvoiceDate->setFocus();
}

void TEditInvoiceForm::ConnectControls()
{
    connect(edtInvoiceDate, &QDateEdit::dateChanged, this,
            ui::guard([this](QDate) { edtInvoiceDateChange(edtInvoiceDate); }));
    connect(edtInvoiceTime, &QTimeEdit::timeChanged, this,
            ui::guard([this](QTime) { edtInvoiceTimeChange(edtInvoiceTime); }));
    edtCustomer->onRightButtonClick = [this] { edtCustomerRightButtonClick(edtCustomer); };
    // A change by the user ends the following for as long as the dialog lives, even if the default
    // date is picked again. Changes made by code run under m_filling and do not count.
    connect(edtDueDate, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            FDueFollows = false;
    });
    connect(edtDeliveryDate, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            FDeliveryFollows = false;
    });
    connect(chkPeriodEnd, &QCheckBox::toggled, edtPeriodEnd, &QWidget::setEnabled);
    // The textEdited signal comes from typing and not from setText, so no filling flag is needed
    // here.
    connect(edtBuyerReference, &QLineEdit::textEdited, this, [this] { FBuyerReferenceFollows = false; });
}

// Runs inside the constructor, before the opener's setters. It sets the current time in the field
// only; the pickers are filled by setInvoiceDate.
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
    // At the built width of 368 this gives 338, the width it was created with, and keeps a right
    // margin of 13.
    edtCustomer->setGeometry(17, 80, width() - 30, 21);
}

// Has to be called with a form before a save, which uses that form's commands and write
// transaction. Null is accepted here and clears the icon.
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
    // Called directly because the silenced change handlers return before they would do it.
    FollowInvoiceDate();
}

// Before the terms are loaded this only notes the customer; the reference is looked up when
// LoadTerms runs.
void TEditInvoiceForm::SetCustomer(int ACustomerId, const QString& ACustomerName)
{
    FCustomerId = ACustomerId;
    edtCustomer->setText(ACustomerName);
    FollowCustomer();
}

void TEditInvoiceForm::showEvent(QShowEvent* event)
{
    // Loaded on the first show, when the opener's setters have run, and not again, so that showing
    // the dialog a second time keeps what was entered. The flag is set before the load because
    // FollowCustomer, called from it, does nothing without it.
    if (!FTermsLoaded) {
        FTermsLoaded = true;
        ui::guarded([this] { LoadTerms(); });
    }
    ui::Form::showEvent(event);
}

void TEditInvoiceForm::LoadTerms()
{
    const std::vector<QVariant> company =
        db::selectRow(dmMain->FDConnection, dmMain->trRead,
                      QStringLiteral("SELECT payment_days FROM company WHERE company_id = 1"));
    // Without a company row the default of 14 days stays.
    if (!company.empty())
        FPaymentDays = company[0].toInt();
    if (FEditMode == emInvoiceEdit && FInvoiceId != 0) {
        // Kept exactly as read, for the comparison at saving. If the invoice has no row, the code
        // goes on to the defaults of a new one.
        FTermsAsRead = StoredTerms(dmMain->trRead);
        if (!FTermsAsRead.empty()) {
            const QDate invoiceDate = edtInvoiceDate->date();
            // With 14 payment days and an invoice of 1 March, a stored due date of 15 March goes
            // on following, while 20 March stays put. A null column gives an invalid date, which
            // counts as the default.
            const QDate due = FTermsAsRead[0].toDate();
            const QDate delivery = FTermsAsRead[1].toDate();
            const QDate periodEnd = FTermsAsRead[2].toDate();
            const QString reference = FTermsAsRead[3].toString();
            // A stored value at its default goes on following what it was drawn from.
            FDueFollows = !due.isValid() || due == invoiceDate.addDays(FPaymentDays);
            FDeliveryFollows = !delivery.isValid() || delivery == invoiceDate;
            // Two empty references are equal as well, so an invoice without one takes over that of
            // a customer picked later.
            FBuyerReferenceFollows = reference == CustomerBuyerReference(FCustomerId);
            // Without the flag, filling the pickers would fire their handlers and clear the two
            // date flags just worked out.
            QScopedValueRollback filling(m_filling, true);
            edtDueDate->setDate(due.isValid() ? due : invoiceDate.addDays(FPaymentDays));
            edtDeliveryDate->setDate(delivery.isValid() ? delivery : invoiceDate);
            chkPeriodEnd->setChecked(periodEnd.isValid());
            // With no stored end the picker starts at the delivery date, so that ticking the box
            // gives a valid one-day period.
            edtPeriodEnd->setDate(periodEnd.isValid() ? periodEnd : edtDeliveryDate->date());
            edtBuyerReference->setText(reference);
            return;
        }
    }
    // The delivery date has to be set first, because the end of the period is taken from it below.
    FollowInvoiceDate();
    FollowCustomer();
    QScopedValueRollback filling(m_filling, true);
    edtPeriodEnd->setDate(edtDeliveryDate->date());
}

void TEditInvoiceForm::FollowInvoiceDate()
{
    // The rollback restores the value it found, so a caller that is itself filling stays in that
    // state afterwards.
    QScopedValueRollback filling(m_filling, true);
    const QDate date = edtInvoiceDate->date();
    // An invoice date of 20 January with 14 payment days gives 3 February.
    if (FDueFollows)
        edtDueDate->setDate(date.addDays(FPaymentDays));
    if (FDeliveryFollows)
        edtDeliveryDate->setDate(date);
}

void TEditInvoiceForm::FollowCustomer()
{
    // Before the terms are loaded a lookup would be wasted, as LoadTerms decides whether the
    // reference follows at all.
    if (FBuyerReferenceFollows && FTermsLoaded)
        ui::guarded([this] { edtBuyerReference->setText(CustomerBuyerReference(FCustomerId)); });
}

// Empty without a customer, for an unknown one and for a null column, so callers need not tell
// these apart.
QString TEditInvoiceForm::CustomerBuyerReference(int ACustomerId) const
{
    if (ACustomerId == 0)
        return {};
    const std::vector<QVariant> row = db::selectRow(
        dmMain->FDConnection, dmMain->trRead,
        QStringLiteral("SELECT buyer_reference FROM customer WHERE customer_id = ?"), {ACustomerId});
    return row.empty() ? QString() : row[0].toString();
}

// The transaction is the caller's choice: the read one for showing, the write one for the check at
// saving. LoadTerms relies on the order of the columns, and the result is empty when there is no
// row.
std::vector<QVariant> TEditInvoiceForm::StoredTerms(db::Transaction* ATransaction) const
{
    return db::selectRow(
        dmMain->FDConnection, ATransaction,
        QStringLiteral(
            "SELECT due_date, delivery_date, period_end, buyer_reference FROM invoice WHERE invoice_id = ?"),
        {FInvoiceId});
}

// Takes the id as a parameter because a new invoice gets its own only during the save. Invalid
// input is thrown as an error before the procedure is executed.
void TEditInvoiceForm::WriteTerms(int AInvoiceId)
{
    const QDate due = edtDueDate->date();
    const QDate delivery = edtDeliveryDate->date();
    const bool period = chkPeriodEnd->isChecked();
    // A due date equal to the invoice date is allowed. The end of the period may likewise fall on
    // the delivery date and is checked only when the box is ticked.
    if (due < edtInvoiceDate->date())
        throw db::Error(tr("The due date %1 lies before the invoice date").arg(edtDueDate->text()));
    if (period && edtPeriodEnd->date() < delivery)
        throw db::Error(tr("The service period ends on %1, before it begins on the delivery date %2")
                            .arg(edtPeriodEnd->text(), edtDeliveryDate->text()));
    db::checkOneLineText(lblBuyerReference->text(), edtBuyerReference->text());
    const QString reference = db::storedText(edtBuyerReference->text().trimmed());
    // Set at each save, since the register form is not yet known in the constructor.
    qrySetInvoiceTerms->setTransaction(FInvoiceForm->trWrite);
    qrySetInvoiceTerms->setParam(QStringLiteral("INVOICE_ID"), AInvoiceId);
    qrySetInvoiceTerms->setParam(QStringLiteral("DUE_DATE"), due);
    qrySetInvoiceTerms->setParam(QStringLiteral("DELIVERY_DATE"), delivery);
    // An unticked period is passed as null, whatever date the disabled picker shows; a reference
    // that is empty after trimming is passed as null too.
    qrySetInvoiceTerms->setParam(QStringLiteral("PERIOD_END"),
                                 period ? QVariant(edtPeriodEnd->date()) : QVariant());
    qrySetInvoiceTerms->setParam(QStringLiteral("BUYER_REFERENCE"),
                                 reference.isEmpty() ? QVariant() : QVariant(reference));
    qrySetInvoiceTerms->execute();
}

void TEditInvoiceForm::combineDateAndTime()
{
    // While the setter fills, the date arrives before the time. Joining them here would replace
    // the opener's exact value with the new date at the old time.
    if (m_filling)
        return;
    FollowInvoiceDate();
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
    if (isReadOnly())
        return;
    // The picker is released at the end of this method, so id and name are copied from its current
    // row before that. Any result other than OK leaves the customer as it was.
    auto picker = std::make_unique<TCustomerForm>(this);
    picker->hide();
    if (picker->showModal() == ui::mrOk) {
        FCustomerId = picker->qryCustomer->fieldByName(QStringLiteral("CUSTOMER_ID")).asInteger();
        edtCustomer->setText(picker->qryCustomer->fieldByName(QStringLiteral("NAME")).asString());
        FollowCustomer();
    }
}

void TEditInvoiceForm::setReadOnlyBecause(const QString& reason)
{
    // The label itself is the read-only state that isReadOnly tests. It is made once, so a second
    // call changes the text without growing the dialog again, and there is no way back to editing.
    if (!lblReadOnly) {
        lblReadOnly = ui::addLabel(this, QStringLiteral("lblReadOnly"), QString(), {17, 202, 338, 30});
        lblReadOnly->setWordWrap(true);
        resize(width(), height() + 40);
    }
    lblReadOnly->setText(reason);
    for (QWidget* box : std::initializer_list<QWidget*>{edtInvoiceDate, edtInvoiceTime, edtDueDate,
                                                        edtDeliveryDate, edtPeriodEnd, chkPeriodEnd})
        box->setEnabled(false);
    // Read-only rather than disabled, so the reference can still be selected and copied.
    edtBuyerReference->setReadOnly(true);
    edtCustomer->button()->setEnabled(false);
}

void TEditInvoiceForm::FormClose(QObject*, ui::CloseAction& Action)
{
    // With nothing to save, OK and Cancel alike simply let the dialog close.
    if (isReadOnly())
        return;
    int added = 0;
    const auto write = [this, &added] {
        const QVariant date = QVariant::fromValue(db::toSqlTimestamp(FInvoiceDate));
        if (FEditMode == emInvoiceAdd) {
            // The command returns the new id as its first output value, and the terms need that
            // id, so the invoice has to be written before them.
            db::Command* command = FInvoiceForm->qryAddInvoice;
            command->setParam(QStringLiteral("CUSTOMER_ID"), FCustomerId);
            command->setParam(QStringLiteral("INVOICE_DATE"), date);
            const std::vector<QVariant> out = command->execute();
            added = out.empty() ? 0 : out.front().toInt();
            WriteTerms(added);
        } else {
            // Both comparisons, of the list row and of the terms, come before the first write, so
            // another user's change is noticed while nothing has been overwritten.
            FInvoiceForm->CheckRowUnchanged(FInvoiceAsShown);
            db::Command* command = FInvoiceForm->qryEditInvoice;
            command->setParam(QStringLiteral("INVOICE_ID"), FInvoiceId);
            command->setParam(QStringLiteral("CUSTOMER_ID"), FCustomerId);
            command->setParam(QStringLiteral("INVOICE_DATE"), date);
            // The terms too are written over only as they were shown.
            if (!FTermsAsRead.empty() && StoredTerms(FInvoiceForm->trWrite) != FTermsAsRead)
                throw db::rowChangedError();
            command->execute();
            WriteTerms(FInvoiceId);
        }
    };
    // The id alone does not prove success: the invoice may be added and WriteTerms still throw.
    // The block below therefore also requires that the dialog is really closing.
    invoicedialog::saveOnClose(this, FInvoiceForm, m_saving, Action, write, {FInvoiceForm->qryInvoice});
    // The new invoice becomes the current row, so that the lines added next go onto it. One dated
    // outside the operating range is not listed, and the current row stays.
    if (added != 0 && Action != ui::CloseAction::None) {
        FInvoiceId = added;
        ui::guarded([&] { FInvoiceForm->qryInvoice->locate(QStringLiteral("INVOICE_ID"), added); });
    }
}
