/*
 * Ties a line edit to a FieldLink, which reads and sets the box's text through two callbacks.
 * Edits by the user are reported to the link as they happen, and losing the focus passes a
 * modified link to writeOnLeaving(). In numeric mode, key presses are filtered before the line
 * edit sees them.
 */
#include "forms/dbedit.h"

#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/characterlimit.h"
#include "forms/fieldlink.h"
#include "forms/inputevents.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

namespace ui {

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
    m_link->field.setOneLine(true);
    // textEdited fires for the user's edits but not for setText(), so a value the link shows is
    // not taken for typing.
    connect(this, &QLineEdit::textEdited, this, guard([this] { m_link->field.typed(); }));
}

DBEdit::~DBEdit() = default;

void DBEdit::bind(DataSource* source, const QString& fieldName)
{
    m_link->field.bind(source, fieldName);
    // Without a query, with an unknown field or with a size of 0, no limit is set here.
    if (db::Query* query = m_link->field.query()) {
        const int index = m_link->field.fieldIndex();
        if (index >= 0 && query->fieldDef(index).size > 0)
            setCharacterLimit(this, query->fieldDef(index).size);
    }
}

void DBEdit::setNumeric(bool on)
{
    m_numeric = on;
}

void DBEdit::keyPressEvent(QKeyEvent* event)
{
    if (m_numeric && typesCharacter(event)) {
        const QString decimal = QLocale().decimalPoint();
        // The group separator too, so that a typed number is read as the same text pasted would be:
        // dropping it turned "1,234.5" typed in German into 1.2345.
        const QString group = QLocale().groupSeparator();
        // One character outside the set rejects the whole key press, and returning before the base
        // call leaves the text unchanged: in German "," and "." pass, "x" beeps.
        for (const QChar c : event->text()) {
            const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' ||
                                 c == u'e' || decimal.contains(c) || group.contains(c);
            if (!allowed) {
                QApplication::beep();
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
    if (userLeft(event) && m_link->field.isModified())
        writeOnLeaving(this, m_link->field);
}

} // namespace ui
