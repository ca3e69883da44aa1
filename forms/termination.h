#pragma once

#include <functional>

namespace ui {

// SIGTERM (a desktop logout, a service stop) ends the program as the user closing it would: every
// modal window is cancelled as Esc would cancel it, innermost first, then close() runs (the program
// closes its main window, and the data module closes the database). A second SIGTERM while that
// runs ends the program at once. Installed once, on the window thread.
void endOnTerminate(std::function<void()> close);

bool isTerminating(); // a SIGTERM has come

// The client library installs a handler of its own for SIGTERM when it starts, which ends its
// attachments and leaves the program running; this takes the signal back. Called after each login.
void takeTerminateSignal();

} // namespace ui
