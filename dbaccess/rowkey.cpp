/*
 * Remembers the key values of a query's current row and finds that row again among the rows loaded
 * later, fetching more blocks as the search needs them.
 */
#include "rowkey.h"

#include "query.h"

namespace db {

RowKey RowKey::ofCurrentRow(const Query& query)
{
    RowKey key;
    const int row = query.recNo();
    if (row < 0)
        return key;
    for (int f = 0; f < query.fieldCount(); ++f) {
        if (!query.fieldDef(f).key)
            continue;
        const QVariant value = query.value(row, f);
        // A null cannot identify a row, so one null key field makes the whole key empty.
        if (value.isNull())
            return {};
        key.m_fields.push_back(f);
        key.m_values.push_back(value);
    }
    return key;
}

bool RowKey::matches(const Query& query, int row) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QVariant value = query.value(row, m_fields[i]);
        if (value.isNull() || value != m_values[i])
            return false;
    }
    return true;
}

int RowKey::findAgain(Query& query, int fetchedBefore) const
{
    // A key without fields would match the first row it met.
    if (isNull())
        return -1;
    // The search goes at most one block past the rows read before, so a row that has vanished does
    // not pull in the whole result.
    const int reach = fetchedBefore + Query::FetchBlock;
    for (int row = 0; row < reach; ++row) {
        if (row >= query.recordCount() && query.canFetchMore())
            query.fetchMore();
        if (row >= query.recordCount())
            break;
        if (matches(query, row))
            return row;
    }
    return -1;
}

} // namespace db
