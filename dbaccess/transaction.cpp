/*
 * Runs one server transaction at a time over a Connection, sending start, commit and rollback to
 * that connection's worker while the caller waits. m_handle holds the engine's transaction and
 * decides isActive(); m_ending marks the time in which a commit or rollback is under way, when
 * handle() refuses to give it out. The connection must be set and open before start(), and it can
 * be changed only while no transaction is active.
 */
#include "transaction.h"

#include "busy.h"
#include "client.h"
#include "connection.h"
#include "databaseerror.h"
#include "status.h"
#include "worker.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

namespace db {

Transaction::Transaction(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

Transaction::~Transaction()
{
    // Makes Worker::run() wait without the installed waiter, so that the waiter's code does not
    // run while this object is being destroyed.
    const BlockingWaits blocking;
    rollbackSilently();
    if (m_connection)
        m_connection->detach(this);
}

void Transaction::setConnection(Connection* connection)
{
    if (connection == m_connection)
        return;
    if (isActive())
        throw Error(
            objectName() + QStringLiteral(": ") +
            QCoreApplication::translate("db", "Cannot change the connection of an active transaction"));
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

void Transaction::start()
{
    if (isActive())
        throw Error(objectName() + QStringLiteral(": ") +
                    QCoreApplication::translate("db", "Transaction is already active"));
    if (!m_connection)
        throw Error(objectName() + QStringLiteral(": ") +
                    QCoreApplication::translate("db", "Connection is not open"));
    if (!m_connection->isOpen())
        m_connection->throwNotOpen(objectName() + QStringLiteral(": "));
    Client* client = m_connection->client();
    BusyScope busy;
    Status status(client);
    Handle<Firebird::IXpbBuilder> tpb(
        client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(&status, m_options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (m_options.isolation == Isolation::ReadCommitted) {
        tpb->insertTag(&status, isc_tpb_read_committed);
        // Lets a read take the last committed version of a row that another transaction has
        // changed, instead of conflicting with it.
        tpb->insertTag(&status, isc_tpb_rec_version);
    } else {
        tpb->insertTag(&status, isc_tpb_concurrency);
    }
    tpb->insertTag(&status, m_options.wait ? isc_tpb_wait : isc_tpb_nowait);
    const unsigned length = tpb->getBufferLength(&status);
    const unsigned char* buffer = tpb->getBuffer(&status);
    Firebird::IAttachment* attachment = m_connection->attachment();
    m_handle.reset(
        m_connection->worker().call([&] { return attachment->startTransaction(&status, length, buffer); }));
}

void Transaction::commit()
{
    handle(); // a clear error when not active
    // Sent before m_ending is set, so that receivers can still use handle() while they drop their
    // cursors.
    emit aboutToEnd();
    BusyScope busy;
    Status status(m_connection->client());
    // A failed commit leaves the transaction active: it can still be rolled back.
    const QScopedValueRollback ending(m_ending, true);
    m_connection->worker().run([&] { m_handle.end([&](Firebird::ITransaction* t) { t->commit(&status); }); });
}

void Transaction::rollback()
{
    handle(); // a clear error when not active
    emit aboutToEnd();
    BusyScope busy;
    Status status(m_connection->client());
    // The transaction is gone on the server side in any case; do not keep a dead handle.
    const QScopedValueRollback ending(m_ending, true);
    try {
        m_connection->worker().run(
            [&] { m_handle.end([&](Firebird::ITransaction* t) { t->rollback(&status); }); });
    } catch (const DatabaseError&) {
        // This makes isActive() false, so start() can be called again after the failure.
        m_handle.reset();
        throw;
    }
}

Firebird::ITransaction* Transaction::handle() const
{
    // m_ending counts too, because a waiter may run other code on the calling thread during the
    // worker's call; a second commit() from there throws here.
    if (!m_handle || m_ending)
        throw Error(objectName() + QStringLiteral(": ") +
                    QCoreApplication::translate("db", "Transaction is not active"));
    return m_handle.get();
}

// Unlike rollback(), it returns quietly when nothing is active and keeps server errors from the
// caller. Without a client no server call is made and the handle is just released.
void Transaction::rollbackSilently()
{
    if (!m_handle)
        return;
    emit aboutToEnd();
    if (m_connection && m_connection->client()) {
        Status status(m_connection->client());
        const QScopedValueRollback ending(m_ending, true);
        try {
            m_connection->worker().run(
                [&] { m_handle.end([&](Firebird::ITransaction* t) { t->rollback(&status); }); });
        } catch (const DatabaseError&) {
            // Swallowed: this runs while closing or destroying; the handle releases the transaction.
        }
    }
    m_handle.reset();
}

} // namespace db
