/*
 * Turns one row's change into a single run of the insert, modify or delete statement. write()
 * parses the text, gives each parameter a value by its name, draws a key for an insert if a
 * generator is set, and runs the statement in the caller's transaction, which it neither commits
 * nor rolls back. The result lists the fields whose values came from the server; putting them into
 * the row is left to the caller.
 */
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

// The first field of that name in any letter case, or -1; write() treats -1 as an error for
// parameters but skips such output columns.
int RowWriter::fieldIndex(const QString& name) const
{
    for (size_t f = 0; f < m_fields.size(); ++f) {
        if (m_fields[f].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(f);
    }
    return -1;
}

RowWriter::Written RowWriter::write(Connection* connection, Transaction* transaction, Query::RowStatus kind,
                                    const ValueOf& valueOf, const QString& errorPrefix) const
{
    auto error = [&](const QString& text) { return Error(errorPrefix + text); };
    Firebird::ITransaction* tr = transaction->handle();
    const QStringList& lines = kind == Query::RowStatus::Inserted   ? m_sql.insertSql
                               : kind == Query::RowStatus::Modified ? m_sql.modifySql
                                                                    : m_sql.deleteSql;
    if (lines.isEmpty()) {
        const char* what = kind == Query::RowStatus::Inserted   ? "insert"
                           : kind == Query::RowStatus::Modified ? "modify"
                                                                : "delete";
        throw error(QCoreApplication::translate("db", "No %1 statement is set").arg(QLatin1String(what)));
    }
    Params p;
    const QString text = p.parse(lines.join(u'\n'));
    std::vector<int> currentField; // per parameter: the field whose current value it takes, or -1
    for (int i = 0; i < p.count(); ++i) {
        Params::Param& param = p.at(i);
        // Both prefixes are four characters long, hence mid(4): "OLD_ID" asks for the original
        // value of ID, while "NEW_ID" and "ID" ask for the current one.
        const bool old = param.name.startsWith(QLatin1String("old_"), Qt::CaseInsensitive);
        const bool isNew = param.name.startsWith(QLatin1String("new_"), Qt::CaseInsensitive);
        const QString column = (old || isNew) ? param.name.mid(4) : param.name;
        const int f = fieldIndex(column);
        if (f < 0)
            throw error(QCoreApplication::translate("db", "Field '%1' not found").arg(column));
        param.value = valueOf(f, old);
        // An old value is marked -1 so that a generated key cannot replace it further down.
        currentField.push_back(old ? -1 : f);
    }
    Written written;
    // The key is drawn before the insert runs because the statement may use it in several
    // parameters, and the caller gets it back even without a RETURNING clause.
    if (kind == Query::RowStatus::Inserted && !m_generatorName.isEmpty()) {
        const int g = fieldIndex(m_generatorField);
        if (g < 0)
            throw error(QCoreApplication::translate("db", "Field '%1' not found").arg(m_generatorField));
        std::vector<QVariant> next =
            selectRow(connection, transaction,
                      QStringLiteral("SELECT NEXT VALUE FOR %1 FROM RDB$DATABASE").arg(m_generatorName));
        // The key is brought to the field's own type, so the parameters and the row receive the
        // same value.
        const QVariant key = fieldValue(m_fields[size_t(g)].type, next.empty() ? QVariant() : next[0]);
        written.emplace_back(g, key);
        for (int i = 0; i < p.count(); ++i) {
            if (currentField[size_t(i)] == g)
                p.at(i).value = key;
        }
    }
    Statement st(connection, tr, text);
    std::vector<QString> names;
    // The statement gets its names by position, which positions() maps back to the parsed
    // parameters.
    for (int index : p.positions())
        names.push_back(p.at(index).name);
    st.setParamNames(names);
    const std::vector<QVariant> out = st.firstRow(tr, p.arguments());
    // In a snapshot a row that another user deleted and committed is simply not found: without
    // this the save or delete would pass for done.
    if (kind != Query::RowStatus::Inserted && st.affectedRecords() == 0)
        throw Error(QCoreApplication::translate(
            "db", "The row was changed or deleted by another user. Refresh the list and try again."));
    // Returned columns are matched by name, and one that matches no field is dropped. They come
    // after the generated key in the list, so a caller applying the pairs in order ends with the
    // returned value.
    for (int i = 0; i < int(out.size()); ++i) {
        const int f = fieldIndex(st.columnName(i));
        if (f >= 0)
            written.emplace_back(f, fieldValue(m_fields[size_t(f)].type, out[size_t(i)]));
    }
    return written;
}

} // namespace db
