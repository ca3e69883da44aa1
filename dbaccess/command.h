#pragma once

#include "params.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

class Connection;
class Transaction;

// A statement that returns no rows (a procedure call, perhaps with outputs), with named parameters.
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

    // In the transaction, which must be active. The procedure's outputs, in order; empty when it has none.
    std::vector<QVariant> execute();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Runs one statement in a transaction and returns the first row's values (empty when none).
// For small reads such as a generator's next value.
std::vector<QVariant> selectRow(Connection* connection, Transaction* transaction, const QString& sql,
                                const std::vector<QVariant>& args = {});

} // namespace db
