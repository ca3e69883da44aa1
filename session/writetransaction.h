#pragma once

#include <functional>

class QObject;

namespace db {
class Connection;
class Transaction;
} // namespace db

namespace session {

// The one way every window changes data: start the write transaction, write, commit. On any error,
// the failure to start included, the transaction is rolled back if it is still active and the error
// is shown in the error box, followed by the roll-back's own error if that fails too. True when the
// change was committed.
//
// Every save records a token of its own in its transaction. A save that may be repeated belongs to an
// owner, the dialog that stays open after a failed save to be confirmed again: its token is kept until
// a commit of it is answered. When the connection broke while the commit was under way, the next
// attempt first asks the database whether the token was recorded and, if so, reports the save as done
// without writing it again. Without an owner every call is a save of its own.
bool writeInTransaction(db::Transaction* transaction, QObject* owner, const std::function<void()>& write);
bool writeInTransaction(db::Transaction* transaction, const std::function<void()>& write);

// A window's own write transaction, trWrite: read-write, snapshot, no wait, on the connection (none
// yet when it is null), owned by the window.
db::Transaction* createWriteTransaction(QObject* window, db::Connection* connection);

} // namespace session
