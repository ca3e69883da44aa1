/*
 * Presents a query as a Qt table without copying its rows: counts, cell values and titles are read
 * from the query on each call, and only the map from column to field index is kept here. The
 * constructor ties the query's paired signals to Qt's begin and end calls, so row counts change
 * between the two. A view's fetch request goes to the query, and its result comes back through
 * those same signals.
 */
#include "querymodel.h"

#include "text.h"

#include "errorhandler.h"
#include "query.h"

namespace db {

void QueryModel::setErrorHandler(std::function<void(const std::exception&)> handler)
{
    db::setErrorHandler(std::move(handler));
}

QueryModel::QueryModel(Query* query, QObject* parent) : QAbstractTableModel(parent), m_query(query)
{
    rebuildColumns();
    if (!query)
        return;
    // By the time destroyed is emitted the QPointer is already null, so rowCount() gives 0 and
    // only the columns and the flag need clearing.
    connect(query, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_columns.clear();
        m_changing = false;
        endResetModel();
    });
    // Each announcement of the query opens Qt's change and each confirmation closes it. m_changing
    // spans the pair and the views' slots on its signals: a view that fetches in there waits for its
    // next turn instead of starting a change inside this one.
    connect(query, &Query::aboutToReset, this, [this] {
        m_changing = true;
        beginResetModel();
    });
    connect(query, &Query::reset, this, [this] {
        // The fields may differ after a reset, so the map is rebuilt before endResetModel() lets
        // the views ask for columns again.
        rebuildColumns();
        endResetModel();
        m_changing = false;
    });
    connect(query, &Query::aboutToFetchRows, this, [this](int first, int last) {
        m_changing = true;
        beginInsertRows({}, first, last);
    });
    connect(query, &Query::aboutToInsertRow, this, [this](int row) {
        m_changing = true;
        beginInsertRows({}, row, row);
    });
    auto inserted = [this] {
        endInsertRows();
        m_changing = false;
    };
    connect(query, &Query::rowsFetched, this, inserted);
    connect(query, &Query::rowInserted, this, inserted);
    connect(query, &Query::aboutToRemoveRow, this, [this](int row) {
        m_changing = true;
        beginRemoveRows({}, row, row);
    });
    connect(query, &Query::rowRemoved, this, [this] {
        endRemoveRows();
        m_changing = false;
    });
    connect(query, &Query::rowChanged, this, [this](int row) {
        // Without a visible field the last column would be -1, an invalid index, so nothing is
        // emitted then.
        if (row >= 0 && row < rowCount() && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
}

Query* QueryModel::query() const
{
    return m_query;
}

void QueryModel::rebuildColumns()
{
    m_columns.clear();
    for (int f = 0; m_query && f < m_query->fieldCount(); ++f) {
        // With fields 0, 1 and 2 and field 1 hidden, the map is {0, 2}: column 1 shows field 2.
        if (m_query->fieldDef(f).visible)
            m_columns.push_back(f);
    }
}

int QueryModel::fieldIndexOfColumn(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[size_t(column)] : -1;
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_query || index.row() >= m_query->recordCount())
        return {};
    int f = fieldIndexOfColumn(index.column());
    if (f < 0)
        return {};
    // Qt calls this while painting, where an exception must not escape; a value that fails to be
    // read leaves the cell blank.
    try {
        switch (role) {
        case Qt::DisplayRole:
            // Direction controls in a name would reorder the rest of the cell: shown, not obeyed.
            return visibleDirectionControls(m_query->displayText(index.row(), f));
        case Qt::EditRole:
            return m_query->value(index.row(), f);
        case Qt::TextAlignmentRole: {
            FieldType t = m_query->fieldDef(f).type;
            if (t == FieldType::Integer || t == FieldType::Float)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        }
        default:
            return {};
        }
    } catch (...) {
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    int f = fieldIndexOfColumn(section);
    // The map is renewed only on a reset, so the field index is checked against the query's
    // present count as well.
    return f < 0 || !m_query || f >= m_query->fieldCount() ? QVariant()
                                                           : QVariant(m_query->fieldDef(f).displayLabel);
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_changing && m_query && m_query->canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex& parent)
{
    // The flag is tested here too, since a caller may fetch without asking canFetchMore() first.
    if (parent.isValid() || m_changing || !m_query)
        return;
    try {
        // No begin or end call is made here: the handlers of aboutToFetchRows and rowsFetched do
        // that, and a second pair would report the rows twice.
        m_query->fetchMore();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

} // namespace db
