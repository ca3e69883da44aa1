#pragma once

#include "catalogs/ImportForm.h"
#include "dbaccess/field.h"
#include "dbaccess/updatesql.h"
#include "forms/form.h"

#include <QObject>
#include <QStringList>
#include <vector>

class QAction;
class QKeyEvent;
class QToolBar;

namespace db {
class Query;
class Transaction;
} // namespace db
namespace ui {
class DataSource;
class DBGrid;
class FindBox;
} // namespace ui

// An update set: the statements with which a list query writes one row (see db::UpdateSql), as a
// component of the window, which hands them to its query when it is built.
class TFDUpdateSQL : public QObject, public db::UpdateSql
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// What a catalog window says to the user.
struct TCatalogTexts
{
    QString AddCaption;         // editor caption for Add
    QString EditCaption;        // editor caption for Edit
    QString DeleteQuestion;     // asked by Delete
    QString GridDeleteQuestion; // asked by the grid's own Ctrl+Delete; empty: DeleteQuestion is
};

// The behaviour shared by the customer and the goods catalog: the list read in dmMain->trRead, the
// five commands, the editor dialog's save or drop, and pick mode (shown modally by a caller, the
// chosen record being the list query's current row).
class TCatalogForm : public ui::Form
{
    Q_OBJECT
public:
    // AToolButtonNames: Add, Edit, Delete, separator, Refresh, separator, Close.
    TCatalogForm(QWidget* AOwner, const QStringList& AToolButtonNames, const TCatalogTexts& ATexts);
    ~TCatalogForm() override;

    QObject* ActionList;
    QAction* actAddRecord;
    QAction* actEditRecord;
    QAction* actDeleteRecord;
    QAction* actRefresh;
    QAction* actExit;
    QObject* ListActions;
    QAction* actExport;
    QAction* actImport;
    QToolBar* ToolBar1;
    ui::FindBox* edtFind;
    ui::DBGrid* DBGrid;
    ui::DataSource* DataSource;
    db::Transaction* trWrite;

    void FormActivate(QObject* Sender);
    void actAddRecordExecute(QObject* Sender);
    void actEditRecordExecute(QObject* Sender);
    void actDeleteRecordExecute(QObject* Sender);
    void actRefreshExecute(QObject* Sender);
    void actExitExecute(QObject* Sender);
    void DBGridDblClick(QObject* Sender);
    void DBGridKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    // The connection to the database is back: the list is read again, its current row kept by key.
    // While an editor dialog is open the list waits for it to close, and a row whose save failed
    // with the connection is put back into editing, so that OK saves it on the new connection.
    void ConnectionRestored(QObject* Sender);
    void actExportExecute(QObject* Sender);
    // Asks for a CSV file and brings its rows into the catalog through the import dialog.
    void actImportExecute(QObject* Sender);
    // The import dialog for the file, read whole; false when it cannot be read (shown) or was cancelled.
    bool ImportFromFile(const QString& AFileName);

    // Filters the list by name: names beginning with the text first, then those holding it
    // elsewhere, each part in name order; case is ignored and the text is matched literally. An empty
    // text gives the whole list in its own order again. The current row stays when it still matches.
    void FindRecords(const QString& AText);
    // Writes the list as it stands to a CSV file; false when cancelled or refused (shown).
    bool ExportToFile(const QString& AFileName);

    db::Query* ListQuery() const { return FListQuery; }

protected:
    // The list query: reads in dmMain->trRead, writes in trWrite with the update set's statements,
    // bound to the data source and so to the grid.
    db::Query* CreateListQuery(const QString& AName, const QStringList& ASql,
                               const std::vector<db::FieldDef>& AFields, const TFDUpdateSQL* AUpdateSQL);
    // A new editor dialog owned by this window, with its window property set to this window.
    virtual ui::Form* CreateEditForm() = 0;
    // After a save refused before anything was sent: a chance to put the cursor into a box.
    virtual void EditPostFailed(ui::Form* AEditForm) { Q_UNUSED(AEditForm); }
    // The table and fields a CSV file's rows go into.
    virtual TImportTarget ImportTarget() const = 0;
    // What the search reads: the list's columns, its table, its key (the last of the order, for names
    // that are equal) and the length of its name column.
    void SetFindSource(const QString& AColumns, const QString& ATable, const QString& AKey, int ANameSize);

    void formActivate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateActions(); // ActionList's five commands, ListActions' export
    // ToolBar1: the commands' buttons and separators with the names given, then the find box.
    void CreateToolBar(const QStringList& AToolButtonNames);
    void EditFormClose(ui::Form* Sender, ui::CloseAction& Action);
    void OpenEditForm(bool AInsert);
    void DeleteCurrentRecord();
    void GridCtrlDelete();

    void ReopenAfterEdit();

    TCatalogTexts FTexts;
    db::Query* FListQuery = nullptr;
    bool FReopenAfterEdit = false;
    QStringList FListSql;
    QStringList FFindSql;
    int FNameSize = 0;
};
