#include "forms/writetransaction.h"

#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "forms/reconnection.h"

#include <exception>

namespace ui {

bool writeInTransaction(db::Transaction* transaction, const std::function<void()>& write)
{
    try {
        transaction->start();
        write();
        transaction->commit();
        return true;
    } catch (const std::exception& e) {
        const bool lost = isConnectionLost(e);
        if (lost)
            dropLostConnection(); // the transaction ends with the attachment
        QString rollbackError;
        if (transaction->isActive()) {
            try {
                transaction->rollback();
            } catch (const std::exception& failed) {
                rollbackError = messageOf(failed);
            }
        }
        // A lost connection ends its transaction on the server without a commit: nothing of this
        // change was applied, so the caller may send it again on a new connection. (Only a link that
        // breaks between the server's commit and its answer leaves the change done; no client can
        // tell that apart.)
        showError(e);
        if (!rollbackError.isEmpty() && !lost)
            showError(rollbackError);
        return false;
    }
}

} // namespace ui
