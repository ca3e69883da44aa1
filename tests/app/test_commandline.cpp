/*
 * Starts the built program as a child process and checks what a user would see: the exit code and
 * the texts on standard output and standard error. Qt Test calls a slot ending in _data first to
 * fill a table, then runs the slot of the same name once for a row, which fetches its columns by
 * name. The three tests start the program through run(), which fixes the language and the display
 * in the child's environment, so the results do not depend on the session the tests run in.
 */
#include "support/testmain.h"

#include <QProcess>
#include <QTest>

// The program itself, started as a user starts it: without a display unless a test gives one.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void informationWithoutADisplay_data();
    void informationWithoutADisplay();
    void helpFollowsTheLanguage_data();
    void helpFollowsTheLanguage();
    void refusedArguments_data();
    void refusedArguments();

private:
    struct Run
    {
        // Stays at -1 when the program did not start or did not end in time; the tests expect 0 or
        // 1, so such a run fails them.
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Run run(const QStringList& arguments, const QString& lang = QStringLiteral("C.UTF-8"),
                   bool display = false);
};

TestCommandLine::Run TestCommandLine::run(const QStringList& arguments, const QString& lang, bool display)
{
    // The rest of the environment is kept, since the program may need its search paths to start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LANGUAGE, LC_ALL and LC_MESSAGES outrank LANG, so one left over from the session would
    // override the language set below.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    // The offscreen platform of Qt draws into memory and needs no display server.
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QB_PROGRAM), arguments);
    Run result;
    // Also false when the program could not be started at all; kill() then has nothing to end. The
    // second wait reaps the killed process before QProcess is destroyed.
    if (!process.waitForFinished(qbtest::PatienceMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // After a crash exitCode() has no meaning, so -2 stands for it and cannot be taken for a
    // regular end.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void TestCommandLine::informationWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("printed");

    const QStringList help{QStringLiteral("Usage:"), QStringLiteral("--help"), QStringLiteral("--version"),
                           QStringLiteral("--config <file>")};
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << help;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help;
    // The line break right after the version number makes a longer version text fail.
    const QStringList version{QStringLiteral("quillbrook " QB_VERSION "\n")};
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version;
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version;
    // The settings file does not exist, yet the exit code must be 0: --version is answered before
    // the file is looked at. Without --version such a path is refused, see refusedArguments.
    QTest::newRow("with a settings file")
        << QStringList{QStringLiteral("--config"), QStringLiteral("/nowhere.ini"),
                       QStringLiteral("--version")}
        << version;
}

void TestCommandLine::informationWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, printed);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    for (const QString& text : printed)
        QVERIFY2(result.out.contains(text), qPrintable(result.out));
}

void TestCommandLine::helpFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("usage");
    QTest::newRow("German") << QStringLiteral("de_DE.UTF-8")
                            << QStringLiteral("Die Verbindungseinstellungen aus <Datei> lesen.")
                            << QStringLiteral("Aufruf:");
    QTest::newRow("English") << QStringLiteral("C.UTF-8")
                             << QStringLiteral("Read the connection settings from <file>.")
                             << QStringLiteral("Usage:");
    // A language other than the two above still has to give a usable help text, here the English
    // one.
    QTest::newRow("no translation") << QStringLiteral("sv_SE.UTF-8")
                                    << QStringLiteral("Read the connection settings from <file>.")
                                    << QString();
}

void TestCommandLine::helpFollowsTheLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, option);
    QFETCH(QString, usage);
    const Run result = run({QStringLiteral("--help")}, lang);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains(option), qPrintable(result.out));
    QVERIFY2(result.out.contains(usage), qPrintable(result.out));
}

void TestCommandLine::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing settings file")
        << QStringList{QStringLiteral("--config"), QStringLiteral("/nowhere/config.ini")}
        << QStringLiteral("Cannot read the settings file /nowhere/config.ini");
    // The path exists but cannot be read as a file, so a mere test for existence would let it
    // through.
    QTest::newRow("a folder as settings file")
        << QStringList{QStringLiteral("--config"), QStringLiteral("/tmp")}
        << QStringLiteral("Cannot read the settings file /tmp");
    QTest::newRow("no file after --config")
        << QStringList{QStringLiteral("--config")} << QStringLiteral("Missing value after '--config'");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")}
                                    << QStringLiteral("Unknown option 'colour'");
}

void TestCommandLine::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // With a display, so that the refusal is the command line's and not the missing display's.
    const Run result = run(arguments, QStringLiteral("C.UTF-8"), true);
    // A program that accepted the arguments and kept running would be killed by run() and give -1
    // here.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

QBTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
