/*
 * Keeps a list's rows, where a value comes from the row's change once it has one and otherwise
 * from the packed bytes, decoded at each request. An edit goes through changeOf, which first
 * copies the values out of the store, and restoreOriginal takes it back. Packed pointers lead into
 * the store's blocks, so rows and store are replaced and cleared together.
 */
#include "rowset.h"

namespace db {

Row::Row(const Row& other)
    : packed(other.packed), change(other.change ? std::make_unique<RowChange>(*other.change) : nullptr)
{
}

Row& Row::operator=(const Row& other)
{
    // The temporary makes this a move assignment, so the operator does not call itself, and the
    // copy is complete before the old change is released.
    if (this != &other)
        *this = Row(other);
    return *this;
}

std::vector<Row> RowSet::packedRows(const std::vector<const unsigned char*>& packed)
{
    std::vector<Row> rows;
    rows.reserve(packed.size());
    for (const unsigned char* values : packed)
        rows.emplace_back(values);
    return rows;
}

void RowSet::replace(std::vector<Row> rows, RowStore store)
{
    m_rows = std::move(rows);
    m_store = std::move(store);
}

void RowSet::append(std::vector<Row> rows)
{
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

void RowSet::insert(int pos, Row row)
{
    m_rows.insert(m_rows.begin() + pos, std::move(row));
}

void RowSet::erase(int pos)
{
    m_rows.erase(m_rows.begin() + pos);
}

void RowSet::clear()
{
    m_rows.clear();
    m_store = RowStore();
}

QVariant RowSet::packedValue(const Row& row, int field) const
{
    return fieldValue(m_fields[size_t(field)].type, m_store.value(row.packed, field));
}

QVariant RowSet::valueOf(const Row& row, int field) const
{
    return row.change ? row.change->values[size_t(field)] : packedValue(row, field);
}

QVariant RowSet::originalOf(const Row& row, int field) const
{
    if (row.change && !row.change->original.empty())
        return row.change->original[size_t(field)];
    return packedValue(row, field);
}

std::vector<QVariant> RowSet::valuesOf(const Row& row) const
{
    if (row.change)
        return row.change->values;
    std::vector<QVariant> values;
    values.reserve(m_fields.size());
    for (int f = 0; f < int(m_fields.size()); ++f)
        values.push_back(packedValue(row, f));
    return values;
}

RowChange& RowSet::changeOf(Row& row) const
{
    if (!row.change) {
        auto change = std::make_unique<RowChange>();
        // Filled before it is attached to the row, as valuesOf would otherwise read the new, still
        // empty change. The original stays empty, which marks the packed values as the committed
        // ones.
        change->values = valuesOf(row);
        row.change = std::move(change);
    }
    return *row.change;
}

void RowSet::restoreOriginal(Row& row) const
{
    if (!row.change)
        return;
    // Without an original of its own the row falls back to its packed values by dropping the
    // change. With one, the change must stay, since the packed values no longer count.
    if (row.change->original.empty()) {
        row.change.reset();
        return;
    }
    row.change->values = row.change->original;
    row.change->status = Query::RowStatus::Unchanged;
    row.change->error.clear();
}

} // namespace db
