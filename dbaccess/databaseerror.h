#pragma once

#include "error.h"

#include <QString>
#include <vector>

namespace db {

// An error raised by the database engine: the server's message as the client library formats
// the whole status vector, with the first error code and the SQLSTATE when the server gave one.
class DatabaseError : public Error
{
public:
    DatabaseError(const QString& message, long code = 0, const QString& sqlState = {});
    long code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }

    // Every error code of the status vector, in order.
    const std::vector<long>& codes() const { return m_codes; }
    void setCodes(const std::vector<long>& codes) { m_codes = codes; }
    // The attachment is gone: the network failed, the server or the database was shut down, or an
    // administrator ended the attachment.
    bool isConnectionLost() const;

    // For an exception of the database's own (CREATE EXCEPTION) raised by its code: its name and its
    // message as the database wrote it (parameters filled in); empty for every other error.
    QString exceptionName() const { return m_exceptionName; }
    QString exceptionMessage() const { return m_exceptionMessage; }
    void setException(const QString& name, const QString& message);

private:
    long m_code;
    QString m_sqlState;
    std::vector<long> m_codes;
    QString m_exceptionName;
    QString m_exceptionMessage;
};

} // namespace db
