#include "querymodel.h"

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
    m_rowCount = query->recordCount();
    connect(query, &Query::aboutToReset, this, [this] {
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
    });
    connect(query, &Query::reset, this, [this] { resync(); });
    connect(query, &Query::rowsFetched, this, [this](int first, int last) {
        if (m_resetting || first != m_rowCount)
            return resync();
        beginInsertRows({}, first, last);
        m_rowCount = m_query->recordCount();
        endInsertRows();
    });
    connect(query, &Query::rowInserted, this, [this](int row) {
        if (m_resetting || row > m_rowCount)
            return resync();
        beginInsertRows({}, row, row);
        m_rowCount = m_query->recordCount();
        endInsertRows();
    });
    connect(query, &Query::rowRemoved, this, [this](int row) {
        if (m_resetting || row >= m_rowCount)
            return resync();
        beginRemoveRows({}, row, row);
        m_rowCount = m_query->recordCount();
        endRemoveRows();
    });
    connect(query, &Query::rowChanged, this, [this](int row) {
        if (row >= 0 && row < m_rowCount && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
}

void QueryModel::resync()
{
    if (!m_resetting)
        beginResetModel();
    rebuildColumns();
    m_rowCount = m_query->recordCount();
    m_resetting = false;
    endResetModel();
}

void QueryModel::rebuildColumns()
{
    m_columns.clear();
    for (int f = 0; f < m_query->fieldCount(); ++f) {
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
    return parent.isValid() ? 0 : m_rowCount;
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.row() >= m_query->recordCount())
        return {};
    int f = fieldIndexOfColumn(index.column());
    if (f < 0)
        return {};
    try {
        switch (role) {
        case Qt::DisplayRole:
            return m_query->displayText(index.row(), f);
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
    return f < 0 ? QVariant() : QVariant(m_query->fieldDef(f).displayLabel);
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_query->canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    try {
        m_query->fetchMore();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

} // namespace db
