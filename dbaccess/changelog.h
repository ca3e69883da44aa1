#pragma once

#include "rowset.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace db {

// The cached updates of a list query: the rows it changed keep their status in the row set, the rows
// it deleted wait here with their former places until the updates are written, committed or dropped.
// Changes of the rows are told through the query's signals, each announced before it is made.
class ChangeLog
{
public:
    // Writes a row through the update set; the values the write set come back in values.
    using WriteRow =
        std::function<void(const Row& row, Query::RowStatus kind, std::vector<QVariant>& values)>;

    ChangeLog(Query* query, RowSet& rows, int& current) : m_query(query), m_rows(rows), m_current(current) {}

    void clear() { m_deleted.clear(); }
    // The row at pos is deleted, to be written with the other updates (a row inserted since the
    // last commit just goes).
    void logDeletion(int pos, const Row& row);
    bool pending() const;
    int apply(int maxErrors, const WriteRow& write);
    void commit();
    // Every logged change is dropped: new rows go, changed ones take their values as read, deleted
    // ones come back in their places.
    void cancel();

    QString firstError() const;
    std::exception_ptr firstFailure() const;
    static std::exception_ptr failureOf(const RowChange* change);

private:
    bool applyDeletions(int maxErrors, int& failed, const WriteRow& write);
    void dropInsertedAndModified();
    void restoreDeleted();
    const RowChange* firstFailed() const; // of the deleted rows first, then in the rows' order

    Query* m_query;
    RowSet& m_rows;
    int& m_current;
    std::vector<std::pair<int, Row>> m_deleted;
};

} // namespace db
