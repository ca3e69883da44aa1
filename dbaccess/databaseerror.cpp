/*
 * Holds what the status vector told about a failure, filled in after construction through
 * setCodes(), addArguments() and setException(), and answers questions from it.
 */
#include "databaseerror.h"

#include <algorithm>
#include <ibase.h>

namespace db {

DatabaseError::DatabaseError(const QString& message, long code, const QString& sqlState)
    : Error(message), m_code(code), m_sqlState(sqlState)
{
}

bool DatabaseError::isConnectionLost() const
{
    static constexpr long lost[] = {
        isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
        isc_conn_lost,     isc_att_shutdown, isc_shutdown,      isc_net_server_shutdown,
    };
    // The whole list is searched, not just m_code, as the telling code may stand behind a more
    // general one; until setCodes() has run the answer is false.
    return std::any_of(m_codes.begin(), m_codes.end(), [](long code) {
        return std::find(std::begin(lost), std::end(lost), code) != std::end(lost);
    });
}

QStringList DatabaseError::argumentsOf(long code) const
{
    // With two entries of one code the first wins.
    for (const auto& [entry, texts] : m_arguments) {
        if (entry == code)
            return texts;
    }
    return {};
}

void DatabaseError::addArguments(long code, const QStringList& texts)
{
    m_arguments.emplace_back(code, texts);
}

void DatabaseError::setException(const QString& name, const QString& message, const QStringList& parameters)
{
    m_exceptionName = name;
    m_exceptionMessage = message;
    m_exceptionParameters = parameters;
}

} // namespace db
