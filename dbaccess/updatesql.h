#pragma once

#include <QStringList>

namespace db {

// Insert, modify and delete statements with which a list query writes one row. Their parameters are
// named after the row's columns: "new_X" takes the row's current value of column X, "old_X" the value
// it had when read, and plain "X" its current value (names compare without regard to case).
// An insert statement with RETURNING hands its values back into the row's fields of the same names.
struct UpdateSql
{
    QStringList insertSql;
    QStringList modifySql;
    QStringList deleteSql;
};

} // namespace db
