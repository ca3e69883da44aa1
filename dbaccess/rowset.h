#pragma once

#include "query.h"
#include "rowstore.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <vector>

namespace db {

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
    Row(const Row& other);
    Row& operator=(const Row& other);

    Query::RowStatus status() const { return change ? change->status : Query::RowStatus::Unchanged; }
    bool unposted() const { return change && change->unposted; }
};

// The rows of a list query in their order: fetched ones point into the row store, and a row's values
// are those of its change once it has one.
class RowSet
{
public:
    explicit RowSet(const std::vector<FieldDef>& fields) : m_fields(fields) {}

    int size() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    bool contains(int row) const { return row >= 0 && row < size(); }
    Row& at(int row) { return m_rows[size_t(row)]; }
    const Row& at(int row) const { return m_rows[size_t(row)]; }
    const std::vector<Row>& rows() const { return m_rows; }

    // Rows of packed values from the store's last block, in their order.
    static std::vector<Row> packedRows(const std::vector<const unsigned char*>& packed);
    // The rows of a fresh read, packed in its store, in place of all rows.
    void replace(std::vector<Row> rows, RowStore store);
    void append(std::vector<Row> rows);
    void insert(int pos, Row row);
    void erase(int pos);
    void clear(); // the rows and their store
    RowStore& store() { return m_store; }

    QVariant packedValue(const Row& row, int field) const;
    QVariant valueOf(const Row& row, int field) const;
    QVariant originalOf(const Row& row, int field) const;
    std::vector<QVariant> valuesOf(const Row& row) const;
    RowChange& changeOf(Row& row) const;
    // The values as last read or committed become the current ones again.
    void restoreOriginal(Row& row) const;

private:
    const std::vector<FieldDef>& m_fields;
    RowStore m_store;
    std::vector<Row> m_rows;
};

} // namespace db
