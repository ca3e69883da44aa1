#pragma once

#include "params.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Connection;
class Statement;
class Transaction;

// A forward-only read of a statement's rows that keeps none of them: for writing a whole list out
// with flat memory. Values come as the layer decodes them (text, int, qlonglong, double, QDateTime in
// Qt::UTC, null); a text blob's content is read only when value() is asked for it.
class Cursor
{
public:
    // The statement's named parameters take the values of the same names in params.
    Cursor(Transaction* transaction, const QString& sql, const Params& params);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    int columnCount() const;
    int columnIndex(const QString& name) const; // -1 when the statement has no such column

    void open();
    // The next rows, at most max of them, in place of those held; false when none is left.
    bool fetchBlock(int max);
    int rowCount() const { return int(m_rows.size()); }
    QVariant value(int row, int column);
    void close();

    // For a writer that reads each row once, straight from the server's message: the next rows, at
    // most max of them, each handed to rowFetched as the output message and then dropped (none is
    // held, rowCount() stays 0); the number handed, 0 when none is left.
    int fetchMessages(int max, const std::function<void(const unsigned char*)>& rowFetched);
    const Statement& statement() const { return *m_statement; }
    // One column of such a message, as value() would give it.
    QVariant messageValue(const unsigned char* message, int column);

private:
    Transaction* m_transaction;
    Params m_params;
    std::unique_ptr<Statement> m_statement;
    std::vector<std::vector<QVariant>> m_rows;
    std::vector<QByteArray> m_messages; // the block as it came, kept for its reuse
};

} // namespace db
