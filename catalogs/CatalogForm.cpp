#include "catalogs/CatalogForm.h"

#include "billing/csvread.h"
#include "catalogs/CsvFile.h"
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
#include "forms/writtennotice.h"
#include "session/writetransaction.h"
#include "startup/dMain.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QToolBar>
#include <exception>
#include <memory>

namespace {

bool isPlainEnter(int key, Qt::KeyboardModifiers shift)
{
    // The keypad's Enter carries KeypadModifier, which is no key held down.
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           (shift & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
}

// A row's refusal as the database raised it, so that the error box can tell its kind.
[[noreturn]] void rethrowFailure(const std::exception_ptr& failure, const QString& message)
{
    if (failure)
        std::rethrow_exception(failure);
    throw db::Error(message);
}

} // namespace

TCatalogForm::TCatalogForm(QWidget* AOwner, const QStringList& AToolButtonNames, const TCatalogTexts& ATexts)
    : ui::Form(AOwner), FTexts(ATexts)
{
    ui::setProgramFont(this);

    CreateActions();
    CreateToolBar(AToolButtonNames);
    trWrite = session::createWriteTransaction(this, dmMain ? dmMain->FDConnection : nullptr);

    DataSource = new ui::DataSource(this, QStringLiteral("DataSource"));

    DBGrid = new ui::DBGrid(this, QStringLiteral("DBGrid"));
    DBGrid->onDblClick = [this] { DBGridDblClick(DBGrid); };
    DBGrid->onKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { DBGridKeyDown(DBGrid, key, shift); };
    DBGrid->onCtrlDelete = [this] { GridCtrlDelete(); };
    // The export is also on the grid's context menu, so that a pick window offers it too.
    DBGrid->addAction(actExport);
    DBGrid->setContextMenuPolicy(Qt::ActionsContextMenu);

    if (dmMain)
        connect(dmMain, &TdmMain::ConnectionRestored, this, ui::guard([this] { ConnectionRestored(this); }));
}

void TCatalogForm::CreateActions()
{
    ActionList = new QObject(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    struct ActionDef
    {
        QAction** action;
        const char* name;
        const char* caption;
        int picture;
        void (TCatalogForm::*handler)(QObject*);
    };
    const ActionDef actions[] = {
        {&actAddRecord, "actAddRecord", QT_TR_NOOP("Add"), 0, &TCatalogForm::actAddRecordExecute},
        {&actEditRecord, "actEditRecord", QT_TR_NOOP("Edit"), 1, &TCatalogForm::actEditRecordExecute},
        {&actDeleteRecord, "actDeleteRecord", QT_TR_NOOP("Delete"), 2, &TCatalogForm::actDeleteRecordExecute},
        {&actRefresh, "actRefresh", QT_TR_NOOP("Refresh"), 3, &TCatalogForm::actRefreshExecute},
        {&actExit, "actExit", QT_TR_NOOP("Close"), 4, &TCatalogForm::actExitExecute},
    };
    for (const ActionDef& def : actions) {
        const QIcon icon = dmMain && dmMain->ImageList ? dmMain->ImageList->icon(def.picture) : QIcon();
        auto handler = def.handler;
        *def.action = ui::addAction(ActionList, QString::fromLatin1(def.name), tr(def.caption), icon,
                                    [this, handler](QObject* sender) { (this->*handler)(sender); });
    }
    ui::bindCommand(actAddRecord, ui::Command::Add, this);
    ui::bindCommand(actEditRecord, ui::Command::Edit, this);
    ui::bindCommand(actDeleteRecord, ui::Command::Delete, this);
    ui::bindCommand(actRefresh, ui::Command::Refresh, this);

    // The list commands added to the described ones keep an action list of their own.
    ListActions = new QObject(this);
    ListActions->setObjectName(QStringLiteral("ListActions"));
    actExport = ui::addAction(ListActions, QStringLiteral("actExport"), tr("Export to CSV…"), QIcon(),
                              [this](QObject* sender) { actExportExecute(sender); });
    actImport = ui::addAction(ListActions, QStringLiteral("actImport"), tr("Import from CSV…"), QIcon(),
                              [this](QObject* sender) { actImportExecute(sender); });
}

void TCatalogForm::CreateToolBar(const QStringList& AToolButtonNames)
{
    // Nothing in a catalog window switches tooltips on, so the hints stay hidden.
    ToolBar1 = ui::addToolBar(this, QStringLiteral("ToolBar1"), false);
    QAction* const placed[] = {actAddRecord, actEditRecord, actDeleteRecord, nullptr,
                               actRefresh,   nullptr,       actExit};
    for (int i = 0; i < 7; ++i) {
        if (placed[i])
            ui::addToolButton(ToolBar1, placed[i], AToolButtonNames.value(i));
        else
            ui::addToolSeparator(ToolBar1, AToolButtonNames.value(i));
    }
    edtFind = new ui::FindBox(ToolBar1);
    edtFind->placeOn(ToolBar1, this);
    edtFind->onFind = [this](const QString& text) { FindRecords(text); };
    edtFind->onDown = [this] { DBGrid->setFocus(Qt::OtherFocusReason); };
    edtFind->onEnter = [this] {
        if (inModalRun())
            DBGridDblClick(edtFind);
        else
            DBGrid->setFocus(Qt::OtherFocusReason);
    };
}

TCatalogForm::~TCatalogForm()
{
    // The grid and the boxes hang on the query: close it while they all still exist, and let the
    // grid go before the query does.
    ui::guarded([this] {
        if (FListQuery)
            FListQuery->close();
    });
    delete DBGrid;
    DBGrid = nullptr;
}

db::Query* TCatalogForm::CreateListQuery(const QString& AName, const QStringList& ASql,
                                         const std::vector<db::FieldDef>& AFields,
                                         const TFDUpdateSQL* AUpdateSQL)
{
    auto* query = new db::Query(this, AName);
    if (dmMain) {
        query->setConnection(dmMain->FDConnection);
        query->setTransaction(dmMain->trRead);
    }
    query->setUpdateTransaction(trWrite);
    query->setSql(ASql);
    query->setFields(AFields);
    query->setUpdateSql(*AUpdateSQL);
    FListQuery = query;
    FListSql = ASql;
    DataSource->setDataSet(query);
    DBGrid->setDataSource(DataSource);
    return query;
}

void TCatalogForm::formActivate()
{
    FormActivate(this);
}

void TCatalogForm::FormActivate(QObject* Sender)
{
    Q_UNUSED(Sender);
    FListQuery->open();
}

void TCatalogForm::actAddRecordExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    OpenEditForm(true);
}

void TCatalogForm::actEditRecordExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    OpenEditForm(false);
}

void TCatalogForm::OpenEditForm(bool AInsert)
{
    std::unique_ptr<ui::Form> editForm(CreateEditForm());
    editForm->setCloseHandler(
        [this](ui::Form* sender, ui::CloseAction& action) { EditFormClose(sender, action); });
    editForm->setWindowTitle(AInsert ? FTexts.AddCaption : FTexts.EditCaption);
    FListQuery->setCachedUpdates(true);
    try {
        if (AInsert)
            FListQuery->insert();
        else
            FListQuery->edit();
        editForm->showModal();
    } catch (...) {
        // Never leave the list logging changes when the dialog could not run: a later Delete
        // would only log its row instead of deleting it.
        const auto state = FListQuery->state();
        if (state == db::Query::State::Edit || state == db::Query::State::Insert)
            FListQuery->cancel();
        FListQuery->cancelUpdates();
        FListQuery->setCachedUpdates(false);
        ui::guarded([this] { ReopenAfterEdit(); });
        throw;
    }
    editForm.reset();
    ReopenAfterEdit();
}

void TCatalogForm::ConnectionRestored(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (!FListQuery)
        return;
    // A window opened while the connection was lost could not read its list then.
    if (!FListQuery->isActive()) {
        FListQuery->open();
        return;
    }
    if (!FListQuery->cachedUpdates()) {
        FListQuery->refresh();
        return;
    }
    FReopenAfterEdit = true;
    // The dialog's OK posted the row before the save failed; a posted row is not posted again.
    if (FListQuery->state() == db::Query::State::Browse && FListQuery->updatesPending())
        FListQuery->edit();
}

void TCatalogForm::ReopenAfterEdit()
{
    if (!FReopenAfterEdit)
        return;
    FReopenAfterEdit = false;
    if (FListQuery->isActive())
        FListQuery->refresh();
}

void TCatalogForm::EditFormClose(ui::Form* Sender, ui::CloseAction& Action)
{
    if (Sender->modalResult() != ui::mrOk) {
        try {
            FListQuery->cancel();
            FListQuery->cancelUpdates();
            FListQuery->setCachedUpdates(false);
        } catch (const std::exception& e) {
            ui::showError(e);
        }
        Action = ui::CloseAction::Free;
        return;
    }
    try {
        FListQuery->post();
    } catch (const std::exception& e) {
        ui::showError(e);
        Action = ui::CloseAction::None;
        EditPostFailed(Sender);
        return;
    }
    const bool saved = session::writeInTransaction(trWrite, Sender, [this] {
        if (FListQuery->applyUpdates(-1) > 0)
            rethrowFailure(FListQuery->currentRowFailure(), FListQuery->currentRowError());
    });
    if (!saved) {
        Action = ui::CloseAction::None;
        return;
    }
    // Only a committed trWrite makes the logged row the row as read: when the commit fails the row
    // stays in the change log, and Cancel still drops it.
    FListQuery->commitUpdates();
    FListQuery->setCachedUpdates(false);
    Action = ui::CloseAction::Free;
}

void TCatalogForm::actDeleteRecordExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (!ui::confirm(FTexts.DeleteQuestion))
        return;
    DeleteCurrentRecord();
}

void TCatalogForm::DeleteCurrentRecord()
{
    // The deletion goes through the change log so that the row leaves the list only once trWrite
    // has committed; a failed commit puts it back where it was.
    const int row = FListQuery->recNo();
    FListQuery->setCachedUpdates(true);
    const bool deleted = session::writeInTransaction(trWrite, [this] {
        FListQuery->deleteRecord();
        if (FListQuery->applyUpdates(-1) > 0)
            rethrowFailure(FListQuery->firstUpdateFailure(), FListQuery->firstUpdateError());
    });
    ui::guarded([&] {
        if (deleted) {
            FListQuery->commitUpdates();
        } else {
            FListQuery->cancelUpdates();
            if (FListQuery->isActive())
                FListQuery->setRecNo(row);
        }
        FListQuery->setCachedUpdates(false);
    });
}

void TCatalogForm::GridCtrlDelete()
{
    // The grid's own deletion goes through the same write protocol as Delete, so nothing is written
    // outside a started and committed trWrite. It never deletes without a question: the grid's own
    // where it has one, otherwise the window's.
    if (!FListQuery->isActive() || FListQuery->isEmpty())
        return;
    if (FTexts.GridDeleteQuestion.isEmpty() ? !ui::confirm(FTexts.DeleteQuestion)
                                            : !ui::confirmOkCancel(FTexts.GridDeleteQuestion))
        return;
    DeleteCurrentRecord();
}

void TCatalogForm::actRefreshExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    // A list never read (the connection was lost when the window opened) is read now.
    if (!FListQuery->isActive())
        FListQuery->open();
    else
        FListQuery->refresh();
}

void TCatalogForm::actExitExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    FListQuery->close();
    close();
}

void TCatalogForm::DBGridDblClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (inModalRun())
        setModalResult(ui::mrOk);
    else
        actEditRecordExecute(actEditRecord);
}

void TCatalogForm::DBGridKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)
{
    if (isPlainEnter(Key, Shift))
        DBGridDblClick(Sender);
}

void TCatalogForm::keyPressEvent(QKeyEvent* event)
{
    // Esc does nothing in pick mode: only a choice, Close or the frame end the run.
    if (inModalRun() && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ui::Form::keyPressEvent(event);
}

void TCatalogForm::SetFindSource(const QString& AColumns, const QString& ATable, const QString& AKey,
                                 int ANameSize)
{
    FNameSize = ANameSize;
    ui::setCharacterLimit(edtFind, ANameSize);
    // The beginnings are read along the index on the upper-case copy of the name and the key, which
    // gives their whole order, so the first rows come without sorting every match. The inner matches
    // are a scan of the table in any case, sorted rather than read along the name index, which would
    // visit every row in index order before a rare match.
    const QString text =
        QStringLiteral("UPPER(CAST(:FIND AS VARCHAR(%1) CHARACTER SET UTF8) COLLATE UNICODE)").arg(ANameSize);
    const QString table = ATable.toUpper();
    FFindSql = {
        QStringLiteral("SELECT %1 FROM (").arg(AColumns),
        QStringLiteral("    SELECT %1 FROM %2").arg(AColumns, ATable),
        QStringLiteral("    WHERE name_upper STARTING WITH %1").arg(text),
        QStringLiteral("    ORDER BY name_upper, %1)").arg(AKey),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT %1 FROM (").arg(AColumns),
        QStringLiteral("    SELECT %1 FROM %2").arg(AColumns, ATable),
        QStringLiteral("    WHERE name CONTAINING :FIND AND UPPER(name) NOT STARTING WITH %1").arg(text),
        QStringLiteral("    PLAN SORT (%1 NATURAL)").arg(table),
        QStringLiteral("    ORDER BY name, %1)").arg(AKey),
    };
}

void TCatalogForm::FindRecords(const QString& AText)
{
    const QString text = FNameSize > 0 ? db::leftCharacters(AText, FNameSize) : AText;
    if (text.isEmpty())
        ui::requeryKeepingCurrent(FListQuery, FListSql);
    else
        ui::requeryKeepingCurrent(FListQuery, FFindSql, {{QStringLiteral("FIND"), text}});
}

void TCatalogForm::actExportExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    const QString fileName = ui::askExportFile(this, tr("Export to CSV"), {tr("CSV files (*.csv)")},
                                               windowTitle() + QStringLiteral(".csv"));
    if (!fileName.isEmpty() && ExportToFile(fileName))
        ui::announceWritten(tr("%1 exported to %2").arg(windowTitle(), ui::shownPath(fileName)), fileName);
}

void TCatalogForm::actImportExecute(QObject* Sender)
{
    Q_UNUSED(Sender);
    QFileDialog dialog(this, tr("Import from CSV"));
    dialog.setObjectName(QStringLiteral("ImportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({tr("CSV files (*.csv *.txt)"), tr("All files (*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ImportFromFile(dialog.selectedFiles().constFirst());
}

bool TCatalogForm::ImportFromFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(tr("The file %1 cannot be read: %2")
                            .arg(QDir::toNativeSeparators(AFileName), file.errorString()));
    const billing::CsvTable table = billing::readCsv(file.readAll());
    TImportForm form(this, AFileName, table, ImportTarget(), FListQuery);
    if (form.showModal() != ui::mrOk)
        return false;
    // The new rows are in the list, the current one kept.
    actRefreshExecute(this);
    ui::announceWritten(tr("%1 rows imported into %2 from %3")
                            .arg(form.ImportedCount())
                            .arg(windowTitle(), ui::shownPath(AFileName)),
                        AFileName);
    return true;
}

bool TCatalogForm::ExportToFile(const QString& AFileName)
{
    return ExportCsvFile(this, AFileName, FListQuery->sql().join(u'\n'), FListQuery->params(),
                         billing::csvColumnsOf(FListQuery));
}
