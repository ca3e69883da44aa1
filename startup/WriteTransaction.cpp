/*
 * Runs a caller's write between start and commit and returns true once it is committed; on a
 * standard exception it rolls back, shows the error and returns false.
 */
#include "WriteTransaction.h"

#include "dbaccess/transaction.h"
#include "forms/application.h"

#include <exception>

bool WriteInTransaction(db::Transaction* ATransaction, const std::function<void()>& AWrite)
{
    try {
        ATransaction->start();
        AWrite();
        ATransaction->commit();
        return true;
    } catch (const std::exception& e) {
        // Kept until after the rollback, so that the error which caused it is shown first.
        QString rollbackError;
        if (ATransaction->isActive()) {
            try {
                ATransaction->rollback();
            } catch (const std::exception& failed) {
                rollbackError = ui::messageOf(failed);
            }
        }
        ui::showError(e);
        if (!rollbackError.isEmpty())
            ui::showError(rollbackError);
        return false;
    }
}
