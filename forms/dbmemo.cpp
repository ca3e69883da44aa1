/*
 * Ties a plain-text editor to one field through a FieldLink, which reads the box's text and puts
 * the field's text back into it. A change in a writable box that the program did not make itself
 * goes to the link as typing, and leaving the box writes it to the field. Gaining the focus takes
 * a snapshot of the text and of the link's modified mark, and Esc returns to that snapshot.
 */
#include "forms/dbmemo.h"

#include "forms/application.h"
#include "forms/fieldlink.h"
#include "forms/inputevents.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ui {

struct DBMemo::Link
{
    explicit Link(DBMemo* box)
        : field(
              box, [box] { return box->toPlainText(); },
              [this, box](const QString& text) {
                  // Setting an equal text again would still move the cursor to the start and empty
                  // the undo history.
                  if (box->toPlainText() != text)
                      showQuietly(box, text);
              })
    {
    }
    // A text put in by the program, not typed.
    void showQuietly(DBMemo* box, const QString& text)
    {
        // setPlainText emits textChanged before it returns, so without the flag the new text would
        // be reported to the link as typed.
        setting = true;
        box->setPlainText(text);
        setting = false;
    }
    FieldLink field;
    bool setting = false;
    QString focusText;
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
    if (event->key() == Qt::Key_Escape && plain) {
        if (!isReadOnly() && toPlainText() != m_link->focusText) {
            m_link->showQuietly(this, m_link->focusText);
            moveCursor(QTextCursor::End);
            // The mark goes back to its value at focus-in rather than to false: an edit that was
            // already unwritten then still has to be written on leaving.
            m_link->field.setModified(m_link->focusModified);
        }
        event->accept();
        return;
    }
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
    if (isReadOnly())
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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

} // namespace ui
