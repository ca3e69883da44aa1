#pragma once

#include <functional>

namespace db {
class Transaction;
}

namespace ui {

// The one way every window changes data: start the write transaction, write, commit. On any error,
// the failure to start included, the transaction is rolled back if it is still active and the error
// is shown in the error box, followed by the roll-back's own error if that fails too. True when the
// change was committed.
bool writeInTransaction(db::Transaction* transaction, const std::function<void()>& write);

} // namespace ui
