/*
 * Gives a list query its outer behaviour: the methods check the state, send the signals and leave
 * statements, rows and writing to the parts held in Impl. Setting the text or the fields closes
 * the query, open reads the first rows, and fetchMore appends further blocks as they are needed.
 * Row navigation ends in setRecNo, which posts an open edit before it moves. While d->reading is
 * set, fetchMore does nothing, and setSql, setFields and requery throw, because events can be
 * handled during a read.
 */
#include "query.h"

#include "cancellation.h"
#include "connection.h"
#include "queryimpl.h"
#include "rowkey.h"
#include "transaction.h"
#include "worker.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>

namespace db {

Query::Query(QObject* parent, const QString& name) : QObject(parent), d(new Impl(this))
{
    setObjectName(name);
}

Query::~Query()
{
    const BlockingWaits blocking;
    QObject::disconnect(d->closeWatch);
    QObject::disconnect(d->dropWatch);
    // The lambda behind this connection uses d, which is destroyed before QObject's own destructor
    // would cut it.
    QObject::disconnect(d->readWatch);
    d->masterLink.setMaster(nullptr, {});
    d->statement.drop();
}

void Query::setConnection(Connection* connection)
{
    d->connection = connection;
    // What was prepared belongs to the former connection. Fetched rows are not touched.
    d->statement.unprepare();
}

void Query::setTransaction(Transaction* transaction)
{
    // Otherwise the end of a former transaction would close a cursor opened in the new one.
    QObject::disconnect(d->readWatch);
    d->transaction = transaction;
    if (transaction) {
        // The server closes cursors at the end of their transaction; the fetched rows stay.
        d->readWatch =
            connect(transaction, &Transaction::aboutToEnd, this, [this] { d->statement.closeCursor(); });
    }
}

void Query::setUpdateTransaction(Transaction* transaction)
{
    d->updateTransaction = transaction;
}

Transaction* Query::transaction() const
{
    return d->transaction;
}

Transaction* Query::updateTransaction() const
{
    return d->updateTransaction;
}

void Query::setSql(const QStringList& lines)
{
    // Asked while the rows of the statement are on their way (its first read, say): that read goes
    // on with the statement it runs.
    if (d->reading)
        throw cancelledError();
    // The rows belong to the old text, so they go before it is replaced.
    close();
    d->statement.setSql(lines, d->params);
}

QStringList Query::sql() const
{
    return d->statement.sql();
}

void Query::setFields(const std::vector<FieldDef>& fields)
{
    if (d->reading)
        throw cancelledError();
    close();
    // The columns of a model over the query change with the fields.
    emit aboutToReset();
    d->fields = fields;
    d->fieldsDeclared = !fields.empty();
    d->statement.unprepare();
    emit reset();
}

void Query::setUpdateSql(const UpdateSql& sql)
{
    d->writer.setUpdateSql(sql);
}

void Query::setGenerator(const QString& fieldName, const QString& generatorName)
{
    d->writer.setGenerator(fieldName, generatorName);
}

void Query::setCheckRequired(bool on)
{
    d->checkRequired = on;
}

void Query::setReadOnly(bool on)
{
    d->readOnly = on;
}

void Query::setMaster(Query* master, const QStringList& masterFields)
{
    d->masterLink.setMaster(master, masterFields);
}

Params& Query::params()
{
    return d->params;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    d->params.setValue(name, value);
}

QVariant Query::param(const QString& name) const
{
    return d->params.value(name);
}

void Query::open()
{
    if (d->active)
        return;
    d->read();
}

void Query::close()
{
    if (!d->active)
        return;
    // Sent while the rows still exist. The confirming signals wait until all members are reset, so
    // their slots find a query that is fully closed.
    emit aboutToReset();
    d->statement.closeCursor();
    d->rows.clear();
    d->changes.clear();
    d->buffer.clear();
    d->current = -1;
    d->active = false;
    d->state = State::Inactive;
    emit reset();
    // Comes before currentChanged so that a detail query reads once: MasterLink re-reads on this
    // signal and stores null values, and then finds them unchanged when currentChanged(-1)
    // arrives.
    emit closed();
    emit stateChanged(State::Inactive);
    emit currentChanged(-1);
}

bool Query::isActive() const
{
    return d->active;
}

bool Query::isReading() const
{
    return d->reading;
}

void Query::refresh()
{
    d->checkActive();
    // An open edit is posted first, as the read replaces the rows. If the post leaves a cached
    // change pending, the check below refuses the refresh.
    if (d->editing())
        post();
    if (updatesPending())
        throw d->error(QCoreApplication::translate("db", "Cannot refresh while changes are pending"));
    // Key, row number and row count have to be taken before the read, which replaces what they
    // describe.
    const RowKey key = RowKey::ofCurrentRow(*this);
    const int row = d->current;
    const int fetched = d->rows.size();
    d->read();
    const int found = key.findAgain(*this, fetched);
    if (found >= 0) {
        d->moveTo(found);
        return;
    }
    if (row < 0)
        return;
    // The key was not found, so the old row number is tried. For row 120 blocks are fetched until
    // more than 120 rows are there, 150 with full blocks; if the result now ends after 80 rows,
    // row 79 becomes current.
    while (d->rows.size() <= row && canFetchMore())
        fetchMore();
    if (!d->rows.empty())
        d->moveTo(qMin(row, d->rows.size() - 1));
}

void Query::requery(const QStringList& lines, const QVariantMap& values)
{
    if (d->reading)
        throw cancelledError();
    // With no rows to replace, a closed query just takes the text and the values and waits for
    // open().
    if (!d->active) {
        setSql(lines);
        for (auto it = values.begin(); it != values.end(); ++it)
            setParam(it.key(), it.value());
        return;
    }
    if (d->editing() || updatesPending())
        throw d->error(QCoreApplication::translate("db", "Cannot re-read while changes are pending"));
    Params oldParams = d->params;
    // The old statement is moved aside with its cursor, not closed, so that a failure can put it
    // back and fetching can go on from there.
    QueryStatement old = std::move(d->statement);
    d->statement = QueryStatement();
    d->statement.setSql(lines, d->params);
    try {
        // Inside the try because setValue throws for a name the new text lacks; the old text and
        // parameters then return as after a failed read.
        for (auto it = values.begin(); it != values.end(); ++it)
            d->params.setValue(it.key(), it.value());
        d->read();
    } catch (...) {
        d->params = oldParams;
        d->statement = std::move(old);
        throw;
    }
    // The cursor left behind may still be streaming a long result: let it go once the new rows are
    // shown, not before.
    d->statement.retire(std::move(old));
    // The timer fires once control is back in the event loop. With this as its context it is
    // dropped if the query is destroyed first.
    QTimer::singleShot(0, this, [this] { d->statement.dropRetired(); });
}

Query::State Query::state() const
{
    return d->state;
}

int Query::fieldCount() const
{
    return int(d->fields.size());
}

const FieldDef& Query::fieldDef(int index) const
{
    return d->fields.at(size_t(index));
}

int Query::fieldIndex(const QString& name) const
{
    for (size_t f = 0; f < d->fields.size(); ++f) {
        if (d->fields[f].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(f);
    }
    return -1;
}

Field Query::fieldByName(const QString& name)
{
    int f = fieldIndex(name);
    if (f < 0)
        throw d->error(QCoreApplication::translate("db", "Field '%1' not found").arg(name));
    return Field(this, f);
}

Field Query::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw d->error(QCoreApplication::translate("db", "Field index %1 out of range").arg(index));
    return Field(this, index);
}

int Query::recordCount() const
{
    return d->rows.size();
}

bool Query::isEmpty() const
{
    return d->rows.empty();
}

bool Query::canFetchMore() const
{
    // The check of reading keeps a view that asks for rows during a read from starting a second
    // fetch on the same cursor.
    return d->active && !d->reading && d->statement.isOpen();
}

void Query::fetchMore()
{
    if (!canFetchMore())
        return;
    std::exception_ptr failure;
    std::vector<Row> more;
    {
        // Reset at the end of this block, even on an exception, so the slots of the signals below
        // already find the query out of its read.
        const QScopedValueRollback whileReading(d->reading, true);
        more = d->fetchBlock(d->rows.store(), failure);
    }
    // Rows that arrived before a failure are kept too.
    const bool fetched = !more.empty();
    if (fetched) {
        const int first = d->rows.size();
        // With 50 rows present and 50 arriving, first is 50 and last is 99; both ends are
        // included.
        const int last = first + int(more.size()) - 1;
        emit aboutToFetchRows(first, last);
        d->rows.append(std::move(more));
        emit rowsFetched(first, last);
    }
    if (failure)
        std::rethrow_exception(failure);
    // A list that had no current row gets its first one. After a failure this is not reached, even
    // if rows were added.
    if (fetched && d->current < 0)
        d->moveTo(0);
}

void Query::fetchAll()
{
    // Also ends at once when a read is already under way, then without having fetched everything.
    while (canFetchMore())
        fetchMore();
}

int Query::recNo() const
{
    return d->current;
}

void Query::setRecNo(int row)
{
    d->checkActive();
    // A row outside the list is ignored, not an error. prior() on the first row, next() after the
    // last and last() on an empty list rely on this, and an open edit is then not posted.
    if (!d->rows.contains(row) || row == d->current)
        return;
    // Posted before the move: if post() throws, the row being edited stays current.
    if (d->editing())
        post();
    d->moveTo(row);
}

bool Query::locate(const QString& fieldName, const QVariant& value)
{
    d->checkActive();
    int f = fieldIndex(fieldName);
    if (f < 0)
        throw d->error(QCoreApplication::translate("db", "Field '%1' not found").arg(fieldName));
    int from = 0;
    for (;;) {
        for (int r = from; r < d->rows.size(); ++r) {
            const QVariant v = d->rows.valueOf(d->rows.at(r), f);
            // Nulls never match, so searching for null fetches all rows and returns false. The
            // comparison as text lets the number 5 match "5".
            if (!v.isNull() && (v == value || v.toString() == value.toString())) {
                setRecNo(r);
                return true;
            }
        }
        // Rows already compared are not visited again; after a first block of 50 the search goes
        // on at row 50.
        from = d->rows.size();
        if (!canFetchMore())
            return false;
        fetchMore();
    }
}

void Query::first()
{
    setRecNo(0);
}

void Query::last()
{
    d->checkActive();
    fetchAll();
    setRecNo(d->rows.size() - 1);
}

void Query::next()
{
    d->checkActive();
    // On row 49 of 50 fetched ones the next block has to arrive first, or setRecNo(50) would be
    // ignored.
    if (d->current + 1 >= d->rows.size() && canFetchMore())
        fetchMore();
    setRecNo(d->current + 1);
}

void Query::prior()
{
    setRecNo(d->current - 1);
}

QVariant Query::value(int row, int fieldIndex) const
{
    if (!d->rows.contains(row) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    return d->blobs.value(row, fieldIndex);
}

QString Query::displayText(int row, int fieldIndex) const
{
    if (!d->rows.contains(row))
        return {};
    // The row being edited shows its unposted values, which value() does not look up in the edit
    // buffer here.
    if (d->editing() && row == d->current)
        return formatValue(fieldDef(fieldIndex), currentValue(fieldIndex));
    // A wrong row gives an empty text, but a wrong field index makes fieldDef throw
    // std::out_of_range.
    return formatValue(fieldDef(fieldIndex), value(row, fieldIndex));
}

Query::RowStatus Query::rowStatus(int row) const
{
    if (!d->rows.contains(row))
        return RowStatus::Unchanged;
    return d->rows.at(row).status();
}

void Query::addDataLink(DataLink* link)
{
    // A link is held once however often it is added, so a single removeDataLink takes it out.
    if (std::find(d->links.begin(), d->links.end(), link) == d->links.end())
        d->links.push_back(link);
}

void Query::removeDataLink(DataLink* link)
{
    d->links.erase(std::remove(d->links.begin(), d->links.end(), link), d->links.end());
}

} // namespace db
