#pragma once

#include "params.h"
#include "query.h"

#include <functional>
#include <utility>
#include <vector>

namespace db {

class Connection;
class Transaction;

// Writes one row of a list query through its update set: the insert, modify or delete statement runs
// in the update transaction with "new_X" and "X" taking the row's current value of field X and "old_X"
// the value it had when read; a new row's key is drawn from the generator right before its insert,
// and values handed back (RETURNING) go into the fields of the same names. A changed row is written
// only when the update set's unchanged statement still finds it as it was read.
class RowWriter
{
public:
    // A row's value of a field, current or as read, with a text blob's content read.
    using ValueOf = std::function<QVariant(int field, bool original)>;
    using Written = std::vector<std::pair<int, QVariant>>; // fields the write set, with their values

    explicit RowWriter(const std::vector<FieldDef>& fields) : m_fields(fields) {}

    void setUpdateSql(const UpdateSql& sql) { m_sql = sql; }
    void setGenerator(const QString& fieldName, const QString& generatorName);
    const QString& generatorField() const { return m_generatorField; }

    // errorPrefix begins the layer's own messages ("qryGoods: ").
    Written write(Connection* connection, Transaction* transaction, Query::RowStatus kind,
                  const ValueOf& valueOf, const QString& errorPrefix) const;

private:
    // A statement's text with its parameters taking the row's values.
    struct Bound
    {
        Params params;
        QString text;
        std::vector<int> currentField; // per parameter: the field whose current value it takes, or -1
    };

    int fieldIndex(const QString& name) const;
    Bound bind(const QStringList& lines, const ValueOf& valueOf, const QString& errorPrefix) const;

    const std::vector<FieldDef>& m_fields;
    UpdateSql m_sql;
    QString m_generatorField, m_generatorName;
};

} // namespace db
