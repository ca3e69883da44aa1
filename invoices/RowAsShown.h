#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// A row of one of the register's lists as the user saw it: the table's key and the values of the
// columns that a change depends on (list fields and table columns share their names). Empty when the
// list had no current row.
struct TRowAsShown
{
    QString Table;
    QString KeyColumn;
    QVariant Key;
    QStringList Columns;
    std::vector<QVariant> Values;
};
