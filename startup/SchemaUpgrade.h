#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

// The database's schema version is the number of upgrade steps it has had (the table schema_version);
// the program's is the number of steps it knows. The steps and how to add one: SchemaUpgrade.cpp.
QStringList UpgradeSteps(); // the scripts' file names, oldest first
int ProgramSchemaVersion();

// The version of the database that the open connection reaches, read in a read-only transaction of its
// own. A database made before the version was recorded counts as version 1 once it has the seller's
// details (the first step, the one script that cannot run twice), else 0.
int DatabaseSchemaVersion(db::Connection* connection);

// Called before each statement of an upgrade with where it stands ("step 3 statement 2", "replace"),
// so that a test can stop the process there.
using UpgradeHook = std::function<void(const QString& point)>;

struct UpgradeOutcome
{
    int from = 0;
    int to = 0;
};

// Brings the database (a path for the embedded engine, or "server:/path", "inet://server/path", an
// alias) to the program's version with the scripts of DatabaseScriptsDir(): each step in its own
// transaction, and where its script commits in between, in a transaction for each part; the version
// is recorded in the step's last transaction. A step cut off is run again whole next time. An empty
// user or password leaves them to ISC_USER and ISC_PASSWORD. Refuses a database newer than the program
// without writing anything.
UpgradeOutcome UpgradeDatabase(const QString& clientLibrary, const QString& database, const QString& user,
                               const QString& password, const UpgradeHook& hook = {});

// The personal database at path, upgraded so that it is either as it was or upgraded whole, whatever
// happens meanwhile: a copy of it is kept in the backups folder beside it first, the steps run on a
// second copy, and that copy replaces the file in one rename. Refused while another program has it
// open. A failure leaves the file as it was and says so in the exception's message.
UpgradeOutcome UpgradePersonalDatabase(const QString& clientLibrary, const QString& path,
                                       const UpgradeHook& hook = {});

// The sentences of a version that does not fit, for the user.
QString NewerDatabaseText(const QString& database, int version);
QString OlderSharedDatabaseText(const QString& database, int version);

// quillbrook --upgrade-database DATABASE [--user NAME]: what the administrator runs for a shared
// database. Reports on stdout, errors on stderr; returns the exit code.
int RunUpgradeDatabaseCommand(const QString& clientLibrary, const QString& database, const QString& user);
