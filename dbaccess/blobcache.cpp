/*
 * Replaces a blob id in a row by its text on first access and keeps the text in the row's change
 * record, so that later calls need no read.
 */
#include "blobcache.h"

#include "blob.h"
#include "rowset.h"

namespace db {

QVariant BlobCache::resolve(QVariant& value) const
{
    if (isBlobId(value))
        value = m_reader(value.value<BlobId>());
    return value;
}

QVariant BlobCache::value(int row, int field) const
{
    Row& r = m_rows.at(row);
    if (!r.change) {
        QVariant v = m_rows.packedValue(r, field);
        if (!isBlobId(v))
            return v;
    }
    RowChange& change = m_rows.changeOf(r);
    QVariant& v = change.values[size_t(field)];
    if (!isBlobId(v))
        return v;
    const QVariant original = m_rows.originalOf(r, field);
    // Must be worked out before resolve, which overwrites the id that v refers to.
    const bool asRead = isBlobId(original) && original.value<BlobId>() == v.value<BlobId>();
    resolve(v);
    if (asRead) {
        // The originals are filled in for all fields at once, because they are indexed by field.
        if (change.original.empty()) {
            for (int f = 0; f < int(change.values.size()); ++f)
                change.original.push_back(m_rows.packedValue(r, f));
        }
        change.original[size_t(field)] = v;
    }
    return v;
}

} // namespace db
