#pragma once

#include "billing/document.h"

#include "dbaccess/datetime.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace billing {

// The database's figures of an invoice differ from what its lines compute to: it is never printed so.
class FiguresMismatch : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Each read runs in one read-only snapshot transaction, so that a document's parties, lines and
// figures come from the same moment while other users change them. An issued invoice is read as it
// was issued (its parties and its lines' names as kept then); an unissued one with today's company,
// customer and goods. Every document is computed by calculate() and held against the breakdown and
// totals the procedures stored: a difference throws FiguresMismatch. Database errors are thrown as
// they come.

// One invoice or credit note; nullopt when that number does not exist.
std::optional<Document> readDocument(db::Connection* connection, qint64 invoiceId);
// The documents dated within the range, newest first as the register lists them (equal dates by
// number, from the highest).
std::vector<Document> readDocuments(db::Connection* connection, const db::SqlTimestamp& begin,
                                    const db::SqlTimestamp& end);

} // namespace billing
