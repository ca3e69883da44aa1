#pragma once

#include <QTableView>
#include <functional>
#include <vector>

namespace db {
class QueryModel;
}

namespace ui {

class DataSource;

// A grid over a data source: titles, a row indicator, whole-row selection, Tab leaving the grid,
// titles that react but never sort, no editing in place. The current cell follows the query's
// current row and the other way round.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr, const QString& name = {});
    void setDataSource(DataSource* source);
    db::QueryModel* queryModel() const { return m_model; }

    std::function<void()> onDblClick; // guarded by the grid
    // guarded; the key is passed on to the grid afterwards (a key set to 0 is not). Shift holds the
    // keyboard modifiers without the keypad flag, so Enter on the keypad reads as plain Enter.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> onKeyDown;
    std::function<void()> onCtrlDelete; // the grid's own Ctrl+Delete; nothing when unset

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;

private:
    void applyColumnWidths();
    void syncFromQuery();
    void currentRowChangedByView(int row);

    db::QueryModel* m_model = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
    int m_appliedColumns = -1;
    bool m_syncing = false;
    bool m_modelChanging = false;
};

} // namespace ui
