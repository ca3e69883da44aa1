/*
 * Hands a query to the listening controls and tells them again, with null, when that query is
 * destroyed.
 */
#include "forms/datasource.h"

#include "dbaccess/query.h"

namespace ui {

DataSource::DataSource(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

void DataSource::setDataSet(db::Query* query)
{
    if (m_query == query)
        return;
    // Otherwise the old query's destruction would report null while a new one is set.
    QObject::disconnect(m_watch);
    m_query = query;
    if (query)
        m_watch = connect(query, &QObject::destroyed, this, [this] { emit dataSetChanged(nullptr); });
    emit dataSetChanged(query);
}

db::Query* DataSource::dataSet() const
{
    return m_query;
}

} // namespace ui
