/*
 * Packs fetched messages into compact rows and decodes single values from them on request. The
 * constructor copies each column's layout from the statement, add() appends rows to a growing
 * buffer, and takeBlock() moves that buffer into a block whose address stays fixed and hands out
 * the row pointers. value() finds a field through locate(), which has to skip the fields before
 * it, so reading and packing must agree on every size.
 */
#include "rowstore.h"

#include "client.h"
#include "sqlvalue.h"
#include "statement.h"

#include <cstring>

namespace db {

namespace {
bool isText(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}
} // namespace

RowStore::RowStore(const Statement& statement, const std::vector<int>& columnOfField)
    : m_client(statement.client())
{
    for (int column : columnOfField) {
        const Statement::Column& c = statement.column(column);
        m_fields.push_back({c.type, c.scale, c.charSet, c.length, c.length / bytesPerChar(c.charSet),
                            c.offset, c.nullOffset});
    }
    // One bit per field, rounded up to whole bytes: 9 fields give (9 + 7) / 8 = 2.
    m_maskBytes = unsigned((m_fields.size() + 7) / 8);
}

void RowStore::add(const unsigned char* message)
{
    const size_t start = m_filling.size();
    m_starts.push_back(start);
    m_filling.resize(start + m_maskBytes, 0);
    auto append = [this](const unsigned char* bytes, size_t size) {
        m_filling.insert(m_filling.end(), bytes, bytes + size);
    };
    for (size_t f = 0; f < m_fields.size(); ++f) {
        const Packing& p = m_fields[f];
        const unsigned char* data = message + p.offset;
        const unsigned size = fixedSize(p.type);
        // A null takes a mask bit and no bytes, and a type the layer cannot read is stored as null
        // too. Field 10 sets bit 2 of mask byte 1.
        if (readAs<int16_t>(message + p.nullOffset) != 0 || (size == 0 && !isText(p.type))) {
            m_filling[start + f / 8] |= uint8_t(1u << (f % 8));
            continue;
        }
        if (p.type == SQL_VARYING) {
            append(data, 2 + readAs<uint16_t>(data));
        } else if (p.type == SQL_TEXT) {
            // A CHAR keeps its padding out of the buffer; value() puts it back.
            uint16_t length = uint16_t(p.length);
            // In a binary column a trailing 0x20 is data, so only real text is trimmed.
            if (p.charSet != charsetOctets) {
                while (length > 0 && data[length - 1] == ' ')
                    --length;
            }
            append(reinterpret_cast<const unsigned char*>(&length), 2);
            append(data, length);
        } else {
            append(data, size);
        }
    }
}

// While rows are added the buffer may move, so only their offsets are kept; pointers are made once
// the bytes lie in their final block. With no rows added, no block is made.
std::vector<const unsigned char*> RowStore::takeBlock()
{
    std::vector<const unsigned char*> rows;
    if (m_starts.empty())
        return rows;
    auto block = std::make_unique_for_overwrite<unsigned char[]>(m_filling.size());
    std::memcpy(block.get(), m_filling.data(), m_filling.size());
    rows.reserve(m_starts.size());
    for (size_t start : m_starts)
        rows.push_back(block.get() + start);
    m_blocks.push_back(std::move(block));
    m_filling.clear();
    m_starts.clear();
    return rows;
}

// Walks from the end of the mask over the fields before this one. With a SMALLINT, a null and then
// a VARCHAR "abc", the text starts 0 + 2 bytes after the mask, and the field behind it 2 + 3 bytes
// further on.
const unsigned char* RowStore::locate(const unsigned char* row, int field) const
{
    auto isNull = [row](int f) { return (row[f / 8] >> (f % 8)) & 1; };
    if (isNull(field))
        return nullptr;
    const unsigned char* p = row + m_maskBytes;
    for (int f = 0; f < field; ++f) {
        if (isNull(f))
            continue;
        const unsigned size = fixedSize(m_fields[size_t(f)].type);
        p += size ? size : 2u + readAs<uint16_t>(p);
    }
    return p;
}

QVariant RowStore::value(const unsigned char* row, int field) const
{
    if (!row || field < 0 || field >= fieldCount())
        return {};
    const unsigned char* data = locate(row, field);
    if (!data)
        return {};
    const Packing& p = m_fields[size_t(field)];
    if (!isText(p.type))
        return fixedValue(m_client->util(), p.type, p.scale, data);
    const uint16_t length = readAs<uint16_t>(data);
    const char* text = reinterpret_cast<const char*>(data + 2);
    if (p.charSet == charsetOctets)
        return QByteArray(text, length);
    QString s = QString::fromUtf8(text, length);
    if (p.type == SQL_TEXT) {
        // As the statement decodes a CHAR: padded to its length in characters, never beyond the bytes.
        const qsizetype padded = s.size() + qsizetype(p.length - length);
        // A UTF-8 CHAR(5) is 20 bytes long; "ab" is stored as 2, so padded is 2 + 18 = 20 and the
        // cap of 5 characters gives "ab" and three blanks.
        s.resize(qMin(padded, qMax(qsizetype(p.chars), s.size())), u' ');
    }
    return s;
}

} // namespace db
