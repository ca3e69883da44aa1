#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace db {

struct BlobId;
class RowSet;

// The text blobs of a list's rows: a blob's content is read on first access and kept with its row,
// as read too while the row still holds the blob it was read with, so that cancelling a change needs
// no read of a blob that may be gone.
class BlobCache
{
public:
    using Reader = std::function<QString(const BlobId&)>; // reads in the query's read transaction

    BlobCache(RowSet& rows, Reader reader) : m_rows(rows), m_reader(std::move(reader)) {}

    // A fetched row's value of a field, a blob's content in place of its id.
    QVariant value(int row, int field) const;
    // A value with a blob id in it replaced by the blob's content.
    QVariant resolve(QVariant& value) const;

private:
    RowSet& m_rows;
    Reader m_reader;
};

} // namespace db
