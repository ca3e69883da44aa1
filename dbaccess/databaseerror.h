#pragma once

#include "error.h"

#include <QString>
#include <QStringList>
#include <utility>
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

    // The texts and numbers that the status vector gives with the first entry of an error code, in
    // order (for isc_foreign_key the constraint's name, then the table's); empty when it is not there.
    QStringList argumentsOf(long code) const;
    void addArguments(long code, const QStringList& texts);

    // For an exception of the database's own (CREATE EXCEPTION) raised by its code: its name and its
    // message as the database wrote it (parameters filled in); empty for every other error.
    QString exceptionName() const { return m_exceptionName; }
    QString exceptionMessage() const { return m_exceptionMessage; }
    // The values given to the exception's parameters (@1, @2, ...), in order.
    QStringList exceptionParameters() const { return m_exceptionParameters; }
    void setException(const QString& name, const QString& message, const QStringList& parameters = {});

private:
    long m_code;
    QString m_sqlState;
    std::vector<long> m_codes;
    QString m_exceptionName;
    QString m_exceptionMessage;
    QStringList m_exceptionParameters;
    std::vector<std::pair<long, QStringList>> m_arguments;
};

} // namespace db
