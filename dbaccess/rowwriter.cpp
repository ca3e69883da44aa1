#include "rowwriter.h"

#include "command.h"
#include "connection.h"
#include "error.h"
#include "params.h"
#include "statement.h"
#include "transaction.h"

#include <QCoreApplication>

namespace db {

void RowWriter::setGenerator(const QString& fieldName, const QString& generatorName)
{
    m_generatorField = fieldName;
    m_generatorName = generatorName;
}

int RowWriter::fieldIndex(const QString& name) const
{
    for (size_t f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(f);
    }
    return -1;
}

RowWriter::Bound RowWriter::bind(const QStringList& lines, const ValueOf& valueOf,
                                 const QString& errorPrefix) const
{
    Bound bound;
    bound.text = bound.params.parse(lines.join(u'\n'));
    for (int i = 0; i < bound.params.count(); ++i) {
        Params::Param& param = bound.params.at(i);
        const bool old = param.name.startsWith(QLatin1String("old_"), Qt::CaseInsensitive);
        const bool isNew = param.name.startsWith(QLatin1String("new_"), Qt::CaseInsensitive);
        const QString column = (old || isNew) ? param.name.mid(4) : param.name;
        const int f = fieldIndex(column);
        if (f < 0)
            throw Error(errorPrefix + QCoreApplication::translate("db", "Field '%1' not found").arg(column));
        param.value = valueOf(f, old);
        bound.currentField.push_back(old ? -1 : f);
    }
    return bound;
}

RowWriter::Written RowWriter::write(Connection* connection, Transaction* transaction, Query::RowStatus kind,
                                    const ValueOf& valueOf, const QString& errorPrefix) const
{
    auto error = [&](const QString& text) { return Error(errorPrefix + text); };
    const QStringList& lines = kind == Query::RowStatus::Inserted   ? m_sql.insertSql
                               : kind == Query::RowStatus::Modified ? m_sql.modifySql
                                                                    : m_sql.deleteSql;
    if (lines.isEmpty()) {
        const char* what = kind == Query::RowStatus::Inserted   ? "insert"
                           : kind == Query::RowStatus::Modified ? "modify"
                                                                : "delete";
        throw error(QCoreApplication::translate("db", "No %1 statement is set").arg(QLatin1String(what)));
    }
    Bound bound = bind(lines, valueOf, errorPrefix);
    Written written;
    if (kind == Query::RowStatus::Inserted && !m_generatorName.isEmpty()) {
        const int g = fieldIndex(m_generatorField);
        if (g < 0)
            throw error(QCoreApplication::translate("db", "Field '%1' not found").arg(m_generatorField));
        std::vector<QVariant> next =
            selectRow(connection, transaction,
                      QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(m_generatorName));
        const QVariant key = fieldValue(m_fields[size_t(g)].type, next.empty() ? QVariant() : next[0]);
        written.emplace_back(g, key);
        for (int i = 0; i < bound.params.count(); ++i) {
            if (bound.currentField[size_t(i)] == g)
                bound.params.at(i).value = key;
        }
    }
    // The transaction is a snapshot: the row found unchanged here cannot change under the modify
    // statement that follows, as another user's later commit makes that statement fail.
    if (kind == Query::RowStatus::Modified && !m_sql.unchangedSql.isEmpty()) {
        const Bound check = bind(m_sql.unchangedSql, valueOf, errorPrefix);
        if (selectRow(connection, transaction, check.text, check.params.arguments()).empty())
            throw rowChangedError();
    }
    Firebird::ITransaction* tr = transaction->handle();
    Statement st(connection, tr, bound.text);
    std::vector<QString> names;
    for (int index : bound.params.positions())
        names.push_back(bound.params.at(index).name);
    st.setParamNames(names);
    const std::vector<QVariant> out = st.firstRow(tr, bound.params.arguments());
    // In a snapshot a row that another user deleted and committed is simply not found: without
    // this the save or delete would pass for done.
    if (kind != Query::RowStatus::Inserted && st.affectedRecords() == 0)
        throw rowChangedError();
    for (int i = 0; i < int(out.size()); ++i) {
        const int f = fieldIndex(st.columnName(i));
        if (f >= 0)
            written.emplace_back(f, fieldValue(m_fields[size_t(f)].type, out[size_t(i)]));
    }
    return written;
}

} // namespace db
