/*
 * Loads a query's rows and writes single row changes to the server. read() prepares and runs the
 * statement, gathers the first block apart from the rows on show, then swaps rows, fields and
 * state between aboutToReset and reset. writeRow() goes the other way and hands values set by the
 * server back to its caller. Both look up their connection and transactions at each call, and a
 * missing one ends in an error that begins with the query's name, if it has one.
 */
#include "queryimpl.h"

#include "blob.h"
#include "cancellation.h"
#include "connection.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <optional>

namespace db {

Query::Impl::Impl(Query* query)
    : q(query), masterLink(query,
                           [this] {
                               // read() replaces the rows and clears the buffer, so an open edit
                               // is cancelled first, with its signals, while its row still exists.
                               if (editing())
                                   q->cancel();
                               read();
                           }),
      blobs(rows, [this](const BlobId& blob) {
          Transaction* t = readTransaction();
          return readBlob(conn(), t->handle(), blob);
      })
{
}

QString Query::Impl::prefix() const
{
    return q->objectName().isEmpty() ? QString() : q->objectName() + QStringLiteral(": ");
}

Connection* Query::Impl::conn() const
{
    // The query's own connection wins; without one, the transaction's is used.
    Connection* c = connection ? connection.data() : (transaction ? transaction->connection() : nullptr);
    if (!c)
        throw error(QCoreApplication::translate("db", "Connection is not open"));
    if (!c->isOpen())
        c->throwNotOpen(prefix());
    return c;
}

Transaction* Query::Impl::readTransaction() const
{
    if (!transaction)
        throw error(QCoreApplication::translate("db", "No transaction is set"));
    return transaction;
}

Transaction* Query::Impl::writeTransaction() const
{
    // Without an update transaction of its own, the query writes in the transaction it reads in.
    return updateTransaction ? updateTransaction.data() : readTransaction();
}

void Query::Impl::checkActive() const
{
    if (!active)
        throw error(QCoreApplication::translate("db", "Cannot perform this operation on a closed dataset"));
}

void Query::Impl::checkWritable() const
{
    checkActive();
    if (readOnly)
        throw error(QCoreApplication::translate("db", "Cannot modify a read-only dataset"));
}

void Query::Impl::setState(State s)
{
    if (state == s)
        return;
    state = s;
    emit q->stateChanged(s);
}

void Query::Impl::prepare()
{
    Connection* c = conn();
    Firebird::ITransaction* tr = readTransaction()->handle();
    // A null list makes the statement use all its own columns. The connection is watched only
    // after a new preparation; otherwise the existing watches still fit.
    if (statement.prepare(c, tr, fieldsDeclared ? &fields : nullptr, prefix()))
        watch(c);
}

void Query::Impl::watch(Connection* c)
{
    // The old watches go first. Otherwise closing a connection used earlier would still close this
    // query, and each new preparation would add another handler.
    QObject::disconnect(closeWatch);
    QObject::disconnect(dropWatch);
    closeWatch = QObject::connect(c, &Connection::aboutToClose, q, [this] {
        q->close();
        statement.drop();
    });
    // The rows stay for the windows to show; the next read prepares the statement again.
    dropWatch = QObject::connect(c, &Connection::aboutToDrop, q, [this] { statement.drop(); });
}

std::vector<Row> Query::Impl::fetchBlock(RowStore& into, std::exception_ptr& failure)
{
    return RowSet::packedRows(statement.fetchBlock(into, FetchBlock, failure));
}

void Query::Impl::read()
{
    // Asked again while its rows are on their way (a window activated meanwhile, say): the read that
    // runs gives the list as it now stands.
    if (reading)
        throw cancelledError();
    // The master's values must be in the parameters before open() sends them.
    if (masterLink.master())
        masterLink.setParams(params);
    std::exception_ptr failure;
    std::optional<RowStore> fresh;
    std::vector<Row> first;
    {
        // The flag falls back when the block is left, also by an exception; otherwise each later
        // read would be refused.
        const QScopedValueRollback whileReading(reading, true);
        prepare();
        Firebird::ITransaction* tr = readTransaction()->handle();
        statement.open(tr, params);
        // The store takes its layout from the prepared statement, so it can only be made after
        // prepare().
        fresh.emplace(statement.newStore());
        first = fetchBlock(*fresh, failure);
    }
    // A failure in the first block discards the rows that did arrive. Up to here the fields, rows
    // and state are untouched, so the old list stays in place.
    if (failure)
        std::rethrow_exception(failure);
    emit q->aboutToReset();
    // The fields change inside the reset, since models rebuild their columns from them when reset
    // is emitted.
    if (!fieldsDeclared)
        fields = statement.columns();
    // Cached changes belong to the rows being replaced and are forgotten with them.
    changes.clear();
    rows.replace(std::move(first), std::move(*fresh));
    buffer.clear();
    current = rows.empty() ? -1 : 0;
    const bool wasActive = active;
    active = true;
    state = State::Browse;
    emit q->reset();
    // Reading again while active counts as a refresh: listeners get reset and currentChanged, but
    // not opened.
    if (!wasActive) {
        emit q->opened();
        emit q->stateChanged(state);
    }
    emit q->currentChanged(current);
}

void Query::Impl::writeRow(const Row& row, RowStatus kind, std::vector<QVariant>& values)
{
    Transaction* t = writeTransaction();
    t->handle(); // a clear error before anything else
    const RowWriter::Written written = writer.write(
        conn(), t, kind,
        [&](int f, bool original) {
            // The writer asks for values field by field: the original ones from the row store, the
            // new ones from the caller.
            QVariant v = original ? rows.originalOf(row, f) : values[size_t(f)];
            return blobs.resolve(v);
        },
        prefix());
    // If the server gives field 0 the key 42, values[0] becomes 42, and post() then stores it in
    // the row.
    for (const auto& [f, value] : written)
        values[size_t(f)] = value;
}

void Query::Impl::moveTo(int row)
{
    if (row == current)
        return;
    current = row;
    emit q->currentChanged(current);
}

} // namespace db
