#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <firebird/Interface.h>

namespace db {

class Connection;

// The id of a blob as the server returned it; its content is read on first access.
struct BlobId
{
    ISC_QUAD id{};
    bool operator==(const BlobId& other) const
    {
        return id.gds_quad_high == other.id.gds_quad_high && id.gds_quad_low == other.id.gds_quad_low;
    }
};

// A text blob's whole content, read in segments in the transaction.
QString readBlob(Connection* connection, Firebird::ITransaction* transaction, const BlobId& blob);
// A new blob holding the bytes, for a parameter of a statement run in the transaction.
BlobId writeBlob(Connection* connection, Firebird::ITransaction* transaction, const QByteArray& bytes);

} // namespace db

Q_DECLARE_METATYPE(db::BlobId)

namespace db {

inline bool isBlobId(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<BlobId>();
}

} // namespace db
