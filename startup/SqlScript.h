#pragma once

#include <QString>
#include <QStringList>

// The statements of an isql script, in order, without their terminators: "SET TERM" changes the
// terminator, comments (-- to the line's end, /* */) and quoted texts ('...', "...") are read over,
// COMMIT and ROLLBACK of the script are left out (the caller commits each statement).
QStringList SplitSqlScript(const QString& script);
