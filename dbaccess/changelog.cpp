/*
 * Writes a list query's cached edits through a callback, then takes them as done or undoes them.
 * Edited rows carry their change record in the shared row set, while deleted rows wait in a list
 * in the order of their deletion. The usual round is apply, then commit or cancel; apply alone
 * leaves the statuses as they are, so a second apply writes the same rows again. The current
 * position is shared by reference and is moved along with the rows.
 */
#include "changelog.h"

#include "error.h"

#include <algorithm>

namespace db {

using RowStatus = Query::RowStatus;

void ChangeLog::logDeletion(int pos, const Row& row)
{
    if (row.status() == RowStatus::Inserted)
        return;
    Row gone = row;
    m_rows.changeOf(gone).status = RowStatus::Deleted;
    m_deleted.emplace_back(pos, std::move(gone));
}

bool ChangeLog::pending() const
{
    if (!m_deleted.empty())
        return true;
    // Unposted rows do not count, as apply and commit pass over them too.
    const std::vector<Row>& rows = m_rows.rows();
    return std::any_of(rows.begin(), rows.end(),
                       [](const Row& r) { return r.status() != RowStatus::Unchanged && !r.unposted(); });
}

// false when the deletions that failed are more than maxErrors.
bool ChangeLog::applyDeletions(int maxErrors, int& failed, const WriteRow& write)
{
    for (auto& [pos, row] : m_deleted) {
        RowChange& change = m_rows.changeOf(row);
        try {
            std::vector<QVariant> values = change.values;
            write(row, RowStatus::Deleted, values);
            change.error.clear();
        } catch (const Error& e) {
            change.error = e.message();
            change.failure = std::current_exception();
            // The count goes up before the test: with maxErrors 0 the first failure gives 1 > 0
            // and stops, with 2 the third one does, and a negative limit never stops.
            if (++failed, maxErrors >= 0 && failed > maxErrors)
                return false;
        }
    }
    return true;
}

int ChangeLog::apply(int maxErrors, const WriteRow& write)
{
    int failed = 0;
    if (!applyDeletions(maxErrors, failed, write))
        return failed;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows.at(i);
        if (row.status() == RowStatus::Unchanged || row.unposted())
            continue;
        RowChange& change = *row.change;
        // The write fills a copy, so one that fails halfway leaves the row's own values as they
        // were.
        std::vector<QVariant> values = change.values;
        try {
            write(row, change.status, values);
            change.values = std::move(values);
            change.error.clear();
        } catch (const Error& e) {
            change.error = e.message();
            change.failure = std::current_exception();
            ++failed;
        }
        emit m_query->rowChanged(i);
        if (maxErrors >= 0 && failed > maxErrors)
            break;
    }
    return failed;
}

void ChangeLog::commit()
{
    m_deleted.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows.at(i);
        if (row.status() == RowStatus::Unchanged || row.unposted())
            continue;
        RowChange& change = *row.change;
        // The written values become what a later cancel goes back to. Errors are not looked at
        // here, so the caller decides from apply's count whether to commit.
        change.original = change.values;
        change.status = RowStatus::Unchanged;
        change.error.clear();
        emit m_query->rowChanged(i);
    }
}

void ChangeLog::dropInsertedAndModified()
{
    // Backwards, so that an erased row does not shift the ones still to be visited.
    for (int i = m_rows.size() - 1; i >= 0; --i) {
        Row& row = m_rows.at(i);
        if (row.status() == RowStatus::Inserted) {
            emit m_query->aboutToRemoveRow(i);
            m_rows.erase(i);
            // With three rows and the last one current, erasing it leaves 2 >= 2, so the position
            // becomes 1; erasing the only row gives -1.
            if (m_current > i || m_current >= m_rows.size())
                --m_current;
            emit m_query->rowRemoved(i);
        } else if (row.status() == RowStatus::Modified) {
            m_rows.restoreOriginal(row);
            emit m_query->rowChanged(i);
        }
    }
}

void ChangeLog::restoreDeleted()
{
    // Last deleted, first restored, since each place was noted after the earlier deletions. From A
    // B C, deleting A and then B logs place 0 twice; B goes back first, then A before it, which
    // gives A B C again.
    while (!m_deleted.empty()) {
        auto [pos, row] = std::move(m_deleted.back());
        m_deleted.pop_back();
        pos = qMin(pos, m_rows.size());
        m_rows.restoreOriginal(row);
        emit m_query->aboutToInsertRow(pos);
        m_rows.insert(pos, std::move(row));
        if (m_current >= pos)
            ++m_current;
        emit m_query->rowInserted(pos);
    }
}

void ChangeLog::cancel()
{
    const int before = m_current;
    dropInsertedAndModified();
    restoreDeleted();
    if (m_current < 0 && !m_rows.empty())
        m_current = 0;
    if (m_current != before)
        emit m_query->currentChanged(m_current);
}

std::exception_ptr ChangeLog::failureOf(const RowChange* change)
{
    // The error text decides: a successful write clears only that and may leave an older exception
    // in failure.
    if (!change || change->error.isEmpty())
        return {};
    return change->failure ? change->failure : std::make_exception_ptr(Error(change->error));
}

const RowChange* ChangeLog::firstFailed() const
{
    for (const auto& entry : m_deleted) {
        if (entry.second.change && !entry.second.change->error.isEmpty())
            return entry.second.change.get();
    }
    for (const Row& row : m_rows.rows()) {
        if (row.change && !row.change->error.isEmpty())
            return row.change.get();
    }
    return nullptr;
}

QString ChangeLog::firstError() const
{
    const RowChange* failed = firstFailed();
    return failed ? failed->error : QString();
}

std::exception_ptr ChangeLog::firstFailure() const
{
    return failureOf(firstFailed());
}

} // namespace db
