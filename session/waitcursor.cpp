/*
 * Connects two hooks of the database layer to the user interface: busy signals set and restore the
 * override cursor, and grid fetch errors become a queued error box or the offer to reconnect.
 */
#include "session/waitcursor.h"

#include "dbaccess/busy.h"
#include "dbaccess/cancellation.h"
#include "dbaccess/querymodel.h"
#include "forms/application.h"
#include "session/reconnection.h"

#include <QGuiApplication>
#include <QMetaObject>

namespace session {

void installWaitCursor()
{
    db::setBusyHandler([](bool busy) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        // Override cursors stack, so each true needs its own false.
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // A grid fetches while it lays out or paints; the box waits until that is over.
    db::QueryModel::setErrorHandler([](const std::exception& e) {
        if (db::isCancellation(e))
            return;
        const QString message = ui::innermostMessage(e);
        // The exception may be gone when the queued call runs, so the message and this answer are
        // copied into it.
        const bool lost = isConnectionLost(e);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message, lost] {
                if (!(lost && connectionLost(message)))
                    ui::showError(message);
            },
            Qt::QueuedConnection);
    });
}

} // namespace session
