/*
 * Runs one statement in the constructor and leaves its transaction open, so a test can act against
 * an uncommitted change and then choose how it ends.
 */
#include "otheruser.h"

#include "fixture.h"

#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/transaction.h"

namespace qbtest {

OtherUserChange::OtherUserChange(const QString& sql)
    : m_connection(database().connect()), m_transaction(std::make_unique<db::Transaction>())
{
    m_transaction->setConnection(m_connection.get());
    m_transaction->start();
    db::Command change;
    change.setConnection(m_connection.get());
    change.setTransaction(m_transaction.get());
    change.setSql({sql});
    change.execute();
}

// Defined here because the unique_ptr members need the complete db types, which the header only
// declares.
OtherUserChange::~OtherUserChange() = default;

void OtherUserChange::commit()
{
    m_transaction->commit();
}

void OtherUserChange::rollback()
{
    m_transaction->rollback();
}

} // namespace qbtest
