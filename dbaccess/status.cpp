#include "status.h"

#include "client.h"

#include <QtGlobal>

namespace db {

Status::Status(Client* client)
    : Handle<Firebird::IStatus>(client->master()->getStatus()), BaseStatusWrapper<Status>(get()),
      m_client(client)
{
}

void Status::checkException(Status* status)
{
    if (status->dirty && (status->getState() & Firebird::IStatus::STATE_ERRORS))
        throw status->error();
}

DatabaseError Status::error() const
{
    char buffer[4096];
    unsigned length = m_client->util()->formatStatus(buffer, sizeof buffer - 1, status);
    buffer[qMin<unsigned>(length, sizeof buffer - 1)] = 0;
    const QString message = QString::fromUtf8(buffer).trimmed();
    const intptr_t* vector = status->getErrors();
    const long code = (vector && vector[0] == isc_arg_gds) ? long(vector[1]) : 0;
    return DatabaseError(message, code, m_client->sqlState(vector));
}

} // namespace db
