#pragma once

#include <QVariant>
#include <vector>

namespace db {

class Query;

// The values of a list query's key fields in its current row: what finds that row again after the
// list is read anew. A row is the same when every key field holds the same value.
class RowKey
{
public:
    // Null when the query has no key field, no current row or a key field without a value.
    static RowKey ofCurrentRow(const Query& query);
    bool isNull() const { return m_values.empty(); }

    bool matches(const Query& query, int row) const;
    // The row with this key among as many rows as the list had fetched before it was read anew and one
    // block more (fetching on that far, never through the whole rest of a long list); -1 when none.
    int findAgain(Query& query, int fetchedBefore) const;

private:
    std::vector<int> m_fields;
    std::vector<QVariant> m_values;
};

} // namespace db
