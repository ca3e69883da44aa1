#include "transaction.h"

#include "busy.h"
#include "connection.h"
#include "fb.h"

#include <QCoreApplication>

namespace db {

Transaction::Transaction(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

Transaction::~Transaction()
{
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
    Firebird::IXpbBuilder* tpb =
        client->util()->getXpbBuilder(status.get(), Firebird::IXpbBuilder::TPB, nullptr, 0);
    status.check();
    tpb->insertTag(status.get(), m_options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (m_options.isolation == Isolation::ReadCommitted) {
        tpb->insertTag(status.get(), isc_tpb_read_committed);
        tpb->insertTag(status.get(), isc_tpb_rec_version);
    } else {
        tpb->insertTag(status.get(), isc_tpb_concurrency);
    }
    tpb->insertTag(status.get(), m_options.wait ? isc_tpb_wait : isc_tpb_nowait);
    Firebird::ITransaction* handle = nullptr;
    if (!status.failed())
        handle = m_connection->attachment()->startTransaction(
            status.get(), tpb->getBufferLength(status.get()), tpb->getBuffer(status.get()));
    tpb->dispose();
    status.check();
    m_handle = handle;
}

void Transaction::commit()
{
    Firebird::ITransaction* h = handle();
    emit aboutToEnd();
    BusyScope busy;
    Status status(m_connection->client());
    h->commit(status.get());
    status.check();
    m_handle = nullptr;
}

void Transaction::rollback()
{
    Firebird::ITransaction* h = handle();
    emit aboutToEnd();
    BusyScope busy;
    Status status(m_connection->client());
    h->rollback(status.get());
    // The transaction is gone on the server side in any case; do not keep a dead handle.
    m_handle = nullptr;
    if (status.failed()) {
        h->release();
        status.check();
    }
}

Firebird::ITransaction* Transaction::handle() const
{
    if (!m_handle)
        throw Error(objectName() + QStringLiteral(": ") +
                    QCoreApplication::translate("db", "Transaction is not active"));
    return m_handle;
}

void Transaction::rollbackSilently()
{
    if (!m_handle)
        return;
    emit aboutToEnd();
    if (m_connection && m_connection->client()) {
        Status status(m_connection->client());
        m_handle->rollback(status.get());
        if (status.failed())
            m_handle->release();
    } else {
        m_handle->release();
    }
    m_handle = nullptr;
}

} // namespace db
