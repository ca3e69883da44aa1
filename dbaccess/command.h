#pragma once

#include "params.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace db {

class Connection;
class Transaction;

// A statement that returns no rows (a procedure call), with named parameters.
class Command : public QObject
{
    Q_OBJECT
public:
    explicit Command(QObject* parent = nullptr, const QString& name = {});
    ~Command() override;

    void setConnection(Connection* connection);
    void setTransaction(Transaction* transaction);
    void setSql(const QStringList& lines);
    QStringList sql() const;

    Params& params();
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    void execute(); // in the transaction, which must be active

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Runs one statement in a transaction and returns the first row's values (empty when none).
// For small reads such as a generator's next value.
std::vector<QVariant> selectRow(Connection* connection, Transaction* transaction, const QString& sql,
                                const std::vector<QVariant>& args = {});

} // namespace db
