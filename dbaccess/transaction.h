#pragma once

#include "handle.h"

#include <QObject>

namespace db {

class Connection;

// A transaction with explicit options. It never starts or ends by itself; when its connection closes
// while it is active it is rolled back, and so it is when it is destroyed while active.
class Transaction : public QObject
{
    Q_OBJECT
public:
    enum class Isolation
    {
        ReadCommitted,
        Snapshot
    };
    struct Options
    {
        bool readOnly = false;
        Isolation isolation = Isolation::Snapshot;
        bool wait = false;
    };

    explicit Transaction(QObject* parent = nullptr, const QString& name = {});
    ~Transaction() override;

    void setConnection(Connection* connection);
    Connection* connection() const { return m_connection; }
    void setOptions(const Options& options) { m_options = options; }
    Options options() const { return m_options; }

    void start();    // throws db::Error when already active, db::DatabaseError from the server
    void commit();   // throws db::Error when not active
    void rollback(); // throws db::Error when not active
    bool isActive() const { return bool(m_handle); }

    // The engine's handle; throws db::Error ("<name>: Transaction is not active") when not active.
    Firebird::ITransaction* handle() const;

signals:
    void aboutToEnd(); // before a commit or rollback: cursors opened in it are dropped

private:
    friend class Connection;
    void rollbackSilently();

    Connection* m_connection = nullptr;
    Options m_options;
    Handle<Firebird::ITransaction> m_handle;
    bool m_ending = false; // the commit or rollback is away: the handle is no longer to be used
};

} // namespace db
