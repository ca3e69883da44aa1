/*
 * Keeps a box and one field of a query's current row in step. bind follows the data source, attach
 * follows the query it holds, and that query's signals bring the field's text to the box through
 * m_show. The other way, typed marks the box modified and moves a browsing query to edit, and
 * write stores the text. While m_modified is set showField leaves the box alone, so code that
 * wants the field's text back clears the mark first.
 */
#include "forms/fieldlink.h"

#include "dbaccess/text.h"
#include "forms/application.h"
#include "forms/datasource.h"

#include <QWidget>

namespace ui {

FieldLink::FieldLink(QObject* box, std::function<QString()> text, std::function<void(const QString&)> show)
    : m_box(box), m_text(std::move(text)), m_show(std::move(show))
{
}

FieldLink::~FieldLink()
{
    // The connections have the box as their context, not this link, so they would go on calling a
    // destroyed link if they were not cut here.
    QObject::disconnect(m_sourceConnection);
    detach();
}

void FieldLink::bind(DataSource* source, const QString& fieldName)
{
    QObject::disconnect(m_sourceConnection);
    detach();
    m_fieldName = fieldName;
    if (source) {
        m_sourceConnection = QObject::connect(source, &DataSource::dataSetChanged, m_box,
                                              [this](db::Query* query) { attach(query); });
        attach(source->dataSet());
    } else {
        attach(nullptr);
    }
}

int FieldLink::fieldIndex() const
{
    return m_query ? m_query->fieldIndex(m_fieldName) : -1;
}

void FieldLink::attach(db::Query* query)
{
    detach();
    m_query = query;
    if (query) {
        query->addDataLink(this);
        auto follow = [this] { resetFromQuery(); };
        m_connections = {
            QObject::connect(query, &db::Query::currentChanged, m_box, follow),
            QObject::connect(query, &db::Query::opened, m_box, follow),
            QObject::connect(query, &db::Query::closed, m_box, follow),
            QObject::connect(query, &db::Query::rowInserted, m_box, follow),
            QObject::connect(query, &db::Query::rowRemoved, m_box, follow),
            QObject::connect(query, &db::Query::stateChanged, m_box,
                             [this](db::Query::State state) {
                                 if (m_entering)
                                     return;
                                 // Back in Browse or Inactive there is no edit left to write to,
                                 // so the mark is dropped and the box shows the field again. A
                                 // change to Edit or Insert keeps typed text.
                                 if (state == db::Query::State::Browse || state == db::Query::State::Inactive)
                                     m_modified = false;
                                 showField();
                             }),
            QObject::connect(query, &db::Query::rowChanged, m_box,
                             [this](int row) {
                                 if (!m_entering && m_query && row == m_query->recNo())
                                     showField();
                             }),
        };
    }
    m_modified = false;
    showField();
}

void FieldLink::detach()
{
    for (const auto& c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    if (m_query)
        m_query->removeDataLink(this);
    m_query = nullptr;
}

void FieldLink::resetFromQuery()
{
    if (m_entering)
        return;
    m_modified = false;
    showField();
}

void FieldLink::typed()
{
    m_modified = true;
    if (!m_query || !m_query->isActive() || m_query->state() != db::Query::State::Browse)
        return;
    // A signal raised during edit() could otherwise clear the mark and put the field's old text
    // over what was just typed.
    m_entering = true;
    try {
        m_query->edit();
    } catch (...) {
        // If edit() throws, the typed change is given up: the box returns to the field's text and
        // the exception goes on to the caller.
        m_entering = false;
        m_modified = false;
        showField();
        throw;
    }
    m_entering = false;
}

void FieldLink::write()
{
    if (!m_modified || !m_query)
        return;
    const int index = fieldIndex();
    const auto state = m_query->state();
    if (index < 0 || (state != db::Query::State::Edit && state != db::Query::State::Insert))
        return;
    const QString text = m_text();
    // Checked before setText, so a text that is refused leaves the field untouched and the mark
    // still set.
    if (m_oneLine)
        db::checkOneLineText(m_query->fieldDef(index), text);
    m_query->field(index).setText(text);
    m_modified = false;
    showField();
}

void FieldLink::showField()
{
    if (m_modified)
        return;
    QString text;
    guarded([&] {
        if (!m_query || !m_query->isActive())
            return;
        const int index = fieldIndex();
        if (index < 0)
            return;
        // A row being inserted is read even when recNo is negative; in other states a negative
        // recNo leaves the box empty.
        if (m_query->state() == db::Query::State::Insert || m_query->recNo() >= 0)
            text = m_query->field(index).editText();
    });
    m_show(text);
}

void writeOnLeaving(QWidget* box, FieldLink& link)
{
    try {
        link.write();
    } catch (const std::exception& e) {
        const QString message = innermostMessage(e);
        QPointer<QWidget> target(box);
        link.setRefusalPending(true);
        // Queued, so the message and the return of the focus wait until the current focus change
        // is over. If the pending mark has been cleared by then, the message is skipped but the
        // focus still returns.
        QMetaObject::invokeMethod(
            box,
            [target, &link, message] {
                if (!target)
                    return;
                if (link.refusalPending()) {
                    link.setRefusalPending(false);
                    showError(message);
                }
                // Tested again because the box may have been destroyed while showError ran.
                if (target)
                    target->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
}

} // namespace ui
