/*
 * Keeps a query's statement prepared and turns its output into blocks of rows. The order is
 * setSql(), prepare(), then open() and newStore(), then fetchBlock() until the rows run out;
 * open() and newStore() rely on a statement that prepare() has made. Preparing also records which
 * output column feeds each field, and the stores use that map. Dropping the statement keeps the
 * text, so a later prepare() can start again from it.
 */
#include "querystatement.h"

#include "busy.h"
#include "error.h"
#include "params.h"
#include "statement.h"

#include <QCoreApplication>

namespace db {

namespace {

FieldType fieldTypeOf(const Statement& st, int column)
{
    switch (st.columnType(column)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The scale is a negative power of ten: a NUMERIC(10,2) has scale -2 and holds fractions,
        // so it becomes Float, while a plain integer has scale 0.
        return st.columnScale(column) < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TEXT:
        return FieldType::FixedChar;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return FieldType::Timestamp;
    case SQL_BLOB:
        return FieldType::Memo;
    // SQL_VARYING ends up here, as does each type not listed above.
    default:
        return FieldType::String;
    }
}

std::vector<FieldDef> columnsOf(const Statement& st)
{
    std::vector<FieldDef> columns;
    for (int i = 0; i < st.columnCount(); ++i) {
        FieldDef def;
        def.name = st.columnName(i).toUpper();
        def.type = fieldTypeOf(st, i);
        def.displayLabel = def.name;
        columns.push_back(def);
    }
    return columns;
}

// Gives for each field the index of its column: fields NAME, ID over columns ID, NAME, AGE give 1,
// 0. Columns no field asks for are left out.
std::vector<int> columnOfField(const Statement& st, const std::vector<FieldDef>& fields,
                               const QString& errorPrefix)
{
    std::vector<int> map;
    for (const FieldDef& def : fields) {
        int found = -1;
        for (int i = 0; i < st.columnCount(); ++i) {
            // The first match wins, so of two columns with the same name the later one is not
            // reached.
            if (st.columnName(i).compare(def.name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0)
            throw Error(errorPrefix +
                        QCoreApplication::translate("db", "Field '%1' not found").arg(def.name));
        map.push_back(found);
    }
    return map;
}

} // namespace

QueryStatement::QueryStatement() = default;
QueryStatement::~QueryStatement() = default;
QueryStatement::QueryStatement(QueryStatement&&) noexcept = default;
QueryStatement& QueryStatement::operator=(QueryStatement&&) noexcept = default;

void QueryStatement::setSql(const QStringList& lines, Params& params)
{
    m_sql = lines;
    // Parsing also fills the parameters from the text. The statement prepared from the old text is
    // then dropped, so prepare() cannot take it for the new one.
    m_parsed = params.parse(lines.join(u'\n'));
    unprepare();
}

void QueryStatement::unprepare()
{
    m_statement.reset();
    m_preparedOn = nullptr;
}

bool QueryStatement::prepare(Connection* connection, Firebird::ITransaction* transaction,
                             const std::vector<FieldDef>* declared, const QString& errorPrefix)
{
    // A statement belongs to the attachment it was prepared on, so another connection means
    // preparing again.
    if (m_statement && m_preparedOn == connection)
        return false;
    m_statement.reset();
    auto st = std::make_unique<Statement>(connection, transaction, m_parsed);
    std::vector<FieldDef> own = columnsOf(*st);
    // Everything that can throw works on locals. If a field is missing, m_statement is still empty
    // and the columns are the old ones, so the next call simply prepares again.
    std::vector<int> map = columnOfField(*st, declared ? *declared : own, errorPrefix);
    m_columns = std::move(own);
    m_columnOfField = std::move(map);
    m_statement = std::move(st);
    m_preparedOn = connection;
    return true;
}

void QueryStatement::open(Firebird::ITransaction* transaction, const Params& params)
{
    m_statement->open(transaction, params.arguments());
}

bool QueryStatement::isOpen() const
{
    return m_statement && m_statement->isOpen();
}

void QueryStatement::closeCursor()
{
    if (m_statement)
        m_statement->closeCursor();
}

RowStore QueryStatement::newStore() const
{
    return RowStore(*m_statement, m_columnOfField);
}

std::vector<const unsigned char*> QueryStatement::fetchBlock(RowStore& into, int max,
                                                             std::exception_ptr& failure)
{
    // One busy period for the whole block, not one wait-cursor change per row.
    BusyScope busy;
    std::vector<QByteArray> messages;
    // The exception is kept rather than passed on, so that the messages read before it still
    // become rows. The caller decides what to do with both.
    try {
        m_statement->fetchMessages(max, messages);
    } catch (...) {
        failure = std::current_exception();
    }
    for (const QByteArray& message : messages)
        into.add(reinterpret_cast<const unsigned char*>(message.constData()));
    return into.takeBlock();
}

void QueryStatement::retire(QueryStatement&& old)
{
    // Only the statement is taken over from the old object. One retired earlier and not yet
    // dropped is freed by this assignment.
    m_retired = std::move(old.m_statement);
}

void QueryStatement::dropRetired()
{
    m_retired.reset();
}

void QueryStatement::drop()
{
    // Both statements must go while the attachment still exists. The columns and the text stay for
    // rows still on show and for the next prepare().
    m_statement.reset();
    m_retired.reset();
    m_preparedOn = nullptr;
}

} // namespace db
