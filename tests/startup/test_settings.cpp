/*
 * Checks how the settings are found and parsed: which config.ini wins among the program's, the
 * user's and the machine's folders, and which lines of its [connection] section ReadIniSection
 * returns. The table-driven tests write small files into temporary folders and compare the
 * returned list or path with the expected one. Rows that need an unreadable file start this
 * program a second time as an unprivileged user when the tests run as root. The last two tests
 * change state of the whole process, the settings file option and the environment, and put it
 * back.
 */
#include "startup/ConnectionSettings.h"
#include "startup/SettingsLocation.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsTheSection_data();
    void readsTheSection();
    void missingFileGivesNothing();
    void hugeFileIsReadOnlyAsFarAsTheCap();
    void firstPlaceFoundIsUsedWhole_data();
    void firstPlaceFoundIsUsedWhole();
    void commandLineFileReplacesTheSearch();
    void defaultPlaces();

private:
    // Puts the bytes into config.ini in the shared folder and returns its path. The name is the
    // same for each call, so a new call replaces what the previous row or test wrote.
    QString write(const QByteArray& bytes);
    QTemporaryDir m_dir;
};

QString TestSettings::write(const QByteArray& bytes)
{
    const QString name = m_dir.filePath(QStringLiteral("config.ini"));
    QFile file(name);
    // QVERIFY returns without a value, which does not compile in a function returning a QString; a
    // file that cannot be opened stops the program instead.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(name));
    file.write(bytes);
    // The destructor of file flushes and closes it on return, so the reader finds the complete
    // contents.
    return name;
}

void TestSettings::readsTheSection_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("file order") << QByteArray("[connection]\nServer=db\nDriverID=FB\nDatabase=examples\n")
                                << QStringList{"Server=db", "DriverID=FB", "Database=examples"};
    QTest::newRow("other sections ignored")
        << QByteArray("[x]\nA=1\n[connection]\nB=2\n[y]\nC=3\n[connection]\nD=4\n")
        << QStringList{"B=2", "D=4"};
    QTest::newRow("no section") << QByteArray("[other]\nUser_Name=bob\n") << QStringList{};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("keys before any section") << QByteArray("A=1\n[connection]\nB=2") << QStringList{"B=2"};
    QTest::newRow("empty value keeps its line") << QByteArray("[connection]\nPassword=\nUser_Name=bob\n")
                                                << QStringList{"Password=", "User_Name=bob"};
    // Unless the three mark bytes are skipped, the first line does not begin with a bracket, the
    // section goes unrecognised and the list comes back empty.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[connection]\nDriverID=FB\n")
                                     << QStringList{"DriverID=FB"};
    QTest::newRow("CRLF") << QByteArray("[connection]\r\nDriverID=FB\r\nServer=db\r\n")
                          << QStringList{"DriverID=FB", "Server=db"};
    QTest::newRow("lines without equals sign")
        << QByteArray("[connection]\njunk\nDriverID=FB\n\n=nokey\n") << QStringList{"DriverID=FB"};
    QTest::newRow("comment lines") << QByteArray("[connection]\n; Server=old\nServer=new\n")
                                   << QStringList{"Server=new"};
    QTest::newRow("blanks around key and value")
        << QByteArray("[connection]\n  Server = db host  \n") << QStringList{"Server=db host"};
    // The line is cut at its first "=", so the key is Password and the value "a=b;c #d". A
    // semicolon or hash inside a value starts no comment.
    QTest::newRow("value keeps further equals signs and semicolons")
        << QByteArray("[connection]\nPassword=a=b;c #d\n") << QStringList{"Password=a=b;c #d"};
    QTest::newRow("section name in any case") << QByteArray("[Connection]\nA=1\n") << QStringList{"A=1"};
    // Keys compare without regard to case, so server=b repeats Server=a and is dropped; the first
    // one keeps its spelling and its position.
    QTest::newRow("key given twice keeps the first")
        << QByteArray("[connection]\nServer=a\nDatabase=x\nserver=b\n")
        << QStringList{"Server=a", "Database=x"};
    QTest::newRow("UTF-8 value") << QByteArray("[connection]\nDatabase=/data/счета.fdb\n")
                                 << QStringList{QStringLiteral("Database=/data/счета.fdb")};
    // The length is given because the literal contains zero bytes; without it QByteArray would
    // stop at the first one, which here would leave an empty array.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01]\x00=\x00\n\x80\x81=\xc3\x28\n", 16)
                            << QStringList{};
    // The 23 bytes are 13 for the section line, 5 for the line whose key holds a zero byte and 5
    // for B. The first of these keys is expected to vanish, and the two bytes that are not UTF-8
    // become one replacement character each.
    QTest::newRow("binary inside the section") << QByteArray("[connection]\nA\x00=1\nB=\xff\xfe\n", 23)
                                               << QStringList{QStringLiteral("B=\uFFFD\uFFFD")};
}

void TestSettings::readsTheSection()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ReadIniSection(write(text), QStringLiteral("connection")), expected);
}

void TestSettings::missingFileGivesNothing()
{
    QCOMPARE(ReadIniSection(m_dir.filePath(QStringLiteral("none.ini")), QStringLiteral("connection")),
             QStringList{});
    QCOMPARE(ReadIniSection(m_dir.path(), QStringLiteral("connection")), QStringList{}); // a directory
}

void TestSettings::hugeFileIsReadOnlyAsFarAsTheCap()
{
    // These 25 bytes stand before the filler, so Server=beyond starts at offset
    // MaxSettingsFileSize + 26, past the cap. Were the whole file read, it would appear in the
    // list as a second entry.
    QByteArray text("[connection]\nDriverID=FB\n");
    text += QByteArray(MaxSettingsFileSize, 'x'); // one endless line without "="
    text += "\nServer=beyond\n";
    QCOMPARE(ReadIniSection(write(text), QStringLiteral("connection")), QStringList{"DriverID=FB"});
}

void TestSettings::firstPlaceFoundIsUsedWhole_data()
{
    // Each place that has a file: "file", "folder" (a folder named config.ini) or "locked" (no read
    // permission); the place whose file is read, or none.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");

    const QString file = QStringLiteral("file");
    QTest::newRow("nowhere") << QString() << QString() << QString() << QString();
    QTest::newRow("beside the program") << file << QString() << QString() << QStringLiteral("program");
    QTest::newRow("user's folder") << QString() << file << QString() << QStringLiteral("user");
    QTest::newRow("machine's folder") << QString() << QString() << file << QStringLiteral("system");
    QTest::newRow("program and user") << file << file << QString() << QStringLiteral("program");
    QTest::newRow("program and machine") << file << QString() << file << QStringLiteral("program");
    QTest::newRow("user and machine") << QString() << file << file << QStringLiteral("user");
    QTest::newRow("all three") << file << file << file << QStringLiteral("program");
    // Something that merely bears the right name does not end the search: in this row and the next
    // two it is passed over and the following place is tried.
    QTest::newRow("a folder beside the program")
        << QStringLiteral("folder") << file << file << QStringLiteral("user");
    QTest::newRow("unreadable beside the program")
        << QStringLiteral("locked") << file << QString() << QStringLiteral("user");
    QTest::newRow("unreadable in the user's folder")
        << QString() << QStringLiteral("locked") << file << QStringLiteral("system");
    QTest::newRow("folders everywhere")
        << QStringLiteral("folder") << QStringLiteral("folder") << QStringLiteral("folder") << QString();
    QTest::newRow("unreadable everywhere")
        << QStringLiteral("locked") << QStringLiteral("locked") << QStringLiteral("locked") << QString();
}

namespace {

// Runs one test of this program as the user nobody, from a copy of the program that user can run
// wherever the build lies; fails the test when that run fails.
void runAsUnprivilegedUser(const QString& test)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("test_settings"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    const auto readAndRun = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // QTemporaryDir makes a folder that its owner alone can enter; the user nobody needs read and
    // execute permission to reach the copy inside.
    QVERIFY(QFile::setPermissions(dir.path(), readAndRun | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(copy, readAndRun));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QDir::tempPath());
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("LSAN_OPTIONS")); // its suppressions may lie where that user cannot read
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(QDir::tempPath());
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The test name goes as one argument although it holds spaces, since QProcess passes the list
    // without a shell. Qt Test reads "function:row" as a request for that single row.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                 QStringLiteral("--clear-groups"), copy, test});
    QVERIFY2(child.waitForStarted(-1), qPrintable(QStringLiteral("setpriv: ") + child.errorString()));
    child.waitForFinished(-1);
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // An exit code of 0 could also come from a run that skipped the test, so the PASS line is
    // looked for too. From "firstPlaceFoundIsUsedWhole:unreadable everywhere" section() takes the
    // part before the colon.
    QVERIFY2(output.contains("PASS   : TestSettings::" + test.section(u':', 0, 0).toUtf8()),
             output.constData());
}

} // namespace

void TestSettings::firstPlaceFoundIsUsedWhole()
{
    QFETCH(QString, program);
    QFETCH(QString, user);
    QFETCH(QString, system);
    QFETCH(QString, expected);

    // In the second run geteuid() is no longer 0, so the row goes on to the checks below instead
    // of starting yet another process.
    if (QStringList{program, user, system}.contains(QStringLiteral("locked")) && geteuid() == 0) {
        // The superuser reads every file: the case runs again as an unprivileged user.
        runAsUnprivilegedUser(QStringLiteral("%1:%2").arg(QLatin1String(QTest::currentTestFunction()),
                                                          QLatin1String(QTest::currentDataTag())));
        return;
    }

    QTemporaryDir root;
    // Makes the place's folder even for an empty kind, so such a place exists but holds no
    // config.ini. A failing QVERIFY in here leaves the lambda, not the test.
    const auto prepare = [&](const QString& place, const QString& kind) {
        const QString dir = root.filePath(place);
        QDir().mkpath(dir);
        const QString name = dir + QStringLiteral("/config.ini");
        if (kind == QLatin1String("folder")) {
            QDir().mkpath(name);
        } else if (!kind.isEmpty()) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Keys of the place's own, so that a mixture of two files would show.
            f.write(QStringLiteral("[connection]\nDatabase=%1\nUser_Name=%1-user\n").arg(place).toUtf8());
            f.close();
            if (kind == QLatin1String("locked"))
                QVERIFY(f.setPermissions(QFileDevice::Permissions()));
        }
    };
    prepare(QStringLiteral("program"), program);
    prepare(QStringLiteral("user"), user);
    prepare(QStringLiteral("system"), system);
    const SettingsPlaces places{root.filePath(QStringLiteral("program")),
                                root.filePath(QStringLiteral("user")),
                                root.filePath(QStringLiteral("system"))};

    const QString found = FindSettingsFile(places);
    if (expected.isEmpty()) {
        QCOMPARE(found, QString());
        return;
    }
    QCOMPARE(found, root.filePath(expected + QStringLiteral("/config.ini")));
    // For the place "user" the two lines must be Database=user and User_Name=user-user; a key
    // filled in from another place would carry that place's name.
    QCOMPARE(ReadIniSection(found, QStringLiteral("connection")),
             (QStringList{QStringLiteral("Database=") + expected,
                          QStringLiteral("User_Name=") + expected + QStringLiteral("-user")}));
}

void TestSettings::commandLineFileReplacesTheSearch()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini");
    QFile f(beside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[connection]\nDatabase=beside\n");
    f.close();
    QCOMPARE(SettingsFileToRead(), beside);

    const QString named = write("[connection]\nDatabase=named\n");
    SetSettingsFileOption(named);
    QCOMPARE(SettingsFileToRead(), named);
    // An empty name withdraws the option, and the search has to find the file beside the program
    // again.
    SetSettingsFileOption(QString());
    QCOMPARE(SettingsFileToRead(), beside);
    QVERIFY(QFile::remove(beside));
}

void TestSettings::defaultPlaces()
{
    // Both variables are read before they are changed and restored before the comparisons, because
    // a failed QCOMPARE returns at once and would leave the changed values to the rest of the
    // process.
    const QByteArray home = qgetenv("HOME");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/qb-config-home");
    const SettingsPlaces withXdg = DefaultSettingsPlaces();
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/tmp/qb-home");
    const SettingsPlaces withHome = DefaultSettingsPlaces();
    qputenv("HOME", home);
    // A null array means that the variable was not set; writing it back would create it with an
    // empty value.
    if (!xdg.isNull())
        qputenv("XDG_CONFIG_HOME", xdg);

    QCOMPARE(withXdg.executableDir, QCoreApplication::applicationDirPath());
    QCOMPARE(withXdg.userDir, QStringLiteral("/tmp/qb-config-home/quillbrook"));
    QCOMPARE(withHome.userDir, QStringLiteral("/tmp/qb-home/.config/quillbrook"));
    QCOMPARE(withXdg.systemDir, QStringLiteral("/etc/quillbrook"));
}

QBTEST_MAIN(TestSettings)
#include "test_settings.moc"
