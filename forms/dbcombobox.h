#pragma once

#include <QComboBox>
#include <memory>

namespace ui {

class DataSource;

// A list of choices bound to a field of the data source's current row: each choice shows a text and
// stands for a value, given as the field's text. Choosing puts the row into editing and writes the
// value at once. A value that is none of the choices is shown as it is.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr, const QString& name = {});
    ~DBComboBox() override;
    void bind(DataSource* source, const QString& fieldName);
    // The choices come before bind(), so that the bound value finds its own.
    void addChoice(const QString& text, const QString& value);

private:
    void showValue(const QString& value);

    struct Link;
    std::unique_ptr<Link> m_link;
};

} // namespace ui
