// The program's upgrades of a database: from every schema the project has had to today's, as the
// administrator's command and as the start of a personal database does them, refusals of a newer
// database and of a failing step, and an upgrade killed at any point.

#include "support/fixture.h"

#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/databaseerror.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/transaction.h"
#include "startup/SchemaUpgrade.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

const QString SourceDir = QStringLiteral(QB_SOURCE_DIR);

// Runs the script text with isql-fb through the embedded engine, as SYSDBA without a password, as a
// user of an earlier version made their database. Empty when it succeeded, else what went wrong.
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

QString create(const QString& path, const QString& schemaFile, const QString& more = {})
{
    return isql(QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                               "INPUT '%2';\n%3")
                    .arg(path, schemaFile, more));
}

void openEmbedded(db::Connection& connection, const QString& path)
{
    connection.setClientLibrary(qbtest::clientLibraryPath());
    connection.setParams({"DriverID=FB", "Protocol=Local", "Database=" + path, "CharacterSet=UTF8",
                          "OSAuthent=No", "User_Name=SYSDBA"});
    connection.open();
}

QStringList rows(const QString& path, const QString& sql)
{
    db::Connection connection;
    openEmbedded(connection, path);
    db::Transaction transaction;
    transaction.setConnection(&connection);
    transaction.start();
    db::Query query;
    query.setConnection(&connection);
    query.setTransaction(&transaction);
    query.setSql({sql});
    query.open();
    query.fetchAll();
    QStringList texts;
    for (int r = 0; r < query.recordCount(); ++r) {
        QStringList values;
        for (int c = 0; c < query.fieldCount(); ++c)
            values << query.value(r, c).toString();
        texts << values.join(u' ');
    }
    query.close();
    transaction.commit();
    connection.close();
    return texts;
}

// Everything of the database's own that the program relies on, from the system tables: columns with
// type, length, scale, null flag and default; constraints; indexes with their columns or expression;
// procedures and triggers by their source without comments and with blanks of any length as one (the
// compiled code differs with the character set of the connection that wrote it); procedure parameters;
// exceptions; generators; every right granted on the database's objects.
const char* const MetadataSql =
    "SELECT 'column ' || TRIM(rf.rdb$relation_name) || '.' || TRIM(rf.rdb$field_name) || ' ' || "
    "f.rdb$field_type || ' ' || COALESCE(f.rdb$field_sub_type, 0) || ' ' || COALESCE(f.rdb$field_length, 0) "
    "|| ' ' || COALESCE(f.rdb$field_scale, 0) || ' ' || COALESCE(f.rdb$character_length, 0) || ' ' || "
    "COALESCE(rf.rdb$null_flag, 0) || ' ' || COALESCE(rf.rdb$default_source, f.rdb$default_source, '') "
    "FROM rdb$relation_fields rf JOIN rdb$fields f ON f.rdb$field_name = rf.rdb$field_source "
    "JOIN rdb$relations r ON r.rdb$relation_name = rf.rdb$relation_name WHERE COALESCE(r.rdb$system_flag, 0) "
    "= 0 "
    "UNION ALL SELECT 'table ' || TRIM(rdb$relation_name) || ' ' || COALESCE(rdb$relation_type, 0) "
    "FROM rdb$relations WHERE COALESCE(rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'constraint ' || TRIM(rdb$relation_name) || ' ' || TRIM(rdb$constraint_type) || ' ' || "
    "TRIM(rdb$constraint_name) || ' ' || COALESCE(TRIM(rdb$index_name), '') FROM rdb$relation_constraints "
    "WHERE rdb$relation_name NOT STARTING WITH 'RDB$' AND rdb$constraint_type <> 'NOT NULL' "
    "UNION ALL SELECT 'index ' || TRIM(i.rdb$index_name) || ' ' || TRIM(i.rdb$relation_name) || ' ' || "
    "COALESCE(i.rdb$unique_flag, 0) || ' ' || COALESCE(i.rdb$index_type, 0) || ' ' || "
    "COALESCE(i.rdb$index_inactive, 0) || ' ' || COALESCE((SELECT LIST(TRIM(s.rdb$field_name), ',') FROM "
    "rdb$index_segments s WHERE s.rdb$index_name = i.rdb$index_name), '') || ' ' || "
    "COALESCE(i.rdb$expression_source, '') FROM rdb$indices i WHERE COALESCE(i.rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'procedure ' || TRIM(rdb$procedure_name) || ' ' || rdb$procedure_source "
    "FROM rdb$procedures WHERE COALESCE(rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'parameter ' || TRIM(p.rdb$procedure_name) || ' ' || TRIM(p.rdb$parameter_name) || ' ' "
    "|| p.rdb$parameter_type || ' ' || p.rdb$parameter_number || ' ' || f.rdb$field_type || ' ' || "
    "COALESCE(f.rdb$character_length, 0) FROM rdb$procedure_parameters p JOIN rdb$fields f ON "
    "f.rdb$field_name = p.rdb$field_source WHERE COALESCE(p.rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'trigger ' || TRIM(rdb$trigger_name) || ' ' || COALESCE(TRIM(rdb$relation_name), '') "
    "|| ' ' || rdb$trigger_type || ' ' || COALESCE(rdb$trigger_sequence, 0) || ' ' || "
    "COALESCE(rdb$trigger_inactive, 0) || ' ' || COALESCE(rdb$trigger_source, '') FROM rdb$triggers "
    "WHERE COALESCE(rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'exception ' || TRIM(rdb$exception_name) || ' ' || rdb$message FROM rdb$exceptions "
    "WHERE COALESCE(rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'generator ' || TRIM(rdb$generator_name) FROM rdb$generators "
    "WHERE COALESCE(rdb$system_flag, 0) = 0 "
    "UNION ALL SELECT 'right ' || TRIM(rdb$user) || ' ' || rdb$user_type || ' ' || TRIM(rdb$relation_name) "
    "|| "
    "' ' || TRIM(rdb$privilege) || ' ' || COALESCE(TRIM(rdb$field_name), '') || ' ' || "
    "COALESCE(rdb$grant_option, 0) FROM rdb$user_privileges WHERE rdb$relation_name NOT STARTING WITH 'RDB$' "
    "AND rdb$relation_name NOT STARTING WITH 'MON$' AND rdb$relation_name NOT STARTING WITH 'SEC$' "
    "AND rdb$user <> 'SYSDBA' "
    "ORDER BY 1";

QStringList metadataOf(const QString& path)
{
    static const QRegularExpression comment(QStringLiteral("--[^\n]*|/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QStringList lines = rows(path, MetadataSql);
    for (QString& line : lines)
        line = line.remove(comment).simplified();
    lines.sort();
    return lines;
}

int versionOf(const QString& path)
{
    db::Connection connection;
    openEmbedded(connection, path);
    const int version = DatabaseSchemaVersion(&connection);
    connection.close();
    return version;
}

// The lines of the first list that the second lacks and back, for a readable failure.
QString difference(const QStringList& got, const QStringList& expected)
{
    QStringList lines;
    for (const QString& line : got)
        if (!expected.contains(line))
            lines << "+ " + line;
    for (const QString& line : expected)
        if (!got.contains(line))
            lines << "- " + line;
    return lines.join(u'\n');
}

QStringList earlierSchemas()
{
    QStringList files = QDir(SourceDir + "/tests/database/schemas").entryList({"schema-*.sql"}, QDir::Files);
    files.sort();
    return files;
}

// The newest of them made before the database recorded its version: its upgrade runs every step again.
QString newestUnversionedSchema()
{
    QStringList files = earlierSchemas();
    while (!files.isEmpty()) {
        QFile file(SourceDir + "/tests/database/schemas/" + files.last());
        if (file.open(QIODevice::ReadOnly) && !file.readAll().contains("schema_version"))
            return files.last();
        files.removeLast();
    }
    return {};
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void stepsAreEveryScript();
    void freshDatabaseHasTheProgramsVersion();
    void chainFromEveryEarlierSchema_data();
    void chainFromEveryEarlierSchema();
    void personalUpgradeKeepsDataAndACopy();
    void newerDatabaseRefused();
    void failingStepLeavesTheDatabaseAsItWas();
    void upgradeKilled_data();
    void upgradeKilled();
    void administratorsCommand();

private:
    QTemporaryDir m_dir;
    QString m_fresh;
    QStringList m_freshMetadata;
};

void TestUpgrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fresh = m_dir.filePath("fresh.fdb");
    const QString failure = create(m_fresh, SourceDir + "/database/schema.sql");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_freshMetadata = metadataOf(m_fresh);
}

// Every upgrade script of database/ is a step, once, and every step has its script: a script added
// without its step would never reach a personal database.
void TestUpgrade::stepsAreEveryScript()
{
    QStringList scripts = QDir(SourceDir + "/database").entryList({"upgrade-*.sql"}, QDir::Files);
    QStringList steps = UpgradeSteps();
    QCOMPARE(steps.removeDuplicates(), 0);
    scripts.sort();
    steps.sort();
    QCOMPARE(steps, scripts);
    QCOMPARE(ProgramSchemaVersion(), int(UpgradeSteps().size()));
}

// schema.sql records the number of steps: the version it inserts is raised with every step appended.
void TestUpgrade::freshDatabaseHasTheProgramsVersion()
{
    QCOMPARE(versionOf(m_fresh), ProgramSchemaVersion());
    QCOMPARE(rows(m_fresh, "SELECT version FROM schema_version"),
             QStringList{QString::number(ProgramSchemaVersion())});
}

void TestUpgrade::chainFromEveryEarlierSchema_data()
{
    QTest::addColumn<QString>("schema");
    for (const QString& file : earlierSchemas())
        QTest::newRow(qPrintable(file)) << file;
}

// A database made with each schema that the project's history holds, with a customer, a product and an
// invoice in it, upgraded by the administrator's command, has what a fresh database of today has,
// keeps its rows, and is left alone by the command run once more.
void TestUpgrade::chainFromEveryEarlierSchema()
{
    QFETCH(QString, schema);
    const QString path = m_dir.filePath(schema + ".fdb");
    QFile::remove(path);
    const QString failure = create(
        path, SourceDir + "/tests/database/schemas/" + schema,
        "INSERT INTO customer (customer_id, name) VALUES (7, 'Harbour Supplies');\n"
        "INSERT INTO product (name, price) VALUES ('Oak board', 12.5);\n"
        "COMMIT;\n"
        "EXECUTE PROCEDURE sp_add_invoice(NEXT VALUE FOR gen_invoice_id, 7, '2015-08-01 10:00:00');\n");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(versionOf(path) < ProgramSchemaVersion());

    const UpgradeOutcome outcome = UpgradeDatabase(qbtest::clientLibraryPath(), path, "SYSDBA", {});
    QCOMPARE(outcome.to, ProgramSchemaVersion());
    QCOMPARE(versionOf(path), ProgramSchemaVersion());
    const QStringList metadata = metadataOf(path);
    QVERIFY2(metadata == m_freshMetadata, qPrintable(difference(metadata, m_freshMetadata)));
    QCOMPARE(rows(path, "SELECT c.name, COUNT(i.invoice_id) FROM customer c JOIN invoice i ON "
                        "i.customer_id = c.customer_id GROUP BY c.name"),
             QStringList{"Harbour Supplies 1"});
    QCOMPARE(rows(path, "SELECT name FROM product"), QStringList{"Oak board"});

    const UpgradeOutcome again = UpgradeDatabase(qbtest::clientLibraryPath(), path, "SYSDBA", {});
    QCOMPARE(again.from, ProgramSchemaVersion());
    QCOMPARE(again.to, ProgramSchemaVersion());
}

// The start of a personal database of an earlier version upgrades it: a copy of the old one is kept in
// the backups folder beside it, the rows stay, and no working copy is left behind.
void TestUpgrade::personalUpgradeKeepsDataAndACopy()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    const QString oldest = SourceDir + "/tests/database/schemas/" + earlierSchemas().first();
    QVERIFY(create(path, oldest, "INSERT INTO customer (customer_id, name) VALUES (3, 'Anna Berg');\n")
                .isEmpty());
    const int before = versionOf(path);
    const QStringList oldMetadata = metadataOf(path);

    const UpgradeOutcome outcome = UpgradePersonalDatabase(qbtest::clientLibraryPath(), path);
    QCOMPARE(outcome.from, before);
    QCOMPARE(outcome.to, ProgramSchemaVersion());
    QCOMPARE(metadataOf(path), m_freshMetadata);
    QCOMPARE(rows(path, "SELECT name FROM customer"), QStringList{"Anna Berg"});
    QVERIFY(!QFile::exists(path + ".upgrading"));

    const QStringList copies = QDir(dir.filePath("backups")).entryList({"quillbrook-*.fdb"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies[0].endsWith(QStringLiteral("-version-%1.fdb").arg(before)), qPrintable(copies[0]));
    const QString copy = dir.filePath("backups/" + copies[0]);
    QCOMPARE(metadataOf(copy), oldMetadata);
    QCOMPARE(rows(copy, "SELECT name FROM customer"), QStringList{"Anna Berg"});
}

// A database of a newer program is refused with a sentence that names both versions, and stays as it
// was, by the administrator's command as by the start of a personal database.
void TestUpgrade::newerDatabaseRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    const int newer = ProgramSchemaVersion() + 1;
    QVERIFY(create(path, SourceDir + "/database/schema.sql",
                   QStringLiteral("UPDATE schema_version SET version = %1;\n").arg(newer))
                .isEmpty());
    for (int personal = 0; personal < 2; ++personal) {
        try {
            if (personal)
                UpgradePersonalDatabase(qbtest::clientLibraryPath(), path);
            else
                UpgradeDatabase(qbtest::clientLibraryPath(), path, "SYSDBA", {});
            QFAIL("a newer database was accepted");
        } catch (const db::Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("version %1").arg(newer)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("up to %1").arg(ProgramSchemaVersion())),
                     qPrintable(e.message()));
        }
        QCOMPARE(versionOf(path), newer);
        QCOMPARE(metadataOf(path), m_freshMetadata);
    }
    QVERIFY(!QDir(dir.filePath("backups")).exists());
}

// A step that fails (here a grant to the role, which this database has lost) after others succeeded ends
// the upgrade with a sentence naming the step, and the personal database is as it was.
void TestUpgrade::failingStepLeavesTheDatabaseAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    QVERIFY(create(path, SourceDir + "/tests/database/schemas/" + newestUnversionedSchema(),
                   "DROP ROLE quillbrook;\n")
                .isEmpty());
    const int before = versionOf(path);
    const QStringList oldMetadata = metadataOf(path);
    try {
        UpgradePersonalDatabase(qbtest::clientLibraryPath(), path);
        QFAIL("the upgrade did not fail");
    } catch (const db::Error& e) {
        QVERIFY2(e.message().contains("upgrade-save-token.sql"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("left as it was"), qPrintable(e.message()));
    }
    QCOMPARE(versionOf(path), before);
    QCOMPARE(metadataOf(path), oldMetadata);
    QVERIFY(!QFile::exists(path + ".upgrading"));
}

void TestUpgrade::upgradeKilled_data()
{
    QTest::addColumn<QString>("point");
    QTest::newRow("first statement") << "step 1 statement 1";
    QTest::newRow("inside the legal invoices") << "step 8 statement 5";
    QTest::newRow("before the last commit") << QStringLiteral("step %1 commit").arg(ProgramSchemaVersion());
    QTest::newRow("before the copy replaces the file") << "replace";
}

// A personal upgrade killed with SIGKILL at any point leaves the old database whole, which opens and
// is upgraded whole by the next start.
void TestUpgrade::upgradeKilled()
{
    QFETCH(QString, point);
    QTemporaryDir dir;
    const QString path = dir.filePath("quillbrook.fdb");
    QVERIFY(create(path, SourceDir + "/tests/database/schemas/" + earlierSchemas().first(),
                   "INSERT INTO customer (customer_id, name) VALUES (3, 'Anna Berg');\n")
                .isEmpty());
    const int before = versionOf(path);
    const QStringList oldMetadata = metadataOf(path);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QB_TEST_UPGRADE_CHILD", path);
    env.insert("QB_TEST_UPGRADE_STOP", point);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    while (!said.contains('\n') && child.state() == QProcess::Running) {
        child.waitForReadyRead(-1);
        said += child.readAllStandardOutput();
    }
    QCOMPARE(said.trimmed(), ("at " + point).toUtf8());
    child.kill();
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QCOMPARE(versionOf(path), before);
    QCOMPARE(metadataOf(path), oldMetadata);
    QCOMPARE(rows(path, "SELECT name FROM customer"), QStringList{"Anna Berg"});

    const UpgradeOutcome outcome = UpgradePersonalDatabase(qbtest::clientLibraryPath(), path);
    QCOMPARE(outcome.from, before);
    QCOMPARE(metadataOf(path), m_freshMetadata);
    QCOMPARE(rows(path, "SELECT name FROM customer"), QStringList{"Anna Berg"});
    QVERIFY(!QFile::exists(path + ".upgrading"));
}

// quillbrook --upgrade-database without a display: the upgrade said on standard output with exit code 0,
// a newer database refused on standard error with exit code 1, nothing in it written.
void TestUpgrade::administratorsCommand()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.fdb");
    QVERIFY(create(path, SourceDir + "/tests/database/schemas/" + earlierSchemas().last()).isEmpty());
    const auto run = [&](QString* out, QString* err) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ISC_PASSWORD"})
            env.remove(QString::fromLatin1(name));
        env.insert("LANG", "C.UTF-8");
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QB_PROGRAM), {"--upgrade-database", path, "--user", "SYSDBA"});
        program.closeWriteChannel();
        if (!program.waitForFinished(-1))
            return -1;
        *out = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
        *err = QString::fromUtf8(program.readAllStandardError()).trimmed();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    };
    const int before = versionOf(path);
    QString out, err;
    QCOMPARE(run(&out, &err), 0);
    QCOMPARE(out, QStringLiteral("The database %1 is upgraded from version %2 to version %3.")
                      .arg(path)
                      .arg(before)
                      .arg(ProgramSchemaVersion()));
    QCOMPARE(metadataOf(path), m_freshMetadata);
    QCOMPARE(run(&out, &err), 0);
    QCOMPARE(
        out,
        QStringLiteral("The database %1 is up to date: version %2.").arg(path).arg(ProgramSchemaVersion()));

    QVERIFY(isql(QStringLiteral("CONNECT '%1' USER 'SYSDBA';\nUPDATE schema_version SET version = %2;\n")
                     .arg(path)
                     .arg(ProgramSchemaVersion() + 1))
                .isEmpty());
    QCOMPARE(run(&out, &err), 1);
    QVERIFY(out.isEmpty());
    QVERIFY2(err.contains(QStringLiteral("version %1").arg(ProgramSchemaVersion() + 1)), qPrintable(err));
    QCOMPARE(versionOf(path), ProgramSchemaVersion() + 1);
    QCOMPARE(metadataOf(path), m_freshMetadata);
}

namespace {

// The child of upgradeKilled: upgrades the database and, at the point named, says so and waits to be
// killed.
int runUpgradeChild()
{
    const QString path = qEnvironmentVariable("QB_TEST_UPGRADE_CHILD");
    const QString stop = qEnvironmentVariable("QB_TEST_UPGRADE_STOP");
    try {
        UpgradePersonalDatabase(qbtest::clientLibraryPath(), path, [&](const QString& point) {
            if (point != stop)
                return;
            std::printf("at %s\n", qPrintable(point));
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        });
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    std::printf("never stopped\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QB_TEST_UPGRADE_CHILD")) {
        QCoreApplication app(argc, argv);
        return runUpgradeChild();
    }
    QCoreApplication app(argc, argv);
    TestUpgrade test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_upgrade.moc"
