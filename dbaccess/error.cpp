#include "error.h"

namespace db {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

DatabaseError::DatabaseError(const QString& message, long code, const QString& sqlState)
    : Error(message), m_code(code), m_sqlState(sqlState)
{
}

} // namespace db
