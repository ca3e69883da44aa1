/*
 * Creates the error for a cancelled statement and recognises it later, even inside nested
 * exceptions.
 */
#include "cancellation.h"

#include <QCoreApplication>
#include <algorithm>
#include <ibase.h>

namespace db {

DatabaseError cancelledError()
{
    DatabaseError error(QCoreApplication::translate("db", "The statement was cancelled"), isc_cancelled);
    error.setCodes({isc_cancelled});
    return error;
}

bool isCancellation(const std::exception& e)
{
    if (auto* error = dynamic_cast<const DatabaseError*>(&e)) {
        const std::vector<long>& codes = error->codes();
        if (error->code() == isc_cancelled ||
            std::find(codes.begin(), codes.end(), isc_cancelled) != codes.end())
            return true;
    }
    try {
        // Does nothing when e carries no nested exception, so the result is false; otherwise the
        // inner one is examined the same way, level by level.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return isCancellation(inner);
    } catch (...) {
    }
    return false;
}

} // namespace db
