/*
 * Reads the rows of a query block by block, so that a large result need not be held whole. The
 * constructor prepares the statement, open runs it, and each fetch replaces the block before it. A
 * block is read in one of two ways: decoded into rows for value, or handed out as raw messages for
 * messageValue. BLOB contents are read only when their value is asked for.
 */
#include "cursor.h"

#include "blob.h"
#include "busy.h"
#include "connection.h"
#include "error.h"
#include "statement.h"
#include "transaction.h"
#include "worker.h"

#include <QCoreApplication>

namespace db {

Cursor::Cursor(Transaction* transaction, const QString& sql, const Params& params)
    : m_transaction(transaction)
{
    const QString parsed = m_params.parse(sql);
    // Values are matched by name: a parameter the caller did not give stays as parsed, and surplus
    // ones are ignored.
    for (int i = 0; i < m_params.count(); ++i) {
        Params::Param& param = m_params.at(i);
        if (params.contains(param.name))
            param.value = params.value(param.name);
    }
    Connection* connection = transaction->connection();
    if (!connection || !connection->isOpen())
        throw Error(QCoreApplication::translate("db", "Connection is not open"));
    m_statement = std::make_unique<Statement>(connection, transaction->handle(), parsed);
}

Cursor::~Cursor()
{
    const BlockingWaits blocking;
    if (m_statement)
        m_statement->closeCursor();
}

int Cursor::columnCount() const
{
    return m_statement->columnCount();
}

// Case is ignored; of two columns with the same name the first is found, and -1 means none.
int Cursor::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_statement->columnCount(); ++i) {
        if (m_statement->columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Cursor::open()
{
    m_rows.clear();
    m_statement->open(m_transaction->handle(), m_params.arguments());
}

bool Cursor::fetchBlock(int max)
{
    // One busy period per block, not one wait-cursor change per row.
    BusyScope busy;
    m_messages.clear();
    m_statement->fetchMessages(max, m_messages);
    // A short block still counts: if 30 rows are left and max is 100, this call returns true with
    // 30 rows and the next one false.
    const size_t n = m_messages.size();
    m_rows.resize(n);
    const int columns = m_statement->columnCount();
    for (size_t r = 0; r < n; ++r) {
        const auto* message = reinterpret_cast<const unsigned char*>(m_messages[r].constData());
        std::vector<QVariant>& row = m_rows[r];
        row.resize(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row[size_t(c)] = m_statement->decodeColumn(message, c);
    }
    return n > 0;
}

QVariant Cursor::value(int row, int column)
{
    // The indexes are not checked and refer to the latest fetchBlock. As v is a reference into the
    // block, a BLOB's contents replace its id and a second call does not read them again.
    QVariant& v = m_rows[size_t(row)][size_t(column)];
    if (v.metaType() == QMetaType::fromType<BlobId>())
        v = readBlob(m_transaction->connection(), m_transaction->handle(), v.value<BlobId>());
    return v;
}

int Cursor::fetchMessages(int max, const std::function<void(const unsigned char*)>& rowFetched)
{
    BusyScope busy;
    // No decoded rows exist after this call, so value must not be used until the next fetchBlock.
    m_rows.clear();
    // The block in one trip to the connection's worker, as fetchBlock reads it.
    m_messages.clear();
    m_statement->fetchMessages(max, m_messages);
    // The pointers stay valid until the next fetch; the callback must not fetch from this cursor,
    // as that would change the list being walked.
    for (const QByteArray& message : m_messages)
        rowFetched(reinterpret_cast<const unsigned char*>(message.constData()));
    return int(m_messages.size());
}

QVariant Cursor::messageValue(const unsigned char* message, int column)
{
    // Nothing is kept here: each call decodes the column again and reads a BLOB anew.
    QVariant v = m_statement->decodeColumn(message, column);
    if (v.metaType() == QMetaType::fromType<BlobId>())
        v = readBlob(m_transaction->connection(), m_transaction->handle(), v.value<BlobId>());
    return v;
}

void Cursor::close()
{
    m_statement->closeCursor();
    m_rows.clear();
}

} // namespace db
