#pragma once

// Internal to the layer: the Firebird client interface, the status helper and prepared statements.

#include "client.h"
#include "error.h"

#include <QString>
#include <QVariant>
#include <firebird/Interface.h>
#include <vector>

namespace db {

class Connection;
class Params;

// The id of a blob as the server returned it; its content is read on first access.
struct BlobId
{
    ISC_QUAD id{};
};

// One status object per call; check() turns an error into a db::DatabaseError.
class Status
{
public:
    explicit Status(Client* client);
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* get() { return &m_wrapper; }
    operator Firebird::CheckStatusWrapper*() { return &m_wrapper; }
    bool failed() const { return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    void check(); // throws DatabaseError when the last call failed
    DatabaseError error();

private:
    Client* m_client;
    Firebird::IStatus* m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

// Sends a failure that cannot be thrown (inside a Qt signal) to the window layer's error handler.
void reportError(const std::exception& error);

QString readBlob(Connection* connection, Firebird::ITransaction* transaction, const BlobId& blob);

// A prepared statement with positional parameters ("?"), its input message built from the server's
// input metadata and its output decoded into QVariants (blobs as BlobId).
class Statement
{
public:
    Statement(Connection* connection, Firebird::ITransaction* transaction, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The parameters' names, in the order of their "?", for the messages about their values.
    void setParamNames(const std::vector<QString>& names) { m_paramNames = names; }

    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int i) const { return m_columns[size_t(i)].alias; }
    unsigned columnType(int i) const { return m_columns[size_t(i)].type; }
    int columnScale(int i) const { return m_columns[size_t(i)].scale; }

    // Cursor use (a select).
    void open(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    bool fetch(std::vector<QVariant>& row); // false at the end; the cursor is then closed
    bool isOpen() const { return m_cursor != nullptr; }
    void closeCursor(); // never throws

    // Any other statement; the output (RETURNING, procedure outputs) comes back when there is one.
    std::vector<QVariant> execute(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    // A select's first row (empty when none), or what execute() gives for any other statement.
    std::vector<QVariant> firstRow(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    // The rows the last execute() inserted, changed or deleted, as the server counted them (asked of
    // the server only when wanted: it is one more round trip).
    quint64 affectedRecords() const;

private:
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
    void release();
    void bind(Firebird::ITransaction* transaction, const std::vector<QVariant>& args);
    QString paramLabel(unsigned index) const;
    Error conversionError(const QVariant& v, unsigned index) const;
    std::vector<QVariant> decode() const;

    Connection* m_connection;
    Client* m_client;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr;   // as the server describes the input
    Firebird::IMessageMetadata* m_bindMeta = nullptr; // as the last bind() built it
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    std::vector<uint64_t> m_inBuffer;
    std::vector<uint64_t> m_outBuffer;
    std::vector<Column> m_columns;
    std::vector<QString> m_paramNames;
    int m_paramCount = 0;
    bool m_isSelect = false;
};

} // namespace db

Q_DECLARE_METATYPE(db::BlobId)
