/*
 * Backs up and restores a Firebird database file through the engine's service manager, and keeps a
 * folder of dated automatic backups beside the database. backUp and restore each fill in one
 * request that runService starts and waits for; checkRestored then opens a restored file to see
 * whether it is online. BackUpDatabase tries out a new backup by restoring it to a scratch file,
 * while WriteBackup skips that trial. MakeAutomaticBackup builds on BackUpDatabase and then prunes
 * old files. A backup's age is read from its name alone, so the name format ties together writing,
 * listing, pruning and the due check.
 */
#include "Backup.h"

#include "RawSql.h"
#include "dbaccess/client.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "dbaccess/status.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// Runs one action of the service manager of this computer's embedded engine, as SYSDBA (the embedded
// engine asks no password), and waits until it has ended; the service's failure arrives as the
// exception of the query that sees it.
// The embedded engine's gbak asks on standard input for the next volume of a backup that ends early;
// nobody is there to answer, so it reads the end of /dev/null and gives up at once.
class NoInput
{
public:
    // Descriptor 0 belongs to the whole process, so the swap affects every thread while the object
    // lives. The duplicate kept here is what the destructor puts back.
    NoInput() : m_saved(dup(STDIN_FILENO))
    {
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            close(null);
        }
    }
    ~NoInput()
    {
        if (m_saved >= 0) {
            dup2(m_saved, STDIN_FILENO);
            close(m_saved);
        }
    }
    NoInput(const NoInput&) = delete;
    NoInput& operator=(const NoInput&) = delete;

private:
    // The duplicate of the original standard input, or -1 when it could not be duplicated; then
    // the destructor restores nothing.
    int m_saved;
};

// The action only fills the start buffer with its tag and parameters; attaching, starting and
// waiting are the same for a backup and a restore. The call blocks its thread until the service
// has ended.
void runService(db::Client* client, const std::function<void(Firebird::IXpbBuilder*, db::Status&)>& action)
{
    const NoInput noInput;
    db::Status status(client);
    db::Handle<Firebird::IXpbBuilder> attach(
        client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
    attach->insertString(&status, isc_spb_user_name, "SYSDBA");
    db::Handle<Firebird::IService> service(client->provider()->attachServiceManager(
        &status, "service_mgr", attach->getBufferLength(&status), attach->getBuffer(&status)));
    db::Handle<Firebird::IXpbBuilder> start(
        client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
    action(start.get(), status);
    service->start(&status, start->getBufferLength(&status), start->getBuffer(&status));
    // Without the verbose option the service writes no lines: an empty line means it has ended.
    const unsigned char request[] = {isc_info_svc_line};
    unsigned char result[1024];
    for (;;) {
        service->query(&status, 0, nullptr, sizeof request, request, sizeof result, result);
        if (result[0] != isc_info_svc_line)
            break;
        // The answer is the item's tag, then the text's length in two bytes, low byte first: 5 and
        // 1 mean 5 + 256 = 261.
        const int length = result[1] | (result[2] << 8);
        if (length == 0)
            break;
    }
    service.end([&](Firebird::IService* s) { s->detach(&status); });
}

void insertPath(Firebird::IXpbBuilder* builder, db::Status& status, unsigned char tag, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    builder->insertString(&status, tag, bytes.constData());
}

void backUp(db::Client* client, const QString& path, const QString& file)
{
    runService(client, [&](Firebird::IXpbBuilder* start, db::Status& status) {
        start->insertTag(&status, isc_action_svc_backup);
        insertPath(start, status, isc_spb_dbname, path);
        insertPath(start, status, isc_spb_bkp_file, file);
    });
}

void restore(db::Client* client, const QString& file, const QString& path)
{
    runService(client, [&](Firebird::IXpbBuilder* start, db::Status& status) {
        start->insertTag(&status, isc_action_svc_restore);
        insertPath(start, status, isc_spb_bkp_file, file);
        insertPath(start, status, isc_spb_dbname, path);
        // The create option refuses a database file that already exists, so callers need a free
        // target name.
        start->insertInt(&status, isc_spb_options, isc_spb_res_create);
    });
}

// A restore cut short by a damaged backup ends without an error from the service, but leaves the
// database shut down, as the restore keeps it until its last step: a restored database is known good
// only once it opens and is online.
void checkRestored(db::Client* client, const QString& file, const QString& path)
{
    db::Status status(client);
    bool online = false;
    try {
        db::Handle<Firebird::IAttachment> attachment = AttachDatabase(client, path, QStringLiteral("SYSDBA"));
        db::Handle<Firebird::ITransaction> transaction(attachment->startTransaction(&status, 0, nullptr));
        // A shutdown mode of 0 means online. A query without a row counts as 1, so a missing
        // answer is treated as a failed restore.
        online = SelectInt(status, attachment.get(), transaction.get(),
                           "SELECT CAST(mon$shutdown_mode AS INTEGER) FROM mon$database")
                     .value_or(1) == 0;
        transaction.end([&](Firebird::ITransaction* t) { t->commit(&status); });
        attachment.end([&](Firebird::IAttachment* a) { a->detach(&status); });
    } catch (const db::DatabaseError&) {
        // Failing to open the file is one more sign of a bad backup, so the engine's error gives
        // way to the message below, which names the backup file.
        online = false;
    }
    if (!online) {
        QFile::remove(path);
        throw db::Error(QCoreApplication::translate("Backup", "The backup %1 is damaged or incomplete: it "
                                                              "cannot be restored")
                            .arg(QDir::toNativeSeparators(file)));
    }
}

QString baseName(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// Each field is as wide as the text it produces, 17 characters in all, and timeOfAutomatic relies
// on that to cut the stamp out. The pattern in AutomaticBackups spells out the same shape and has
// to change along with it.
const QString AutomaticTimeFormat = QStringLiteral("yyyy-MM-dd-HHmmss");

QDateTime timeOfAutomatic(const QString& path, const QString& fileName)
{
    // For shop.fdb and "shop-2024-05-01-093000.fbk" this skips the 4 letters and the hyphen and
    // takes the next 17 characters, "2024-05-01-093000". A text that is no date gives an invalid
    // time.
    const QString stamp = fileName.mid(baseName(path).size() + 1, AutomaticTimeFormat.size());
    return QDateTime::fromString(stamp, AutomaticTimeFormat);
}

} // namespace

void BackUpDatabase(const QString& clientLibrary, const QString& path, const QString& file)
{
    auto client = db::Client::load(clientLibrary);
    // The trial restore goes beside the backup, so that folder briefly needs room for a whole
    // database as well. A leftover from an interrupted run must go first, since restore does not
    // overwrite.
    const QString scratch = file + QStringLiteral(".check.fdb");
    QFile::remove(scratch);
    QFile::remove(file);
    try {
        backUp(client.get(), path, file);
        restore(client.get(), file, scratch);
        checkRestored(client.get(), file, scratch);
    } catch (...) {
        // A backup that failed at any step, the trial restore included, is not kept, so a file
        // that remains after this call has been restored once.
        QFile::remove(scratch);
        QFile::remove(file);
        throw;
    }
    QFile::remove(scratch);
}

void WriteBackup(const QString& clientLibrary, const QString& path, const QString& file)
{
    auto client = db::Client::load(clientLibrary);
    QFile::remove(file);
    try {
        backUp(client.get(), path, file);
    } catch (...) {
        QFile::remove(file);
        throw;
    }
}

void RestoreDatabase(const QString& clientLibrary, const QString& file, const QString& path)
{
    auto client = db::Client::load(clientLibrary);
    try {
        restore(client.get(), file, path);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    // Stands outside the try block because checkRestored itself removes a database that does not
    // come online.
    checkRestored(client.get(), file, path);
}

QString BackupFolder(const QString& path)
{
    return QFileInfo(path).absoluteDir().filePath(QStringLiteral("backups"));
}

QString AutomaticBackupName(const QString& path, const QDateTime& when)
{
    return baseName(path) + u'-' + when.toString(AutomaticTimeFormat) + QStringLiteral(".fbk");
}

// The name carries a day but no time, so AutomaticBackups does not match it and pruning leaves
// such a file alone.
QString ProposedBackupName(const QString& path, const QDate& day)
{
    return baseName(path) + u'-' + day.toString(Qt::ISODate) + QStringLiteral(".fbk");
}

QStringList AutomaticBackups(const QString& path)
{
    // The database's name is escaped so that a dot in it matches only a dot, and the anchors keep
    // out files of another database such as "shop-old-..." when this one is "shop".
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(baseName(path)) + QStringLiteral("-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.fbk")));
    QStringList found;
    for (const QString& name : QDir(BackupFolder(path)).entryList(QDir::Files)) {
        // The digits may fit the pattern and still be no date, such as month 13; such a file is
        // neither counted nor pruned.
        if (pattern.match(name).hasMatch() && timeOfAutomatic(path, name).isValid())
            found << name;
    }
    std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
        return timeOfAutomatic(path, a) < timeOfAutomatic(path, b);
    });
    return found;
}

bool AutomaticBackupDue(const QString& path, int intervalDays, const QDateTime& now)
{
    // Zero or a negative interval switches automatic backups off, even when none exists yet.
    if (intervalDays <= 0)
        return false;
    const QStringList backups = AutomaticBackups(path);
    if (backups.isEmpty())
        return true;
    // The list runs from oldest to newest, so the last is the latest. With 7 days, a backup of 1
    // May 09:30:00 makes the next one due from 8 May 09:30:00.
    return timeOfAutomatic(path, backups.last()).addDays(intervalDays) <= now;
}

QString MakeAutomaticBackup(const QString& clientLibrary, const QString& path, int keep, const QDateTime& now)
{
    const QString folder = BackupFolder(path);
    if (!QDir().mkpath(folder))
        throw db::Error(QCoreApplication::translate("Backup", "Cannot create the folder %1")
                            .arg(QDir::toNativeSeparators(folder)));
    const QString file = QDir(folder).filePath(AutomaticBackupName(path, now));
    BackUpDatabase(clientLibrary, path, file);
    // Pruning comes after the new backup has passed its check: if that throws, the older ones
    // stay. The list is read again so that it includes the new file.
    QStringList backups = AutomaticBackups(path);
    // At least one backup is kept whatever the setting says. With 5 files and keep at 3, the two
    // oldest go. The list shrinks even when a file cannot be removed, so the loop ends.
    while (backups.size() > std::max(keep, 1))
        QFile::remove(QDir(folder).filePath(backups.takeFirst()));
    return file;
}

namespace {
const QString IntervalKey = QStringLiteral("Backup/IntervalDays");
const QString KeepKey = QStringLiteral("Backup/Keep");
} // namespace

BackupSettings LoadBackupSettings(const QString& settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    BackupSettings backup;
    bool ok = false;
    const int interval = settings.value(IntervalKey).toInt(&ok);
    // A missing, unreadable or out-of-range value leaves what BackupSettings starts with. Zero is
    // accepted here because it means off, whereas keep must be at least 1.
    if (ok && interval >= 0)
        backup.intervalDays = interval;
    const int keep = settings.value(KeepKey).toInt(&ok);
    if (ok && keep >= 1)
        backup.keep = keep;
    return backup;
}

bool SaveBackupSettings(const QString& settingsFile, const BackupSettings& backup)
{
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(IntervalKey, backup.intervalDays);
    settings.setValue(KeepKey, backup.keep);
    // Writes the file now, so that the status below reports a failed write; otherwise it would
    // happen only after the result was decided.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString NotPersonalDatabaseText()
{
    return QCoreApplication::translate("Backup",
                                       "Back up and Restore work on a database on this computer. A "
                                       "database on a server is backed up by its administrator, with "
                                       "gbak on the server.");
}
