/*
 * Runs single statements in a transaction the caller supplies. A command parses its named
 * parameters when the SQL is set, prepares the statement at the first execute and keeps it for
 * later runs, until the SQL or the connection is set again or the attachment goes away. The free
 * function at the end prepares, reads one row and lets the statement go within a single call.
 */
#include "command.h"

#include "blob.h"
#include "connection.h"
#include "error.h"
#include "statement.h"
#include "transaction.h"
#include "worker.h"

#include <QCoreApplication>
#include <QPointer>

namespace db {

struct Command::Impl
{
    QPointer<Connection> connection;
    QPointer<Transaction> transaction;
    QStringList sql;
    Params params;
    QString parsed;
    std::unique_ptr<Statement> statement;
    QMetaObject::Connection closeWatch, dropWatch;
};

Command::Command(QObject* parent, const QString& name) : QObject(parent), d(new Impl)
{
    setObjectName(name);
}

Command::~Command()
{
    // The statement is released here and not with the other members, because those are destroyed
    // after this scope object is gone.
    const BlockingWaits blocking;
    d->statement.reset();
}

void Command::setConnection(Connection* connection)
{
    d->statement.reset();
    d->connection = connection;
}

void Command::setTransaction(Transaction* transaction)
{
    d->transaction = transaction;
}

void Command::setSql(const QStringList& lines)
{
    d->sql = lines;
    // Joined with line breaks, so that a "--" comment ends with its own line and does not swallow
    // the next one.
    d->parsed = d->params.parse(lines.join(u'\n'));
    d->statement.reset();
}

QStringList Command::sql() const
{
    return d->sql;
}

Params& Command::params()
{
    return d->params;
}

void Command::setParam(const QString& name, const QVariant& value)
{
    d->params.setValue(name, value);
}

QVariant Command::param(const QString& name) const
{
    return d->params.value(name);
}

std::vector<QVariant> Command::execute()
{
    if (!d->transaction)
        throw Error(objectName() + QStringLiteral(": ") +
                    QCoreApplication::translate("db", "No transaction is set"));
    // Without a connection of its own the command uses the transaction's.
    Connection* connection = d->connection ? d->connection.data() : d->transaction->connection();
    if (!connection)
        throw Error(objectName() + QStringLiteral(": ") +
                    QCoreApplication::translate("db", "Connection is not open"));
    if (!connection->isOpen())
        connection->throwNotOpen(objectName() + QStringLiteral(": "));
    Firebird::ITransaction* tr = d->transaction->handle();
    if (!d->statement) {
        d->statement = std::make_unique<Statement>(connection, tr, d->parsed);
        std::vector<QString> names;
        // One name for each position, repeats included: positions 0, 1, 0 over the parameters A
        // and B give A, B, A.
        for (int index : d->params.positions())
            names.push_back(d->params.at(index).name);
        d->statement->setParamNames(names);
        // Watches from an earlier prepare go first; otherwise they would pile up, or stay on a
        // connection no longer used.
        QObject::disconnect(d->closeWatch);
        QObject::disconnect(d->dropWatch);
        // Both signals come before the attachment is released, so the statement never outlives it.
        // The next execute prepares a new one.
        d->closeWatch =
            connect(connection, &Connection::aboutToClose, this, [this] { d->statement.reset(); });
        d->dropWatch = connect(connection, &Connection::aboutToDrop, this, [this] { d->statement.reset(); });
    }
    return d->statement->execute(tr, d->params.arguments());
}

std::vector<QVariant> selectRow(Connection* connection, Transaction* transaction, const QString& sql,
                                const std::vector<QVariant>& args)
{
    if (!connection)
        throw Error(QCoreApplication::translate("db", "Connection is not open"));
    if (!connection->isOpen())
        connection->throwNotOpen({});
    if (!transaction)
        throw Error(QCoreApplication::translate("db", "No transaction is given"));
    Firebird::ITransaction* tr = transaction->handle();
    Statement statement(connection, tr, sql);
    std::vector<QVariant> row = statement.firstRow(tr, args);
    // A BLOB column arrives as an id, which is of use only with this connection and transaction,
    // so the caller gets the contents instead.
    for (QVariant& v : row) {
        if (v.metaType() == QMetaType::fromType<BlobId>()) {
            BlobId blob = v.value<BlobId>();
            v = readBlob(connection, tr, blob);
        }
    }
    return row;
}

} // namespace db
