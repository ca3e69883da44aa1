/*
 * Connects widgets to the fields and rows of a query that a DataSource hands out. DBEdit and
 * DBMemo tell a FieldLink that the user is typing and have it write when the focus leaves; a
 * refused write is reported through the event queue, after the focus change is complete. DBGrid
 * puts a QueryModel over the source's query and keeps the view's current row and the query's
 * record in step in both directions, with two flags that tell the user's moves from those of the
 * program. The key filters of DBEdit and DigitsEdit act before the line editor sees a key.
 */
#include "forms/controls.h"

#include "dbaccess/query.h"
#include "dbaccess/querymodel.h"
#include "forms/application.h"
#include "forms/fieldlink.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionHeader>

namespace ui {

namespace {

// Focus that leaves because another window (a message box) became active is not the user leaving
// the box: the text stays where it is.
bool userLeft(const QFocusEvent* event)
{
    // The popup reason covers a menu opened over the box, such as its own context menu.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

// A key that types a character, not a shortcut such as Ctrl+A or Ctrl+V.
bool typesCharacter(const QKeyEvent* event)
{
    const QString text = event->text();
    // Backspace, Return and the like carry control characters as their text; isPrint is false for
    // them, so the filters let them through to the editor.
    return !text.isEmpty() && text.front().isPrint() &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The text goes into the field when the user leaves the box. A refusal is shown once the focus has
// settled, and the focus comes back to the box. When the box was left for OK, the post meets the same
// refusal first and shows it: then it is not shown a second time.
void writeOnLeaving(QWidget* box, FieldLink& link)
{
    try {
        link.write();
    } catch (const std::exception& e) {
        // The text is copied now because the exception no longer exists when the queued call runs.
        const QString message = innermostMessage(e);
        QPointer<QWidget> target(box);
        link.setRefusalPending(true);
        QMetaObject::invokeMethod(
            box,
            [target, &link, message] {
                // The link is part of the box, so this test covers the captured reference to it
                // too.
                if (!target)
                    return;
                if (link.refusalPending()) {
                    // Cleared before the message opens, because the message box runs an event loop
                    // in which the flag may be read again.
                    link.setRefusalPending(false);
                    showError(message);
                }
                // Tested a second time: the box may have been deleted while the message was open.
                if (target)
                    target->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
}

} // namespace

// --- DataSource

DataSource::DataSource(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

void DataSource::setDataSet(db::Query* query)
{
    // Setting the same query again sends no signal, so the grids do not rebuild their models for
    // nothing.
    if (m_query == query)
        return;
    // Stored before the signal goes out, because a grid's handler asks the source for its data set
    // again.
    m_query = query;
    emit dataSetChanged(query);
}

// --- DBEdit

struct DBEdit::Link
{
    explicit Link(DBEdit* box)
        : field(
              box, [box] { return box->text(); }, [box](const QString& text) { box->setText(text); })
    {
    }
    FieldLink field;
};

DBEdit::DBEdit(QWidget* parent, const QString& name) : QLineEdit(parent), m_link(std::make_unique<Link>(this))
{
    setObjectName(name);
    // setText does not emit textEdited, so a value that the link puts into the box is not taken
    // for typing.
    connect(this, &QLineEdit::textEdited, this, guard([this] { m_link->field.typed(); }));
}

// Defined here, where Link is complete, because unique_ptr needs the full type to delete it.
DBEdit::~DBEdit() = default;

void DBEdit::bind(DataSource* source, const QString& fieldName)
{
    m_link->field.bind(source, fieldName);
    if (db::Query* query = m_link->field.query()) {
        const int index = m_link->field.fieldIndex();
        // The length comes from the query the link has at this moment. Without a query, or with a
        // size of 0, the box keeps the maximum it had.
        if (index >= 0 && query->fieldDef(index).size > 0)
            setMaxLength(query->fieldDef(index).size);
    }
}

void DBEdit::setNumeric(bool on)
{
    m_numeric = on;
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    // Each character is tested by itself, not the number as a whole: where the decimal sign is a
    // comma, "1,5" and "1E-5" pass, and a point is refused with a beep. Pasted text does not come
    // through here as characters.
    if (m_numeric && typesCharacter(event)) {
        const QString decimal = QLocale().decimalPoint();
        for (const QChar c : event->text()) {
            const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' ||
                                 c == u'e' || decimal.contains(c);
            if (!allowed) {
                QApplication::beep();
                // Accepted, so that the refused key does not go on to the parent widget.
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Passing through the box without typing writes nothing.
    if (userLeft(event) && m_link->field.isModified())
        writeOnLeaving(this, m_link->field);
}

// --- DBMemo

struct DBMemo::Link
{
    explicit Link(DBMemo* box)
        : field(
              box, [box] { return box->toPlainText(); },
              [this, box](const QString& text) {
                  // setPlainText resets the cursor and the undo history, so a text that is already
                  // shown is left alone.
                  if (box->toPlainText() != text)
                      showQuietly(box, text);
              })
    {
    }
    // A text put in by the program, not typed.
    void showQuietly(DBMemo* box, const QString& text)
    {
        // QPlainTextEdit emits textChanged for the program's changes too; the flag keeps the
        // handler from reporting them to the field as typing.
        setting = true;
        box->setPlainText(text);
        setting = false;
    }
    FieldLink field;
    bool setting = false;
    // The text at the moment the user entered the box, to which Esc returns.
    QString focusText;
    // Whether the field already counted as modified at that moment; Esc restores this together
    // with the text.
    bool focusModified = false;
};

DBMemo::DBMemo(QWidget* parent, const QString& name)
    : QPlainTextEdit(parent), m_link(std::make_unique<Link>(this))
{
    setObjectName(name);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, guard([this] {
                if (!m_link->setting && !isReadOnly())
                    m_link->field.typed();
            }));
}

DBMemo::~DBMemo() = default;

void DBMemo::bind(DataSource* source, const QString& fieldName)
{
    m_link->field.bind(source, fieldName);
}

void DBMemo::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Esc takes back what was typed since the box was entered. It is accepted even when there is
    // nothing to take back, because a dialog would close on it.
    if (event->key() == Qt::Key_Escape && plain) {
        if (!isReadOnly() && toPlainText() != m_link->focusText) {
            m_link->showQuietly(this, m_link->focusText);
            moveCursor(QTextCursor::End);
            // Not simply false: a change from an earlier visit to the box may still be unwritten,
            // and it must stay marked.
            m_link->field.setModified(m_link->focusModified);
        }
        event->accept();
        return;
    }
    // A read-only memo has no use for Enter; accepting it keeps it from pressing the dialog's
    // default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isReadOnly()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // Enter belongs to the box even where the plain editor would let it go on to the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void DBMemo::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Lets the user move through a read-only text and select in it with the keyboard as well as
    // the mouse.
    if (isReadOnly())
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Coming back from a message box or a menu is no new visit: the remembered text stays, so Esc
    // still undoes everything typed since the user really entered.
    if (userLeft(event)) {
        m_link->focusText = toPlainText();
        m_link->focusModified = m_link->field.isModified();
    }
}

void DBMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (userLeft(event) && m_link->field.isModified())
        writeOnLeaving(this, m_link->field);
}

// --- DBGrid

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
        // CE_HeaderSection draws the background of the section without a label, so no row number
        // appears.
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

        db::Query* query = m_grid->queryModel() ? m_grid->queryModel()->query() : nullptr;
        // Sections and recNo both count from 0, so they compare directly. Without an open query no
        // row has a mark.
        if (!query || !query->isActive() || logicalIndex != query->recNo())
            return;
        // The header paints its sections with one painter, so the pen and the render hint are put
        // back afterwards.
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
            // Around a centre of (6, 10) the corners are (3.5, 6), (8.5, 10) and (3.5, 14).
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

// The width of a field in characters, not pixels. A width given in the definition wins over the
// type's default; a text field without a size gets 20.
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
    // Titles can be clicked although sorting is off: a click is only signalled, and the grid does
    // not reorder its rows.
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

// Rebuilds the grid for the source's present query, and runs again whenever the source reports
// another one. The old connections are cut first, so that no handler of the old model or query
// runs during the exchange. A null source, or one without a query, leaves the grid empty.
void DBGrid::setDataSource(DataSource* source)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    db::QueryModel* old = m_model;
    m_model = nullptr;
    // No column count equals -1, so the new model's columns are sure to get their widths.
    m_appliedColumns = -1;
    db::Query* query = source ? source->dataSet() : nullptr;
    // Taken before setModel, which gives the view a new selection model and leaves the old one for
    // the caller to delete.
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
    // The view has let go of both by now, so they can be deleted.
    delete oldSelection;
    delete old;
    if (source) {
        // Connected even when there is no query yet, so that the grid picks up one that is set
        // later.
        m_connections.push_back(
            connect(source, &DataSource::dataSetChanged, this, [this, source] { setDataSource(source); }));
    }
    if (!query)
        return;

    // Connected after setModel, so these run when the view has already taken in the change and its
    // current index can be put back on the query's row.
    auto changed = [this] {
        m_modelChanging = false;
        syncFromQuery();
    };
    m_connections.push_back(connect(m_model, &QAbstractItemModel::rowsInserted, this, changed));
    m_connections.push_back(connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed));
    m_connections.push_back(connect(m_model, &QAbstractItemModel::layoutChanged, this, changed));
    auto sync = [this] { syncFromQuery(); };
    // The query's signals are followed beside the model's, because the current record and the mark
    // next to it can change while the rows stay the same.
    m_connections.push_back(connect(query, &db::Query::currentChanged, this, sync));
    m_connections.push_back(connect(query, &db::Query::reset, this, sync));
    m_connections.push_back(connect(query, &db::Query::opened, this, sync));
    m_connections.push_back(connect(query, &db::Query::rowInserted, this, sync));
    m_connections.push_back(connect(query, &db::Query::rowRemoved, this, sync));
    m_connections.push_back(connect(query, &db::Query::stateChanged, this, sync));
    m_connections.push_back(connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_modelChanging = false;
        // Widths come before the sync, because a reset may have brought other columns and the sync
        // scrolls to a cell.
        applyColumnWidths();
        syncFromQuery();
    }));
    m_connections.push_back(
        connect(m_model, &QAbstractItemModel::columnsInserted, this, [this] { applyColumnWidths(); }));
    m_connections.push_back(connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                    [this](const QModelIndex& current) {
                                        // Only a move by the user gets through: m_syncing marks
                                        // the moves made by syncFromQuery, m_modelChanging those
                                        // the view makes while rows change, and an invalid index
                                        // means that the selection was cleared. The connection
                                        // must follow setModel, which creates this selection
                                        // model.
                                        if (!m_syncing && !m_modelChanging && current.isValid())
                                            currentRowChangedByView(current.row());
                                    }));
    applyColumnWidths();
    syncFromQuery();
}

void DBGrid::applyColumnWidths()
{
    // Widths are set once per number of columns, so a reset that brings the same number keeps
    // those the user has dragged.
    if (!m_model || m_model->columnCount() == m_appliedColumns)
        return;
    db::Query* query = m_model->query();
    const QFontMetrics metrics(font());
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int index = m_model->fieldIndexOfColumn(column);
        // A column that belongs to no field keeps the width it has.
        if (index < 0)
            continue;
        const db::FieldDef& def = query->fieldDef(index);
        // With characters 7 pixels wide on average, an integer column takes 11 * 7 + 6 = 83
        // pixels; a title 90 pixels wide raises that to 100.
        const int width = typeWidth(def) * metrics.averageCharWidth() + 6;
        const int title = metrics.horizontalAdvance(def.displayLabel) + 10;
        setColumnWidth(column, std::max(width, title));
    }
    m_appliedColumns = m_model->columnCount();
}

// Moves the view to the query's record; currentRowChangedByView does the reverse.
void DBGrid::syncFromQuery()
{
    if (!m_model)
        return;
    db::Query* query = m_model->query();
    const int row = query->isActive() ? query->recNo() : -1;
    // setCurrentIndex emits currentRowChanged, which would otherwise be sent back to the query as
    // a choice of the user's.
    m_syncing = true;
    // A row that the model does not have yet moves nothing; the handler of rowsInserted syncs
    // again when it arrives. Only a negative row clears the selection.
    if (row >= 0 && row < m_model->rowCount()) {
        // The current column is kept, so that moving through the records does not jump sideways. A
        // hidden one is passed over to the right: with 0 and 1 hidden the search from 0 ends at 2,
        // and it goes no further than the last column.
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
    // The mark has moved to another section, of which the header itself knows nothing.
    verticalHeader()->viewport()->update();
}

void DBGrid::currentRowChangedByView(int row)
{
    db::Query* query = m_model->query();
    if (query->isActive() && row != query->recNo())
        guarded([&] { query->setRecNo(row); });
    // recNo is asked again because the move may have failed or ended on another record; the view
    // then goes back to where the query stands.
    if (query->isActive() && row != query->recNo())
        syncFromQuery();
    verticalHeader()->viewport()->update();
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // Taken before onKeyDown, which never sees this key, and used up even when no handler is set.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        if (onCtrlDelete)
            guarded(onCtrlDelete);
        event->accept();
        return;
    }
    int key = event->key();
    if (onKeyDown) {
        // The handler may close the window and with it delete this grid; nothing of the grid may
        // be touched after that.
        QPointer<DBGrid> self(this);
        // Without the keypad bit, an arrow key on the keypad looks to the handler like any other
        // arrow key.
        const Qt::KeyboardModifiers shift = event->modifiers() & ~Qt::KeypadModifier;
        guarded([&] { onKeyDown(key, shift); });
        if (!self)
            return;
    }
    // The handler can change the key: 0 swallows it, and another value is handled below in its
    // place.
    if (key == 0) {
        event->accept();
        return;
    }
    if (key != event->key()) {
        QKeyEvent changed(event->type(), key, event->modifiers());
        QTableView::keyPressEvent(&changed);
        // The view has judged the substitute, so its answer is copied to the real event, which
        // decides whether the key goes on to the parent.
        event->setAccepted(changed.isAccepted());
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class emits the view's signals, and a slot may delete the grid before onDblClick is
    // reached.
    QPointer<DBGrid> self(this);
    QTableView::mouseDoubleClickEvent(event);
    if (self && onDblClick && event->button() == Qt::LeftButton)
        guarded(onDblClick);
}

// --- ButtonEdit

ButtonEdit::ButtonEdit(QWidget* parent, const QString& name)
    : QLineEdit(parent), m_button(new QToolButton(this))
{
    setObjectName(name);
    setReadOnly(true);
    m_button->setObjectName(QStringLiteral("RightButton"));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setAutoRaise(true);
    m_button->setIconSize(QSize(16, 16));
    connect(m_button, &QToolButton::clicked, this, guard([this] {
                if (onRightButtonClick)
                    onRightButtonClick();
            }));
}

void ButtonEdit::setButtonIcon(const QIcon& icon)
{
    m_button->setIcon(icon);
}

void ButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int side = std::max(0, height() - 2);
    m_button->setGeometry(width() - side - 1, 1, side, side);
    setTextMargins(0, 0, side, 0);
}

// --- DigitsEdit

DigitsEdit::DigitsEdit(QWidget* parent, const QString& name) : QLineEdit(parent)
{
    setObjectName(name);
}

void DigitsEdit::keyPressEvent(QKeyEvent* event)
{
    if (typesCharacter(event)) {
        for (const QChar c : event->text()) {
            // Compared by range, so a sign, a space and the digits of other scripts are refused
            // along with letters.
            if (c < u'0' || c > u'9') {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
