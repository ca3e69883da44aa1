#pragma once

#include "databaseerror.h"

#include <exception>

namespace db {

// The error of a statement stopped on request (isc_cancelled), also when raised for work stopped
// before it reached the server.
DatabaseError cancelledError();
// An error (also wrapped in another) that says the work was stopped on request: nothing failed, so
// nothing is to be shown.
bool isCancellation(const std::exception& e);

} // namespace db
