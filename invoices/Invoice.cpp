#include "invoices/Invoice.h"

#include "billing/einvoice.h"
#include "billing/reader.h"
#include "dbaccess/command.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/csvexport.h"
#include "forms/datasource.h"
#include "forms/dbgrid.h"
#include "forms/dialogparts.h"
#include "forms/findbox.h"
#include "forms/imagelist.h"
#include "forms/toolbar.h"
#include "forms/writetransaction.h"
#include "invoices/InvoiceEditor.h"
#include "invoices/InvoiceLineEditor.h"
#include "printing/InvoicePdf.h"
#include "startup/dMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace {

QFrame* makePanel(QWidget* parent, const QString& name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    // The raised frame is the panel's one-pixel bevel: the tool bar and the grid sit right inside it.
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

} // namespace

TInvoiceForm::TInvoiceForm(QWidget* owner) : ui::Form(owner)
{
    setWindowTitle(tr("Invoices"));
    ui::setProgramFont(this);
    resize(655, 457);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    MasterPanel = makePanel(splitter, QStringLiteral("MasterPanel"));
    DetailToolBar = ui::addToolBar(MasterPanel, QStringLiteral("DetailToolBar"), true);
    MasterPanel->layout()->addWidget(DetailToolBar);
    MasterGrid = new ui::DBGrid(MasterPanel, QStringLiteral("MasterGrid"));
    MasterPanel->layout()->addWidget(MasterGrid);
    DetailPanel = makePanel(splitter, QStringLiteral("DetailPanel"));
    MasterToolBar = ui::addToolBar(DetailPanel, QStringLiteral("MasterToolBar"), true);
    DetailPanel->layout()->addWidget(MasterToolBar);
    DetailGrid = new ui::DBGrid(DetailPanel, QStringLiteral("DetailGrid"));
    DetailPanel->layout()->addWidget(DetailGrid);
    splitter->addWidget(MasterPanel);
    splitter->addWidget(DetailPanel);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({193, 261});
    Splitter1 = splitter->handle(1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setCursor(Qt::SizeVerCursor);
    setTabOrder(MasterPanel, DetailPanel);

    ActionList = new QObject(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    auto action = [this](const QString& name, const QString& caption, int picture,
                         void (TInvoiceForm::*handler)(QObject*)) {
        return ui::addAction(ActionList, name, caption, dmMain->ImageList->icon(picture),
                             [this, handler](QObject* sender) { (this->*handler)(sender); });
    };
    actAddInvoice =
        action(QStringLiteral("actAddInvoice"), tr("Add"), 0, &TInvoiceForm::actAddInvoiceExecute);
    actEditInvoice =
        action(QStringLiteral("actEditInvoice"), tr("Edit"), 1, &TInvoiceForm::actEditInvoiceExecute);
    actDeleteInvoice =
        action(QStringLiteral("actDeleteInvoice"), tr("Delete"), 2, &TInvoiceForm::actDeleteInvoiceExecute);
    actRefresh = action(QStringLiteral("actRefresh"), tr("Refresh"), 3, &TInvoiceForm::actRefreshExecute);
    actInvoicePay =
        action(QStringLiteral("actInvoicePay"), tr("Pay"), 5, &TInvoiceForm::actInvoicePayExecute);
    actExit = action(QStringLiteral("actExit"), tr("Close"), 4, &TInvoiceForm::actExitExecute);
    actAddInvoiceLine =
        action(QStringLiteral("actAddInvoiceLine"), tr("Add"), 0, &TInvoiceForm::actAddInvoiceLineExecute);
    actEditInvoiceLine =
        action(QStringLiteral("actEditInvoiceLine"), tr("Edit"), 1, &TInvoiceForm::actEditInvoiceLineExecute);
    actDeleteInvoiceLine = action(QStringLiteral("actDeleteInvoiceLine"), tr("Delete"), 2,
                                  &TInvoiceForm::actDeleteInvoiceLineExecute);

    ui::addToolButton(DetailToolBar, actAddInvoice, QStringLiteral("ToolButton1"));
    ui::addToolButton(DetailToolBar, actEditInvoice, QStringLiteral("ToolButton2"));
    ui::addToolButton(DetailToolBar, actDeleteInvoice, QStringLiteral("ToolButton3"));
    ui::addToolSeparator(DetailToolBar, QStringLiteral("ToolButton7"));
    ui::addToolButton(DetailToolBar, actInvoicePay, QStringLiteral("ToolButton11"));
    ui::addToolButton(DetailToolBar, actRefresh, QStringLiteral("ToolButton10"));
    ui::addToolSeparator(DetailToolBar, QStringLiteral("ToolButton9"));
    ui::addToolButton(DetailToolBar, actExit, QStringLiteral("ToolButton8"));
    PrintActionList = new QObject(this);
    PrintActionList->setObjectName(QStringLiteral("PrintActionList"));
    PrintImageList = new ui::ImageList(this, QStringLiteral("PrintImageList"), ui::ImageList::Printing);
    auto printAction = [this](const QString& name, const QString& caption, int picture,
                              void (TInvoiceForm::*handler)(QObject*)) {
        return ui::addAction(PrintActionList, name, caption, PrintImageList->icon(picture),
                             [this, handler](QObject* sender) { (this->*handler)(sender); });
    };
    actInvoicePrint = printAction(QStringLiteral("actInvoicePrint"), tr("Print\u2026"), 0,
                                  &TInvoiceForm::actInvoicePrintExecute);
    actInvoicePdf = printAction(QStringLiteral("actInvoicePdf"), tr("Save as PDF\u2026"), 1,
                                &TInvoiceForm::actInvoicePdfExecute);
    actRangePdf = printAction(QStringLiteral("actRangePdf"), tr("Save range as PDF\u2026"), 2,
                              &TInvoiceForm::actRangePdfExecute);
    ui::addToolSeparator(DetailToolBar, QStringLiteral("btnPrintSeparator"));
    ui::addToolButton(DetailToolBar, actInvoicePrint, QStringLiteral("btnInvoicePrint"));
    ui::addToolButton(DetailToolBar, actInvoicePdf, QStringLiteral("btnInvoicePdf"));
    ui::addToolButton(DetailToolBar, actRangePdf, QStringLiteral("btnRangePdf"));
    actCreditNote = printAction(QStringLiteral("actCreditNote"), tr("Credit note\u2026"), 3,
                                &TInvoiceForm::actCreditNoteExecute);
    ui::addToolButton(DetailToolBar, actCreditNote, QStringLiteral("btnCreditNote"));
    actEInvoice = printAction(QStringLiteral("actEInvoice"), tr("Save as e-invoice\u2026"), 4,
                              &TInvoiceForm::actEInvoiceExecute);
    ui::addToolButton(DetailToolBar, actEInvoice, QStringLiteral("btnEInvoice"));
    actRangeEInvoice = printAction(QStringLiteral("actRangeEInvoice"), tr("Save range as e-invoices\u2026"),
                                   5, &TInvoiceForm::actRangeEInvoiceExecute);
    ui::addToolButton(DetailToolBar, actRangeEInvoice, QStringLiteral("btnRangeEInvoice"));

    // The list commands added to the described ones keep an action list of their own.
    ListActions = new QObject(this);
    ListActions->setObjectName(QStringLiteral("ListActions"));
    actExport = ui::addAction(ListActions, QStringLiteral("actExport"), tr("Export to CSV…"), QIcon(),
                              [this](QObject* sender) { actExportExecute(sender); });
    // The export is also on the invoice grid's context menu.
    MasterGrid->addAction(actExport);
    MasterGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    edtFind = new ui::FindBox(DetailToolBar);
    ui::setCharacterLimit(edtFind, 60);
    edtFind->placeOn(DetailToolBar, this);
    edtFind->onFind = [this](const QString& text) { FindInvoices(text); };
    edtFind->onDown = [this] { MasterGrid->setFocus(Qt::OtherFocusReason); };
    edtFind->onEnter = [this] { MasterGrid->setFocus(Qt::OtherFocusReason); };
    ui::addToolButton(MasterToolBar, actAddInvoiceLine, QStringLiteral("ToolButton4"));
    ui::addToolButton(MasterToolBar, actEditInvoiceLine, QStringLiteral("ToolButton5"));
    ui::addToolButton(MasterToolBar, actDeleteInvoiceLine, QStringLiteral("ToolButton6"));
    // Each list's commands take their keys while the focus is in its panel; Print and PDF are the menu's.
    ui::bindCommand(actAddInvoice, ui::Command::Add, MasterPanel);
    ui::bindCommand(actEditInvoice, ui::Command::Edit, MasterPanel);
    ui::bindCommand(actDeleteInvoice, ui::Command::Delete, MasterPanel);
    ui::bindCommand(actAddInvoiceLine, ui::Command::Add, DetailPanel);
    ui::bindCommand(actEditInvoiceLine, ui::Command::Edit, DetailPanel);
    ui::bindCommand(actDeleteInvoiceLine, ui::Command::Delete, DetailPanel);
    ui::bindCommand(actRefresh, ui::Command::Refresh, this);
    ui::showCommandKey(actInvoicePrint, ui::Command::Print);
    ui::showCommandKey(actInvoicePdf, ui::Command::SaveAsPdf);

    ImageList1 = new ui::ImageList(this, QStringLiteral("ImageList1"), ui::ImageList::Folder);

    using db::FieldType;
    qryInvoice = new db::Query(this, QStringLiteral("qryInvoice"));
    qryInvoice->setConnection(dmMain->FDConnection);
    qryInvoice->setTransaction(dmMain->trRead);
    qryInvoice->setReadOnly(true);
    qryInvoice->setSql({
        QStringLiteral("SELECT"),
        QStringLiteral("  invoice.invoice_id AS invoice_id,"),
        QStringLiteral("  invoice.customer_id AS customer_id,"),
        QStringLiteral("  customer.NAME AS customer_name,"),
        QStringLiteral("  invoice.invoice_date AS invoice_date,"),
        QStringLiteral("  invoice.total_sale AS total_sale,"),
        QStringLiteral("  IIF(invoice.payed=1, 'Yes', 'No') AS payed, "),
        QStringLiteral(
            "  IIF(invoice.doc_type = 381, -invoice.total_gross, invoice.total_gross) AS total_gross,"),
        QStringLiteral("  invoice.due_date AS due_date,"),
        QStringLiteral("  TRIM(CASE"),
        QStringLiteral(
            "    WHEN invoice.doc_type = 381 THEN IIF(invoice.issued = 1, 'Credit note', 'Credit draft')"),
        QStringLiteral("    WHEN invoice.payed = 1 THEN 'Paid'"),
        QStringLiteral("    WHEN invoice.issued = 0 THEN 'Draft'"),
        QStringLiteral("    WHEN invoice.due_date < CURRENT_DATE THEN 'Overdue'"),
        QStringLiteral("    ELSE 'Issued'"),
        QStringLiteral("  END) AS invoice_state "),
        QStringLiteral("FROM"),
        QStringLiteral("  invoice"),
        QStringLiteral("  JOIN customer ON customer.customer_id = invoice.customer_id "),
        QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
        QStringLiteral("ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC"),
    });
    FInvoiceSql = qryInvoice->sql();
    FFindCondition =
        QStringLiteral("  AND (customer.name CONTAINING :FIND OR invoice.invoice_id = :FIND_NUMBER)");
    // Each field names only what differs from the defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    qryInvoice->setFields({
        {.name = "INVOICE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Number"),
         .required = true,
         .key = true},
        {.name = "CUSTOMER_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Customer Id"),
         .required = true,
         .visible = false},
        {.name = "CUSTOMER_NAME", .displayLabel = tr("Customer"), .size = 60, .readOnly = true},
        {.name = "INVOICE_DATE", .type = FieldType::Timestamp, .displayLabel = tr("Date")},
        {.name = "TOTAL_SALE",
         .type = FieldType::Float,
         .displayLabel = tr("Amount"),
         .displayFormat = "0.00"},
        {.name = "PAYED",
         .type = FieldType::FixedChar,
         .displayLabel = tr("Payed"),
         .size = 3,
         .readOnly = true,
         .valueTexts = {{QStringLiteral("Yes"), tr("Yes")}, {QStringLiteral("No"), tr("No")}}},
        // A credit note's gross counts negatively, as it does in every sum of the register's amounts.
        {.name = "TOTAL_GROSS",
         .type = FieldType::Float,
         .displayLabel = tr("Gross"),
         .displayFormat = "0.00",
         .readOnly = true},
        {.name = "DUE_DATE", .type = FieldType::Timestamp, .displayLabel = tr("Due"), .readOnly = true},
        {.name = "INVOICE_STATE",
         .displayLabel = tr("State"),
         .size = 12,
         .readOnly = true,
         .valueTexts = {{QStringLiteral("Draft"), tr("Draft")},
                        {QStringLiteral("Issued"), tr("Issued")},
                        {QStringLiteral("Paid"), tr("Paid")},
                        {QStringLiteral("Overdue"), tr("Overdue")},
                        {QStringLiteral("Credit note"), tr("Credit note")},
                        {QStringLiteral("Credit draft"), tr("Credit note (draft)")}}},
    });

    qryInvoiceLine = new db::Query(this, QStringLiteral("qryInvoiceLine"));
    qryInvoiceLine->setConnection(dmMain->FDConnection);
    qryInvoiceLine->setTransaction(dmMain->trRead);
    qryInvoiceLine->setSql({
        QStringLiteral("SELECT"),
        QStringLiteral("    invoice_line.invoice_line_id AS invoice_line_id,"),
        QStringLiteral("    invoice_line.invoice_id AS invoice_id,"),
        QStringLiteral("    invoice_line.product_id AS product_id,"),
        QStringLiteral("    COALESCE(invoice_line.product_name, product.name) AS productname,"),
        QStringLiteral("    invoice_line.quantity AS quantity,"),
        QStringLiteral("    invoice_line.sale_price AS sale_price,"),
        QStringLiteral("    invoice_line.line_amount AS total"),
        QStringLiteral("FROM"),
        QStringLiteral("    invoice_line"),
        QStringLiteral("JOIN product ON product.product_id = invoice_line.product_id"),
        QStringLiteral("WHERE invoice_line.invoice_id = :invoice_id"),
        QStringLiteral("ORDER BY invoice_line.invoice_line_id"),
    });
    qryInvoiceLine->setFields({
        {.name = "INVOICE_LINE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Id"),
         .required = true,
         .visible = false},
        {.name = "INVOICE_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Invoice Id"),
         .required = true,
         .visible = false},
        {.name = "PRODUCT_ID",
         .type = FieldType::Integer,
         .displayLabel = tr("Product Id"),
         .required = true,
         .visible = false},
        {.name = "PRODUCTNAME", .displayLabel = tr("Product"), .size = 100, .readOnly = true},
        {.name = "QUANTITY", .type = FieldType::Integer, .displayLabel = tr("Quantity"), .required = true},
        {.name = "SALE_PRICE",
         .type = FieldType::Float,
         .displayLabel = tr("Price"),
         .required = true,
         .displayFormat = "0.00"},
        {.name = "TOTAL",
         .type = FieldType::Float,
         .displayLabel = tr("Total"),
         .displayFormat = "0.00",
         .readOnly = true},
    });
#pragma GCC diagnostic pop
    qryInvoiceLine->setMaster(qryInvoice, {QStringLiteral("INVOICE_ID")});

    MasterSource = new ui::DataSource(this, QStringLiteral("MasterSource"));
    MasterSource->setDataSet(qryInvoice);
    DetailSource = new ui::DataSource(this, QStringLiteral("DetailSource"));
    DetailSource->setDataSet(qryInvoiceLine);
    MasterGrid->setDataSource(MasterSource);
    DetailGrid->setDataSource(DetailSource);
    // The line grid's own Ctrl+Delete is the window's delete-line command; the invoice grid's does nothing.
    DetailGrid->onCtrlDelete = [this] { actDeleteInvoiceLine->trigger(); };
    DetailGrid->setAccessibleName(tr("Invoice lines"));

    trWrite = new db::Transaction(this, QStringLiteral("trWrite"));
    trWrite->setConnection(dmMain->FDConnection);
    trWrite->setOptions({false, db::Transaction::Isolation::Snapshot, false});

    auto command = [this](const QString& name, const QStringList& sql) {
        auto* c = new db::Command(this, name);
        c->setConnection(dmMain->FDConnection);
        c->setTransaction(trWrite);
        c->setSql(sql);
        return c;
    };
    qryAddInvoice =
        command(QStringLiteral("qryAddInvoice"), {
                                                     QStringLiteral("EXECUTE PROCEDURE sp_add_invoice("),
                                                     QStringLiteral("  NEXT VALUE FOR gen_invoice_id, "),
                                                     QStringLiteral("  :CUSTOMER_ID, "),
                                                     QStringLiteral("  :INVOICE_DATE"),
                                                     QStringLiteral(")"),
                                                 });
    qryEditInvoice =
        command(QStringLiteral("qryEditInvoice"), {
                                                      QStringLiteral("EXECUTE PROCEDURE sp_edit_invoice("),
                                                      QStringLiteral("  :INVOICE_ID, "),
                                                      QStringLiteral("  :CUSTOMER_ID, "),
                                                      QStringLiteral("  :INVOICE_DATE"),
                                                      QStringLiteral(")"),
                                                  });
    qryDeleteInvoice = command(QStringLiteral("qryDeleteInvoice"),
                               {QStringLiteral("EXECUTE PROCEDURE sp_delete_invoice(:INVOICE_ID)")});
    qryAddInvoiceLine = command(QStringLiteral("qryAddInvoiceLine"),
                                {
                                    QStringLiteral("EXECUTE PROCEDURE sp_add_invoice_line("),
                                    QStringLiteral("  :invoice_id, "),
                                    QStringLiteral("  :product_id, "),
                                    QStringLiteral("  :quantity"),
                                    QStringLiteral(")"),
                                });
    qryEditInvoiceLine = command(QStringLiteral("qryEditInvoiceLine"),
                                 {
                                     QStringLiteral("EXECUTE PROCEDURE sp_edit_invoice_line("),
                                     QStringLiteral("  :invoice_line_id,"),
                                     QStringLiteral("  :quantity"),
                                     QStringLiteral(")"),
                                 });
    qryDeleteInvoiceLine =
        command(QStringLiteral("qryDeleteInvoiceLine"),
                {QStringLiteral("EXECUTE PROCEDURE sp_delete_invoice_line(:invoice_line_id)")});
    qryPayForInvoice = command(QStringLiteral("qryPayForInvoice"),
                               {QStringLiteral("EXECUTE PROCEDURE sp_pay_for_inovice(:invoice_id)")});
    qryIssueInvoice = command(QStringLiteral("qryIssueInvoice"),
                              {QStringLiteral("EXECUTE PROCEDURE sp_issue_invoice(:invoice_id)")});
    qryAddCreditNote = command(QStringLiteral("qryAddCreditNote"),
                               {QStringLiteral("EXECUTE PROCEDURE sp_add_credit_note(:credit_note_id, "
                                               ":invoice_id, :invoice_date)")});

    connect(dmMain, &TdmMain::ConnectionRestored, this, ui::guard([this] { ConnectionRestored(this); }));

    ui::guarded([this] { FormCreate(this); });
}

TInvoiceForm::~TInvoiceForm()
{
    ui::guarded([this] { FormDestroy(this); });
}

void TInvoiceForm::FormCreate(QObject*)
{
    dmMain->AddDateChangeHandler(TNotifyEvent::bind(this, &TInvoiceForm::DateRangeChange));
}

void TInvoiceForm::FormDestroy(QObject*)
{
    dmMain->RemoveDateChangeHandler(TNotifyEvent::bind(this, &TInvoiceForm::DateRangeChange));
}

void TInvoiceForm::formActivate()
{
    FormActivate(this);
}

void TInvoiceForm::FormActivate(QObject*)
{
    qryInvoice->setParam(QStringLiteral("DATE_BEGIN"), QVariant::fromValue(dmMain->BeginDateSt()));
    qryInvoice->setParam(QStringLiteral("DATE_END"), QVariant::fromValue(dmMain->EndDateSt()));
    qryInvoice->open();
    qryInvoiceLine->open();
}

void TInvoiceForm::DateRangeChange(QObject* Sender)
{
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
    qryInvoice->refresh();
    if (!line.isNull() && qryInvoiceLine->isActive())
        qryInvoiceLine->locate(QStringLiteral("INVOICE_LINE_ID"), line);
}

void TInvoiceForm::actRefreshExecute(QObject*)
{
    qryInvoice->refresh();
}

void TInvoiceForm::actExitExecute(QObject*)
{
    qryInvoiceLine->close();
    qryInvoice->close();
    close();
}

bool TInvoiceForm::WriteChange(const std::function<void()>& write, const QList<db::Query*>& reread,
                               QObject* owner)
{
    if (!ui::writeInTransaction(trWrite, owner, write))
        return false;
    // The change is saved: a list that cannot be re-read is shown, and the change stays done.
    ui::guarded([&] {
        for (db::Query* query : reread)
            query->refresh();
    });
    return true;
}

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
    if (!now.empty() && now != ARow.Values)
        throw db::rowChangedError();
}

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
    // What is paid is the amount the user saw when answering, or nothing.
    const TRowAsShown shown = RowAsShown(qryInvoice, QStringLiteral("invoice"), QStringLiteral("INVOICE_ID"),
                                         {QStringLiteral("TOTAL_SALE")});
    if (!ui::confirm(tr("Do you really want to pay by invoice?")))
        return;
    WriteChange(
        [&] {
            CheckRowUnchanged(shown);
            qryPayForInvoice->setParam(QStringLiteral("INVOICE_ID"),
                                       qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).asInteger());
            qryPayForInvoice->execute();
        },
        {qryInvoice});
}

void TInvoiceForm::actAddInvoiceExecute(QObject*)
{
    auto dialog = std::make_unique<TEditInvoiceForm>(this);
    dialog->setInvoiceForm(this);
    dialog->setEditMode(emInvoiceAdd);
    dialog->setWindowTitle(tr("Add invoice"));
    dialog->setInvoiceDate(db::now());
    dialog->showModal();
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
    dialog->setInvoiceAsShown(RowAsShown(qryInvoice, QStringLiteral("invoice"), QStringLiteral("INVOICE_ID"),
                                         {QStringLiteral("CUSTOMER_ID"), QStringLiteral("INVOICE_DATE")}));
    dialog->showModal();
}

void TInvoiceForm::actAddInvoiceLineExecute(QObject*)
{
    auto dialog = std::make_unique<TEditInvoiceLineForm>(this);
    dialog->setInvoiceForm(this);
    dialog->setEditMode(emInvoiceLineAdd);
    dialog->setWindowTitle(tr("Add invoice line"));
    dialog->setQuantity(1);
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
    dialog->setLineAsShown(RowAsShown(qryInvoiceLine, QStringLiteral("invoice_line"),
                                      QStringLiteral("INVOICE_LINE_ID"), {QStringLiteral("QUANTITY")}));
    dialog->showModal();
}

int TInvoiceForm::currentInvoiceId() const
{
    const int id = qryInvoice->isActive() && !qryInvoice->isEmpty()
                       ? qryInvoice->fieldByName(QStringLiteral("INVOICE_ID")).asInteger()
                       : 0;
    if (id == 0)
        throw std::runtime_error(tr("No invoice is chosen").toStdString());
    return id;
}

namespace {

TPrintJob readOneInvoice(int invoiceId)
{
    std::optional<billing::Document> document = billing::readDocument(dmMain->FDConnection, invoiceId);
    // Another user may have deleted it since the list was read.
    if (!document)
        throw std::runtime_error(TInvoiceForm::tr("Invoice %1 does not exist").arg(invoiceId).toStdString());
    TPrintJob job;
    job.push_back(std::move(*document));
    return job;
}

TPrintJob readRange()
{
    TPrintJob job = billing::readDocuments(dmMain->FDConnection, dmMain->BeginDateSt(), dmMain->EndDateSt());
    if (job.empty())
        throw std::runtime_error(
            TInvoiceForm::tr("There are no invoices in the operating range of dates").toStdString());
    return job;
}

// Number, customer, date, amount and paid: the register's first columns, before gross, due and state.
constexpr int DescribedInvoiceColumns = 5;

// The statement with the search's condition added to its WHERE line.
QStringList withCondition(QStringList lines, const QString& condition)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("WHERE "))) {
            lines.insert(i + 1, condition);
            break;
        }
    }
    return lines;
}

} // namespace

bool TInvoiceForm::IssueBeforeSending(const billing::Document& document)
{
    if (document.issued || document.lines.empty())
        return true;
    const QString question =
        document.type == billing::DocumentType::CreditNote
            ? tr("Issue credit note %1? Once issued it can no longer be changed.").arg(document.number)
            : tr("Issue invoice %1? Once issued it can no longer be changed; corrections are made with a "
                 "credit note.")
                  .arg(document.number);
    if (!ui::confirm(question))
        return false;
    return WriteChange(
        [&] {
            qryIssueInvoice->setParam(QStringLiteral("INVOICE_ID"), document.id);
            qryIssueInvoice->execute();
        },
        {qryInvoice});
}

void TInvoiceForm::actInvoicePrintExecute(QObject*)
{
    const int id = currentInvoiceId();
    TPrintJob job = readOneInvoice(id);
    const bool wasIssued = job.front().issued;
    if (!IssueBeforeSending(job.front()))
        return;
    // What is printed is what was issued.
    if (!wasIssued)
        job = readOneInvoice(id);
    TInvoicePdf::Preview(this, job, tr("Invoice-%1").arg(id));
}

void TInvoiceForm::actInvoicePdfExecute(QObject*)
{
    const int id = currentInvoiceId();
    // The invoice is read before the question, so a database error ends the command before anything
    // is asked or written.
    const TPrintJob job = readOneInvoice(id);
    const QString fileName = TInvoicePdf::AskFileName(this, tr("Invoice-%1.pdf").arg(id));
    if (!fileName.isEmpty() && IssueBeforeSending(job.front()))
        SaveInvoicePdf(id, fileName);
}

void TInvoiceForm::actCreditNoteExecute(QObject*)
{
    const int id = currentInvoiceId();
    const TPrintJob job = readOneInvoice(id);
    const billing::Document& invoice = job.front();
    if (invoice.type == billing::DocumentType::CreditNote)
        throw std::runtime_error(
            tr("Document %1 is a credit note; only an invoice is corrected with a credit note")
                .arg(id)
                .toStdString());
    if (!invoice.issued)
        throw std::runtime_error(tr("Invoice %1 is not issued yet: change it instead of making a credit note")
                                     .arg(id)
                                     .toStdString());
    int creditNote = 0;
    const db::DateTime date = db::now();
    if (!WriteChange(
            [&] {
                creditNote =
                    db::selectRow(dmMain->FDConnection, trWrite,
                                  QStringLiteral("SELECT NEXT VALUE FOR gen_invoice_id FROM rdb$database"))
                        .at(0)
                        .toInt();
                qryAddCreditNote->setParam(QStringLiteral("CREDIT_NOTE_ID"), creditNote);
                qryAddCreditNote->setParam(QStringLiteral("INVOICE_ID"), id);
                qryAddCreditNote->setParam(QStringLiteral("INVOICE_DATE"),
                                           QVariant::fromValue(db::toSqlTimestamp(date)));
                qryAddCreditNote->execute();
            },
            {qryInvoice}))
        return;
    if (!qryInvoice->locate(QStringLiteral("INVOICE_ID"), creditNote))
        QMessageBox::information(
            this, windowTitle(),
            tr("Credit note %1 is dated %2, outside the operating range of dates.")
                .arg(creditNote)
                .arg(QLocale().toString(db::toQDateTime(date).date(), QLocale::ShortFormat)));
}

void TInvoiceForm::actRangePdfExecute(QObject*)
{
    readRange();
    const auto day = [](db::DateTime value) { return db::toQDateTime(value).date().toString(Qt::ISODate); };
    const QString fileName = TInvoicePdf::AskFileName(
        this, tr("Invoices-%1-%2.pdf").arg(day(dmMain->BeginDate()), day(dmMain->EndDate())));
    if (!fileName.isEmpty())
        SaveRangePdf(fileName);
}

bool TInvoiceForm::SaveInvoicePdf(int invoiceId, const QString& fileName)
{
    return TInvoicePdf::Save(fileName, readOneInvoice(invoiceId));
}

bool TInvoiceForm::SaveRangePdf(const QString& fileName)
{
    const TPrintJob job = readRange();
    const int count = int(job.size());
    QProgressDialog progress(tr("Writing the invoices\u2026"), tr("Cancel"), 0, count, this);
    progress.setObjectName(QStringLiteral("RangePdfProgress"));
    progress.setWindowTitle(tr("Save range as PDF"));
    progress.setWindowModality(Qt::WindowModal);
    // Shown only when the export takes longer than a moment.
    progress.setMinimumDuration(500);
    progress.setValue(0);
    const bool saved = TInvoicePdf::Save(fileName, job, [&progress](int painted) {
        progress.setValue(painted);
        return !progress.wasCanceled();
    });
    progress.reset();
    return saved;
}

namespace {

constexpr billing::EInvoiceFormat EInvoiceFormats[] = {billing::EInvoiceFormat::XRechnungCii,
                                                       billing::EInvoiceFormat::XRechnungUbl,
                                                       billing::EInvoiceFormat::FacturX};

QStringList eInvoiceFileTypes()
{
    QStringList types;
    for (const billing::EInvoiceFormat format : EInvoiceFormats)
        types << billing::eInvoiceFileType(format);
    return types;
}

QString suffixOf(billing::EInvoiceFormat format)
{
    return format == billing::EInvoiceFormat::FacturX ? QStringLiteral("pdf") : QStringLiteral("xml");
}

// The save dialog of one e-invoice: its type chosen among the three, the proposed name following it.
// Empty when the user cancels.
QString askEInvoiceFile(QWidget* parent, const billing::Document& document, billing::EInvoiceFormat* format)
{
    QFileDialog dialog(parent, TInvoiceForm::tr("Save as e-invoice"));
    dialog.setObjectName(QStringLiteral("EInvoiceDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList types = eInvoiceFileTypes();
    dialog.setNameFilters(types);
    dialog.setDirectory(TInvoicePdf::StartFolder());
    const auto propose = [&](const QString& type) {
        const billing::EInvoiceFormat chosen = EInvoiceFormats[std::max<qsizetype>(0, types.indexOf(type))];
        dialog.setDefaultSuffix(suffixOf(chosen));
        dialog.selectFile(billing::eInvoiceFileName(document, chosen));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, propose);
    dialog.selectNameFilter(types.first());
    propose(types.first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    *format = EInvoiceFormats[std::max<qsizetype>(0, types.indexOf(dialog.selectedNameFilter()))];
    const QString chosen = dialog.selectedFiles().first();
    TInvoicePdf::RememberFolder(QFileInfo(chosen).absolutePath());
    return chosen;
}

// The type of the range's files, then their folder. Empty when the user cancels either.
QString askEInvoiceFolder(QWidget* parent, billing::EInvoiceFormat* format)
{
    QInputDialog type(parent);
    type.setObjectName(QStringLiteral("EInvoiceTypeDialog"));
    type.setWindowTitle(TInvoiceForm::tr("Save range as e-invoices"));
    type.setLabelText(TInvoiceForm::tr("Type of the files:"));
    type.setComboBoxItems(eInvoiceFileTypes());
    type.setComboBoxEditable(false);
    if (type.exec() != QDialog::Accepted)
        return {};
    *format = EInvoiceFormats[std::max<qsizetype>(0, eInvoiceFileTypes().indexOf(type.textValue()))];
    QFileDialog dialog(parent, TInvoiceForm::tr("Folder for the e-invoices"));
    dialog.setObjectName(QStringLiteral("EInvoiceFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(TInvoicePdf::StartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    TInvoicePdf::RememberFolder(chosen);
    return chosen;
}

QString documentName(const billing::Document& document)
{
    return document.type == billing::DocumentType::CreditNote
               ? TInvoiceForm::tr("Credit note %1").arg(document.number)
               : TInvoiceForm::tr("Invoice %1").arg(document.number);
}

QString listed(const QStringList& items)
{
    QStringList lines;
    for (const QString& item : items)
        lines << QStringLiteral("\u2022 ") + item;
    return lines.join(QLatin1Char('\n'));
}

[[noreturn]] void throwMissing(const billing::Document& document, const QStringList& missing)
{
    throw std::runtime_error(
        (TInvoiceForm::tr("%1 cannot be written as an e-invoice:").arg(documentName(document)) +
         QLatin1Char('\n') + listed(missing))
            .toStdString());
}

void checkEInvoice(const billing::Document& document, billing::EInvoiceFormat format)
{
    if (const QStringList missing = billing::missingForEInvoice(document, format); !missing.isEmpty())
        throwMissing(document, missing);
}

// The file of one document, complete or not at all.
void writeEInvoiceFile(const billing::Document& document, billing::EInvoiceFormat format,
                       const QString& fileName)
{
    QByteArray bytes;
    try {
        bytes = billing::writeEInvoice(document, format,
                                       format == billing::EInvoiceFormat::FacturX
                                           ? TInvoicePdf::Bytes(TPrintJob{document})
                                           : QByteArray());
    } catch (const billing::EInvoiceError& e) {
        throwMissing(document, e.missing());
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(TInvoiceForm::tr("The file %1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
}

} // namespace

void TInvoiceForm::actEInvoiceExecute(QObject*)
{
    const int id = currentInvoiceId();
    const TPrintJob job = readOneInvoice(id);
    billing::EInvoiceFormat format = billing::EInvoiceFormat::XRechnungCii;
    const QString fileName = askEInvoiceFile(this, job.front(), &format);
    if (fileName.isEmpty())
        return;
    // Issuing keeps the customer's and the company's details as they are now: what is missing is
    // said before the invoice is issued, while it can still be entered.
    checkEInvoice(job.front(), format);
    if (IssueBeforeSending(job.front()))
        SaveEInvoice(id, format, fileName);
}

void TInvoiceForm::actRangeEInvoiceExecute(QObject*)
{
    readRange();
    billing::EInvoiceFormat format = billing::EInvoiceFormat::XRechnungCii;
    const QString folder = askEInvoiceFolder(this, &format);
    if (!folder.isEmpty())
        SaveRangeEInvoices(format, folder);
}

bool TInvoiceForm::SaveEInvoice(int invoiceId, billing::EInvoiceFormat format, const QString& fileName)
{
    writeEInvoiceFile(readOneInvoice(invoiceId).front(), format, fileName);
    return true;
}

bool TInvoiceForm::SaveRangeEInvoices(billing::EInvoiceFormat format, const QString& folder)
{
    const TPrintJob job = readRange();
    QStringList lacking;
    for (const billing::Document& document : job) {
        if (const QStringList missing = billing::missingForEInvoice(document, format); !missing.isEmpty())
            lacking << documentName(document) + QLatin1Char('\n') + listed(missing);
    }
    if (!lacking.isEmpty())
        throw std::runtime_error(
            (tr("No e-invoice was written: these invoices lack what the rules require.") +
             QStringLiteral("\n\n") + lacking.join(QStringLiteral("\n\n")))
                .toStdString());
    const int count = int(job.size());
    QProgressDialog progress(tr("Writing the invoices\u2026"), tr("Cancel"), 0, count, this);
    progress.setObjectName(QStringLiteral("RangeEInvoiceProgress"));
    progress.setWindowTitle(tr("Save range as e-invoices"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        if (progress.wasCanceled()) {
            progress.reset();
            return false;
        }
        const billing::Document& document = job[size_t(i)];
        writeEInvoiceFile(document, format, dir.filePath(billing::eInvoiceFileName(document, format)));
        progress.setValue(i + 1);
    }
    const bool complete = !progress.wasCanceled();
    progress.reset();
    return complete;
}

void TInvoiceForm::FindInvoices(const QString& AText)
{
    const QString text = db::leftCharacters(AText, 60);
    if (text.isEmpty()) {
        ui::requeryKeepingCurrent(qryInvoice, FInvoiceSql);
        return;
    }
    bool number = false;
    const int id = text.trimmed().toInt(&number);
    ui::requeryKeepingCurrent(qryInvoice, withCondition(FInvoiceSql, FFindCondition),
                              {{QStringLiteral("FIND"), text},
                               {QStringLiteral("FIND_NUMBER"), number ? QVariant(id) : QVariant()}});
}

void TInvoiceForm::actExportExecute(QObject*)
{
    const QString invoices = tr("Invoices (*.csv)");
    const QString lines = tr("Invoices with their lines (*.csv)");
    QFileDialog dialog(this, tr("Export to CSV"));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({invoices, lines});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(windowTitle() + QStringLiteral(".csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ExportToFile(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter() == lines);
}

bool TInvoiceForm::ExportToFile(const QString& AFileName, bool ALines)
{
    std::vector<ui::CsvColumn> columns = ui::csvColumnsOf(qryInvoice);
    if (!ALines)
        return ui::exportCsv(this, AFileName, dmMain->FDConnection, qryInvoice->sql().join(u'\n'),
                             qryInvoice->params(), columns);
    // The lines' columns follow the invoice's described ones; the invoice's later columns come last.
    const std::vector<ui::CsvColumn> lineColumns = ui::csvColumnsOf(qryInvoiceLine);
    columns.insert(columns.begin() + DescribedInvoiceColumns, lineColumns.begin(), lineColumns.end());
    QStringList sql = {
        QStringLiteral("SELECT"),
        QStringLiteral("  invoice.invoice_id AS invoice_id,"),
        QStringLiteral("  customer.NAME AS customer_name,"),
        QStringLiteral("  invoice.invoice_date AS invoice_date,"),
        QStringLiteral("  invoice.total_sale AS total_sale,"),
        QStringLiteral("  IIF(invoice.payed=1, 'Yes', 'No') AS payed,"),
        QStringLiteral(
            "  IIF(invoice.doc_type = 381, -invoice.total_gross, invoice.total_gross) AS total_gross,"),
        QStringLiteral("  invoice.due_date AS due_date,"),
        QStringLiteral("  TRIM(CASE"),
        QStringLiteral(
            "    WHEN invoice.doc_type = 381 THEN IIF(invoice.issued = 1, 'Credit note', 'Credit draft')"),
        QStringLiteral("    WHEN invoice.payed = 1 THEN 'Paid'"),
        QStringLiteral("    WHEN invoice.issued = 0 THEN 'Draft'"),
        QStringLiteral("    WHEN invoice.due_date < CURRENT_DATE THEN 'Overdue'"),
        QStringLiteral("    ELSE 'Issued'"),
        QStringLiteral("  END) AS invoice_state,"),
        QStringLiteral("  COALESCE(invoice_line.product_name, product.name) AS productname,"),
        QStringLiteral("  invoice_line.quantity AS quantity,"),
        QStringLiteral("  invoice_line.sale_price AS sale_price,"),
        QStringLiteral("  invoice_line.line_amount AS total"),
        QStringLiteral("FROM"),
        QStringLiteral("  invoice"),
        QStringLiteral("  JOIN customer ON customer.customer_id = invoice.customer_id"),
        QStringLiteral("  LEFT JOIN invoice_line ON invoice_line.invoice_id = invoice.invoice_id"),
        QStringLiteral("  LEFT JOIN product ON product.product_id = invoice_line.product_id"),
        QStringLiteral("WHERE invoice.invoice_date BETWEEN :date_begin AND :date_end"),
        QStringLiteral(
            "ORDER BY invoice.invoice_date DESC, invoice.invoice_id DESC, invoice_line.invoice_line_id"),
    };
    // The lines of exactly the invoices listed: the same range and, when the list is filtered, the
    // same search.
    if (qryInvoice->params().contains(QStringLiteral("FIND")))
        sql = withCondition(sql, FFindCondition);
    return ui::exportCsv(this, AFileName, dmMain->FDConnection, sql.join(u'\n'), qryInvoice->params(),
                         columns);
}
