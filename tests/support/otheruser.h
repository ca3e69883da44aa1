#pragma once

#include <QString>
#include <memory>

namespace db {
class Connection;
class Transaction;
} // namespace db

namespace qbtest {

// Another user in the middle of a change: a connection of their own whose write transaction has run
// the statement and holds what it wrote until commit() or rollback(); the end rolls it back.
class OtherUserChange
{
public:
    explicit OtherUserChange(const QString& sql);
    ~OtherUserChange();
    OtherUserChange(const OtherUserChange&) = delete;
    OtherUserChange& operator=(const OtherUserChange&) = delete;

    void commit();
    void rollback();

private:
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<db::Transaction> m_transaction; // ends before its connection closes
};

} // namespace qbtest
