#include "query.h"

#include "busy.h"
#include "command.h"
#include "connection.h"
#include "fb.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstring>

namespace db {

namespace {

struct Row
{
    std::vector<QVariant> values;   // as the program sees them now
    std::vector<QVariant> original; // as read from the database (or as last committed)
    Query::RowStatus status = Query::RowStatus::Unchanged;
    bool unposted = false; // a new row being inserted, not posted yet
    QString error;
};

QString trimRight(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == u' ')
        --end;
    return s.left(end);
}

bool isBlob(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<BlobId>();
}

// The parameters' names in the order of their "?" in the parsed text.
std::vector<QString> namesOf(const Params& params)
{
    std::vector<QString> names;
    for (int index : params.positions())
        names.push_back(params.at(index).name);
    return names;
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
    UpdateSql updateSql;
    QString generatorField, generatorName;
    bool checkRequired = true;
    bool readOnly = false;
    QPointer<Query> master;
    QStringList masterFields;
    std::vector<QMetaObject::Connection> masterWatch;
    std::vector<QVariant> masterValues;
    bool masterReset = false;

    std::unique_ptr<Statement> statement;
    std::unique_ptr<Statement> retired; // the statement a requery replaced, freed right after
    Connection* preparedOn = nullptr;
    std::vector<int> columnOfField;
    bool active = false;
    mutable std::vector<Row> rows;
    std::vector<std::pair<int, Row>> deleted;
    int current = -1;
    State state = State::Inactive;
    mutable std::vector<QVariant> buffer;
    bool cached = false;
    std::vector<DataLink*> links;
    QMetaObject::Connection readWatch, closeWatch, dropWatch;

    explicit Impl(Query* query) : q(query) {}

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

    QVariant convert(int f, const QVariant& raw) const
    {
        if (raw.isNull() || isBlob(raw))
            return raw;
        switch (fields[size_t(f)].type) {
        case FieldType::Integer: {
            qlonglong n = raw.toLongLong();
            return n >= INT_MIN && n <= INT_MAX ? QVariant(int(n)) : QVariant(n);
        }
        case FieldType::Float:
            return raw.toDouble();
        case FieldType::String:
        case FieldType::Memo:
            return raw.typeId() == QMetaType::QByteArray ? raw : QVariant(raw.toString());
        case FieldType::FixedChar:
            return trimRight(raw.toString());
        case FieldType::Timestamp:
            if (raw.typeId() == QMetaType::QDate)
                return QDateTime(raw.toDate(), QTime(0, 0), Qt::UTC);
            if (raw.typeId() == QMetaType::QTime)
                return QDateTime(QDate(1899, 12, 30), raw.toTime(), Qt::UTC);
            return raw;
        }
        return raw;
    }

    void prepare()
    {
        Connection* c = conn();
        Firebird::ITransaction* tr = readTransaction()->handle();
        if (statement && preparedOn == c)
            return;
        statement.reset();
        auto st = std::make_unique<Statement>(c, tr, parsed);
        if (!fieldsDeclared) {
            fields.clear();
            for (int i = 0; i < st->columnCount(); ++i) {
                FieldDef def;
                def.name = st->columnName(i).toUpper();
                def.type = fieldTypeOf(*st, i);
                def.displayLabel = def.name;
                fields.push_back(def);
            }
        }
        std::vector<int> map;
        for (const FieldDef& def : fields) {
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

    void fetchInto(std::vector<Row>& into, int count)
    {
        // One busy period for the whole block, not one wait-cursor change per row.
        BusyScope busy;
        into.reserve(into.size() + size_t(count));
        std::vector<QVariant> raw;
        for (int n = 0; n < count && statement->fetch(raw); ++n) {
            Row row;
            row.values.resize(fields.size());
            for (size_t f = 0; f < fields.size(); ++f)
                row.values[f] = convert(int(f), raw[size_t(columnOfField[f])]);
            row.original = row.values;
            into.push_back(std::move(row));
        }
    }

    // Executes the statement and puts its first block in place of the rows.
    void read()
    {
        if (master)
            takeMasterValues();
        prepare();
        Firebird::ITransaction* tr = readTransaction()->handle();
        statement->open(tr, params.arguments());
        std::vector<Row> fresh;
        fetchInto(fresh, FetchBlock);
        emit q->aboutToReset();
        rows = std::move(fresh);
        deleted.clear();
        buffer.clear();
        current = rows.empty() ? -1 : 0;
        bool wasActive = active;
        active = true;
        state = State::Browse;
        emit q->reset();
        if (!wasActive) {
            emit q->opened();
            emit q->stateChanged(state);
        }
        emit q->currentChanged(current);
    }

    // The master's current values of the linked fields; nulls while it has no current row.
    std::vector<QVariant> currentMasterValues() const
    {
        std::vector<QVariant> values;
        for (const QString& name : masterFields) {
            QVariant v;
            if (master->isActive() && master->recNo() >= 0) {
                int f = master->fieldIndex(name);
                if (f >= 0)
                    v = master->currentValue(f);
            }
            values.push_back(v);
        }
        return values;
    }

    void takeMasterValues()
    {
        masterValues = currentMasterValues();
        for (qsizetype i = 0; i < masterFields.size(); ++i) {
            if (params.contains(masterFields[i]))
                params.setValue(masterFields[i], masterValues[size_t(i)]);
        }
        masterReset = false;
    }

    void masterMoved(bool force)
    {
        if (!active)
            return;
        try {
            if (!force && !masterReset && currentMasterValues() == masterValues)
                return;
            if (editing())
                q->cancel();
            read();
        } catch (const std::exception& e) {
            reportError(e);
        }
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

    // Runs the update set's statement for one row in the update transaction.
    void writeRow(Row& row, RowStatus kind)
    {
        Transaction* ut = writeTransaction();
        Firebird::ITransaction* tr = ut->handle();
        Connection* c = conn();
        const QStringList& lines = kind == RowStatus::Inserted   ? updateSql.insertSql
                                   : kind == RowStatus::Modified ? updateSql.modifySql
                                                                 : updateSql.deleteSql;
        if (lines.isEmpty()) {
            const char* what = kind == RowStatus::Inserted   ? "insert"
                               : kind == RowStatus::Modified ? "modify"
                                                             : "delete";
            throw error(QCoreApplication::translate("db", "No %1 statement is set").arg(QLatin1String(what)));
        }
        Params p;
        QString text = p.parse(lines.join(u'\n'));
        std::vector<int> currentField; // per parameter: the field whose current value it takes, or -1
        for (int i = 0; i < p.count(); ++i) {
            Params::Param& param = p.at(i);
            bool old = param.name.startsWith(QLatin1String("old_"), Qt::CaseInsensitive);
            bool isNew = param.name.startsWith(QLatin1String("new_"), Qt::CaseInsensitive);
            QString column = (old || isNew) ? param.name.mid(4) : param.name;
            int f = q->fieldIndex(column);
            if (f < 0)
                throw error(QCoreApplication::translate("db", "Field '%1' not found").arg(column));
            param.value = resolve(old ? row.original[size_t(f)] : row.values[size_t(f)]);
            currentField.push_back(old ? -1 : f);
        }
        if (kind == RowStatus::Inserted && !generatorName.isEmpty()) {
            int g = q->fieldIndex(generatorField);
            if (g < 0)
                throw error(QCoreApplication::translate("db", "Field '%1' not found").arg(generatorField));
            std::vector<QVariant> next = selectRow(
                c, ut, QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(generatorName));
            row.values[size_t(g)] = convert(g, next.empty() ? QVariant() : next[0]);
            for (int i = 0; i < p.count(); ++i) {
                if (currentField[size_t(i)] == g)
                    p.at(i).value = row.values[size_t(g)];
            }
        }
        Statement st(c, tr, text);
        st.setParamNames(namesOf(p));
        std::vector<QVariant> out = st.firstRow(tr, p.arguments());
        // In a snapshot a row that another user deleted and committed is simply not found: without
        // this the save or delete would pass for done.
        if (kind != RowStatus::Inserted && st.affectedRecords() == 0)
            throw Error(QCoreApplication::translate(
                "db", "The row was changed or deleted by another user. Refresh the list and try again."));
        for (int i = 0; i < int(out.size()); ++i) {
            int f = q->fieldIndex(st.columnName(i));
            if (f >= 0)
                row.values[size_t(f)] = convert(f, out[size_t(i)]);
        }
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
    for (auto& c : d->masterWatch)
        QObject::disconnect(c);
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
    d->fields = fields;
    d->fieldsDeclared = !fields.empty();
    d->statement.reset();
    d->preparedOn = nullptr;
}

void Query::setUpdateSql(const UpdateSql& sql)
{
    d->updateSql = sql;
}

void Query::setGenerator(const QString& fieldName, const QString& generatorName)
{
    d->generatorField = fieldName;
    d->generatorName = generatorName;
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
    for (auto& c : d->masterWatch)
        QObject::disconnect(c);
    d->masterWatch.clear();
    d->master = master;
    d->masterFields = masterFields;
    if (!master)
        return;
    d->masterWatch.push_back(
        connect(master, &Query::currentChanged, this, [this] { d->masterMoved(false); }));
    d->masterWatch.push_back(connect(master, &Query::reset, this, [this] { d->masterReset = true; }));
    d->masterWatch.push_back(connect(master, &Query::opened, this, [this] { d->masterMoved(true); }));
    d->masterWatch.push_back(connect(master, &Query::closed, this, [this] { d->masterMoved(true); }));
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
        (key >= 0 && d->current >= 0) ? d->rows[size_t(d->current)].values[size_t(key)] : QVariant();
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
            const QVariant& v = d->rows[r].values[size_t(key)];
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
    std::vector<Row> more;
    // Rows that arrived before a failure are kept too.
    auto append = [&] {
        if (more.empty())
            return false;
        int first = int(d->rows.size());
        std::move(more.begin(), more.end(), std::back_inserter(d->rows));
        emit rowsFetched(first, int(d->rows.size()) - 1);
        return true;
    };
    try {
        d->fetchInto(more, FetchBlock);
    } catch (...) {
        append();
        throw;
    }
    if (append() && d->current < 0)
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
            const QVariant& v = d->rows[r].values[size_t(f)];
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
    QVariant& v = r.values[size_t(fieldIndex)];
    if (isBlob(v)) {
        QVariant& o = r.original[size_t(fieldIndex)];
        bool same = false;
        if (isBlob(o)) {
            ISC_QUAD a = o.value<BlobId>().id, b = v.value<BlobId>().id;
            same = std::memcmp(&a, &b, sizeof a) == 0;
        }
        d->resolve(v);
        if (same)
            o = v;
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
    return d->rows[size_t(row)].status;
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
    d->buffer = d->rows[size_t(d->current)].values;
    d->setState(State::Edit);
}

void Query::insert()
{
    d->checkWritable();
    if (d->editing())
        post();
    int pos = d->current < 0 ? 0 : d->current;
    Row row;
    row.values.resize(d->fields.size());
    row.original.resize(d->fields.size());
    row.status = RowStatus::Inserted;
    row.unposted = true;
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
                def.name.compare(d->generatorField, Qt::CaseInsensitive) != 0)
                throw Error(
                    QCoreApplication::translate("db", "Field '%1' must have a value").arg(def.displayLabel));
        }
    }
    Row& row = d->rows[size_t(d->current)];
    if (d->cached) {
        row.values = d->buffer;
        if (d->state == State::Insert)
            row.status = RowStatus::Inserted;
        else if (row.status == RowStatus::Unchanged)
            row.status = RowStatus::Modified;
        row.unposted = false;
    } else {
        Row written = row;
        written.values = d->buffer;
        d->writeRow(written, d->state == State::Insert ? RowStatus::Inserted : RowStatus::Modified);
        row.values = written.values;
        row.original = row.values;
        row.status = RowStatus::Unchanged;
        row.unposted = false;
        row.error.clear();
    }
    d->buffer.clear();
    d->state = State::Browse;
    emit rowChanged(d->current);
    emit stateChanged(State::Browse);
}

void Query::cancel()
{
    if (d->state == State::Insert) {
        int pos = d->current;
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
    int pos = d->current;
    Row& row = d->rows[size_t(pos)];
    if (d->cached) {
        if (row.status != RowStatus::Inserted) {
            Row gone = row;
            gone.status = RowStatus::Deleted;
            d->deleted.emplace_back(pos, std::move(gone));
        }
    } else {
        d->writeRow(row, RowStatus::Deleted);
    }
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
                       [](const Row& r) { return r.status != RowStatus::Unchanged && !r.unposted; });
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
        try {
            d->writeRow(row, RowStatus::Deleted);
            row.error.clear();
        } catch (const Error& e) {
            row.error = e.message();
            if (++failed, tooMany())
                return failed;
        }
    }
    for (size_t i = 0; i < d->rows.size(); ++i) {
        Row& row = d->rows[i];
        if (row.status == RowStatus::Unchanged || row.unposted)
            continue;
        Row attempt = row;
        try {
            d->writeRow(attempt, row.status);
            row.values = attempt.values;
            row.error.clear();
        } catch (const Error& e) {
            row.error = e.message();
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
        if (row.status == RowStatus::Unchanged || row.unposted)
            continue;
        row.original = row.values;
        row.status = RowStatus::Unchanged;
        row.error.clear();
        emit rowChanged(int(i));
    }
}

void Query::cancelUpdates()
{
    if (d->editing())
        cancel();
    int before = d->current;
    for (int i = int(d->rows.size()) - 1; i >= 0; --i) {
        Row& row = d->rows[size_t(i)];
        if (row.status == RowStatus::Inserted) {
            d->rows.erase(d->rows.begin() + i);
            if (d->current > i || d->current >= int(d->rows.size()))
                --d->current;
            emit rowRemoved(i);
        } else if (row.status == RowStatus::Modified) {
            row.values = row.original;
            row.status = RowStatus::Unchanged;
            row.error.clear();
            emit rowChanged(i);
        }
    }
    while (!d->deleted.empty()) {
        auto [pos, row] = std::move(d->deleted.back());
        d->deleted.pop_back();
        pos = qMin(pos, int(d->rows.size()));
        row.status = RowStatus::Unchanged;
        row.values = row.original;
        row.error.clear();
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
    return d->rows[size_t(row)].error;
}

QString Query::currentRowError() const
{
    return rowError(d->current);
}

QString Query::firstUpdateError() const
{
    for (const auto& entry : d->deleted) {
        if (!entry.second.error.isEmpty())
            return entry.second.error;
    }
    for (const Row& row : d->rows) {
        if (!row.error.isEmpty())
            return row.error;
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
