#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

namespace db {

class Params;
class Query;

// What makes a list query a detail of another: whenever the master's current row changes (or the
// master opens, closes or is re-read) the detail is re-read, with each of its parameters that is named
// like a linked master field set from the master's current row (null while it has none).
class MasterLink
{
public:
    // reread: re-reads the detail (the link calls it while the detail is active, and reports failures).
    MasterLink(Query* detail, std::function<void()> reread);
    ~MasterLink();
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;

    void setMaster(Query* master, const QStringList& fields);
    Query* master() const { return m_master; }
    // Before every read of the detail: the master's current values into the parameters.
    void setParams(Params& params);

private:
    std::vector<QVariant> currentValues() const;
    void masterMoved(bool force);

    Query* m_detail;
    std::function<void()> m_reread;
    QPointer<Query> m_master;
    QStringList m_fields;
    std::vector<QVariant> m_values; // as the detail was last read with
    bool m_masterReset = false;
    std::vector<QMetaObject::Connection> m_watch;
};

} // namespace db
