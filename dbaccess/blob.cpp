/*
 * Moves a blob's whole content between server and memory in pieces of at most 32768 bytes. The
 * Firebird calls run through the connection's worker and fill local variables captured by
 * reference, so both functions depend on run returning only after the work is done.
 */
#include "blob.h"

#include "busy.h"
#include "connection.h"
#include "databaseerror.h"
#include "handle.h"
#include "status.h"
#include "worker.h"

namespace db {

QString readBlob(Connection* connection, Firebird::ITransaction* transaction, const BlobId& blob)
{
    BusyScope busy;
    Status status(connection->client());
    // openBlob wants a pointer it may write through, and blob is const, hence the copy.
    ISC_QUAD id = blob.id;
    Firebird::IAttachment* attachment = connection->attachment();
    QByteArray bytes;
    connection->worker().run([&] {
        Handle<Firebird::IBlob> handle(attachment->openBlob(&status, transaction, &id, 0, nullptr));
        char buffer[32768];
        for (;;) {
            unsigned length = 0;
            const int result = handle->getSegment(&status, sizeof buffer, buffer, &length);
            // Only the end of the blob stops the loop. A segment larger than the buffer arrives in
            // parts, which are simply joined.
            if (result == Firebird::IStatus::RESULT_NO_DATA)
                break;
            bytes.append(buffer, length);
        }
        handle.end([&](Firebird::IBlob* b) { b->close(&status); });
    });
    // Decoded only once complete, since a UTF-8 character may be split between two pieces.
    return QString::fromUtf8(bytes);
}

BlobId writeBlob(Connection* connection, Firebird::ITransaction* transaction, const QByteArray& bytes)
{
    Status status(connection->client());
    BlobId blob;
    Firebird::IAttachment* attachment = connection->attachment();
    connection->worker().run([&] {
        Handle<Firebird::IBlob> handle(attachment->createBlob(&status, transaction, &blob.id, 0, nullptr));
        constexpr qsizetype chunk = 32768;
        try {
            // 70000 bytes are written as 32768, 32768 and 4464; an empty array writes no segment
            // and gives an empty blob.
            for (qsizetype pos = 0; pos < bytes.size(); pos += chunk)
                handle->putSegment(&status, unsigned(qMin(chunk, bytes.size() - pos)),
                                   bytes.constData() + pos);
        } catch (...) {
            try {
                handle.end([&](Firebird::IBlob* b) { b->cancel(&status); });
            } catch (const DatabaseError&) {
                // The first error is the one worth reporting; the handle releases the blob.
            }
            throw;
        }
        handle.end([&](Firebird::IBlob* b) { b->close(&status); });
    });
    return blob;
}

} // namespace db
