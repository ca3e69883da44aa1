#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <exception>
#include <functional>
#include <vector>

namespace db {

class Query;

// A table model over a query's visible fields: titles are display labels, cells display texts.
// Rows arrive in blocks through canFetchMore()/fetchMore(), so a view fetches only what it shows.
// Every change of the query's rows reaches the views as Qt's begin and end pair around it, in the
// order the query announces and confirms it; no fetch starts while a change is being reported.
// A model may outlive its query: when the query goes, the model is reset to no rows and no columns.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query* query, QObject* parent = nullptr);

    Query* query() const; // null once the query is gone
    int fieldIndexOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A failed fetch never unwinds through Qt: it goes to this handler (the window layer sets it to
    // the application's error box).
    static void setErrorHandler(std::function<void(const std::exception&)> handler);

private:
    void rebuildColumns();
    QPointer<Query> m_query;
    bool m_changing = false;    // between the query's announcement of a change and its confirmation
    std::vector<int> m_columns; // field index of each column
};

} // namespace db
