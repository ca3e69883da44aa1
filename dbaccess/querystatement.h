#pragma once

#include "fielddef.h"
#include "rowstore.h"

#include <QStringList>
#include <exception>
#include <firebird/Interface.h>
#include <memory>
#include <vector>

namespace db {

class Connection;
class Params;
class Statement;

// The statement of a list query and its cursor: the text with named parameters, prepared once per
// attachment, its output columns matched to the query's fields, its rows read a block at a time.
class QueryStatement
{
public:
    QueryStatement();
    ~QueryStatement();
    QueryStatement(QueryStatement&&) noexcept;
    QueryStatement& operator=(QueryStatement&&) noexcept;

    // Another text; the parameters become those of the text. The next prepare() prepares it.
    void setSql(const QStringList& lines, Params& params);
    const QStringList& sql() const { return m_sql; }
    void unprepare();
    // Prepares the text on the connection unless it is prepared there already, and matches the
    // declared fields to its columns (all of its columns when declared is null); true when it
    // prepared anew. errorPrefix begins the message of a field the statement does not have.
    bool prepare(Connection* connection, Firebird::ITransaction* transaction,
                 const std::vector<FieldDef>* declared, const QString& errorPrefix);
    // The statement's own columns as fields, for a query without declared ones.
    const std::vector<FieldDef>& columns() const { return m_columns; }

    void open(Firebird::ITransaction* transaction, const Params& params);
    bool isOpen() const;
    void closeCursor(); // never throws
    // A store for rows laid out as the prepared statement's output.
    RowStore newStore() const;
    // Up to max rows from the cursor, packed into the store, returned as the store's new block. Rows
    // that arrived before a failure are returned too, the failure beside them.
    std::vector<const unsigned char*> fetchBlock(RowStore& into, int max, std::exception_ptr& failure);

    // The statement a re-read replaced is freed only once the new rows are shown: its cursor may still
    // be streaming a long result.
    void retire(QueryStatement&& old);
    void dropRetired();
    // Forgets the statement and a retired one (the attachment is going).
    void drop();

private:
    QStringList m_sql;
    QString m_parsed;
    std::unique_ptr<Statement> m_statement;
    std::unique_ptr<Statement> m_retired;
    Connection* m_preparedOn = nullptr;
    std::vector<FieldDef> m_columns;
    std::vector<int> m_columnOfField;
};

} // namespace db
