#include "session/writetransaction.h"

#include "dbaccess/command.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"
#include "session/reconnection.h"

#include <QObject>
#include <QUuid>
#include <exception>

namespace session {

namespace {

// A save's token, a child of the save's owner so that it ends with the dialog.
class SaveToken : public QObject
{
public:
    explicit SaveToken(QObject* owner)
        : QObject(owner), text(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
    }

    const QString text;
    bool inDoubt = false; // a commit was sent and its answer was lost with the connection
};

SaveToken* tokenOf(QObject* owner)
{
    for (QObject* child : owner->children()) {
        if (auto* token = dynamic_cast<SaveToken*>(child))
            return token;
    }
    return new SaveToken(owner);
}

bool wasRecorded(db::Transaction* transaction, const QString& token)
{
    const std::vector<QVariant> row = db::selectRow(transaction->connection(), transaction,
                                                    QStringLiteral("SELECT COUNT(*) FROM save_token "
                                                                   "WHERE token = ?"),
                                                    {token});
    return !row.empty() && row[0].toInt() > 0;
}

void record(db::Transaction* transaction, const QString& token)
{
    db::Command command;
    command.setConnection(transaction->connection());
    command.setTransaction(transaction);
    command.setSql({QStringLiteral("EXECUTE PROCEDURE sp_record_save(:token)")});
    command.setParam(QStringLiteral("TOKEN"), token);
    command.execute();
}

} // namespace

bool writeInTransaction(db::Transaction* transaction, QObject* owner, const std::function<void()>& write)
{
    SaveToken single(nullptr);
    SaveToken* token = owner ? tokenOf(owner) : &single;
    bool committing = false;
    try {
        transaction->start();
        if (token->inDoubt && wasRecorded(transaction, token->text)) {
            transaction->commit();
        } else {
            token->inDoubt = false;
            write();
            record(transaction, token->text);
            committing = true;
            transaction->commit();
        }
        if (token != &single)
            delete token; // the owner's next save is a save of its own
        return true;
    } catch (const std::exception& e) {
        const bool lost = isConnectionLost(e);
        if (lost)
            dropLostConnection(); // the transaction ends with the attachment
        // A connection lost before the commit ends its transaction on the server without one, but a
        // link that breaks between the server's commit and its answer leaves the change done: the
        // token tells the two apart at the next attempt.
        if (lost && committing)
            token->inDoubt = true;
        QString rollbackError;
        if (transaction->isActive()) {
            try {
                transaction->rollback();
            } catch (const std::exception& failed) {
                rollbackError = ui::messageOf(failed);
            }
        }
        ui::showError(e);
        if (!rollbackError.isEmpty() && !lost)
            ui::showError(rollbackError);
        return false;
    }
}

bool writeInTransaction(db::Transaction* transaction, const std::function<void()>& write)
{
    return writeInTransaction(transaction, nullptr, write);
}

db::Transaction* createWriteTransaction(QObject* window, db::Connection* connection)
{
    auto* transaction = new db::Transaction(window, QStringLiteral("trWrite"));
    if (connection)
        transaction->setConnection(connection);
    transaction->setOptions({false, db::Transaction::Isolation::Snapshot, false});
    return transaction;
}

} // namespace session
