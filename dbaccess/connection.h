#pragma once

#include "handle.h"
#include "secret.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

class Client;
class Transaction;
class Worker;

// One attachment to a database, described by an ordered list of key=value parameters:
// DriverID (must be "FB"), Protocol ("TCPIP" or "Local"), Server, Port, Database, CharacterSet,
// User_Name, Password, RoleName, ConnectTimeout, OSAuthent. Keys compare without regard to case.
// ConnectTimeout is the seconds a login waits for a server that does not answer (default 15; 0 waits
// as long as the operating system does). The password is kept apart from the other lines, masked.
// Protocol TCPIP with a Server gives inet://server[:port]/database; Local or no Server opens the
// database file with the embedded engine.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr, const QString& name = {});
    ~Connection() override;

    void setClientLibrary(const QString& path); // the file loaded at the next open()
    QString clientLibrary() const { return m_clientLibrary; }

    QStringList params() const; // with the password in plain: the caller holds a copy of it
    void setParams(const QStringList& lines);
    QString param(const QString& key) const;                 // empty when absent
    void setParam(const QString& key, const QString& value); // replaces the key's line or appends one

    // Both attach and detach on the worker, waited for through the waiter: a server that does not
    // answer leaves the windows painting, and Esc or giving up ends the wait.
    void open();  // throws db::DatabaseError
    void close(); // rolls back every active transaction first; never throws
    bool isOpen() const { return bool(m_attachment); }

    // After the attachment was lost (DatabaseError::isConnectionLost()): lets go of it and of every
    // statement, cursor and transaction on it, ignoring the errors the dead attachment gives. Queries
    // keep the rows they fetched. The connection is then closed and lost until the next open().
    void drop(); // never throws
    // The error for a use of the closed connection: when it is lost, a DatabaseError that says so
    // (isConnectionLost()), otherwise the layer's "<prefix>Connection is not open".
    [[noreturn]] void throwNotOpen(const QString& prefix) const;

    Firebird::IAttachment* attachment() const { return m_attachment.get(); }
    Client* client() const { return m_client.get(); }
    // The thread that makes the attachment's calls that may take long, one at a time; a running
    // statement is cancelled through it, from the thread that waits.
    Worker& worker() const { return *m_worker; }

signals:
    void aboutToClose(); // statements and cursors of the attachment are dropped on it
    void aboutToDrop();  // the same, but the rows fetched stay

private:
    QString connectionString() const;
    void stopOperation(bool abort); // on the waiting thread, while the worker runs a call
    void detachOnWorker();          // lets go of the attachment, as the last call made on it

    friend class Transaction;
    void attach(Transaction* t);
    void detach(Transaction* t);

    QString m_clientLibrary;
    QStringList m_params;
    std::shared_ptr<Client> m_client;
    Handle<Firebird::IAttachment> m_attachment;
    Secret m_password;
    std::vector<Transaction*> m_transactions;
    bool m_lost = false;
    // What a stop may reach: the attachment from its attach until its detach begins, never after.
    // The client library frees the attachment in the detach, so a cancel that met it there would
    // call into freed memory; a stop holds the lock for its whole call, and the detach clears this
    // under the lock first.
    std::mutex m_stopLock;
    Firebird::IAttachment* m_stoppable = nullptr;
    Client* m_stopClient = nullptr;
    std::atomic<bool> m_openStopped{false}; // a stop while the attachment is being made
    std::unique_ptr<Worker> m_worker;
};

} // namespace db
