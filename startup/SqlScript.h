#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The statements of an isql script, in order, without their terminators: "SET TERM" changes the
// terminator, comments (-- to the line's end, /* */) and quoted texts ('...', "...") are read over,
// COMMIT and ROLLBACK of the script are left out (the caller commits each statement).
QStringList SplitSqlScript(const QString& script);

// The same statements grouped by the script's own COMMIT and ROLLBACK: each group is what isql runs
// between two of them, never empty.
QList<QStringList> SplitSqlScriptTransactions(const QString& script);
