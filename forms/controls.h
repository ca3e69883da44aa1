#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

namespace db {
class Query;
class QueryModel;
} // namespace db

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

// A one-line box bound to a field of the data source's current row. Typing puts the row into
// editing; the text goes into the field when the box is left and, at the latest, when the row is
// posted. It follows the current row and shows the field's display text (the edit text while typing).
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr, const QString& name = {});
    ~DBEdit() override;
    void bind(DataSource* source, const QString& fieldName);
    // Only the characters of a number: digits, "+", "-", "E", "e" and the locale's decimal separator;
    // anything else beeps.
    void setNumeric(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Link;
    std::unique_ptr<Link> m_link;
    bool m_numeric = false;
};

// A multi-line box bound to a field. Enter starts a new line; Esc drops what was typed since the box
// got the focus and goes no further. Read-only, it lets its text be selected and never changes the row.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr, const QString& name = {});
    ~DBMemo() override;
    void bind(DataSource* source, const QString& fieldName);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Link;
    std::unique_ptr<Link> m_link;
};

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

// A read-only box with a picture button at its right end.
class ButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget* parent = nullptr, const QString& name = {});
    void setButtonIcon(const QIcon& icon);
    QToolButton* button() const { return m_button; }
    std::function<void()> onRightButtonClick; // guarded

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_button;
};

// A box that takes only digits when typed (pasted text is let through and read by its owner).
class DigitsEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DigitsEdit(QWidget* parent = nullptr, const QString& name = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Pictures drawn by the program: the six command pictures (24 x 24: 0 Add, 1 Edit, 2 Delete,
// 3 Refresh, 4 Close, 5 Pay) and the small folder (16 x 16). Crisp at any device pixel ratio.
class ImageList : public QObject
{
    Q_OBJECT
public:
    enum Kind
    {
        Commands,
        Folder,
        Printing // 0 Print, 1 Save as PDF, 2 Save range as PDF
    };
    ImageList(QObject* parent, const QString& name, Kind kind);
    int count() const;
    QSize size() const;
    QIcon icon(int index) const;

private:
    Kind m_kind;
    mutable std::vector<QIcon> m_icons;
};

} // namespace ui
