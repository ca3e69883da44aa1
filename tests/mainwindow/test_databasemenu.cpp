// The personal database looked after by the program: upgraded at the start, a newer one refused, a
// shared one of an earlier version left to its administrator, and the Database menu's backup, restore
// and automatic backups, driven through the windows.

#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "dbaccess/transaction.h"
#include "mainwindow/BackupSettings.h"
#include "mainwindow/Main.h"
#include "startup/Backup.h"
#include "startup/PersonalDatabase.h"
#include "startup/SchemaUpgrade.h"
#include "startup/dMain.h"
#include "support/fixture.h"
#include "support/modal.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qbtest;

namespace {

const QString SourceDir = QStringLiteral(QB_SOURCE_DIR);

QString isql(const QString& script)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("isql-fb", {"-q", "-bail"});
    if (!process.waitForStarted())
        return "isql-fb did not start: " + process.errorString();
    process.write((script + "COMMIT;\n").toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(-1))
        return QStringLiteral("isql-fb did not finish");
    if (process.exitCode() != 0)
        return "isql-fb failed: " + QString::fromUtf8(process.readAll());
    return {};
}

int count(TdmMain* dm, const QString& sql)
{
    return db::selectRow(dm->FDConnection, dm->trRead, sql).front().toInt();
}

// Answers a file dialog with the file's path.
void chooseFile(const QString& dialogName, const QString& file)
{
    whenModal([dialogName, file](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, "a file dialog was expected");
        QCOMPARE(dialog->objectName(), dialogName);
        dialog->setDirectory(QFileInfo(file).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setText(QFileInfo(file).fileName());
        static_cast<QDialog*>(dialog)->accept();
    });
}

} // namespace

class TestDatabaseMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpgradesAnEarlierPersonalDatabase();
    void startRefusesANewerDatabase();
    void startLeavesAnEarlierSharedDatabaseToItsAdministrator();
    void backUpAndRestore();
    void restoreAnswerNo();
    void automaticBackupOnExit();

private:
    // The program's start on the personal database of this test's home, with its main window.
    void start();
    QString path() const { return m_home->filePath("data/quillbrook/quillbrook.fdb"); }

    std::unique_ptr<QTemporaryDir> m_home;
    TMainForm* m_main = nullptr;
};

void TestDatabaseMenu::initTestCase()
{
    database();
}

void TestDatabaseMenu::init()
{
    shownMessages().clear();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath("data")));
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    writeConfigIni("[connection]\n" + PersonalDatabaseSettings(path()).join(u'\n') + u'\n');
}

void TestDatabaseMenu::cleanup()
{
    QVERIFY(waitForModalsDone());
    delete m_main;
    m_main = nullptr;
    delete dmMain;
    dmMain = nullptr;
    db::setClock({});
    removeConfigIni();
}

void TestDatabaseMenu::start()
{
    new TdmMain(nullptr);
    QVERIFY(waitForModalsDone());
    QVERIFY(dmMain && !dmMain->Terminated());
    m_main = new TMainForm();
    m_main->show();
}

// A personal database made by an earlier version opens upgraded, with its rows, and the copy of the
// old one is in the backups folder.
void TestDatabaseMenu::startUpgradesAnEarlierPersonalDatabase()
{
    QVERIFY(isql(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                                "INPUT '%2/tests/database/schemas/schema-20261221-0421-27a0b4b.sql';\n"
                                "INSERT INTO customer (customer_id, name) VALUES (5, 'Anna Berg');\n")
                     .arg(path(), SourceDir))
                .isEmpty());
    start();
    QVERIFY(shownMessages().isEmpty());
    QCOMPARE(DatabaseSchemaVersion(dmMain->FDConnection), ProgramSchemaVersion());
    QCOMPARE(count(dmMain, "SELECT COUNT(*) FROM customer WHERE name = 'Anna Berg'"), 1);
    QCOMPARE(QDir(BackupFolder(path())).entryList({"quillbrook-*-version-1.fdb"}, QDir::Files).size(), 1);
}

// A database of a newer program: one sentence with both versions, no window, nothing written.
void TestDatabaseMenu::startRefusesANewerDatabase()
{
    QVERIFY(isql(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                                "INPUT '%2/database/schema.sql';\nUPDATE schema_version SET version = 99;\n")
                     .arg(path(), SourceDir))
                .isEmpty());
    QString text;
    whenMessage(&text, "OK");
    auto* dm = new TdmMain(nullptr);
    QVERIFY(waitForModalsDone());
    QVERIFY(dm->Terminated());
    QVERIFY(!dm->FDConnection->isOpen());
    QCOMPARE(text, NewerDatabaseText(path(), 99));
    delete dm;
    dmMain = nullptr;
    QVERIFY(!QDir(BackupFolder(path())).exists());
    db::Connection connection;
    connection.setClientLibrary(clientLibraryPath());
    connection.setParams(PersonalDatabaseSettings(path()));
    connection.open();
    QCOMPARE(DatabaseSchemaVersion(&connection), 99);
}

// The server's database of an earlier version: the user reads its version and the administrator's
// command, and the program ends without changing it.
void TestDatabaseMenu::startLeavesAnEarlierSharedDatabaseToItsAdministrator()
{
    database().exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(ProgramSchemaVersion() - 1));
    writeConfigIni("[connection]\n" + database().connectionParams().join(u'\n') + u'\n');
    whenModal([](QWidget* dialog) { clickButton(dialog, QStringLiteral("BitBtn1")); });
    QString text;
    whenMessage(&text, "OK");
    auto* dm = new TdmMain(nullptr);
    QVERIFY(waitForModalsDone());
    const bool terminated = dm->Terminated();
    delete dm;
    dmMain = nullptr;
    const QList<QVariantList> version = database().selectRows("SELECT version FROM schema_version");
    database().exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(ProgramSchemaVersion()));
    QVERIFY(terminated);
    QCOMPARE(version.first().first().toInt(), ProgramSchemaVersion() - 1);
    QVERIFY2(text.contains(QStringLiteral("version %1").arg(ProgramSchemaVersion() - 1)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("quillbrook --upgrade-database inet://localhost")),
             qPrintable(text));
    QVERIFY2(text.contains(database().path), qPrintable(text));
}

// Back up writes a checked backup with the date in its name; Restore, after the question, brings back
// what it held, closes the windows and keeps the database it replaced.
void TestDatabaseMenu::backUpAndRestore()
{
    CreatePersonalDatabase(clientLibraryPath(), path(), true);
    db::setClock([] { return QDateTime(QDate(2027, 1, 4), QTime(18, 30), Qt::UTC); });
    start();
    const int customers = count(dmMain, "SELECT COUNT(*) FROM customer");
    QVERIFY(customers > 0);

    const QString file = QDir(BackupFolder(path())).filePath("quillbrook-2027-01-04.fbk");
    whenModal([file](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, "a file dialog was expected");
        QCOMPARE(dialog->objectName(), QStringLiteral("BackupFileDialog"));
        // The proposed name carries the date.
        QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(),
                 QStringLiteral("quillbrook-2027-01-04.fbk"));
        static_cast<QDialog*>(dialog)->accept();
    });
    triggerAction(m_main, "miBackup");
    QVERIFY(waitForModalsDone());
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(m_main->lblWritten->text(), "Backup written and checked: " + QDir::toNativeSeparators(file));

    execute(dmMain->FDConnection, "DELETE FROM invoice_line");
    triggerAction(m_main, "miCustomers");
    QCOMPARE(m_main->MDIClient->subWindowList().size(), 1);

    chooseFile("RestoreFileDialog", file);
    QString question;
    whenMessage(&question, "&Yes");
    triggerAction(m_main, "miRestore");
    QVERIFY(waitForModalsDone());
    QVERIFY2(question.startsWith("Replace the database " + path() + " with the backup " + file),
             qPrintable(question));
    QCOMPARE(shownMessages().size(), 1);
    QVERIFY(m_main->MDIClient->subWindowList().isEmpty());
    QVERIFY(dmMain->FDConnection->isOpen());
    QVERIFY(dmMain->trRead->isActive());
    QCOMPARE(count(dmMain, "SELECT COUNT(*) FROM customer"), customers);
    QVERIFY(count(dmMain, "SELECT COUNT(*) FROM invoice_line") > 0);

    const QStringList kept =
        QDir(BackupFolder(path())).entryList({"quillbrook-*-before-restore.fdb"}, QDir::Files);
    QCOMPARE(kept, QStringList{"quillbrook-2027-01-04-183000-before-restore.fdb"});
    QVERIFY(m_main->lblWritten->text().contains(kept.first()));
    QVERIFY(!QFile::exists(path() + ".restoring"));
    // The database put aside is the one before the restore.
    db::Connection aside;
    aside.setClientLibrary(clientLibraryPath());
    aside.setParams(PersonalDatabaseSettings(QDir(BackupFolder(path())).filePath(kept.first())));
    aside.open();
    db::Transaction read;
    read.setConnection(&aside);
    read.start();
    QCOMPARE(db::selectRow(&aside, &read, "SELECT COUNT(*) FROM invoice_line").front().toInt(), 0);
    read.commit();
}

// No to the question: the database and the windows stay as they were.
void TestDatabaseMenu::restoreAnswerNo()
{
    CreatePersonalDatabase(clientLibraryPath(), path(), true);
    start();
    const QString file = m_home->filePath("backup.fbk");
    BackUpDatabase(clientLibraryPath(), path(), file);
    triggerAction(m_main, "miGoods");
    chooseFile("RestoreFileDialog", file);
    QString question;
    whenMessage(&question, "&No");
    triggerAction(m_main, "miRestore");
    QVERIFY(waitForModalsDone());
    QVERIFY(!question.isEmpty());
    QCOMPARE(m_main->MDIClient->subWindowList().size(), 1);
    QVERIFY(!QDir(BackupFolder(path())).exists() ||
            QDir(BackupFolder(path())).entryList({"*-before-restore.fdb"}, QDir::Files).isEmpty());
}

// The automatic backups' dialog keeps its choice; at the end of a run a backup is made when the last one
// is as old as the interval, and only the last ones are kept. Weekly is the default.
void TestDatabaseMenu::automaticBackupOnExit()
{
    CreatePersonalDatabase(clientLibraryPath(), path(), false);
    start();
    whenModal([](QWidget* window) {
        auto* form = qobject_cast<TBackupSettingsForm*>(window);
        QVERIFY2(form, "the automatic backups' dialog was expected");
        QCOMPARE(form->cmbBackupInterval->currentText(), QStringLiteral("Weekly"));
        QCOMPARE(form->edtBackupKeep->value(), 5);
        form->cmbBackupInterval->setCurrentIndex(form->cmbBackupInterval->findText("Daily"));
        form->edtBackupKeep->setValue(2);
        clickButton(form, "BitBtn1");
    });
    triggerAction(m_main, "miBackupSettings");
    QVERIFY(waitForModalsDone());
    QCOMPARE(LoadBackupSettings(RememberedSettingsFile()).intervalDays, 1);
    QCOMPARE(LoadBackupSettings(RememberedSettingsFile()).keep, 2);

    const QStringList days{"2027-01-04T18:00:00", "2027-01-04T23:00:00", "2027-01-05T18:00:00",
                           "2027-01-07T09:00:00"};
    for (const QString& day : days) {
        const QDateTime when = QDateTime::fromString(day, Qt::ISODate);
        db::setClock([when] { return when; });
        dmMain->BackUpOnExit();
    }
    QCOMPARE(AutomaticBackups(path()),
             QStringList({"quillbrook-2027-01-05-180000.fbk", "quillbrook-2027-01-07-090000.fbk"}));
}

QBTEST_MAIN(TestDatabaseMenu)
#include "test_databasemenu.moc"
