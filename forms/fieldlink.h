#pragma once

#include "dbaccess/query.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace ui {

class DataSource;

// What a one-line and a multi-line box share: the bound field of the data source's current row,
// the text typed and not yet written, and following the query's rows and states.
class FieldLink : public db::DataLink
{
public:
    FieldLink(QObject* box, std::function<QString()> text, std::function<void(const QString&)> show);
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    void bind(DataSource* source, const QString& fieldName);
    db::Query* query() const { return m_query; }
    int fieldIndex() const; // -1 when unbound or unknown

    // The user changed the text: puts a browsing row into editing.
    void typed();
    bool isModified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }
    void write(); // the typed text into the field; may throw
    // A one-line box's text is refused with control and invisible characters (db::checkOneLineText).
    void setOneLine(bool on) { m_oneLine = on; }
    // At post the post reports a refusal itself: one noted when the box was left is then dropped.
    void updateData() override
    {
        m_refusalPending = false;
        write();
    }
    bool refusalPending() const { return m_refusalPending; }
    void setRefusalPending(bool on) { m_refusalPending = on; }
    void showField(); // the field's display text, unless the user is typing

private:
    void attach(db::Query* query);
    void detach();
    void resetFromQuery();

    QObject* m_box;
    std::function<QString()> m_text;
    std::function<void(const QString&)> m_show;
    QPointer<db::Query> m_query;
    QString m_fieldName;
    bool m_modified = false;
    bool m_entering = false; // our own edit() call is running
    bool m_refusalPending = false;
    bool m_oneLine = false;
    std::vector<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_sourceConnection;
};

// The text goes into the field when the user leaves the box. A refusal is shown once the focus has
// settled, and the focus comes back to the box. When the box was left for OK, the post meets the same
// refusal first and shows it: then it is not shown a second time.
void writeOnLeaving(QWidget* box, FieldLink& link);

} // namespace ui
