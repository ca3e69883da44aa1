#include "query.h"

#include "blob.h"
#include "busy.h"
#include "connection.h"
#include "error.h"
#include "masterlink.h"
#include "rowstore.h"
#include "rowwriter.h"
#include "statement.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace db {

namespace {

// What a row holds beyond its packed values, made only once the row is changed (or a blob of it read).
struct RowChange
{
    std::vector<QVariant> values;   // as the program sees them now
    std::vector<QVariant> original; // as last committed; empty while the packed values are that
    Query::RowStatus status = Query::RowStatus::Unchanged;
    bool unposted = false; // a new row being inserted, not posted yet
    QString error;
    std::exception_ptr failure; // the error itself, while error is not empty
};

struct Row
{
    const unsigned char* packed = nullptr; // as fetched, in a block of the row store; none for a new row
    std::unique_ptr<RowChange> change;

    Row() = default;
    explicit Row(const unsigned char* values) : packed(values) {}
    Row(Row&&) noexcept = default;
    Row& operator=(Row&&) noexcept = default;
    Row(const Row& other)
        : packed(other.packed), change(other.change ? std::make_unique<RowChange>(*other.change) : nullptr)
    {
    }
    Row& operator=(const Row& other)
    {
        if (this != &other)
            *this = Row(other);
        return *this;
    }

    Query::RowStatus status() const { return change ? change->status : Query::RowStatus::Unchanged; }
    bool unposted() const { return change && change->unposted; }
};

bool isBlob(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<BlobId>();
}

QString trimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == u' ')
        --end;
    return s.left(end);
}

FieldType fieldTypeOf(const Statement& st, int column)
{
    switch (st.columnType(column)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return st.columnScale(column) < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TEXT:
        return FieldType::FixedChar;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return FieldType::Timestamp;
    case SQL_BLOB:
        return FieldType::Memo;
    default:
        return FieldType::String;
    }
}

} // namespace

struct Query::Impl
{
    Query* q;
    QPointer<Connection> connection;
    QPointer<Transaction> transaction;
    QPointer<Transaction> updateTransaction;
    QStringList sql;
    QString parsed;
    Params params;
    std::vector<FieldDef> fields;
    bool fieldsDeclared = false;
    bool checkRequired = true;
    bool readOnly = false;
    RowWriter writer{fields};
    MasterLink masterLink;

    std::unique_ptr<Statement> statement;
    std::unique_ptr<Statement> retired; // the statement a requery replaced, freed right after
    Connection* preparedOn = nullptr;
    std::vector<FieldDef> statementFields; // the prepared statement's columns, when none are declared
    std::vector<int> columnOfField;
    bool active = false;
    RowStore store;
    mutable std::vector<Row> rows;
    std::vector<std::pair<int, Row>> deleted;
    int current = -1;
    State state = State::Inactive;
    mutable std::vector<QVariant> buffer;
    bool cached = false;
    std::vector<DataLink*> links;
    QMetaObject::Connection readWatch, closeWatch, dropWatch;

    explicit Impl(Query* query)
        : q(query), masterLink(query, [this] {
              if (editing())
                  q->cancel();
              read();
          })
    {
    }

    QString prefix() const
    {
        return q->objectName().isEmpty() ? QString() : q->objectName() + QStringLiteral(": ");
    }
    Error error(const QString& text) const { return Error(prefix() + text); }

    Connection* conn() const
    {
        Connection* c = connection ? connection.data() : (transaction ? transaction->connection() : nullptr);
        if (!c)
            throw error(QCoreApplication::translate("db", "Connection is not open"));
        if (!c->isOpen())
            c->throwNotOpen(prefix());
        return c;
    }
    Transaction* readTransaction() const
    {
        if (!transaction)
            throw error(QCoreApplication::translate("db", "No transaction is set"));
        return transaction;
    }
    Transaction* writeTransaction() const
    {
        return updateTransaction ? updateTransaction.data() : readTransaction();
    }

    void checkActive() const
    {
        if (!active)
            throw error(
                QCoreApplication::translate("db", "Cannot perform this operation on a closed dataset"));
    }
    void checkWritable() const
    {
        checkActive();
        if (readOnly)
            throw error(QCoreApplication::translate("db", "Cannot modify a read-only dataset"));
    }
    bool editing() const { return state == State::Edit || state == State::Insert; }

    void setState(State s)
    {
        if (state == s)
            return;
        state = s;
        emit q->stateChanged(s);
    }

    // --- a row's values

    QVariant packedValue(const Row& row, int f) const
    {
        return fieldValue(fields[size_t(f)].type, store.value(row.packed, f));
    }
    QVariant valueOf(const Row& row, int f) const
    {
        return row.change ? row.change->values[size_t(f)] : packedValue(row, f);
    }
    QVariant originalOf(const Row& row, int f) const
    {
        if (row.change && !row.change->original.empty())
            return row.change->original[size_t(f)];
        return packedValue(row, f);
    }
    std::vector<QVariant> valuesOf(const Row& row) const
    {
        if (row.change)
            return row.change->values;
        std::vector<QVariant> values;
        values.reserve(fields.size());
        for (int f = 0; f < int(fields.size()); ++f)
            values.push_back(packedValue(row, f));
        return values;
    }
    RowChange& changeOf(Row& row) const
    {
        if (!row.change) {
            auto change = std::make_unique<RowChange>();
            change->values = valuesOf(row);
            row.change = std::move(change);
        }
        return *row.change;
    }
    // The values as last read or committed become the current ones again.
    void restoreOriginal(Row& row) const
    {
        if (!row.change)
            return;
        if (row.change->original.empty()) {
            row.change.reset();
            return;
        }
        row.change->values = row.change->original;
        row.change->status = RowStatus::Unchanged;
        row.change->error.clear();
    }

    QVariant resolve(QVariant& v) const
    {
        if (isBlob(v)) {
            BlobId blob = v.value<BlobId>();
            Transaction* t = readTransaction();
            QString text = readBlob(conn(), t->handle(), blob);
            v = text;
        }
        return v;
    }

    int keyField() const
    {
        for (size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].key)
                return int(f);
        }
        return -1;
    }

    // --- reading

    void prepare()
    {
        Connection* c = conn();
        Firebird::ITransaction* tr = readTransaction()->handle();
        if (statement && preparedOn == c)
            return;
        statement.reset();
        auto st = std::make_unique<Statement>(c, tr, parsed);
        std::vector<FieldDef> own;
        for (int i = 0; i < st->columnCount(); ++i) {
            FieldDef def;
            def.name = st->columnName(i).toUpper();
            def.type = fieldTypeOf(*st, i);
            def.displayLabel = def.name;
            own.push_back(def);
        }
        const std::vector<FieldDef>& wanted = fieldsDeclared ? fields : own;
        std::vector<int> map;
        for (const FieldDef& def : wanted) {
            int found = -1;
            for (int i = 0; i < st->columnCount(); ++i) {
                if (st->columnName(i).compare(def.name, Qt::CaseInsensitive) == 0) {
                    found = i;
                    break;
                }
            }
            if (found < 0)
                throw error(QCoreApplication::translate("db", "Field '%1' not found").arg(def.name));
            map.push_back(found);
        }
        statementFields = std::move(own);
        columnOfField = map;
        statement = std::move(st);
        preparedOn = c;
        QObject::disconnect(closeWatch);
        QObject::disconnect(dropWatch);
        closeWatch = QObject::connect(c, &Connection::aboutToClose, q, [this] {
            q->close();
            statement.reset();
            retired.reset();
            preparedOn = nullptr;
        });
        // The rows stay for the windows to show; the next read prepares the statement again.
        dropWatch = QObject::connect(c, &Connection::aboutToDrop, q, [this] {
            statement.reset();
            retired.reset();
            preparedOn = nullptr;
        });
    }

    // Up to a block of rows from the cursor, packed into the store. Rows that arrived before a failure
    // are returned too, the failure beside them.
    std::vector<Row> fetchBlock(RowStore& into, std::exception_ptr& failure)
    {
        // One busy period for the whole block, not one wait-cursor change per row.
        BusyScope busy;
        try {
            for (int n = 0; n < FetchBlock && statement->fetchMessage(); ++n)
                into.add(statement->message());
        } catch (...) {
            failure = std::current_exception();
        }
        std::vector<Row> block;
        for (const unsigned char* packed : into.takeBlock())
            block.emplace_back(packed);
        return block;
    }

    // Executes the statement and puts its first block in place of the rows.
    void read()
    {
        if (masterLink.master())
            masterLink.setParams(params);
        prepare();
        Firebird::ITransaction* tr = readTransaction()->handle();
        statement->open(tr, params.arguments());
        RowStore fresh(*statement, columnOfField);
        std::exception_ptr failure;
        std::vector<Row> first = fetchBlock(fresh, failure);
        if (failure)
            std::rethrow_exception(failure);
        emit q->aboutToReset();
        if (!fieldsDeclared)
            fields = statementFields;
        deleted.clear();
        rows = std::move(first);
        store = std::move(fresh);
        buffer.clear();
        current = rows.empty() ? -1 : 0;
        const bool wasActive = active;
        active = true;
        state = State::Browse;
        emit q->reset();
        if (!wasActive) {
            emit q->opened();
            emit q->stateChanged(state);
        }
        emit q->currentChanged(current);
    }

    // --- writing

    // Runs the update set's statement for a row whose current values are given; the values the write
    // set (a generated key, RETURNING) go into them.
    void writeRow(const Row& row, RowStatus kind, std::vector<QVariant>& values)
    {
        Transaction* t = writeTransaction();
        t->handle(); // a clear error before anything else
        const RowWriter::Written written = writer.write(
            conn(), t, kind,
            [&](int f, bool original) {
                QVariant v = original ? originalOf(row, f) : values[size_t(f)];
                return resolve(v);
            },
            prefix());
        for (const auto& [f, value] : written)
            values[size_t(f)] = value;
    }

    void moveTo(int row)
    {
        if (row == current)
            return;
        current = row;
        emit q->currentChanged(current);
    }
};

Query::Query(QObject* parent, const QString& name) : QObject(parent), d(new Impl(this))
{
    setObjectName(name);
}

Query::~Query()
{
    QObject::disconnect(d->closeWatch);
    QObject::disconnect(d->dropWatch);
    QObject::disconnect(d->readWatch);
    d->masterLink.setMaster(nullptr, {});
    d->retired.reset();
    d->statement.reset();
}

void Query::setConnection(Connection* connection)
{
    d->connection = connection;
    d->statement.reset();
    d->preparedOn = nullptr;
}

void Query::setTransaction(Transaction* transaction)
{
    QObject::disconnect(d->readWatch);
    d->transaction = transaction;
    if (transaction) {
        // The server closes cursors at the end of their transaction; the fetched rows stay.
        d->readWatch = connect(transaction, &Transaction::aboutToEnd, this, [this] {
            if (d->statement)
                d->statement->closeCursor();
        });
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
    close();
    d->sql = lines;
    d->parsed = d->params.parse(lines.join(u'\n'));
    d->statement.reset();
    d->preparedOn = nullptr;
}

QStringList Query::sql() const
{
    return d->sql;
}

void Query::setFields(const std::vector<FieldDef>& fields)
{
    close();
    // The columns of a model over the query change with the fields.
    emit aboutToReset();
    d->fields = fields;
    d->fieldsDeclared = !fields.empty();
    d->statement.reset();
    d->preparedOn = nullptr;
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
    emit aboutToReset();
    if (d->statement)
        d->statement->closeCursor();
    d->rows.clear();
    d->deleted.clear();
    d->store = RowStore();
    d->buffer.clear();
    d->current = -1;
    d->active = false;
    d->state = State::Inactive;
    emit reset();
    emit closed();
    emit stateChanged(State::Inactive);
    emit currentChanged(-1);
}

bool Query::isActive() const
{
    return d->active;
}

void Query::refresh()
{
    d->checkActive();
    if (d->editing())
        post();
    if (updatesPending())
        throw d->error(QCoreApplication::translate("db", "Cannot refresh while changes are pending"));
    int key = d->keyField();
    QVariant keyValue =
        (key >= 0 && d->current >= 0) ? d->valueOf(d->rows[size_t(d->current)], key) : QVariant();
    int row = d->current;
    // A row that is gone would otherwise fetch the whole rest of a long list before the row number
    // is taken instead: look no further than the list had fetched, and one block more.
    const size_t reach = d->rows.size() + size_t(FetchBlock);
    d->read();
    if (!keyValue.isNull()) {
        for (size_t r = 0; r < reach; ++r) {
            if (r >= d->rows.size() && canFetchMore())
                fetchMore();
            if (r >= d->rows.size())
                break;
            const QVariant v = d->valueOf(d->rows[r], key);
            if (!v.isNull() && (v == keyValue || v.toString() == keyValue.toString())) {
                d->moveTo(int(r));
                return;
            }
        }
    }
    if (row < 0)
        return;
    while (int(d->rows.size()) <= row && canFetchMore())
        fetchMore();
    if (!d->rows.empty())
        d->moveTo(qMin(row, int(d->rows.size()) - 1));
}

void Query::requery(const QStringList& lines, const QVariantMap& values)
{
    if (!d->active) {
        setSql(lines);
        for (auto it = values.begin(); it != values.end(); ++it)
            setParam(it.key(), it.value());
        return;
    }
    if (d->editing() || updatesPending())
        throw d->error(QCoreApplication::translate("db", "Cannot re-read while changes are pending"));
    QStringList oldSql = d->sql;
    QString oldParsed = d->parsed;
    Params oldParams = d->params;
    std::unique_ptr<Statement> oldStatement = std::move(d->statement);
    Connection* oldPreparedOn = d->preparedOn;
    std::vector<int> oldColumns = d->columnOfField;
    std::vector<FieldDef> oldStatementFields = d->statementFields;
    d->sql = lines;
    d->parsed = d->params.parse(lines.join(u'\n'));
    d->preparedOn = nullptr;
    try {
        for (auto it = values.begin(); it != values.end(); ++it)
            d->params.setValue(it.key(), it.value());
        d->read();
    } catch (...) {
        d->sql = oldSql;
        d->parsed = oldParsed;
        d->params = oldParams;
        d->statement = std::move(oldStatement);
        d->preparedOn = oldPreparedOn;
        d->columnOfField = oldColumns;
        d->statementFields = oldStatementFields;
        throw;
    }
    // The cursor left behind may still be streaming a long result: let it go once the new rows are
    // shown, not before.
    if (oldStatement) {
        d->retired = std::move(oldStatement);
        QTimer::singleShot(0, this, [this] { d->retired.reset(); });
    }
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
    return int(d->rows.size());
}

bool Query::isEmpty() const
{
    return d->rows.empty();
}

bool Query::canFetchMore() const
{
    return d->active && d->statement && d->statement->isOpen();
}

void Query::fetchMore()
{
    if (!canFetchMore())
        return;
    std::exception_ptr failure;
    std::vector<Row> more = d->fetchBlock(d->store, failure);
    // Rows that arrived before a failure are kept too.
    if (!more.empty()) {
        const int first = int(d->rows.size());
        const int last = first + int(more.size()) - 1;
        emit aboutToFetchRows(first, last);
        d->rows.insert(d->rows.end(), std::make_move_iterator(more.begin()),
                       std::make_move_iterator(more.end()));
        emit rowsFetched(first, last);
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!more.empty() && d->current < 0)
        d->moveTo(0);
}

void Query::fetchAll()
{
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
    if (row < 0 || row >= int(d->rows.size()) || row == d->current)
        return;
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
    size_t from = 0;
    for (;;) {
        for (size_t r = from; r < d->rows.size(); ++r) {
            const QVariant v = d->valueOf(d->rows[r], f);
            if (!v.isNull() && (v == value || v.toString() == value.toString())) {
                setRecNo(int(r));
                return true;
            }
        }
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
    setRecNo(int(d->rows.size()) - 1);
}

void Query::next()
{
    d->checkActive();
    if (d->current + 1 >= int(d->rows.size()) && canFetchMore())
        fetchMore();
    setRecNo(d->current + 1);
}

void Query::prior()
{
    setRecNo(d->current - 1);
}

QVariant Query::value(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(d->rows.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    Row& r = d->rows[size_t(row)];
    if (!r.change) {
        QVariant v = d->packedValue(r, fieldIndex);
        if (!isBlob(v))
            return v;
    }
    // A blob's content is read once and kept with the row, as read too while the row still holds the
    // blob it was read with: cancelling a change then needs no read of a blob that may be gone.
    RowChange& change = d->changeOf(r);
    QVariant& v = change.values[size_t(fieldIndex)];
    if (!isBlob(v))
        return v;
    const QVariant original = d->originalOf(r, fieldIndex);
    const bool asRead = isBlob(original) && original.value<BlobId>() == v.value<BlobId>();
    d->resolve(v);
    if (asRead) {
        if (change.original.empty()) {
            for (int f = 0; f < fieldCount(); ++f)
                change.original.push_back(d->packedValue(r, f));
        }
        change.original[size_t(fieldIndex)] = v;
    }
    return v;
}

QString Query::displayText(int row, int fieldIndex) const
{
    if (row < 0 || row >= int(d->rows.size()))
        return {};
    if (d->editing() && row == d->current)
        return formatValue(fieldDef(fieldIndex), currentValue(fieldIndex));
    return formatValue(fieldDef(fieldIndex), value(row, fieldIndex));
}

Query::RowStatus Query::rowStatus(int row) const
{
    if (row < 0 || row >= int(d->rows.size()))
        return RowStatus::Unchanged;
    return d->rows[size_t(row)].status();
}

void Query::edit()
{
    d->checkWritable();
    if (d->editing())
        return;
    if (d->rows.empty()) {
        insert();
        return;
    }
    d->buffer = d->valuesOf(d->rows[size_t(d->current)]);
    d->setState(State::Edit);
}

void Query::insert()
{
    d->checkWritable();
    if (d->editing())
        post();
    const int pos = d->current < 0 ? 0 : d->current;
    Row row;
    row.change = std::make_unique<RowChange>();
    row.change->values.resize(d->fields.size());
    row.change->status = RowStatus::Inserted;
    row.change->unposted = true;
    emit aboutToInsertRow(pos);
    d->rows.insert(d->rows.begin() + pos, std::move(row));
    d->buffer.assign(d->fields.size(), QVariant());
    d->current = pos;
    d->state = State::Insert;
    emit rowInserted(pos);
    emit currentChanged(pos);
    emit stateChanged(State::Insert);
}

void Query::post()
{
    if (!d->editing())
        throw d->error(QCoreApplication::translate("db", "Dataset not in edit or insert mode"));
    for (DataLink* link : std::vector<DataLink*>(d->links))
        link->updateData();
    if (d->checkRequired) {
        for (size_t f = 0; f < d->fields.size(); ++f) {
            const FieldDef& def = d->fields[f];
            if (def.required && d->buffer[f].isNull() &&
                def.name.compare(d->writer.generatorField(), Qt::CaseInsensitive) != 0)
                throw Error(
                    QCoreApplication::translate("db", "Field '%1' must have a value").arg(def.displayLabel));
        }
    }
    Row& row = d->rows[size_t(d->current)];
    if (d->cached) {
        RowChange& change = d->changeOf(row);
        change.values = d->buffer;
        if (d->state == State::Insert)
            change.status = RowStatus::Inserted;
        else if (change.status == RowStatus::Unchanged)
            change.status = RowStatus::Modified;
        change.unposted = false;
    } else {
        std::vector<QVariant> values = d->buffer;
        d->writeRow(row, d->state == State::Insert ? RowStatus::Inserted : RowStatus::Modified, values);
        RowChange& change = d->changeOf(row);
        change.values = values;
        change.original = std::move(values);
        change.status = RowStatus::Unchanged;
        change.unposted = false;
        change.error.clear();
    }
    d->buffer.clear();
    d->state = State::Browse;
    emit rowChanged(d->current);
    emit stateChanged(State::Browse);
}

void Query::cancel()
{
    if (d->state == State::Insert) {
        const int pos = d->current;
        emit aboutToRemoveRow(pos);
        d->rows.erase(d->rows.begin() + pos);
        d->buffer.clear();
        d->current = d->rows.empty() ? -1 : qMin(pos, int(d->rows.size()) - 1);
        d->state = State::Browse;
        emit rowRemoved(pos);
        emit currentChanged(d->current);
        emit stateChanged(State::Browse);
    } else if (d->state == State::Edit) {
        d->buffer.clear();
        d->state = State::Browse;
        emit rowChanged(d->current);
        emit stateChanged(State::Browse);
    }
}

void Query::deleteRecord()
{
    d->checkWritable();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->state == State::Edit)
        cancel();
    if (d->rows.empty())
        throw d->error(
            QCoreApplication::translate("db", "Cannot perform this operation on an empty dataset"));
    const int pos = d->current;
    Row& row = d->rows[size_t(pos)];
    if (d->cached) {
        if (row.status() != RowStatus::Inserted) {
            Row gone = row;
            d->changeOf(gone).status = RowStatus::Deleted;
            d->deleted.emplace_back(pos, std::move(gone));
        }
    } else {
        std::vector<QVariant> values = d->valuesOf(row);
        d->writeRow(row, RowStatus::Deleted, values);
    }
    emit aboutToRemoveRow(pos);
    d->rows.erase(d->rows.begin() + pos);
    d->current = d->rows.empty() ? -1 : qMin(pos, int(d->rows.size()) - 1);
    emit rowRemoved(pos);
    emit currentChanged(d->current);
}

void Query::setCachedUpdates(bool on)
{
    if (on == d->cached)
        return;
    if (!on && updatesPending())
        throw d->error(
            QCoreApplication::translate("db", "Cannot switch cached updates off while changes are pending"));
    d->cached = on;
}

bool Query::cachedUpdates() const
{
    return d->cached;
}

bool Query::updatesPending() const
{
    if (!d->deleted.empty())
        return true;
    return std::any_of(d->rows.begin(), d->rows.end(),
                       [](const Row& r) { return r.status() != RowStatus::Unchanged && !r.unposted(); });
}

int Query::applyUpdates(int maxErrors)
{
    d->checkWritable();
    if (d->editing())
        post();
    d->writeTransaction()->handle(); // a clear error before anything is sent
    int failed = 0;
    auto tooMany = [&] { return maxErrors >= 0 && failed > maxErrors; };
    for (auto& [pos, row] : d->deleted) {
        RowChange& change = d->changeOf(row);
        try {
            std::vector<QVariant> values = change.values;
            d->writeRow(row, RowStatus::Deleted, values);
            change.error.clear();
        } catch (const Error& e) {
            change.error = e.message();
            change.failure = std::current_exception();
            if (++failed, tooMany())
                return failed;
        }
    }
    for (size_t i = 0; i < d->rows.size(); ++i) {
        Row& row = d->rows[i];
        if (row.status() == RowStatus::Unchanged || row.unposted())
            continue;
        RowChange& change = *row.change;
        std::vector<QVariant> values = change.values;
        try {
            d->writeRow(row, change.status, values);
            change.values = std::move(values);
            change.error.clear();
        } catch (const Error& e) {
            change.error = e.message();
            change.failure = std::current_exception();
            ++failed;
        }
        emit rowChanged(int(i));
        if (tooMany())
            break;
    }
    return failed;
}

void Query::commitUpdates()
{
    d->deleted.clear();
    for (size_t i = 0; i < d->rows.size(); ++i) {
        Row& row = d->rows[i];
        if (row.status() == RowStatus::Unchanged || row.unposted())
            continue;
        RowChange& change = *row.change;
        change.original = change.values;
        change.status = RowStatus::Unchanged;
        change.error.clear();
        emit rowChanged(int(i));
    }
}

void Query::cancelUpdates()
{
    if (d->editing())
        cancel();
    const int before = d->current;
    for (int i = int(d->rows.size()) - 1; i >= 0; --i) {
        Row& row = d->rows[size_t(i)];
        if (row.status() == RowStatus::Inserted) {
            emit aboutToRemoveRow(i);
            d->rows.erase(d->rows.begin() + i);
            if (d->current > i || d->current >= int(d->rows.size()))
                --d->current;
            emit rowRemoved(i);
        } else if (row.status() == RowStatus::Modified) {
            d->restoreOriginal(row);
            emit rowChanged(i);
        }
    }
    while (!d->deleted.empty()) {
        auto [pos, row] = std::move(d->deleted.back());
        d->deleted.pop_back();
        pos = qMin(pos, int(d->rows.size()));
        d->restoreOriginal(row);
        emit aboutToInsertRow(pos);
        d->rows.insert(d->rows.begin() + pos, std::move(row));
        if (d->current >= pos)
            ++d->current;
        emit rowInserted(pos);
    }
    if (d->current < 0 && !d->rows.empty())
        d->current = 0;
    if (d->current != before)
        emit currentChanged(d->current);
}

QString Query::rowError(int row) const
{
    if (row < 0 || row >= int(d->rows.size()))
        return {};
    const Row& r = d->rows[size_t(row)];
    return r.change ? r.change->error : QString();
}

QString Query::currentRowError() const
{
    return rowError(d->current);
}

QString Query::firstUpdateError() const
{
    for (const auto& entry : d->deleted) {
        if (entry.second.change && !entry.second.change->error.isEmpty())
            return entry.second.change->error;
    }
    for (const Row& row : d->rows) {
        if (row.change && !row.change->error.isEmpty())
            return row.change->error;
    }
    return {};
}

namespace {

std::exception_ptr failureOf(const RowChange* change)
{
    if (!change || change->error.isEmpty())
        return {};
    return change->failure ? change->failure : std::make_exception_ptr(Error(change->error));
}

} // namespace

std::exception_ptr Query::currentRowFailure() const
{
    if (d->current < 0 || d->current >= int(d->rows.size()))
        return {};
    return failureOf(d->rows[size_t(d->current)].change.get());
}

std::exception_ptr Query::firstUpdateFailure() const
{
    for (const auto& entry : d->deleted) {
        if (std::exception_ptr failure = failureOf(entry.second.change.get()))
            return failure;
    }
    for (const Row& row : d->rows) {
        if (std::exception_ptr failure = failureOf(row.change.get()))
            return failure;
    }
    return {};
}

void Query::addDataLink(DataLink* link)
{
    if (std::find(d->links.begin(), d->links.end(), link) == d->links.end())
        d->links.push_back(link);
}

void Query::removeDataLink(DataLink* link)
{
    d->links.erase(std::remove(d->links.begin(), d->links.end(), link), d->links.end());
}

QVariant Query::currentValue(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    if (d->editing())
        return d->resolve(d->buffer[size_t(fieldIndex)]);
    return value(d->current, fieldIndex);
}

void Query::setCurrentValue(int fieldIndex, const QVariant& value)
{
    if (!d->editing())
        throw d->error(QCoreApplication::translate("db", "Dataset not in edit or insert mode"));
    const FieldDef& def = fieldDef(fieldIndex);
    if (def.readOnly)
        throw d->error(
            QCoreApplication::translate("db", "Field '%1' cannot be modified").arg(def.displayLabel));
    QVariant v = value;
    if (!v.isNull()) {
        bool ok = true;
        switch (def.type) {
        case FieldType::Integer:
            v = v.toInt(&ok);
            break;
        case FieldType::Float:
            v = v.toDouble(&ok);
            break;
        case FieldType::FixedChar:
            v = trimRight(v.toString());
            break;
        case FieldType::String:
        case FieldType::Memo:
            v = v.toString();
            break;
        case FieldType::Timestamp:
            if (v.typeId() == QMetaType::Double)
                v = toQDateTime(v.toDouble());
            else if (v.metaType() == QMetaType::fromType<SqlTimestamp>())
                v = toQDateTime(v.value<SqlTimestamp>());
            else
                v = v.toDateTime();
            break;
        }
        if (!ok)
            throw d->error(QCoreApplication::translate("db", "'%1' is not a valid value for field '%2'")
                               .arg(value.toString(), def.displayLabel));
    }
    d->buffer[size_t(fieldIndex)] = v;
    emit rowChanged(d->current);
}

} // namespace db
