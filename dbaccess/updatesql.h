#pragma once

#include <QStringList>

namespace db {

// Insert, modify and delete statements with which a list query writes one row. Their parameters are
// named after the row's columns: "new_X" takes the row's current value of column X, "old_X" the value
// it had when read, and plain "X" its current value (names compare without regard to case).
// An insert statement with RETURNING hands its values back into the row's fields of the same names.
// The unchanged statement, when set, runs in the same transaction right before the modify statement
// with the same parameters and must find the row: it names the row by its key and compares every
// column the modify statement writes with its "old_" value, so that a change another user committed
// since the row was read is refused instead of overwritten.
struct UpdateSql
{
    QStringList insertSql;
    QStringList modifySql;
    QStringList deleteSql;
    QStringList unchangedSql = {};
};

} // namespace db
