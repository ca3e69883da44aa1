#pragma once

#include <QLineEdit>
#include <memory>

namespace ui {

class DataSource;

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

} // namespace ui
