/*
 * Carries the text twice: as UTF-8 for what() and as the QString that message() returns.
 */
#include "error.h"

#include <QCoreApplication>

namespace db {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

Error rowChangedError()
{
    return Error(QCoreApplication::translate(
        "db", "The row was changed or deleted by another user. Refresh the list and try again."));
}

} // namespace db
