/*
 * Connects the database layer to the user interface through two handlers, one for the wait cursor
 * and one for errors of grid reads.
 */
#include "forms/waitcursor.h"

#include "dbaccess/busy.h"
#include "dbaccess/cancellation.h"
#include "dbaccess/querymodel.h"
#include "forms/application.h"
#include "forms/reconnection.h"

#include <QGuiApplication>
#include <QMetaObject>

namespace ui {

void installWaitCursor()
{
    // Override cursors form a stack, so each busy call needs its own matching call with false.
    db::setBusyHandler([](bool busy) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    // A grid fetches while it lays out or paints; the box waits until that is over.
    db::QueryModel::setErrorHandler([](const std::exception& e) {
        if (db::isCancellation(e))
            return;
        // The exception is gone when the queued call runs, so its text and kind are copied now.
        const QString message = innermostMessage(e);
        const bool lost = isConnectionLost(e);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message, lost] {
                // connectionLost is asked only for a lost connection; if it returns false, the
                // error is shown.
                if (!(lost && connectionLost(message)))
                    showError(message);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ui
