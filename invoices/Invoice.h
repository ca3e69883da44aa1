#pragma once

#include "dbaccess/datetime.h"
#include "forms/form.h"
#include "invoices/RowAsShown.h"

#include <QList>
#include <functional>
#include <vector>

class QAction;
class QFrame;
class QProgressDialog;
class QSplitterHandle;
class QToolBar;

namespace billing {
struct Document;
enum class EInvoiceFormat;
} // namespace billing
namespace db {
class Command;
struct FieldDef;
class Query;
class Transaction;
} // namespace db
namespace ui {
class DataSource;
class DBGrid;
class FindBox;
class ImageList;
} // namespace ui

// The invoice register: the invoices of the operating range of dates above, the lines of the current
// invoice below. Its editor dialogs use its commands, its trWrite and its two lists.
class TInvoiceForm : public ui::Form
{
    Q_OBJECT
public:
    // Runs FormCreate, which registers DateRangeChange with dmMain.
    explicit TInvoiceForm(QWidget* owner = nullptr);
    // Runs FormDestroy, which removes the handler again.
    ~TInvoiceForm() override;

    QSplitterHandle* Splitter1;
    QFrame* MasterPanel;
    QToolBar* DetailToolBar;
    ui::DBGrid* MasterGrid;
    QFrame* DetailPanel;
    QToolBar* MasterToolBar;
    ui::DBGrid* DetailGrid;

    QObject* ActionList;
    QAction* actAddInvoice;
    QAction* actEditInvoice;
    QAction* actDeleteInvoice;
    QAction* actRefresh;
    QAction* actInvoicePay;
    QAction* actExit;
    QAction* actAddInvoiceLine;
    QAction* actEditInvoiceLine;
    QAction* actDeleteInvoiceLine;
    QObject* ListActions;
    QAction* actExport;
    ui::FindBox* edtFind;

    // Issuing invoices: a list of their own beside ActionList, which keeps the register's first nine.
    QObject* PrintActionList;
    QAction* actInvoicePrint;
    QAction* actInvoicePdf;
    QAction* actRangePdf;
    QAction* actCreditNote;
    QAction* actEInvoice;
    QAction* actRangeEInvoice;

    ui::ImageList* ImageList1;
    ui::ImageList* PrintImageList;
    ui::DataSource* MasterSource;
    ui::DataSource* DetailSource;
    db::Query* qryInvoice;
    db::Query* qryInvoiceLine;
    db::Command* qryAddInvoice;
    db::Command* qryEditInvoice;
    db::Command* qryDeleteInvoice;
    db::Command* qryAddInvoiceLine;
    db::Command* qryEditInvoiceLine;
    db::Command* qryDeleteInvoiceLine;
    db::Command* qryPayForInvoice;
    db::Command* qryIssueInvoice;
    db::Command* qryAddCreditNote;
    db::Transaction* trWrite;

    // The date-change handler registered with dmMain: re-opens both lists for the new range.
    void DateRangeChange(QObject* Sender);
    // The connection to the database is back: both lists are read again, keeping the current invoice
    // and the current line by their keys; lists left closed are opened.
    void ConnectionRestored(QObject* Sender);

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormActivate(QObject* Sender);

    void actAddInvoiceExecute(QObject* Sender);
    void actEditInvoiceExecute(QObject* Sender);
    void actDeleteInvoiceExecute(QObject* Sender);
    void actRefreshExecute(QObject* Sender);
    void actInvoicePayExecute(QObject* Sender);
    void actExitExecute(QObject* Sender);
    void actAddInvoiceLineExecute(QObject* Sender);
    void actEditInvoiceLineExecute(QObject* Sender);
    void actDeleteInvoiceLineExecute(QObject* Sender);
    void actInvoicePrintExecute(QObject* Sender);
    void actInvoicePdfExecute(QObject* Sender);
    void actRangePdfExecute(QObject* Sender);
    // Makes a credit note of the current issued invoice, dated now, and makes it the current row.
    void actCreditNoteExecute(QObject* Sender);
    void actEInvoiceExecute(QObject* Sender);
    void actRangeEInvoiceExecute(QObject* Sender);

    // What Save as PDF and Save range as PDF do once the file is named: read the invoices, then write
    // them; the range with a progress dialog whose Cancel leaves no file. Every failure is thrown and
    // nothing is written. False when cancelled.
    bool SaveInvoicePdf(int invoiceId, const QString& fileName);
    // ACount, when given, receives the number of documents written.
    bool SaveRangePdf(const QString& fileName, int* ACount = nullptr);
    // The same with the range as the command read it before asking for the file.
    bool SaveRangePdf(const QString& fileName, const std::vector<billing::Document>& AJob, int* ACount);
    // The same for the electronic invoices, once the type and the file or folder are chosen: nothing is
    // written while anything the rules require is missing (thrown, every item listed; for the range,
    // of every invoice). The range writes one file per invoice, each complete or not at all.
    bool SaveEInvoice(int invoiceId, billing::EInvoiceFormat format, const QString& fileName);
    bool SaveRangeEInvoices(billing::EInvoiceFormat format, const QString& folder, int* ACount = nullptr);
    bool SaveRangeEInvoices(billing::EInvoiceFormat format, const QString& folder,
                            std::vector<billing::Document> AJob, int* ACount);
    void actExportExecute(QObject* Sender);

    // After a new invoice was saved: one dated outside the operating range is not listed, and the user
    // is told so, with "Show it", which widens the range to its day and makes it the current row.
    void OfferNewInvoiceOutsideRange(int AInvoiceId, db::DateTime AInvoiceDate);
    void ShowInvoiceOutsideRange(int AInvoiceId, db::DateTime AInvoiceDate);

    // Filters the invoice list of the operating range by customer name (anywhere in it, without regard
    // to case) or by invoice number; an empty text lists every invoice of the range again.
    void FindInvoices(const QString& AText);
    // Writes the invoice list as it stands, or with ALines each of its invoices' lines (one row per
    // line, the invoice's columns first), to a CSV file; false when cancelled or refused (shown).
    bool ExportToFile(const QString& AFileName, bool ALines);

    // The one way a change is made here and in the editor dialogs: written in trWrite, then the lists
    // re-read in the order given. False when the change failed and was not saved; every error is shown.
    // A dialog's save passes the dialog as owner, so that its OK after a lost connection is the same save.
    bool WriteChange(const std::function<void()>& write, const QList<db::Query*>& reread,
                     QObject* owner = nullptr);
    // The current row of AList (qryInvoice or qryInvoiceLine) with the values of AColumns, keyed by
    // AKeyColumn in ATable.
    TRowAsShown RowAsShown(db::Query* AList, const QString& ATable, const QString& AKeyColumn,
                           const QStringList& AColumns) const;
    // Inside a change, in trWrite: refuses to write over a row that another user changed since it was
    // shown. A row that is gone is left to the procedure, which names it.
    void CheckRowUnchanged(const TRowAsShown& ARow);

protected:
    void formActivate() override;

private:
    // The window's parts, made in this order by the constructor: the order of its tab chain and of
    // its tool bars' buttons.
    void CreatePanels();         // the splitter, the two panels with their tool bars and grids
    void CreateActions();        // ActionList: the invoice and line commands
    void PlaceInvoiceCommands(); // their buttons on the invoice tool bar (DetailToolBar)
    void CreatePrintActions();   // PrintActionList: print, PDF, range PDF, credit note, with buttons
    void CreateEInvoiceActions();
    void CreateExportAction(); // ListActions, also on the invoice grid's context menu
    void CreateFindBox();
    void PlaceLineCommands(); // the line commands' buttons (MasterToolBar)
    void BindCommandKeys();   // the standard keys of the list commands
    void CreateInvoiceList();
    void CreateLineList();
    void CreateDataSources();
    void CreateCommands(); // trWrite and the commands that write in it
    std::vector<db::FieldDef> InvoiceFields() const;
    std::vector<db::FieldDef> LineFields() const;
    QAction* AddPrintAction(const QString& name, const QString& caption, int picture,
                            void (TInvoiceForm::*handler)(QObject*));

    // The documents as they are now in the database: one (thrown when another user deleted it), or
    // every one of the operating range (thrown when there are none).
    static std::vector<billing::Document> readOneInvoice(int invoiceId);
    static std::vector<billing::Document> readRange();
    // "Invoice 12 saved as /home/…/Invoice-12.pdf", for the status bar.
    static QString SavedAsText(const billing::Document& document, const QString& fileName);
    // The progress dialog of a range's files: window-modal, shown only when writing takes a while.
    void SetUpRangeProgress(QProgressDialog& progress, const QString& name, const QString& title);

    // Before the first print or save of an unissued document: asks once, and on Yes issues it in
    // trWrite. False when the user said No or the issuing failed (shown); an issued document, or one
    // without lines, which cannot be issued and prints as a draft, passes without a question.
    bool IssueBeforeSending(const billing::Document& document);
    // A public buyer's document without a buyer reference asks for it (false when the user cancels);
    // empty when none is needed.
    bool AskBuyerReference(const billing::Document& document, QString* reference);
    // Issues the document in trWrite, which the caller runs: the texts it says in words first, in its
    // language, then the issuing that keeps the rest; a reference asked for is set with it.
    void IssueInWrite(const billing::Document& document, const QString& buyerReference);
    int currentInvoiceId() const; // throws when no invoice is current
    QStringList FInvoiceSql;
    QString FFindCondition;

    void runCommand(db::Command* command, const QString& paramName, db::Query* source,
                    const QList<db::Query*>& reread);
};
