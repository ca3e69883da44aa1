#pragma once

#include <functional>

namespace db {

// The layer calls the busy handler with true before it executes a statement or fetches rows and with
// false afterwards (nested calls are counted, so only the outermost pair reaches the handler).
// The window layer installs a handler that shows the wait cursor.
void setBusyHandler(std::function<void(bool)> handler);

class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace db
