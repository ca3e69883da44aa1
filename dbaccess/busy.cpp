/*
 * Counts nested BusyScope objects and calls the handler only when the depth leaves 0 or returns to
 * it: two nested scopes give one true and one false.
 */
#include "busy.h"

namespace db {

namespace {
std::function<void(bool)>& busyHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}
int busyDepth = 0;
} // namespace

void setBusyHandler(std::function<void(bool)> handler)
{
    busyHandler() = std::move(handler);
}

BusyScope::BusyScope()
{
    if (busyDepth++ == 0 && busyHandler())
        busyHandler()(true);
}

BusyScope::~BusyScope()
{
    if (--busyDepth == 0 && busyHandler())
        busyHandler()(false);
}

} // namespace db
