// Backups through Firebird's backup service: a backup restores into a database with every row of every
// table, a damaged one is refused, and the automatic backups come when due and keep the last ones.

#include "support/fixture.h"

#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "startup/Backup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString SourceDir = QStringLiteral(QB_SOURCE_DIR);

// Feeds the script to isql on standard input and returns an empty string on success, otherwise the
// reason. Callers test for empty, so a new failure path must return some text.
QString isql(const QString& script)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Firebird's tools take a login from these variables, so they are removed to leave the
    // script's own USER clause in charge.
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    process.setProcessEnvironment(env);
    // Errors come out together with the normal output, so one readAll() yields the whole report.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql stops at the first error and exits with a nonzero code, which the check
    // below relies on.
    process.start("isql-fb", {"-q", "-bail"});
    if (!process.waitForStarted())
        return "isql-fb did not start: " + process.errorString();
    process.write((script + "COMMIT;\n").toUtf8());
    // End of input is what ends isql; without it the unlimited wait below would never return.
    process.closeWriteChannel();
    if (!process.waitForFinished(-1))
        return QStringLiteral("isql-fb did not finish");
    if (process.exitCode() != 0)
        return "isql-fb failed: " + QString::fromUtf8(process.readAll());
    return {};
}

// A personal database with the demo data, a logo and texts beyond ASCII.
QString createDemo(const QString& path)
{
    // Both values go in through one arg() call, so a percent sign and digit within the path are
    // not taken for a placeholder.
    return isql(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                               "INPUT '%2/database/schema.sql';\nINPUT '%2/database/demo.sql';\n"
                               "UPDATE company SET logo = 'Über-Logo ✓', name = 'Tischlerei Müller';\n")
                    .arg(path, SourceDir));
}

// Reads a database through one connection and one transaction that last as long as the object. The
// transaction is committed before the connection closes, and a reader must go out of scope to
// release the database.
class Reader
{
public:
    explicit Reader(const QString& path)
    {
        m_connection.setClientLibrary(qbtest::clientLibraryPath());
        m_connection.setParams({"DriverID=FB", "Protocol=Local", "Database=" + path, "CharacterSet=UTF8",
                                "OSAuthent=No", "User_Name=SYSDBA"});
        m_connection.open();
        m_transaction.setConnection(&m_connection);
        m_transaction.start();
    }
    ~Reader()
    {
        m_transaction.commit();
        m_connection.close();
    }
    // Turns each record into one text with its values separated by bars, so that whole tables
    // compare as string lists. NULL is written out to differ from an empty string: 7, NULL and ""
    // give "7|<null>|".
    QStringList rows(const QString& sql)
    {
        db::Query query;
        query.setConnection(&m_connection);
        query.setTransaction(&m_transaction);
        query.setSql({sql});
        query.open();
        query.fetchAll();
        QStringList texts;
        for (int r = 0; r < query.recordCount(); ++r) {
            QStringList values;
            for (int c = 0; c < query.fieldCount(); ++c)
                values << (query.value(r, c).isNull() ? QStringLiteral("<null>")
                                                      : query.value(r, c).toString());
            texts << values.join(u'|');
        }
        query.close();
        return texts;
    }
    // Every table of the database's own with all its rows, each table in the order of all its columns.
    QMap<QString, QStringList> everything()
    {
        QMap<QString, QStringList> tables;
        // Leaves out system tables, views and relations that are not ordinary persistent tables. A
        // NULL flag or type counts as 0, and TRIM removes the padding of the name column.
        for (const QString& table : rows("SELECT TRIM(rdb$relation_name) FROM rdb$relations WHERE "
                                         "COALESCE(rdb$system_flag, 0) = 0 AND rdb$view_blr IS NULL "
                                         "AND COALESCE(rdb$relation_type, 0) = 0 ORDER BY 1")) {
            // Field positions start at 0 and ORDER BY ordinals at 1, so positions 0, 1, 2 become
            // "ORDER BY 1, 2, 3". Sorting by every column makes the result independent of the
            // physical row order, which a restore may change.
            const QStringList columns =
                rows(QStringLiteral("SELECT rdb$field_position + 1 FROM rdb$relation_fields WHERE "
                                    "rdb$relation_name = '%1' ORDER BY 1")
                         .arg(table));
            tables[table] =
                rows(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, columns.join(", ")));
        }
        return tables;
    }
    // The generators' values, which the next keys come from.
    QStringList generators()
    {
        QStringList values;
        // A step of 0 reads a generator without moving it, and rdb$database has a single row, so
        // first() is the value.
        for (const QString& name : rows("SELECT TRIM(rdb$generator_name) FROM rdb$generators WHERE "
                                        "COALESCE(rdb$system_flag, 0) = 0 ORDER BY 1"))
            values << name + ' ' +
                          rows(QStringLiteral("SELECT GEN_ID(%1, 0) FROM rdb$database").arg(name)).first();
        return values;
    }

private:
    db::Connection m_connection;
    db::Transaction m_transaction;
};

// The text has no zone, so it is taken as local time.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

// Each test works in a temporary directory of its own, so the tests share no files and need no
// order among themselves.
class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupRestoresEveryTable();
    void damagedBackupRefused();
    void backupIntoMissingFolderFails();
    void automaticBackupDue_data();
    void automaticBackupDue();
    void automaticBackupsKeepTheLast();
    void settingsKept();
};

// A backup made by the program, restored into a fresh database, holds every table with every row and
// the generators where they were; the check's scratch database is gone.
void TestBackup::backupRestoresEveryTable()
{
    // Declared before the readers, so their connections are closed before the directory is
    // removed.
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    const QString failure = createDemo(path);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString file = dir.filePath("quillbrook-2027-01-04.fbk");
    BackUpDatabase(qbtest::clientLibraryPath(), path, file);
    QVERIFY(QFileInfo(file).size() > 0);
    // The exact list would expose any leftover file. The backup sorts first because '-' comes
    // before '.'.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList({"quillbrook-2027-01-04.fbk", "quillbrook.fdb"}));

    const QString restored = dir.filePath("restored.fdb");
    RestoreDatabase(qbtest::clientLibraryPath(), file, restored);
    QMap<QString, QStringList> original;
    // The inner scope closes the original database before the restored one is opened.
    QStringList originalGenerators;
    {
        Reader reader(path);
        original = reader.everything();
        originalGenerators = reader.generators();
    }
    Reader reader(restored);
    const QMap<QString, QStringList> copy = reader.everything();
    // Two empty maps would also compare equal, so first make sure that the demo data is really
    // there.
    QVERIFY(original.contains("INVOICE"));
    QVERIFY(!original["INVOICE_LINE"].isEmpty());
    // The loop below goes over the original's tables only; comparing the keys also catches a table
    // that exists just in the copy.
    QCOMPARE(copy.keys(), original.keys());
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        QCOMPARE(copy[it.key()], it.value());
    QCOMPARE(reader.generators(), originalGenerators);
}

// A backup file that is cut short is not a backup: restoring it fails and makes no database.
void TestBackup::damagedBackupRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    QVERIFY(createDemo(path).isEmpty());
    const QString file = dir.filePath("good.fbk");
    BackUpDatabase(qbtest::clientLibraryPath(), path, file);
    QFile good(file);
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    QFile cut(dir.filePath("cut.fbk"));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // The first half still begins like a real backup, so the damage lies in the missing rest.
    cut.write(bytes.left(bytes.size() / 2));
    // Closing writes out buffered bytes, so the restore sees the full half.
    cut.close();
    QVERIFY_THROWS_EXCEPTION(
        db::Error, RestoreDatabase(qbtest::clientLibraryPath(), cut.fileName(), dir.filePath("x.fdb")));
    QVERIFY(!QFile::exists(dir.filePath("x.fdb")));
}

// A backup that cannot be written fails with the service's reason and leaves no file behind.
void TestBackup::backupIntoMissingFolderFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    QVERIFY(createDemo(path).isEmpty());
    // The folder is never created, while the database itself is good, so the target is the only
    // reason to fail.
    const QString file = dir.filePath("missing/backup.fbk");
    QVERIFY_THROWS_EXCEPTION(db::Error, BackUpDatabase(qbtest::clientLibraryPath(), path, file));
    QVERIFY(!QFile::exists(file));
}

void TestBackup::automaticBackupDue_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("due");
    QTest::newRow("none yet") << QStringList() << 7 << "2027-01-04T18:00:00" << true;
    // An interval of 0 switches automatic backups off, even when none exists yet.
    QTest::newRow("never") << QStringList() << 0 << "2027-01-04T18:00:00" << false;
    // One second short of six days, well within the interval of seven.
    QTest::newRow("six days") << QStringList{"quillbrook-2026-12-29-180001.fbk"} << 7 << "2027-01-04T18:00:00"
                              << false;
    // Exactly seven days, which already counts as due.
    QTest::newRow("a week") << QStringList{"quillbrook-2026-12-28-180000.fbk"} << 7 << "2027-01-04T18:00:00"
                            << true;
    // The older file is more than a month old, but the newer one only 33 hours, and that one
    // decides.
    QTest::newRow("the newest counts")
        << QStringList{"quillbrook-2026-12-01-090000.fbk", "quillbrook-2027-01-03-090000.fbk"} << 7
        << "2027-01-04T18:00:00" << false;
    QTest::newRow("other files do not count")
        << QStringList{"quillbrook-2027-01-03.fbk", "other-2027-01-03-090000.fbk",
                       "quillbrook-2027-01-03-version-9.fdb"}
        << 1 << "2027-01-04T18:00:00" << true;
    QTest::newRow("daily") << QStringList{"quillbrook-2027-01-03-180000.fbk"} << 1 << "2027-01-04T18:00:00"
                           << true;
}

// An automatic backup is due when the newest of the program's own is as old as the interval.
void TestBackup::automaticBackupDue()
{
    QFETCH(QStringList, existing);
    QFETCH(int, interval);
    QFETCH(QString, now);
    QFETCH(bool, due);
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    // Opening a file does not create its folder, so the folder is made first.
    QVERIFY(QDir().mkpath(BackupFolder(path)));
    // The files are empty and were written just now, so the expected answers rest on the times in
    // their names. The database itself is not needed.
    for (const QString& name : existing) {
        QFile file(QDir(BackupFolder(path)).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(AutomaticBackupDue(path, interval, at(now)), due);
}

// Each automatic backup is named for its time; beyond the number kept, the oldest go, and the user's
// own backups in the folder stay.
void TestBackup::automaticBackupsKeepTheLast()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    QVERIFY(createDemo(path).isEmpty());
    QVERIFY(QDir().mkpath(BackupFolder(path)));
    // A date without a time marks a backup that is not one of the automatic ones.
    QFile own(QDir(BackupFolder(path)).filePath("quillbrook-2026-12-01.fbk"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    const QStringList times{"2026-12-07T18:00:00", "2026-12-14T18:00:00", "2026-12-21T18:00:00",
                            "2026-12-28T18:00:00"};
    for (const QString& time : times) {
        // Four backups with 2 kept leave those of 21 and 28 December. The time is passed in, so
        // the names do not depend on the clock.
        const QString file = MakeAutomaticBackup(qbtest::clientLibraryPath(), path, 2, at(time));
        QCOMPARE(QFileInfo(file).fileName(), AutomaticBackupName(path, at(time)));
    }
    // The list runs from oldest to newest and leaves out the user's own file.
    QCOMPARE(AutomaticBackups(path),
             QStringList({"quillbrook-2026-12-21-180000.fbk", "quillbrook-2026-12-28-180000.fbk"}));
    QVERIFY(own.exists());
    // The newest is from 28 December, 18:00:00, so seven days end on 4 January at 18:00:00; one
    // second earlier nothing is due.
    QVERIFY(!AutomaticBackupDue(path, 7, at("2027-01-04T17:59:59")));
    QVERIFY(AutomaticBackupDue(path, 7, at("2027-01-04T18:00:00")));
}

// The interval and the number kept are the user's settings; weekly and five without them.
void TestBackup::settingsKept()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("quillbrook.conf");
    // The file does not exist yet, so these are the defaults.
    QCOMPARE(LoadBackupSettings(file).intervalDays, 7);
    QCOMPARE(LoadBackupSettings(file).keep, 5);
    QVERIFY(SaveBackupSettings(file, {1, 12}));
    QCOMPARE(LoadBackupSettings(file).intervalDays, 1);
    QCOMPARE(LoadBackupSettings(file).keep, 12);
    QVERIFY(SaveBackupSettings(file, {0, 3}));
    // A stored 0 must come back as 0 and not be taken for a missing setting, which would turn
    // weekly backups on again.
    QCOMPARE(LoadBackupSettings(file).intervalDays, 0);
}

// No widgets are used, so the tests run on a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
