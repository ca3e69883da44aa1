/*
 * Keeps a detail query in step with its master. setMaster subscribes to the master's signals,
 * masterMoved decides whether they call for a new read and starts it through m_reread, and
 * setParams, called as part of that read, copies the master's values into the parameters. It also
 * stores them in m_values, which the next masterMoved compares against.
 */
#include "masterlink.h"

#include "errorhandler.h"
#include "params.h"
#include "query.h"

namespace db {

MasterLink::MasterLink(Query* detail, std::function<void()> reread)
    : m_detail(detail), m_reread(std::move(reread))
{
}

MasterLink::~MasterLink()
{
    // The lambdas capture this, but their context object is the detail, so the end of the link
    // alone would not cut them.
    for (auto& c : m_watch)
        QObject::disconnect(c);
}

void MasterLink::setMaster(Query* master, const QStringList& fields)
{
    for (auto& c : m_watch)
        QObject::disconnect(c);
    m_watch.clear();
    m_master = master;
    m_fields = fields;
    if (!master)
        return;
    m_watch.push_back(
        QObject::connect(master, &Query::currentChanged, m_detail, [this] { masterMoved(false); }));
    // Only noted here. The next currentChanged then re-reads the detail even if the linked values
    // are equal, as when a refresh lands on the same row.
    m_watch.push_back(QObject::connect(master, &Query::reset, m_detail, [this] { m_masterReset = true; }));
    m_watch.push_back(QObject::connect(master, &Query::opened, m_detail, [this] { masterMoved(true); }));
    m_watch.push_back(QObject::connect(master, &Query::closed, m_detail, [this] { masterMoved(true); }));
}

std::vector<QVariant> MasterLink::currentValues() const
{
    std::vector<QVariant> values;
    for (const QString& name : m_fields) {
        QVariant v;
        if (m_master && m_master->isActive() && m_master->recNo() >= 0) {
            int f = m_master->fieldIndex(name);
            if (f >= 0)
                v = m_master->currentValue(f);
        }
        // One entry per linked name, null ones too, because setParams pairs values and names by
        // index.
        values.push_back(v);
    }
    return values;
}

void MasterLink::setParams(Params& params)
{
    m_values = currentValues();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (params.contains(m_fields[i]))
            params.setValue(m_fields[i], m_values[size_t(i)]);
    }
    m_masterReset = false;
}

void MasterLink::masterMoved(bool force)
{
    if (!m_detail->isActive())
        return;
    // This runs inside the master's signal, and an exception must not travel through Qt's signal
    // delivery.
    try {
        if (!force && !m_masterReset && currentValues() == m_values)
            return;
        m_reread();
    } catch (const std::exception& e) {
        reportError(e);
    }
}

} // namespace db
