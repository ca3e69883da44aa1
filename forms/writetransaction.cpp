#include "forms/writetransaction.h"

#include "dbaccess/transaction.h"
#include "forms/application.h"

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
        QString rollbackError;
        if (transaction->isActive()) {
            try {
                transaction->rollback();
            } catch (const std::exception& failed) {
                rollbackError = messageOf(failed);
            }
        }
        showError(e);
        if (!rollbackError.isEmpty())
            showError(rollbackError);
        return false;
    }
}

} // namespace ui
