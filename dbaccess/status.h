#pragma once

#include "databaseerror.h"
#include "handle.h"

#include <firebird/Interface.h>

namespace db {

class Client;

// The status object of client-library calls: every call made with it checks its outcome at once and
// throws db::DatabaseError (the server's formatted message, the error code and the SQLSTATE) when it
// failed, so no error is lost between two calls.
class Status : private Handle<Firebird::IStatus>, public Firebird::BaseStatusWrapper<Status>
{
public:
    explicit Status(Client* client);
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    static void checkException(Status* status);

private:
    DatabaseError error() const;
    Client* m_client;
};

} // namespace db
