/*
 * Brings a Firebird database to the structure this program needs by running the missing entries of
 * an ordered list of SQL scripts. versionOf works out how many steps the database has had,
 * upgradeAttached runs the remaining ones in order, and runStep executes one script and, from step
 * 10 on, records its number along with the script's last changes. A database reached through
 * UpgradeDatabase is changed in place, so finished steps stay when a later one fails. A personal
 * file is upgraded as a copy, which takes its place after the last step. Failures travel as
 * exceptions up to the caller.
 */
#include "SchemaUpgrade.h"

#include "PersonalDatabase.h"
#include "RawSql.h"
#include "SqlScript.h"
#include "dbaccess/client.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "dbaccess/secret.h"
#include "dbaccess/status.h"
#include "dbaccess/transaction.h"
#include "forms/application.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

// The upgrade steps, oldest first: a database of version N has had the first N of them. To add a step,
// write database/upgrade-<topic>.sql (it creates only what is missing, so that it can run again, and
// needs no COMMIT of its own: a step is one transaction), append its file name at the end of this list,
// and raise the version that database/schema.sql inserts into schema_version to the new count. Never
// reorder or remove a step: databases out there have had them.
const char* const Steps[] = {
    "upgrade-company-details.sql",   // 1
    "upgrade-name-search.sql",       // 2
    "upgrade-save-token.sql",        // 3
    "upgrade-list-order.sql",        // 4
    "upgrade-new-invoice.sql",       // 5
    "upgrade-number-ranges.sql",     // 6
    "upgrade-texts.sql",             // 7
    "upgrade-legal-invoices.sql",    // 8
    "upgrade-company-logo.sql",      // 9
    "upgrade-schema-version.sql",    // 10: from here on each step records the version
    "upgrade-search-order.sql",      // 11
    "upgrade-einvoice-complete.sql", // 12
};

// The step that makes the table schema_version: the steps before it leave no record.
constexpr int VersionTableStep = 10;

// The version rule of DatabaseSchemaVersion, over a reader of one integer.
int versionOf(const std::function<std::optional<int>(const char*)>& selectInt)
{
    // The catalogue is asked first because selecting from a table that does not exist is an error
    // in Firebird, not an empty result. COUNT gives a 64-bit number, hence the cast for a reader
    // of int.
    if (selectInt("SELECT CAST(COUNT(*) AS INTEGER) FROM rdb$relations "
                  "WHERE rdb$relation_name = 'SCHEMA_VERSION'")
            .value_or(0) > 0) {
        // A table without a row gives no value here, and the decision falls through to the test
        // for COMPANY below.
        if (const std::optional<int> version = selectInt("SELECT version FROM schema_version"))
            return *version;
    }
    // Made before the version was recorded: every step after the first creates only what is missing.
    return selectInt(
               "SELECT CAST(COUNT(*) AS INTEGER) FROM rdb$relations WHERE rdb$relation_name = 'COMPANY'")
                       .value_or(0) > 0
               ? 1
               : 0;
}

// Reads the version in a transaction of its own, which is over before any step starts; runStep
// then opens its own.
int versionOf(db::Client* client, Firebird::IAttachment* attachment)
{
    db::Status status(client);
    db::Handle<Firebird::ITransaction> transaction(attachment->startTransaction(&status, 0, nullptr));
    const int version =
        versionOf([&](const char* sql) { return SelectInt(status, attachment, transaction.get(), sql); });
    transaction.end([&](Firebird::ITransaction* t) { t->commit(&status); });
    return version;
}

// Called for one step at a time, so an unreadable script shows up when its turn comes, after the
// steps before it have been committed.
QString readStep(const QString& name)
{
    const QString fileName = QDir(DatabaseScriptsDir()).filePath(name);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(
            QCoreApplication::translate("SchemaUpgrade", "Cannot read the upgrade script %1").arg(fileName));
    return QString::fromUtf8(file.readAll());
}

// Runs one script, with a transaction for each part between its COMMITs. An exception from a
// statement, the commit or the hook rolls back the current part; parts committed before it stay,
// which is why a script must be able to run again from its start.
void runStep(db::Client* client, Firebird::IAttachment* attachment, int step, const QString& script,
             const UpgradeHook& hook)
{
    db::Status status(client);
    // Firebird lets data into a new table only after the transaction that creates it has
    // committed, so a script that makes a table and fills it has to be split.
    const QList<QStringList> parts = SplitSqlScriptTransactions(script);
    // Counts through the whole step, not through one part: after a first part of three statements,
    // the second part begins with statement 4.
    int statementNumber = 0;
    for (qsizetype part = 0; part < parts.size(); ++part) {
        db::Handle<Firebird::ITransaction> transaction(attachment->startTransaction(&status, 0, nullptr));
        try {
            for (const QString& statement : parts[part]) {
                if (hook)
                    hook(QStringLiteral("step %1 statement %2").arg(step).arg(++statementNumber));
                const QByteArray sql = statement.toUtf8();
                // Length 0 tells Firebird to read the text up to its null byte. The null arguments
                // stand for no parameters and no result, so a script can hold only statements that
                // need neither.
                attachment->execute(&status, transaction.get(), 0, sql.constData(), SQL_DIALECT_V6, nullptr,
                                    nullptr, nullptr, nullptr);
            }
            // The number goes in with the last part. If step 12 has two parts and stops after the
            // first, the table still says 11, and the next run does step 12 again from its
            // beginning. Steps 1 to 9 are skipped here because their databases may have no such
            // table yet.
            if (part == parts.size() - 1 && step >= VersionTableStep) {
                // MATCHING on one_row finds the row with the value 1 and updates it, or inserts it
                // the first time, so the table keeps a single version row for this key.
                const QByteArray record =
                    QStringLiteral("UPDATE OR INSERT INTO schema_version (one_row, version) "
                                   "VALUES (1, %1) MATCHING (one_row)")
                        .arg(step)
                        .toUtf8();
                attachment->execute(&status, transaction.get(), 0, record.constData(), SQL_DIALECT_V6,
                                    nullptr, nullptr, nullptr, nullptr);
            }
            if (hook && part == parts.size() - 1)
                hook(QStringLiteral("step %1 commit").arg(step));
            transaction.end([&](Firebird::ITransaction* t) { t->commit(&status); });
        } catch (...) {
            // The rollback gets its own status, apart from the one the failed call used. A
            // database error from the rollback is swallowed here so that the throw below passes on
            // the first failure, the one that explains what went wrong.
            try {
                db::Status rollbackStatus(client);
                transaction.end([&](Firebird::ITransaction* t) { t->rollback(&rollbackStatus); });
            } catch (const db::DatabaseError&) {
                // The transaction goes with its handle.
            }
            throw;
        }
    }
}

// Step numbers start at 1 and list indexes at 0: from version 10, the loop runs steps 11 and 12,
// taken from steps[10] and steps[11]. A database from before the record counts as 1 even if it has
// had nine steps, so steps 2 to 9 run over it again. At the current version the loop does nothing,
// and from equals to.
UpgradeOutcome upgradeAttached(db::Client* client, Firebird::IAttachment* attachment, const UpgradeHook& hook)
{
    UpgradeOutcome outcome;
    outcome.from = versionOf(client, attachment);
    if (outcome.from > ProgramSchemaVersion())
        throw db::Error(NewerDatabaseText(QString(), outcome.from));
    const QStringList steps = UpgradeSteps();
    for (int step = outcome.from + 1; step <= ProgramSchemaVersion(); ++step) {
        try {
            runStep(client, attachment, step, readStep(steps[step - 1]), hook);
        } catch (const std::exception& e) {
            // The file name and the message go into one arg call, which fills both places at once,
            // so a percent sign followed by a digit in the file name is not taken for a place to
            // fill.
            throw db::Error(
                QCoreApplication::translate("SchemaUpgrade", "The upgrade step %1 (%2) failed: %3")
                    .arg(step)
                    .arg(steps[step - 1], ui::messageOf(e)));
        }
    }
    outcome.to = ProgramSchemaVersion();
    return outcome;
}

// Counts the connections other than this one, leaving out the engine's own, which carry a system
// flag. Firebird shows an ordinary user just that user's own connections, so the count is complete
// only for an administrator such as SYSDBA. The monitoring tables keep one picture for a whole
// transaction; a new transaction for each call gives a fresh one.
int othersAttached(db::Client* client, Firebird::IAttachment* attachment)
{
    db::Status status(client);
    db::Handle<Firebird::ITransaction> transaction(attachment->startTransaction(&status, 0, nullptr));
    const int others = SelectInt(status, attachment, transaction.get(),
                                 "SELECT CAST(COUNT(*) AS INTEGER) FROM mon$attachments "
                                 "WHERE mon$attachment_id <> CURRENT_CONNECTION AND mon$system_flag = 0")
                           .value_or(0);
    transaction.end([&](Firebird::ITransaction* t) { t->commit(&status); });
    return others;
}

// Ends the connection at a chosen point instead of at the end of a scope: the personal upgrade
// must have let go of a file before it copies it or renames it.
void detach(db::Client* client, db::Handle<Firebird::IAttachment>& attachment)
{
    db::Status status(client);
    attachment.end([&](Firebird::IAttachment* a) { a->detach(&status); });
}

// Without echo when the input is a terminal.
QString readPassword(const QString& prompt)
{
    // The prompt goes to stderr so that stdout carries nothing but the command's report.
    std::fprintf(stderr, "%s", qPrintable(prompt));
    std::fflush(stderr);
    termios saved{};
    // True only when the old settings were really read, since they are written back below.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops what was typed before echo went off, so such keys do not become
        // part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char line[512] = {};
    // Takes at most 511 bytes, as one is needed for the closing null. End of input without any
    // text gives an empty password.
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    if (terminal) {
        // The Enter key was not echoed either, so the line break is written by hand.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    // Only the line end is cut, and only if there is one: spaces at either end belong to the
    // password.
    QString password =
        read ? QString::fromUtf8(line).chopped(QString::fromUtf8(line).endsWith(u'\n') ? 1 : 0) : QString();
    std::fill(std::begin(line), std::end(line), '\0');
    return password;
}

} // namespace

QStringList UpgradeSteps()
{
    QStringList steps;
    for (const char* step : Steps)
        steps << QString::fromLatin1(step);
    return steps;
}

// The length of the list is the version, 12 at present, so appending a step raises it without
// another change here.
int ProgramSchemaVersion()
{
    return int(std::size(Steps));
}

// Applies the same rule as the upgrade, but through the program's own connection classes.
int DatabaseSchemaVersion(db::Connection* connection)
{
    db::Transaction transaction;
    transaction.setConnection(connection);
    db::Transaction::Options options;
    // Read-only and without waiting, so the check at most fails when it meets a lock; it does not
    // hang on another user's work.
    options.readOnly = true;
    options.isolation = db::Transaction::Isolation::ReadCommitted;
    options.wait = false;
    transaction.setOptions(options);
    transaction.start();
    const int version = versionOf([&](const char* sql) -> std::optional<int> {
        const std::vector<QVariant> row = db::selectRow(connection, &transaction, QString::fromLatin1(sql));
        // No row and a null both count as no value, which makes versionOf go on to its next test.
        if (row.empty() || row[0].isNull())
            return std::nullopt;
        return row[0].toInt();
    });
    transaction.commit();
    return version;
}

UpgradeOutcome UpgradeDatabase(const QString& clientLibrary, const QString& database, const QString& user,
                               const QString& password, const UpgradeHook& hook)
{
    // Declared before the attachment and so destroyed after it: the attachment still needs the
    // loaded library while it closes.
    auto client = db::Client::load(clientLibrary);
    db::Handle<Firebird::IAttachment> attachment = AttachDatabase(client.get(), database, user, password);
    const UpgradeOutcome outcome = upgradeAttached(client.get(), attachment.get(), hook);
    detach(client.get(), attachment);
    return outcome;
}

// Goes through four stages: look at the version and at other users, keep a backup, upgrade a
// second copy, rename it over the original. The file at path is not written by any step.
UpgradeOutcome UpgradePersonalDatabase(const QString& clientLibrary, const QString& path,
                                       const UpgradeHook& hook)
{
    auto client = db::Client::load(clientLibrary);
    const QString sysdba = QStringLiteral("SYSDBA");
    UpgradeOutcome outcome;
    {
        db::Handle<Firebird::IAttachment> attachment = AttachDatabase(client.get(), path, sysdba, {});
        outcome.from = versionOf(client.get(), attachment.get());
        const int others = othersAttached(client.get(), attachment.get());
        // Closed before the checks and the copying, so that this program does not hold the file
        // open while QFile reads it.
        detach(client.get(), attachment);
        if (outcome.from > ProgramSchemaVersion())
            throw db::Error(NewerDatabaseText(path, outcome.from));
        // Comes before the test for other programs: a database that needs no upgrade may be open
        // elsewhere.
        if (outcome.from == ProgramSchemaVersion()) {
            outcome.to = outcome.from;
            return outcome;
        }
        if (others > 0)
            throw db::Error(QCoreApplication::translate(
                                "SchemaUpgrade",
                                "The database %1 is to be upgraded to version %2, but another program has it "
                                "open. Close that program and start Quillbrook again.")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(ProgramSchemaVersion()));
    }

    const QFileInfo info(path);
    const QString backups = info.absoluteDir().filePath(QStringLiteral("backups"));
    // For books.fdb at version 10 the name is books, the day in ISO form and version-10, joined by
    // hyphens. A second try on the same day from the same version gets the same name.
    const QString kept =
        QDir(backups).filePath(QStringLiteral("%1-%2-version-%3.fdb")
                                   .arg(info.completeBaseName(), QDate::currentDate().toString(Qt::ISODate))
                                   .arg(outcome.from));
    // Lies in the same folder as the database because rename cannot move a file to another file
    // system.
    const QString work = path + QStringLiteral(".upgrading");
    // Removes the working copy and returns the exception for the caller to throw. The version it
    // names is the one read at the start, as outcome is assigned again only after all steps have
    // succeeded.
    auto failed = [&](const QString& reason) {
        QFile::remove(work);
        return db::Error(QCoreApplication::translate(
                             "SchemaUpgrade",
                             "The database %1 could not be upgraded from version %2 to version %3: %4 The "
                             "database is left as it was.")
                             .arg(QDir::toNativeSeparators(path))
                             .arg(outcome.from)
                             .arg(ProgramSchemaVersion())
                             .arg(reason));
    };
    if (!QDir().mkpath(backups))
        throw failed(QCoreApplication::translate("SchemaUpgrade", "the folder %1 cannot be made.")
                         .arg(QDir::toNativeSeparators(backups)));
    // QFile::copy does not overwrite, so a backup of the same name has to go first. The original
    // is still untouched at this point.
    QFile::remove(kept);
    if (!QFile::copy(path, kept))
        throw failed(QCoreApplication::translate("SchemaUpgrade", "the copy %1 cannot be written.")
                         .arg(QDir::toNativeSeparators(kept)));
    // A copy left by an upgrade that was cut off is only ever half done.
    QFile::remove(work);
    if (!QFile::copy(path, work))
        throw failed(QCoreApplication::translate("SchemaUpgrade", "the copy %1 cannot be written.")
                         .arg(QDir::toNativeSeparators(work)));
    // On an exception the attachment leaves its scope before the handler runs, so its handle is
    // gone by the time failed removes the copy.
    try {
        db::Handle<Firebird::IAttachment> attachment = AttachDatabase(client.get(), work, sysdba, {});
        outcome = upgradeAttached(client.get(), attachment.get(), hook);
        detach(client.get(), attachment);
    } catch (const std::exception& e) {
        QString reason = ui::messageOf(e);
        // The sentence built by failed goes on after the reason, so the reason must end with a
        // full stop.
        if (!reason.endsWith(u'.'))
            reason += u'.';
        throw failed(reason);
    }
    // Stands outside the try: an exception from the hook passes unchanged and leaves the working
    // copy, which the next run deletes before it makes a new one.
    if (hook)
        hook(QStringLiteral("replace"));
    // rename(2) replaces the file in one step: a reader sees the old database or the new, never a mix.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(path).constData()) != 0)
        throw failed(QCoreApplication::translate("SchemaUpgrade", "the upgraded copy cannot replace it."));
    return outcome;
}

QString NewerDatabaseText(const QString& database, int version)
{
    return QCoreApplication::translate(
               "SchemaUpgrade",
               "The database %1 has version %2 of the database's structure, made by a newer Quillbrook; this "
               "program knows versions up to %3. Install the newer Quillbrook to open it; nothing was "
               "changed.")
        .arg(QDir::toNativeSeparators(database))
        .arg(version)
        .arg(ProgramSchemaVersion());
}

QString OlderSharedDatabaseText(const QString& database, int version)
{
    // The name stands in the text twice, and one arg call fills both places. It stays as given,
    // because the administrator is to type it again in the command.
    return QCoreApplication::translate(
               "SchemaUpgrade",
               "The database %1 on the server has version %2 of the database's structure; this program needs "
               "version %3. Ask the administrator of the database to upgrade it, as the database's owner, "
               "with:\n\nquillbrook --upgrade-database %1")
        .arg(database)
        .arg(version)
        .arg(ProgramSchemaVersion());
}

int RunUpgradeDatabaseCommand(const QString& clientLibrary, const QString& database, const QString& user)
{
    // A user given on the command line comes before ISC_USER.
    QString name = user.isEmpty() ? qEnvironmentVariable("ISC_USER") : user;
    QString password = qEnvironmentVariable("ISC_PASSWORD");
    const bool local = !database.contains(u':') || database.startsWith(u'/');
    // Asks only when somebody can answer. With input from a pipe or a file the command goes on
    // without a password instead of waiting.
    if (password.isEmpty() && !local && isatty(STDIN_FILENO))
        password = readPassword(QCoreApplication::translate("SchemaUpgrade", "Password of %1: ")
                                    .arg(name.isEmpty() ? QStringLiteral("SYSDBA") : name));
    try {
        const UpgradeOutcome outcome = UpgradeDatabase(clientLibrary, database, name, password);
        // Done in both branches, as soon as the password is no longer needed and before anything
        // is printed.
        db::wipe(password);
        if (outcome.from == outcome.to)
            std::printf("%s\n", qPrintable(QCoreApplication::translate(
                                               "SchemaUpgrade", "The database %1 is up to date: version %2.")
                                               .arg(database)
                                               .arg(outcome.to)));
        else
            std::printf("%s\n", qPrintable(QCoreApplication::translate(
                                               "SchemaUpgrade",
                                               "The database %1 is upgraded from version %2 to version %3.")
                                               .arg(database)
                                               .arg(outcome.from)
                                               .arg(outcome.to)));
        return 0;
    } catch (const std::exception& e) {
        db::wipe(password);
        std::fprintf(stderr, "%s\n", qPrintable(ui::messageOf(e)));
        return 1;
    }
}
