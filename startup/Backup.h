#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Backups in gbak's format, made and read by Firebird's own backup service (the Services API of the
// client library), for a database that this computer's embedded engine opens.

// Writes a backup of the database at path into file (replaced when it exists), then restores it into a
// scratch database beside the file and opens that, so that a backup is only called done when it can
// be read back; the scratch database goes. Throws with the service's message; a failed backup's file is
// removed.
void BackUpDatabase(const QString& clientLibrary, const QString& path, const QString& file);

// The backup alone, without the check.
void WriteBackup(const QString& clientLibrary, const QString& path, const QString& file);

// Restores the backup file into a new database at path, which must not exist yet.
void RestoreDatabase(const QString& clientLibrary, const QString& file, const QString& path);

// The personal database's own folder of backups: "backups" beside it.
QString BackupFolder(const QString& path);

// The name of a backup made at the time given: quillbrook-2027-01-04-183000.fbk for quillbrook.fdb.
QString AutomaticBackupName(const QString& path, const QDateTime& when);
// The name the Back up dialog proposes: quillbrook-2027-01-04.fbk.
QString ProposedBackupName(const QString& path, const QDate& day);

// The automatic backups in the folder, oldest first, by the time in their names.
QStringList AutomaticBackups(const QString& path);

// True when the newest automatic backup is at least intervalDays old at now, or there is none;
// never when intervalDays is 0.
bool AutomaticBackupDue(const QString& path, int intervalDays, const QDateTime& now);

// Makes an automatic backup named for now, then removes the oldest automatic ones beyond keep.
// Returns the new file.
QString MakeAutomaticBackup(const QString& clientLibrary, const QString& path, int keep,
                            const QDateTime& now);

// The automatic backups' settings, kept in the user's settings beside the range of dates.
struct BackupSettings
{
    int intervalDays = 7; // 0: never
    int keep = 5;
};
BackupSettings LoadBackupSettings(const QString& settingsFile);
bool SaveBackupSettings(const QString& settingsFile, const BackupSettings& settings);

// Why Back up and Restore refuse a database on a server.
QString NotPersonalDatabaseText();
