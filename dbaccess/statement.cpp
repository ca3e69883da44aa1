/*
 * Prepares one SQL statement, runs it and decodes its output. The constructor records where each
 * output column lies in the message; open() or execute() then binds the arguments, and rows arrive
 * in one output buffer that decode() reads. Calls that reach the server to prepare, run, fetch or
 * close go through the connection's worker. A cursor is closed as soon as its end is seen or a
 * fetch fails, so a missing cursor simply means no more rows.
 */
#include "statement.h"

#include "blob.h"
#include "busy.h"
#include "client.h"
#include "connection.h"
#include "databaseerror.h"
#include "datetime.h"
#include "sqlvalue.h"
#include "status.h"
#include "text.h"
#include "worker.h"

#include <QCoreApplication>
#include <limits>

namespace db {

Statement::Statement(Connection* connection, Firebird::ITransaction* transaction, const QString& sql)
    : m_connection(connection), m_client(connection->client())
{
    BusyScope busy;
    Status status(m_client);
    QByteArray text = sql.toUtf8();
    // prepare() takes the length as unsigned, so a longer text would be cut by the cast below. The
    // limit counts UTF-8 bytes, not characters.
    if (text.size() > qsizetype(std::numeric_limits<unsigned>::max()))
        throw Error(
            QCoreApplication::translate("db", "The statement is too long: %1 bytes").arg(text.size()));
    Firebird::IAttachment* attachment = connection->attachment();
    connection->worker().run([&] {
        m_statement.reset(attachment->prepare(&status, transaction, unsigned(text.size()), text.constData(),
                                              3, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    });
    const unsigned type = m_statement->getType(&status);
    m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    m_inMeta.reset(m_statement->getInputMetadata(&status));
    m_paramCount = int(m_inMeta->getCount(&status));
    m_outMeta.reset(m_statement->getOutputMetadata(&status));
    const unsigned count = m_outMeta->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        const char* alias = m_outMeta->getAlias(&status, i);
        const char* field = m_outMeta->getField(&status, i);
        // An output column without an alias goes by its field name; callers match columns to
        // fields by this name.
        c.alias = QString::fromUtf8(alias && *alias ? alias : field);
        // The lowest bit only says that the column may be null. Without clearing it, a nullable
        // column would match none of the type constants the decoders compare with.
        c.type = m_outMeta->getType(&status, i) & ~1u;
        c.scale = m_outMeta->getScale(&status, i);
        c.length = m_outMeta->getLength(&status, i);
        c.charSet = m_outMeta->getCharSet(&status, i);
        c.offset = m_outMeta->getOffset(&status, i);
        c.nullOffset = m_outMeta->getNullOffset(&status, i);
        m_columns.push_back(c);
    }
    m_messageLength = m_outMeta->getMessageLength(&status);
    // The added element covers the remainder of the division and keeps the buffer from being
    // empty: a length of 20 gives 2 + 1 elements, a length of 0 gives one.
    m_outBuffer.assign(m_messageLength / 8 + 1, 0);
}

// The cursor belongs to the statement and is closed before it is freed. A database error is caught
// because an exception leaving a destructor would end the program.
Statement::~Statement()
{
    closeCursor();
    Status status(m_client);
    try {
        m_connection->worker().run(
            [&] { m_statement.end([&](Firebird::IStatement* s) { s->free(&status); }); });
    } catch (const DatabaseError&) {
        // Nothing to do about it here; the handle releases the statement.
    }
}

QVariant Statement::decodeColumn(const unsigned char* message, int column) const
{
    const Column& c = m_columns[size_t(column)];
    // Any value but zero in the two-byte indicator means null; the data bytes are then not looked
    // at.
    if (readAs<int16_t>(message + c.nullOffset) != 0)
        return {};
    const unsigned char* data = message + c.offset;
    const char* text = reinterpret_cast<const char*>(data);
    switch (c.type) {
    case SQL_TEXT: {
        // Binary columns keep their full length, as trailing blanks may be data.
        if (c.charSet == charsetOctets)
            return QByteArray(text, int(c.length));
        QString s = QString::fromUtf8(text, int(c.length));
        // A multi-byte CHAR(n) arrives padded to its byte length; keep n characters.
        return withoutTrailingBlanks(s, qsizetype(c.length / bytesPerChar(c.charSet)));
    }
    case SQL_VARYING: {
        // The text follows a two-byte length, which counts bytes and not characters.
        const uint16_t length = readAs<uint16_t>(data);
        if (c.charSet == charsetOctets)
            return QByteArray(text + 2, length);
        return QString::fromUtf8(text + 2, length);
    }
    default:
        return fixedValue(m_client->util(), c.type, c.scale, data);
    }
}

// Reads whatever the output buffer holds now, so it is meant for right after a successful fetch or
// an execute with output.
std::vector<QVariant> Statement::decode() const
{
    std::vector<QVariant> row;
    row.reserve(m_columns.size());
    for (int i = 0; i < columnCount(); ++i)
        row.push_back(decodeColumn(message(), i));
    return row;
}

void Statement::open(Firebird::ITransaction* transaction, const std::vector<QVariant>& args)
{
    // A statement has one cursor at a time here, so opening again gives up the rows not yet
    // fetched.
    closeCursor();
    BusyScope busy;
    // Has to come before the cursor is opened: the call below passes the input buffer and its
    // metadata, or null for both when there is no bound metadata.
    bind(transaction, args);
    Status status(m_client);
    m_cursor.reset(m_connection->worker().call([&] {
        return m_statement->openCursor(&status, transaction, m_bindMeta.get(),
                                       m_bindMeta ? m_inBuffer.data() : nullptr, m_outMeta.get(), 0);
    }));
}

// Leaves the next row in the output buffer, replacing the one before. False means the end or no
// open cursor; a failure closes the cursor and is thrown on, so a later call returns false.
bool Statement::fetchMessage()
{
    if (!m_cursor)
        return false;
    BusyScope busy;
    Status status(m_client);
    int result;
    try {
        result =
            m_connection->worker().call([&] { return m_cursor->fetchNext(&status, m_outBuffer.data()); });
    } catch (const DatabaseError&) {
        closeCursor();
        throw;
    }
    if (result == Firebird::IStatus::RESULT_OK)
        return true;
    closeCursor();
    return false;
}

// Appends up to max rows to the messages already in the list. Rows copied before an error stay
// there when it is thrown on.
void Statement::fetchMessages(int max, std::vector<QByteArray>& messages)
{
    if (!m_cursor)
        return;
    BusyScope busy;
    Status status(m_client);
    bool atEnd = false;
    try {
        // One trip to the worker for the whole block: the rows come back as copies of the message.
        m_connection->worker().run([&] {
            for (int n = 0; n < max; ++n) {
                if (m_cursor->fetchNext(&status, m_outBuffer.data()) != Firebird::IStatus::RESULT_OK) {
                    // Only noted here, since closeCursor() makes its own call to the worker and so
                    // waits until this one is over.
                    atEnd = true;
                    return;
                }
                // The next fetch overwrites the buffer, so each row needs a copy of its own.
                messages.emplace_back(reinterpret_cast<const char*>(m_outBuffer.data()),
                                      qsizetype(m_messageLength));
            }
        });
    } catch (const DatabaseError&) {
        closeCursor();
        throw;
    }
    // A block that fills up exactly leaves the cursor open: with 50 rows left and max 50, only the
    // next call meets the end, adds nothing and closes it.
    if (atEnd)
        closeCursor();
}

bool Statement::fetch(std::vector<QVariant>& row)
{
    // At the end the caller's row keeps its former values, so the result must be checked before
    // the row is used.
    if (!fetchMessage())
        return false;
    row = decode();
    return true;
}

// Does nothing without a cursor, so it can be called again at any point. The handle is emptied
// even when the server refuses to close, and a database error does not reach the caller.
void Statement::closeCursor()
{
    if (!m_cursor)
        return;
    Status status(m_client);
    try {
        m_connection->worker().run(
            [&] { m_cursor.end([&](Firebird::IResultSet* cursor) { cursor->close(&status); }); });
    } catch (const DatabaseError&) {
        // A cursor that cannot be closed is gone with its transaction; the handle releases it.
    }
    m_cursor.reset();
}

std::vector<QVariant> Statement::execute(Firebird::ITransaction* transaction,
                                         const std::vector<QVariant>& args)
{
    BusyScope busy;
    bind(transaction, args);
    Status status(m_client);
    // A statement without output columns is run with null in place of the output buffer and
    // returns an empty row. Otherwise its single output message, such as the values of a RETURNING
    // clause, is decoded.
    const bool hasOutput = !m_columns.empty();
    m_connection->worker().run([&] {
        m_statement->execute(&status, transaction, m_bindMeta.get(), m_bindMeta ? m_inBuffer.data() : nullptr,
                             hasOutput ? m_outMeta.get() : nullptr, hasOutput ? m_outBuffer.data() : nullptr);
    });
    if (!hasOutput)
        return {};
    return decode();
}

quint64 Statement::affectedRecords() const
{
    BusyScope busy;
    Status status(m_client);
    return m_connection->worker().call([&] { return m_statement->getAffectedRecords(&status); });
}

// The result is empty when a select finds no row, which differs from a row holding nulls. Other
// statements run through execute(), without a cursor.
std::vector<QVariant> Statement::firstRow(Firebird::ITransaction* transaction,
                                          const std::vector<QVariant>& args)
{
    if (!m_isSelect)
        return execute(transaction, args);
    std::vector<QVariant> row;
    open(transaction, args);
    // Rows after the first are given up by closing the cursor; when there was no row, the fetch
    // has closed it already.
    if (fetch(row))
        closeCursor();
    return row;
}

} // namespace db
