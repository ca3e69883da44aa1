#pragma once

#include <QPlainTextEdit>
#include <memory>

namespace ui {

class DataSource;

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

} // namespace ui
