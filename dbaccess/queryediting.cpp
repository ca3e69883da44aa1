// The editing half of db::Query: the edit buffer, posting, deleting and the cached updates.
#include "query.h"

#include "queryimpl.h"
#include "transaction.h"

#include <QCoreApplication>

namespace db {

void Query::edit()
{
    d->checkWritable();
    if (d->editing())
        return;
    // With no row to edit, an edit turns into an insert, so the query ends up in State::Insert at
    // row 0 rather than in State::Edit.
    if (d->rows.empty()) {
        insert();
        return;
    }
    // The buffer starts from the row's present values. The row itself stays as it is until post(),
    // which is why cancel() only has to clear the buffer.
    d->buffer.start(d->rows.valuesOf(d->rows.at(d->current)));
    d->setState(State::Edit);
}

void Query::insert()
{
    d->checkWritable();
    // An edit still open is posted first. If that post throws, no row is added and the edit stays
    // open.
    if (d->editing())
        post();
    // The new row goes in at the current position: with row 4 current it becomes row 4 and the old
    // one moves to 5. With no current row (-1) it goes to 0.
    const int pos = d->current < 0 ? 0 : d->current;
    Row row;
    row.change = std::make_unique<RowChange>();
    row.change->values.resize(d->fields.size());
    row.change->status = RowStatus::Inserted;
    row.change->unposted = true;
    emit aboutToInsertRow(pos);
    d->rows.insert(pos, std::move(row));
    // Buffer, current row and state are all set before rowInserted goes out, because its slots may
    // read the query and must find the new row there.
    d->buffer.startEmpty();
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
    // The links run before the required check and before the buffer is read, so what they put into
    // the buffer still counts. The loop walks a copy, so a change to the list during updateData()
    // does not disturb its iterators.
    for (DataLink* link : std::vector<DataLink*>(d->links))
        link->updateData();
    if (d->checkRequired)
        d->buffer.checkRequired(d->writer.generatorField());
    Row& row = d->rows.at(d->current);
    // Cached, the change only stays with the row until applyUpdates(); nothing is sent here.
    if (d->cached) {
        RowChange& change = d->rows.changeOf(row);
        change.values = d->buffer.values();
        // A row inserted, posted and then edited again arrives here in State::Edit with status
        // Inserted, and keeps it: the server does not have the row yet, so it must still go out as
        // an insert. Only an Unchanged row becomes Modified.
        if (d->state == State::Insert)
            change.status = RowStatus::Inserted;
        else if (change.status == RowStatus::Unchanged)
            change.status = RowStatus::Modified;
        change.unposted = false;
    } else {
        std::vector<QVariant> values = d->buffer.values();
        // If the write throws, buffer and state are untouched, so the user is still editing and
        // can correct the values and post again. On success the values now include those the
        // server set.
        d->writeRow(row, d->state == State::Insert ? RowStatus::Inserted : RowStatus::Modified, values);
        RowChange& change = d->rows.changeOf(row);
        change.values = values;
        // The written values become the row's new original, against which the next edit is made.
        // They are moved only after the line above has copied them.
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
        d->rows.erase(pos);
        d->buffer.clear();
        // The row that moves up becomes current, or the new last one: cancelling row 2 of 3 leaves
        // two rows, so qMin(2, 1) gives 1. Removing the only row gives -1.
        d->current = d->rows.empty() ? -1 : qMin(pos, d->rows.size() - 1);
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
    // A row still being inserted was never posted, so dropping it is all the deletion needs.
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    // Values typed but not posted are discarded, so the deletion works with the row's stored
    // values.
    if (d->state == State::Edit)
        cancel();
    if (d->rows.empty())
        throw d->error(
            QCoreApplication::translate("db", "Cannot perform this operation on an empty dataset"));
    const int pos = d->current;
    Row& row = d->rows.at(pos);
    // Both branches come before the first signal and before erase(): they need the row, and if the
    // write throws, the row stays in the list.
    if (d->cached) {
        d->changes.logDeletion(pos, row);
    } else {
        std::vector<QVariant> values = d->rows.valuesOf(row);
        d->writeRow(row, RowStatus::Deleted, values);
    }
    emit aboutToRemoveRow(pos);
    d->rows.erase(pos);
    d->current = d->rows.empty() ? -1 : qMin(pos, d->rows.size() - 1);
    emit rowRemoved(pos);
    emit currentChanged(d->current);
}

void Query::setCachedUpdates(bool on)
{
    if (on == d->cached)
        return;
    // Once caching is off, post() writes straight to the server, so changes still waiting in the
    // log would be mixed with direct writes.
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
    return d->changes.pending();
}

int Query::applyUpdates(int maxErrors)
{
    d->checkWritable();
    // The open edit is posted into the log first, so it is applied along with the rest.
    if (d->editing())
        post();
    d->writeTransaction()->handle(); // a clear error before anything is sent
    // The values are passed by reference so that what the server sets while writing gets back to
    // the change log.
    return d->changes.apply(maxErrors, [this](const Row& row, RowStatus kind, std::vector<QVariant>& values) {
        d->writeRow(row, kind, values);
    });
}

void Query::commitUpdates()
{
    d->changes.commit();
}

void Query::cancelUpdates()
{
    // This comes before the log is cancelled, so no open buffer or half-inserted row is left
    // pointing into rows that the log may change.
    if (d->editing())
        cancel();
    d->changes.cancel();
}

QString Query::rowError(int row) const
{
    if (!d->rows.contains(row))
        return {};
    const Row& r = d->rows.at(row);
    return r.change ? r.change->error : QString();
}

QString Query::currentRowError() const
{
    return rowError(d->current);
}

QString Query::firstUpdateError() const
{
    return d->changes.firstError();
}

std::exception_ptr Query::currentRowFailure() const
{
    if (!d->rows.contains(d->current))
        return {};
    return ChangeLog::failureOf(d->rows.at(d->current).change.get());
}

std::exception_ptr Query::firstUpdateFailure() const
{
    return d->changes.firstFailure();
}

QVariant Query::currentValue(int fieldIndex) const
{
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    // During an edit the buffer holds the newest values; the row still has the old ones until
    // post().
    if (d->editing())
        return d->blobs.resolve(d->buffer.at(fieldIndex));
    return value(d->current, fieldIndex);
}

void Query::setCurrentValue(int fieldIndex, const QVariant& value)
{
    if (!d->editing())
        throw d->error(QCoreApplication::translate("db", "Dataset not in edit or insert mode"));
    d->buffer.set(fieldIndex, value, d->prefix());
    emit rowChanged(d->current);
}

} // namespace db
