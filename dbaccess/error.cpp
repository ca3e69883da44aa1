#include "error.h"

namespace db {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

DatabaseError::DatabaseError(const QString& message, long code, const QString& sqlState)
    : Error(message), m_code(code), m_sqlState(sqlState)
{
}

void DatabaseError::setException(const QString& name, const QString& message)
{
    m_exceptionName = name;
    m_exceptionMessage = message;
}

} // namespace db
