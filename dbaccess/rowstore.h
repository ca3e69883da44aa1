#pragma once

#include <QVariant>
#include <memory>
#include <vector>

namespace db {

class Client;
class Statement;

// The rows a list query fetched, kept compactly: each fetched block of rows lies in one buffer with
// the values packed as the server sent them (a null mask, numbers in their binary form, texts as
// UTF-8 with their length), turned into QVariants only when asked for. A row points into its block.
class RowStore
{
public:
    RowStore() = default;
    // columnOfField: for each field of the query, the statement's output column that holds it.
    RowStore(const Statement& statement, const std::vector<int>& columnOfField);
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    // Packs the statement's current output message as a row of the block being filled.
    void add(const unsigned char* message);
    // Closes the block being filled and returns where its rows lie, in the order they were added.
    std::vector<const unsigned char*> takeBlock();

    // A packed row's value of a field, as the statement would have decoded it.
    QVariant value(const unsigned char* row, int field) const;
    int fieldCount() const { return int(m_fields.size()); }

private:
    struct Packing
    {
        unsigned type;
        int scale;
        unsigned charSet;
        unsigned length; // the column's length in bytes
        unsigned chars;  // a CHAR column's length in characters
        unsigned offset;
        unsigned nullOffset;
    };
    const unsigned char* locate(const unsigned char* row, int field) const; // null for a null value

    Client* m_client = nullptr;
    std::vector<Packing> m_fields;
    unsigned m_maskBytes = 0;
    std::vector<unsigned char> m_filling;
    std::vector<size_t> m_starts; // of the rows in m_filling
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
};

} // namespace db
