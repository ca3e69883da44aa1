#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace db {
class Query;
}

namespace ui {

// Connects a query to its data-aware controls. When the query goes, the controls are told that there
// is none.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr, const QString& name = {});
    void setDataSet(db::Query* query);
    db::Query* dataSet() const;

signals:
    void dataSetChanged(db::Query* query);

private:
    QPointer<db::Query> m_query;
    QMetaObject::Connection m_watch;
};

} // namespace ui
