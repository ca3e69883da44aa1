#pragma once

#include "error.h"
#include "handle.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <firebird/Interface.h>
#include <vector>

namespace db {

class Client;
class Connection;

// A prepared statement with positional parameters ("?"), its input message built from the server's
// input metadata and its output decoded into QVariants (blobs as BlobId).
class Statement
{
public:
    Statement(Connection* connection, Firebird::ITransaction* transaction, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    struct Column
    {
        QString alias;
        unsigned type;
        int scale;
        unsigned length;
        unsigned charSet;
        unsigned offset;
        unsigned nullOffset;
    };

    // The parameters' names, in the order of their "?", for the messages about their values.
    void setParamNames(const std::vector<QString>& names) { m_paramNames = names; }

    Client* client() const { return m_client; }
    int columnCount() const { return int(m_columns.size()); }
    const Column& column(int i) const { return m_columns[size_t(i)]; }
    QString columnName(int i) const { return m_columns[size_t(i)].alias; }
    unsigned columnType(int i) const { return m_columns[size_t(i)].type; }
    int columnScale(int i) const { return m_columns[size_t(i)].scale; }

    // Cursor use (a select).
    void open(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    bool fetch(std::vector<QVariant>& row); // false at the end; the cursor is then closed
    // The next row into the output message (see message()); false at the end, the cursor then closed.
    bool fetchMessage();
    // Up to max next rows, each a copy of the output message, appended to messages (those that arrived
    // before a failure stay there); the cursor is closed at the end or on a failure.
    void fetchMessages(int max, std::vector<QByteArray>& messages);
    const unsigned char* message() const
    {
        return reinterpret_cast<const unsigned char*>(m_outBuffer.data());
    }
    bool isOpen() const { return bool(m_cursor); }
    void closeCursor(); // never throws

    // Any other statement; the output (RETURNING, procedure outputs) comes back when there is one.
    std::vector<QVariant> execute(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    // A select's first row (empty when none), or what execute() gives for any other statement.
    std::vector<QVariant> firstRow(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    // The rows the last execute() inserted, changed or deleted, as the server counted them (asked of
    // the server only when wanted: it is one more round trip).
    quint64 affectedRecords() const;

    // One output column's value in a message laid out as this statement's output.
    QVariant decodeColumn(const unsigned char* message, int column) const;

private:
    // How a value travels: in the parameter's own type, or as text (SQL_VARYING) for the server to read.
    struct Argument
    {
        unsigned type;
        int scale;
        QByteArray text; // for the values sent as text
    };
    void bind(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    // The input message's layout for the values (m_bindMeta), and how each of them travels.
    std::vector<Argument> describe(const std::vector<QVariant>& args);
    void putArgument(Firebird::ITransaction* transaction, unsigned index, const QVariant& v,
                     const Argument& arg);
    void putInteger(unsigned offset, unsigned index, const QVariant& v, const Argument& arg);
    void putFloat(unsigned offset, unsigned index, const QVariant& v, const Argument& arg);
    void putTimestamp(unsigned offset, unsigned index, const QVariant& v, const Argument& arg);
    QString paramLabel(unsigned index) const;
    Error conversionError(const QVariant& v, unsigned index) const;
    Error rangeError(const QVariant& v, unsigned index) const;
    std::vector<QVariant> decode() const;

    Connection* m_connection;
    Client* m_client;
    Handle<Firebird::IStatement> m_statement;
    Handle<Firebird::IMessageMetadata> m_inMeta;   // as the server describes the input
    Handle<Firebird::IMessageMetadata> m_bindMeta; // as the last bind() built it
    Handle<Firebird::IMessageMetadata> m_outMeta;
    Handle<Firebird::IResultSet> m_cursor;
    std::vector<uint64_t> m_inBuffer;
    std::vector<uint64_t> m_outBuffer;
    unsigned m_messageLength = 0;
    std::vector<Column> m_columns;
    std::vector<QString> m_paramNames;
    int m_paramCount = 0;
    bool m_isSelect = false;
};

} // namespace db
