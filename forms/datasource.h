#pragma once

#include <QObject>
#include <QString>

namespace db {
class Query;
}

namespace ui {

// Connects a query to its data-aware controls.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr, const QString& name = {});
    void setDataSet(db::Query* query);
    db::Query* dataSet() const { return m_query; }

signals:
    void dataSetChanged(db::Query* query);

private:
    db::Query* m_query = nullptr;
};

} // namespace ui
