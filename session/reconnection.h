#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace session {

// How the program recovers when a failure means that the connection to its database is gone.
// The owner of the connection installs it once connected; before that, and once it is removed, such
// a failure is shown as any other error.
struct Reconnection
{
    std::function<void()> drop;      // lets go of the lost attachment; never throws
    std::function<void()> reconnect; // attaches again and re-opens what the windows show; throws
};
void setReconnection(const Reconnection& reconnection); // an empty one removes it

// An error of the database engine (also wrapped in another error) that means the attachment is gone.
bool isConnectionLost(const std::exception& e);

// Takes care of a lost connection while a reconnection is installed: the error box says that the
// connection was lost (the server's message under its details), once however many failures follow, and as
// soon as the failed action is over the confirmation box offers to reconnect. Yes reconnects, and while that
// fails its error is shown and the offer comes again; No leaves everything as it is, and the next failure
// offers again. The lost attachment is let go of at once. False, doing nothing, when no reconnection is
// installed.
bool connectionLost(const QString& details);
// Lets go of the lost attachment before anything more is sent on it: the server may never answer
// on it again. Does nothing when no reconnection is installed.
void dropLostConnection();

} // namespace session
