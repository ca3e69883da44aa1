#include "session/reconnection.h"

#include "dbaccess/databaseerror.h"
#include "forms/application.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace session {

namespace {

struct State
{
    Reconnection installed;
    bool offerPending = false; // from the error box until the offer is answered
};

State& state()
{
    static State s;
    return s;
}

void offerReconnection()
{
    State& s = state();
    while (s.installed.reconnect &&
           ui::confirm(QCoreApplication::translate("session", "Reconnect to the database?"))) {
        try {
            s.installed.reconnect();
            break;
        } catch (const std::exception& e) {
            // Still unreachable: the server's own words, not the lost-connection box again.
            ui::showError(ui::innermostMessage(e));
        }
    }
    s.offerPending = false;
}

} // namespace

void setReconnection(const Reconnection& reconnection)
{
    state().installed = reconnection;
    ui::setErrorInterceptor([](const std::exception& e) {
        return isConnectionLost(e) && connectionLost(ui::innermostMessage(e));
    });
}

bool isConnectionLost(const std::exception& e)
{
    if (auto* error = dynamic_cast<const db::DatabaseError*>(&e); error && error->isConnectionLost())
        return true;
    try {
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return isConnectionLost(inner);
    } catch (...) {
    }
    return false;
}

void dropLostConnection()
{
    if (state().installed.drop)
        state().installed.drop();
}

bool connectionLost(const QString& details)
{
    State& s = state();
    if (!s.installed.reconnect)
        return false;
    if (s.offerPending)
        return true;
    s.offerPending = true;
    dropLostConnection();
    ui::showError(QCoreApplication::translate("session", "The connection to the database was lost"), details);
    // Offered from the event loop, once the failed action has unwound: reconnecting re-reads lists
    // that the action may still be using.
    QMetaObject::invokeMethod(QCoreApplication::instance(), offerReconnection, Qt::QueuedConnection);
    return true;
}

} // namespace session
