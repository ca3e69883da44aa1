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
    return std::any_of(m_codes.begin(), m_codes.end(), [](long code) {
        return std::find(std::begin(lost), std::end(lost), code) != std::end(lost);
    });
}

void DatabaseError::setException(const QString& name, const QString& message)
{
    m_exceptionName = name;
    m_exceptionMessage = message;
}

} // namespace db
