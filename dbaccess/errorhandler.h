#pragma once

#include <exception>
#include <functional>

namespace db {

// Where a failure goes that cannot be thrown (inside a Qt signal or a model's fetch): the handler the
// window layer sets (the application's error box), or a warning while none is set.
void setErrorHandler(std::function<void(const std::exception&)> handler);
void reportError(const std::exception& error);

} // namespace db
