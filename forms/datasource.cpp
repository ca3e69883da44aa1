#include "forms/datasource.h"

namespace ui {

DataSource::DataSource(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

void DataSource::setDataSet(db::Query* query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit dataSetChanged(query);
}

} // namespace ui
