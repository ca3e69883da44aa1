/*
 * Keeps one handler for the whole program and passes it the failures that cannot be thrown.
 */
#include "errorhandler.h"

#include <QtGlobal>

namespace db {

namespace {
std::function<void(const std::exception&)>& errorHandler()
{
    // Built on first use, so a handler can be set even during static initialization.
    static std::function<void(const std::exception&)> handler;
    return handler;
}
} // namespace

void setErrorHandler(std::function<void(const std::exception&)> handler)
{
    errorHandler() = std::move(handler);
}

void reportError(const std::exception& error)
{
    if (errorHandler()) {
        try {
            // What the handler throws ends here, as the caller cannot let an exception out.
            errorHandler()(error);
        } catch (...) {
        }
    } else {
        qWarning("%s", error.what());
    }
}

} // namespace db
