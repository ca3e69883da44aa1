/*
 * Ties a combo box to a field through a FieldLink, which reads the current item's data and shows
 * field values through showValue(); a choice made by the user is written back at once.
 */
#include "forms/dbcombobox.h"

#include "forms/application.h"
#include "forms/fieldlink.h"

namespace ui {

struct DBComboBox::Link
{
    explicit Link(DBComboBox* box)
        : field(
              box, [box] { return box->currentData().toString(); },
              [box](const QString& value) { box->showValue(value); })
    {
    }
    FieldLink field;
};

DBComboBox::DBComboBox(QWidget* parent, const QString& name)
    : QComboBox(parent), m_link(std::make_unique<Link>(this))
{
    setObjectName(name);
    // activated comes only from the user, so the setCurrentIndex() in showValue() never writes to
    // the field.
    connect(this, &QComboBox::activated, this, guard([this](int) {
                m_link->field.typed();
                m_link->field.write();
            }));
}

DBComboBox::~DBComboBox() = default;

void DBComboBox::bind(DataSource* source, const QString& fieldName)
{
    m_link->field.bind(source, fieldName);
}

void DBComboBox::addChoice(const QString& text, const QString& value)
{
    addItem(text, value);
}

void DBComboBox::showValue(const QString& value)
{
    int index = findData(value);
    // An unknown value is appended and stays in the list; an empty one without a choice leaves
    // index -1, nothing selected.
    if (index < 0 && !value.isEmpty()) {
        addItem(value, value);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

} // namespace ui
