#include "forms/dbgrid.h"

#include "dbaccess/query.h"
#include "dbaccess/querymodel.h"
#include "forms/application.h"
#include "forms/datasource.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionHeader>

namespace ui {

namespace {

// The record indicator column: a triangle at the current row, "I" while it is edited, "*" while a
// new row is being entered.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(DBGrid* grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
        setHighlightSections(false);
    }

    QSize sizeHint() const override { return QSize(12, length()); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

        db::Query* query = m_grid->queryModel() ? m_grid->queryModel()->query() : nullptr;
        if (!query || !query->isActive() || logicalIndex != query->recNo())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect).center();
        painter->setPen(palette().color(QPalette::ButtonText));
        switch (query->state()) {
        case db::Query::State::Edit:
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("I"));
            break;
        case db::Query::State::Insert:
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
            break;
        default: {
            QPainterPath arrow;
            arrow.moveTo(c.x() - 2.5, c.y() - 4);
            arrow.lineTo(c.x() + 2.5, c.y());
            arrow.lineTo(c.x() - 2.5, c.y() + 4);
            arrow.closeSubpath();
            painter->fillPath(arrow, palette().color(QPalette::ButtonText));
        }
        }
        painter->restore();
    }

private:
    DBGrid* m_grid;
};

int typeWidth(const db::FieldDef& def)
{
    if (def.displayWidth > 0)
        return def.displayWidth;
    switch (def.type) {
    case db::FieldType::Integer:
        return 11;
    case db::FieldType::Float:
        return 10;
    case db::FieldType::Timestamp:
        return 18;
    case db::FieldType::Memo:
        return 10;
    case db::FieldType::String:
    case db::FieldType::FixedChar:
        return def.size > 0 ? def.size : 20;
    }
    return 10;
}

} // namespace

DBGrid::DBGrid(QWidget* parent, const QString& name) : QTableView(parent)
{
    setObjectName(name);
    setVerticalHeader(new RowIndicator(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setAttribute(Qt::WA_Hover);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void DBGrid::initViewItemOption(QStyleOptionViewItem* option) const
{
    QTableView::initViewItemOption(option);
    // The current row is not shown as selected while the grid has no focus (the view paints its rows
    // inactive then). Only the rows' option gets these colours: a palette of the grid's own would be
    // a new palette for every grid, and the style caches the pictures of its headers and scroll bars
    // per palette, so each window opened would leave a set of them behind.
    option->palette.setColor(QPalette::Inactive, QPalette::Highlight,
                             option->palette.color(QPalette::Active, QPalette::Base));
    option->palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                             option->palette.color(QPalette::Active, QPalette::Text));
}

void DBGrid::setDataSource(DataSource* source)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    db::QueryModel* old = m_model;
    m_model = nullptr;
    m_appliedColumns = -1;
    db::Query* query = source ? source->dataSet() : nullptr;
    QItemSelectionModel* oldSelection = selectionModel();
    if (query) {
        m_model = new db::QueryModel(query, this);
        // The view moves its current index itself while rows come and go; those moves are no choice
        // of the user's and must not move the query. These run before the view's own slots.
        auto changing = [this] { m_modelChanging = true; };
        m_connections.push_back(connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, changing));
        m_connections.push_back(connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, changing));
        m_connections.push_back(connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, changing));
        m_connections.push_back(
            connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, changing));
        setModel(m_model);
    } else {
        setModel(nullptr);
    }
    delete oldSelection;
    delete old;
    if (source) {
        m_connections.push_back(
            connect(source, &DataSource::dataSetChanged, this, [this, source] { setDataSource(source); }));
    }
    if (!query)
        return;

    auto changed = [this] {
        m_modelChanging = false;
        syncFromQuery();
    };
    m_connections.push_back(connect(
        m_model, &QAbstractItemModel::rowsInserted, this, [this, changed](const QModelIndex&, int first) {
            // Rows fetched behind the current one leave it where it was, in the view too. Following it
            // again would scroll the grid back to it while the user scrolls on, and cost a pass over
            // all rows for every block of a long list.
            // The view may be a step ahead of the query here: Down onto the last row read scrolls, and
            // the scroll fetches the next block before the query has heard of the move.
            const int current = m_model->query() ? m_model->query()->recNo() : -1;
            if (first > current && current >= 0 && currentIndex().isValid() && first > currentIndex().row())
                m_modelChanging = false;
            else
                changed();
        }));
    m_connections.push_back(connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed));
    m_connections.push_back(connect(m_model, &QAbstractItemModel::layoutChanged, this, changed));
    auto sync = [this] { syncFromQuery(); };
    m_connections.push_back(connect(query, &db::Query::currentChanged, this, sync));
    m_connections.push_back(connect(query, &db::Query::reset, this, sync));
    m_connections.push_back(connect(query, &db::Query::opened, this, sync));
    m_connections.push_back(connect(query, &db::Query::rowInserted, this, sync));
    m_connections.push_back(connect(query, &db::Query::rowRemoved, this, sync));
    m_connections.push_back(connect(query, &db::Query::stateChanged, this, sync));
    m_connections.push_back(connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_modelChanging = false;
        applyColumnWidths();
        syncFromQuery();
        // The rows show at once, before the boxes on the same list fill: a description waits for the
        // rest of the server's first batch of rows.
        if (isVisible()) {
            executeDelayedItemsLayout();
            viewport()->repaint();
        }
    }));
    m_connections.push_back(
        connect(m_model, &QAbstractItemModel::columnsInserted, this, [this] { applyColumnWidths(); }));
    m_connections.push_back(connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                    [this](const QModelIndex& current) {
                                        if (!m_syncing && !m_modelChanging && current.isValid())
                                            currentRowChangedByView(current.row());
                                    }));
    applyColumnWidths();
    syncFromQuery();
}

void DBGrid::applyColumnWidths()
{
    if (!m_model || m_model->columnCount() == m_appliedColumns)
        return;
    db::Query* query = m_model->query();
    const QFontMetrics metrics(font());
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int index = m_model->fieldIndexOfColumn(column);
        if (index < 0)
            continue;
        const db::FieldDef& def = query->fieldDef(index);
        const int width = typeWidth(def) * metrics.averageCharWidth() + 6;
        const int title = metrics.horizontalAdvance(def.displayLabel) + 10;
        setColumnWidth(column, std::max(width, title));
    }
    m_appliedColumns = m_model->columnCount();
}

void DBGrid::syncFromQuery()
{
    db::Query* query = m_model ? m_model->query() : nullptr;
    if (!query)
        return;
    const int row = query->isActive() ? query->recNo() : -1;
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        while (column < m_model->columnCount() - 1 && isColumnHidden(column))
            ++column;
        const QModelIndex index = m_model->index(row, column);
        if (index.isValid()) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
            scrollTo(index);
        }
    } else if (row < 0) {
        selectionModel()->clear();
    }
    m_syncing = false;
    verticalHeader()->viewport()->update();
}

void DBGrid::currentRowChangedByView(int row)
{
    db::Query* query = m_model->query();
    if (!query)
        return;
    if (query->isActive() && row != query->recNo())
        guarded([&] { query->setRecNo(row); });
    if (query->isActive() && row != query->recNo())
        syncFromQuery();
    verticalHeader()->viewport()->update();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        if (onCtrlDelete)
            guarded(onCtrlDelete);
        event->accept();
        return;
    }
    int key = event->key();
    if (onKeyDown) {
        QPointer<DBGrid> self(this);
        const Qt::KeyboardModifiers shift = event->modifiers() & ~Qt::KeypadModifier;
        guarded([&] { onKeyDown(key, shift); });
        if (!self)
            return;
    }
    if (key == 0) {
        event->accept();
        return;
    }
    if (key != event->key()) {
        QKeyEvent changed(event->type(), key, event->modifiers());
        QTableView::keyPressEvent(&changed);
        event->setAccepted(changed.isAccepted());
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPointer<DBGrid> self(this);
    QTableView::mouseDoubleClickEvent(event);
    if (self && onDblClick && event->button() == Qt::LeftButton)
        guarded(onDblClick);
}

} // namespace ui
