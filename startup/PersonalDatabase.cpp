/*
 * Sets up a Firebird database in the user's data folder and the surroundings the embedded engine
 * needs to open it. PrepareEmbeddedEngine sets environment variables, so it has to run before
 * db::Client::load brings in the library. CreatePersonalDatabase then builds the database under a
 * temporary name, running the scripts found through DatabaseScriptsDir, and renames it at the end.
 * PersonalDatabaseSettings gives the connection lines that fit a database made this way.
 */
#include "PersonalDatabase.h"

#include "SqlScript.h"
#include "dbaccess/client.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/status.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString dataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/quillbrook");
}

void makeDir(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw db::Error(
            QCoreApplication::translate("PersonalDatabase", "Cannot create the folder %1").arg(dir));
}

QString readScript(const QString& name)
{
    const QString fileName = QDir(DatabaseScriptsDir()).filePath(name);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw db::Error(QCoreApplication::translate("PersonalDatabase", "Cannot read the database script %1")
                            .arg(fileName));
    return QString::fromUtf8(file.readAll());
}

// A failing statement ends the run, but the statements before it are already committed; undoing
// those is left to the caller, which drops the whole database.
void runScript(db::Client* client, Firebird::IAttachment* attachment, const QString& script)
{
    db::Status status(client);
    // Each statement in a transaction of its own, as isql commits DDL: a table is usable by the next.
    for (const QString& statement : SplitSqlScript(script)) {
        const QByteArray sql = statement.toUtf8();
        db::Handle<Firebird::ITransaction> transaction(attachment->startTransaction(&status, 0, nullptr));
        attachment->execute(&status, transaction.get(), 0, sql.constData(), SQL_DIALECT_V6, nullptr, nullptr,
                            nullptr, nullptr);
        transaction.end([&](Firebird::ITransaction* t) { t->commit(&status); });
    }
}

} // namespace

QString PersonalDatabasePath()
{
    return dataDir() + QStringLiteral("/quillbrook.fdb");
}

QString UserSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quillbrook/config.ini");
}

QString DatabaseScriptsDir()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (QFileInfo(dir + QStringLiteral("/fbclient")).isDir())
        return QStringLiteral(QB_SOURCE_DIR "/database");
    // For a program in /usr/bin this gives /usr/share/quillbrook.
    return QDir::cleanPath(dir + QStringLiteral("/../share/quillbrook"));
}

QString ClientLibraryPath()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (QFileInfo(dir + QStringLiteral("/fbclient")).isDir())
        return dir + QStringLiteral("/fbclient/libfbclient.so");
    // A bare name without a folder leaves the search to the system's dynamic loader.
    return QStringLiteral("libfbclient.so.2");
}

void PrepareEmbeddedEngine()
{
    // A variable that is set but empty counts as not set. When the folder can't be made, the
    // variable stays as it was and no error is raised.
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = dataDir() + QStringLiteral("/lock");
        if (QDir().mkpath(lock))
            qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString root = dataDir() + QStringLiteral("/engine");
        // Naming the file here doesn't touch the disk yet; it is opened below, once its folder
        // exists. It is written anew on each run that finds FIREBIRD empty, so edits made to it by
        // hand don't last.
        QSaveFile conf(root + QStringLiteral("/firebird.conf"));
        const QByteArray text =
            "# Written by Quillbrook: the machine's settings, and an embedded engine that shares\n"
            "# a database with the user's other programs.\n"
            "include " QB_FIREBIRD_CONF "\n"
            "ServerMode = SuperClassic\n";
        // FIREBIRD is set only after the complete file is in place, so the engine is never sent to
        // a folder whose firebird.conf failed to be written.
        if (QDir().mkpath(root) && conf.open(QIODevice::WriteOnly) && conf.write(text) == text.size() &&
            conf.commit())
            qputenv("FIREBIRD", QFile::encodeName(root));
    }
}

void CreatePersonalDatabase(const QString& clientLibrary, const QString& path, bool demoData)
{
    // Both scripts are read before anything is created, so a missing one leaves neither a folder
    // nor a file behind.
    const QString schema = readScript(QStringLiteral("schema.sql"));
    const QString demo = demoData ? readScript(QStringLiteral("demo.sql")) : QString();
    makeDir(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path))
        throw db::Error(
            QCoreApplication::translate("PersonalDatabase", "The database %1 exists already").arg(path));
    const QString partial = path + QStringLiteral(".partial");
    // A run that was cut short may have left this file, and createDatabase refuses a file that
    // exists.
    QFile::remove(partial);

    auto client = db::Client::load(clientLibrary);
    db::Status status(client.get());
    db::Handle<Firebird::IXpbBuilder> dpb(
        client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // The same user name as in PersonalDatabaseSettings, so later connections come in as the owner
    // of the tables made here.
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    // isc_dpb_lc_ctype is the character set of this connection, which matches the UTF-8 text of
    // the scripts; this one becomes the default of the new database.
    dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
    const QByteArray file = QFile::encodeName(partial);
    db::Handle<Firebird::IAttachment> attachment(client->provider()->createDatabase(
        &status, file.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status)));
    try {
        runScript(client.get(), attachment.get(), schema);
        if (demoData)
            runScript(client.get(), attachment.get(), demo);
        // Detaching comes before the rename, so that the engine no longer has the file open under
        // its temporary name.
        attachment.end([&](Firebird::IAttachment* a) { a->detach(&status); });
    } catch (...) {
        // The half-made file goes: the next try starts afresh.
        try {
            // A status of its own keeps the drop apart from the error that led here, which is
            // thrown on below.
            db::Status dropStatus(client.get());
            attachment.end([&](Firebird::IAttachment* a) { a->dropDatabase(&dropStatus); });
        } catch (const db::DatabaseError&) {
            // The engine couldn't drop the database, so the file is removed directly.
            QFile::remove(partial);
        }
        throw;
    }
    // QFile::rename doesn't overwrite, so a database that has appeared at path since the check
    // above is kept and this one is given up.
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        throw db::Error(
            QCoreApplication::translate("PersonalDatabase", "Cannot create the database %1").arg(path));
    }
}

QStringList PersonalDatabaseSettings(const QString& path)
{
    return {QStringLiteral("DriverID=FB"),      QStringLiteral("Protocol=Local"),
            QStringLiteral("Database=") + path, QStringLiteral("CharacterSet=UTF8"),
            QStringLiteral("OSAuthent=No"),     QStringLiteral("User_Name=SYSDBA"),
            QStringLiteral("LoginPrompt=No")};
}
