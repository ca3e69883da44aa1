/*
 * Runs the invoice register: a list of the invoices in the operating range of dates, a list that
 * follows it with the lines, and the commands that add, edit, delete and pay. FormActivate opens
 * both lists for the range held by dmMain, and a change of the range or a restored connection
 * leads back to it. Deleting and paying go through WriteChange, which writes in trWrite and
 * re-reads the affected lists only after the commit. Because another user may change a row while
 * it is on screen, its values are kept as they were shown and compared inside the write
 * transaction before the change is made.
 */
#include "invoices/Invoice.h"

#include "dbaccess/command.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/datetext.h"
#include "forms/dialogparts.h"
#include "forms/imagelist.h"
#include "invoices/InvoiceEditor.h"
#include "invoices/InvoiceLineEditor.h"
#include "session/writetransaction.h"
#include "startup/dMain.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <stdexcept>

// FormCreate comes last, so a change of the range can reach DateRangeChange only once the lists it
// closes and reopens have been created. The connection to dmMain names this window as its
// receiver, so Qt drops it when the window is destroyed; the date handler has no such tie and is
// removed in FormDestroy.
TInvoiceForm::TInvoiceForm(QWidget* owner) : ui::Form(owner)
{
    setWindowTitle(tr("Invoices"));
    ui::setProgramFont(this);
    resize(655, 457);

    CreatePanels();
    CreateActions();
    PlaceInvoiceCommands();
    CreatePrintActions();
    CreateEInvoiceActions();
    CreateExportAction();
    CreateFindBox();
    PlaceLineCommands();
    BindCommandKeys();

    ImageList1 = new ui::ImageList(this, QStringLiteral("ImageList1"), ui::ImageList::Folder);

    CreateInvoiceList();
    CreateLineList();
    CreateDataSources();
    CreateCommands();

    connect(dmMain, &TdmMain::ConnectionRestored, this, ui::guard([this] { ConnectionRestored(this); }));

    ui::guarded([this] { FormCreate(this); });
}
TInvoiceForm::~TInvoiceForm()
{
    // Guarded because an exception that left a destructor would end the program.
    ui::guarded([this] { FormDestroy(this); });
}

void TInvoiceForm::FormCreate(QObject*)
{
    dmMain->AddDateChangeHandler(TNotifyEvent::bind(this, &TInvoiceForm::DateRangeChange));
}

void TInvoiceForm::FormDestroy(QObject*)
{
    // The handler is bound anew here, so the removal relies on naming the same object and method
    // as FormCreate did; change the two together. Left registered, it would point at a destroyed
    // window.
    dmMain->RemoveDateChangeHandler(TNotifyEvent::bind(this, &TInvoiceForm::DateRangeChange));
}

void TInvoiceForm::formActivate()
{
    FormActivate(this);
}

void TInvoiceForm::FormActivate(QObject*)
{
    // The range goes into the parameters before the list opens, since the rows are read for the
    // values held at that moment. The line list opens second because it follows the current
    // invoice.
    qryInvoice->setParam(QStringLiteral("DATE_BEGIN"), QVariant::fromValue(dmMain->BeginDateSt()));
    qryInvoice->setParam(QStringLiteral("DATE_END"), QVariant::fromValue(dmMain->EndDateSt()));
    qryInvoice->open();
    qryInvoiceLine->open();
}

void TInvoiceForm::DateRangeChange(QObject* Sender)
{
    // An open list holds the rows of the old range, so both are closed before FormActivate opens
    // them for the new one, the dependent list first. If that opening fails, the invoice list
    // stays closed, and this is the state in which ConnectionRestored and actRefreshExecute open
    // the lists instead of refreshing them.
    qryInvoiceLine->close();
    qryInvoice->close();
    FormActivate(Sender);
}

void TInvoiceForm::ConnectionRestored(QObject* Sender)
{
    // Closed lists are a re-opening for a new range that met the lost connection.
    if (!qryInvoice->isActive()) {
        FormActivate(Sender);
        return;
    }
    // The line list follows the invoice list on its own, but from its first line.
    const QVariant line = qryInvoiceLine->isActive() && !qryInvoiceLine->isEmpty()
                              ? qryInvoiceLine->fieldByName(QStringLiteral("INVOICE_LINE_ID")).value()
                              : QVariant();
    // The line's key has to be taken before this refresh, which puts the line list back on its
    // first line. A user who stood on the third line is returned to it by the locate below; with
    // no line to remember the key is null and the step is skipped.
    qryInvoice->refresh();
    if (!line.isNull() && qryInvoiceLine->isActive())
        qryInvoiceLine->locate(QStringLiteral("INVOICE_LINE_ID"), line);
}

void TInvoiceForm::actRefreshExecute(QObject* Sender)
{
    // Lists never read (the connection was lost when the window opened) are read now.
    if (!qryInvoice->isActive())
        FormActivate(Sender);
    else
        qryInvoice->refresh();
}

void TInvoiceForm::actExitExecute(QObject*)
{
    qryInvoiceLine->close();
    qryInvoice->close();
    close();
}

// The result tells whether the change was committed, not whether the lists were read again: false
// leaves the lists untouched, and true holds even when a re-read failed.
bool TInvoiceForm::WriteChange(const std::function<void()>& write, const QList<db::Query*>& reread,
                               QObject* owner)
{
    if (!session::writeInTransaction(trWrite, owner, write))
        return false;
    // The change is saved: a list that cannot be re-read is shown, and the change stays done.
    ui::guarded([&] {
        // The lists are refreshed in the order given, and the first one that throws ends the loop,
        // so those after it keep their old rows.
        for (db::Query* query : reread)
            query->refresh();
    });
    return true;
}

// Records a row as the user sees it, for CheckRowUnchanged to compare later. Each column must have
// the same name in the list and in the table. With a closed or empty list the key stays null,
// which the check takes as nothing to compare.
TRowAsShown TInvoiceForm::RowAsShown(db::Query* AList, const QString& ATable, const QString& AKeyColumn,
                                     const QStringList& AColumns) const
{
    TRowAsShown row{ATable, AKeyColumn, {}, AColumns, {}};
    if (!AList->isActive() || AList->isEmpty())
        return row;
    row.Key = AList->fieldByName(AKeyColumn).value();
    for (const QString& column : AColumns)
        row.Values.push_back(AList->fieldByName(column).value());
    return row;
}

// Call it inside the write function, before the change, so that the check and the write share
// trWrite. If a line was shown with QUANTITY 2 and another user has since stored 3, the SELECT
// yields 3 and the exception leaves the write function before anything is changed. The columns are
// selected in the order in which RowAsShown stored their values, as the two vectors are compared
// position by position.
void TInvoiceForm::CheckRowUnchanged(const TRowAsShown& ARow)
{
    if (ARow.Key.isNull())
        return;
    // The names are the program's own, never typed by a user. trWrite is a snapshot: a commit by
    // another user after this check makes the procedure's own write fail.
    const std::vector<QVariant> now =
        db::selectRow(dmMain->FDConnection, trWrite,
                      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(ARow.Columns.join(QStringLiteral(", ")), ARow.Table, ARow.KeyColumn),
                      {ARow.Key});
    // A row that no longer exists passes the check and is left to the write that follows.
    if (!now.empty() && now != ARow.Values)
        throw db::rowChangedError();
}

// One name serves twice: paramName is both the field read from the source list and the parameter
// of the command, so the two must be spelled alike.
void TInvoiceForm::runCommand(db::Command* command, const QString& paramName, db::Query* source,
                              const QList<db::Query*>& reread)
{
    WriteChange(
        [&] {
            command->setParam(paramName, source->fieldByName(paramName).asInteger());
            command->execute();
        },
        reread);
}

void TInvoiceForm::actDeleteInvoiceExecute(QObject*)
{
    if (!ui::confirm(tr("Are you sure you want to delete an invoice?")))
        return;
    runCommand(qryDeleteInvoice, QStringLiteral("INVOICE_ID"), qryInvoice, {qryInvoice});
}

void TInvoiceForm::actDeleteInvoiceLineExecute(QObject*)
{
    if (!ui::confirm(tr("Are you sure you want to delete an invoice line?")))
        return;
    runCommand(qryDeleteInvoiceLine, QStringLiteral("INVOICE_LINE_ID"), qryInvoiceLine,
               {qryInvoice, qryInvoiceLine});
}

void TInvoiceForm::actInvoicePayExecute(QObject*)
{
    // What is paid is the invoice as the user saw it when answering: its customer, its amounts, its dates
    // and its state, every value of its row, or nothing.
    std::vector<QVariant> shown;
    const QVariant id = qryInvoice->isActive() && !qryInvoice->isEmpty()
                            ? qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).value()
                            : QVariant();
    if (!id.isNull()) {
        // Copied before the question is asked: if the list were read again while the box is open,
        // a later copy would hold values the user never saw when deciding. Values are kept by
        // field position, the way CheckInvoiceAsShown compares them.
        for (int i = 0; i < qryInvoice->fieldCount(); ++i)
            shown.push_back(qryInvoice->field(i).value());
    }
    if (!ui::confirm(tr("Do you really want to pay by invoice?")))
        return;
    WriteChange(
        [&] {
            if (!id.isNull())
                CheckInvoiceAsShown(id.toInt(), shown);
            qryPayForInvoice->setParam(QStringLiteral("INVOICE_ID"),
                                       qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).asInteger());
            qryPayForInvoice->execute();
        },
        {qryInvoice});
}

// Compares by position, so the query here and the register's list must have the same fields in the
// same order.
void TInvoiceForm::CheckInvoiceAsShown(int AInvoiceId, const std::vector<QVariant>& AShown)
{
    // The register's own row, read in trWrite as the list reads it; trWrite is a snapshot, so a commit by
    // another user after this check makes the procedure's own write fail.
    db::Query now(nullptr, QStringLiteral("qryInvoiceAsShown"));
    now.setConnection(dmMain->FDConnection);
    now.setTransaction(trWrite);
    now.setReadOnly(true);
    now.setSql(InvoiceRowSql());
    now.setFields(InvoiceFields());
    now.setParam(QStringLiteral("INVOICE_ID"), AInvoiceId);
    now.open();
    if (now.isEmpty()) // gone: the procedure names it
        return;
    // The paid state is the procedure's to refuse, with its own words.
    const QStringList paidState{QStringLiteral("PAYED"), QStringLiteral("INVOICE_STATE")};
    for (int i = 0; i < now.fieldCount(); ++i) {
        // If another user has paid the invoice meanwhile, these two fields differ but are passed
        // over, so the user reads the procedure's refusal and not the general message about a
        // changed row.
        if (paidState.contains(now.field(i).name()))
            continue;
        // The size is tested first so that the index never runs past the end: with 10 values shown
        // and 11 fields read, i = 10 counts as a changed row.
        if (i >= static_cast<int>(AShown.size()) || now.field(i).value() != AShown[static_cast<size_t>(i)])
            throw db::rowChangedError();
    }
}

void TInvoiceForm::actAddInvoiceExecute(QObject*)
{
    auto dialog = std::make_unique<TEditInvoiceForm>(this);
    dialog->setInvoiceForm(this);
    dialog->setEditMode(emInvoiceAdd);
    dialog->setWindowTitle(tr("Add invoice"));
    dialog->setInvoiceDate(db::now());
    // The dialog object outlives its closing, so the number and date of the new invoice can still
    // be read from it here.
    if (dialog->showModal() == ui::mrOk)
        OfferNewInvoiceOutsideRange(dialog->InvoiceId(), dialog->InvoiceDate());
}

namespace {

bool insideRange(db::DateTime date)
{
    // As dates and times: a day count before 30.12.1899 is negative and its fraction counts forwards.
    const QDateTime moment = db::toQDateTime(date);
    // Both ends belong to the range. Compared as plain numbers, -1.75 (29.12.1899 18:00) would
    // come before -1.25 (29.12.1899 06:00), although it is the later moment.
    return moment >= db::toQDateTime(dmMain->BeginDate()) && moment <= db::toQDateTime(dmMain->EndDate());
}

} // namespace

void TInvoiceForm::OfferNewInvoiceOutsideRange(int AInvoiceId, db::DateTime AInvoiceDate)
{
    if (AInvoiceId == 0)
        return;
    // A range that follows the calendar is on today's period before it is compared.
    if (dmMain->CatchUpWithCalendar())
        dmMain->DateChangeNotify();
    if (insideRange(AInvoiceDate))
        return;
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    tr("Invoice %1 is saved. It is dated %2, outside the operating range of dates, so the "
                       "register does not list it.")
                        .arg(AInvoiceId)
                        .arg(ui::dateText(db::toQDateTime(AInvoiceDate).date())),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("NewInvoiceOutsideRange"));
    QPushButton* show = box.addButton(tr("Show it"), QMessageBox::AcceptRole);
    show->setObjectName(QStringLiteral("btnShowInvoice"));
    box.setDefaultButton(show);
    // Enter shows the invoice, while Esc counts as OK and leaves the range as it is.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    // The button itself is compared because exec() gives no standard button value for one added
    // with a text of its own.
    if (box.clickedButton() == show)
        ShowInvoiceOutsideRange(AInvoiceId, AInvoiceDate);
}

// Widens the range only at the end that leaves the day out: with a range of 1 to 31 March, an
// invoice of 15 April moves the end to 15 April and the beginning stays.
void TInvoiceForm::ShowInvoiceOutsideRange(int AInvoiceId, db::DateTime AInvoiceDate)
{
    const QDate day = db::toQDateTime(AInvoiceDate).date();
    const db::DateTime date = db::encodeDate(day.year(), day.month(), day.day());
    if (day < db::toQDateTime(dmMain->BeginDate()).date())
        dmMain->setBeginDate(date);
    if (day > db::toQDateTime(dmMain->EndDate()).date())
        dmMain->setEndDate(date);
    // Sent once, after both ends are set, so that the lists are read for the final range; the
    // invoice can be located only after that.
    dmMain->DateChangeNotify();
    qryInvoice->locate(QStringLiteral("INVOICE_ID"), AInvoiceId);
}

void TInvoiceForm::actEditInvoiceExecute(QObject*)
{
    auto dialog = std::make_unique<TEditInvoiceForm>(this);
    dialog->setInvoiceForm(this);
    dialog->setEditMode(emInvoiceEdit);
    dialog->setWindowTitle(tr("Edit invoice"));
    dialog->setInvoiceId(qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).asInteger());
    dialog->SetCustomer(qryInvoice->fieldByName(QStringLiteral("CUSTOMER_ID")).asInteger(),
                        qryInvoice->fieldByName(QStringLiteral("CUSTOMER_NAME")).asString());
    dialog->setInvoiceDate(qryInvoice->fieldByName(QStringLiteral("INVOICE_DATE")).asDateTime());
    // Only the customer and the date are recorded, so a change by another user to other columns of
    // the invoice does not count as a conflict.
    dialog->setInvoiceAsShown(RowAsShown(qryInvoice, QStringLiteral("invoice"), QStringLiteral("INVOICE_ID"),
                                         {QStringLiteral("CUSTOMER_ID"), QStringLiteral("INVOICE_DATE")}));
    const QString reason = WhyUnchangeable(dialog->InvoiceId());
    if (!reason.isEmpty())
        dialog->setReadOnlyBecause(reason);
    dialog->showModal();
}

// An empty text means that the invoice may be changed; a zero number and a row that is not found
// give the same answer. The state is read from the database and not from the list, whose rows may
// be older.
QString TInvoiceForm::WhyUnchangeable(int AInvoiceId) const
{
    if (AInvoiceId == 0)
        return {};
    const std::vector<QVariant> row = db::selectRow(
        dmMain->FDConnection, dmMain->trRead,
        QStringLiteral("SELECT issued, doc_type FROM invoice WHERE invoice_id = ?"), {AInvoiceId});
    if (row.empty())
        return {};
    // The document type only chooses the wording; whether the document is closed to changes
    // depends on issued alone, and a NULL there reads as 0, not issued.
    const bool creditNote = row[1].toInt() == 381;
    if (row[0].toInt() == 1)
        return creditNote
                   ? tr("Credit note %1 is issued and can no longer be changed.").arg(AInvoiceId)
                   : tr("Invoice %1 is issued and can no longer be changed; correct it with a credit note.")
                         .arg(AInvoiceId);
    return {};
}

void TInvoiceForm::actAddInvoiceLineExecute(QObject*)
{
    auto dialog = std::make_unique<TEditInvoiceLineForm>(this);
    dialog->setInvoiceForm(this);
    dialog->setEditMode(emInvoiceLineAdd);
    dialog->setWindowTitle(tr("Add invoice line"));
    dialog->setQuantity(1);
    // The new line belongs to the invoice that is current in the list when the dialog opens.
    dialog->setInvoiceId(qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).asInteger());
    dialog->showModal();
}

void TInvoiceForm::actEditInvoiceLineExecute(QObject*)
{
    auto dialog = std::make_unique<TEditInvoiceLineForm>(this);
    dialog->setInvoiceForm(this);
    dialog->setEditMode(emInvoiceLineEdit);
    dialog->setWindowTitle(tr("Edit invoice line"));
    dialog->setInvoiceLineId(qryInvoiceLine->fieldByName(QStringLiteral("INVOICE_LINE_ID")).asInteger());
    dialog->SetProduct(
        qryInvoiceLine->fieldByName(QStringLiteral("PRODUCT_ID")).asInteger(),
        qryInvoiceLine->fieldByName(QStringLiteral("PRODUCTNAME")).asString(),
        TCurrency::fromDouble(qryInvoiceLine->fieldByName(QStringLiteral("SALE_PRICE")).asFloat()));
    dialog->setQuantity(qryInvoiceLine->fieldByName(QStringLiteral("QUANTITY")).asInteger());
    // The VAT values are read from the table for this line. The rate travels as a whole number of
    // hundredths, so 5.5 arrives as 550; if the line is not found, the dialog keeps the VAT values
    // it started with.
    const std::vector<QVariant> vat = db::selectRow(
        dmMain->FDConnection, dmMain->trRead,
        QStringLiteral("SELECT vat_category, CAST(vat_rate * 100 AS INTEGER) FROM invoice_line WHERE "
                       "invoice_line_id = %1")
            .arg(qryInvoiceLine->fieldByName(QStringLiteral("INVOICE_LINE_ID")).asInteger()));
    if (!vat.empty())
        dialog->setLineVat(vat.at(0).toString(), vat.at(1).toInt());
    // The quantity is the one value recorded for the later comparison, so a different price or
    // product in the table is not noticed by it.
    dialog->setLineAsShown(RowAsShown(qryInvoiceLine, QStringLiteral("invoice_line"),
                                      QStringLiteral("INVOICE_LINE_ID"), {QStringLiteral("QUANTITY")}));
    dialog->showModal();
}

// Throws instead of returning 0, so a caller that gets a number has a real invoice. A closed list,
// an empty list and a zero INVOICE_ID all end in the same message.
int TInvoiceForm::currentInvoiceId() const
{
    const int id = qryInvoice->isActive() && !qryInvoice->isEmpty()
                       ? qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).asInteger()
                       : 0;
    if (id == 0)
        throw std::runtime_error(tr("No invoice is chosen").toStdString());
    return id;
}
