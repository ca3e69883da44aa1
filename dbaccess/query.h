#pragma once

#include "datalink.h"
#include "field.h"
#include "params.h"
#include "updatesql.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <memory>
#include <vector>

namespace db {

class Connection;
class Transaction;
class Query;

// A list query: SQL text with named parameters, a declared field list, rows fetched on demand
// 50 at a time, a current row, and optional editing through an update set with cached updates.
// Every failure is an exception: db::DatabaseError from the server, db::Error from the layer
// (the layer's own messages begin with the query's objectName and ": ").
class Query : public QObject
{
    Q_OBJECT
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    enum class RowStatus
    {
        Unchanged,
        Inserted,
        Modified,
        Deleted
    };
    static constexpr int FetchBlock = 50;

    explicit Query(QObject* parent = nullptr, const QString& name = {});
    ~Query() override;

    // --- set-up
    void setConnection(Connection* connection);
    void setTransaction(Transaction* transaction);       // reads in it
    void setUpdateTransaction(Transaction* transaction); // writes in it
    Transaction* transaction() const;
    Transaction* updateTransaction() const;
    void setSql(const QStringList& lines); // stored as given, lines joined with "\n"
    QStringList sql() const;
    void setFields(const std::vector<FieldDef>& fields);
    void setUpdateSql(const UpdateSql& sql);
    // The key field drawn from a generator ("SELECT NEXT VALUE FOR <gen>"), in the update transaction,
    // right before a new row's insert statement runs during applyUpdates().
    void setGenerator(const QString& fieldName, const QString& generatorName);
    void setCheckRequired(bool on); // required fields checked at post(); default on
    void setReadOnly(bool on);      // insert, update and delete disabled
    // A detail query: whenever the master's current row changes (or the master opens, closes or is
    // re-read) the detail is re-read with each parameter named like a master field set from it
    // (null while the master has no current row). Only while the detail is active.
    void setMaster(Query* master, const QStringList& masterFields);

    Params& params();
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // --- reading
    void open();  // does nothing when active; prepares, executes, fetches the first block
    void close(); // does nothing when closed; drops the rows and the change log
    bool isActive() const;
    // Rows are on their way from the server: the window's thread handles its events meanwhile.
    bool isReading() const;
    void refresh(); // re-reads; the key, then the row number, then the last row stays current
    // Another statement text with the same fields; parameter values are kept by name, those in values
    // set. An active query reads the new statement's first block in place of its rows; when that
    // fails, the rows, the statement, the parameters and the current row stay as they were. A closed
    // query stays closed.
    void requery(const QStringList& lines, const QVariantMap& values = {});
    State state() const;

    int fieldCount() const;
    const FieldDef& fieldDef(int index) const;
    int fieldIndex(const QString& name) const; // -1 when unknown
    Field fieldByName(const QString& name);    // throws db::Error("<query>: Field '<name>' not found")
    Field field(int index);

    int recordCount() const; // rows fetched so far (without deleted ones)
    bool isEmpty() const;    // no row, also not while inserting
    bool canFetchMore() const;
    void fetchMore(); // the next block of 50
    void fetchAll();

    int recNo() const; // current row, 0-based; -1 when the list is empty
    void setRecNo(int row);
    bool locate(const QString& fieldName, const QVariant& value); // fetches on until found
    void first();
    void last(); // fetches everything
    void next();
    void prior();

    QVariant value(int row, int fieldIndex) const; // a fetched row's value (text blobs read on demand)
    QString displayText(int row, int fieldIndex) const;
    RowStatus rowStatus(int row) const;

    // --- editing
    void edit();         // on an empty list this inserts, as insert() does
    void insert();       // a new empty row in front of the current row
    void post();         // "<query>: Dataset not in edit or insert mode" when browsing
    void cancel();       // drops the unposted changes; a new row disappears
    void deleteRecord(); // "<query>: Cannot perform this operation on an empty dataset" on an empty list

    void setCachedUpdates(bool on);
    bool cachedUpdates() const;
    bool updatesPending() const;
    // Writes every logged row in the update transaction; returns the number of rows that failed,
    // each keeping its error. maxErrors < 0: no limit.
    int applyUpdates(int maxErrors = -1);
    void commitUpdates();
    void cancelUpdates();
    QString rowError(int row) const; // the error of a failed row of the last applyUpdates()
    QString currentRowError() const;
    QString firstUpdateError() const; // of the first failed row of the last applyUpdates(), deleted ones too
    // The same errors as they were raised (a db::DatabaseError keeps its codes); null when none.
    std::exception_ptr currentRowFailure() const;
    std::exception_ptr firstUpdateFailure() const;

    void addDataLink(DataLink* link);
    void removeDataLink(DataLink* link);

    // Used by Field.
    QVariant currentValue(int fieldIndex) const;
    void setCurrentValue(int fieldIndex, const QVariant& value);

signals:
    void opened();
    void closed();
    // Every change of the rows is announced before it is made and confirmed after it, so a model over
    // the query can tell its views in Qt's order; no row changes between the two.
    void aboutToReset(); // the rows are about to be dropped or re-read (and the fields may change)
    void reset();        // the rows were dropped or re-read (open, refresh, close)
    void aboutToFetchRows(int first, int last);
    void rowsFetched(int first, int last);
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);     // values of a row changed (edit buffer, post, cancel, apply)
    void currentChanged(int row); // another row became current
    void stateChanged(db::Query::State state);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace db
