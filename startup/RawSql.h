#pragma once

#include "dbaccess/handle.h"

#include <QString>
#include <firebird/Interface.h>
#include <optional>

namespace db {
class Client;
class Status;
} // namespace db

// The client library's own calls for the work before and beside the program's connection (upgrades,
// backups): no named parameters, so that the text of a procedure reaches the server as written.

// An attachment as the user given (none: ISC_USER's or the embedded engine's), UTF8 as its character set.
db::Handle<Firebird::IAttachment> AttachDatabase(db::Client* client, const QString& database,
                                                 const QString& user, const QString& password = {});

// One integer column of the first row, empty when there is no row or it is null.
std::optional<int> SelectInt(db::Status& status, Firebird::IAttachment* attachment,
                             Firebird::ITransaction* transaction, const char* sql);
