/*
 * Runs in two stages. A QCoreApplication in a block of its own serves the runs that need no
 * display: help, version and the database upgrade. It is gone before ui::Application is
 * constructed, since Qt allows one application object at a time. Every other run goes on to the
 * windowed stage, where the settings file is settled and the engine prepared before
 * RunQuillbrook(), whose result is the exit code. Both stages read the options through the same
 * CommandLine.
 */
#include "Quillbrook.h"
#include "forms/application.h"
#include "startup/ApplicationFont.h"
#include "startup/PersonalDatabase.h"
#include "startup/SchemaUpgrade.h"
#include "startup/SettingsLocation.h"
#include "startup/Translations.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

// The option texts are translated while the members are constructed, so InstallTranslations() has
// to run before an object of this type is made; main() does so in both stages.
struct CommandLine
{
    QCommandLineParser parser;
    QCommandLineOption config{
        QStringLiteral("config"),
        QCoreApplication::translate("main", "Read the connection settings from <file>."),
        QCoreApplication::translate("main", "file")};
    QCommandLineOption upgradeDatabase{
        QStringLiteral("upgrade-database"),
        QCoreApplication::translate("main",
                                    "Upgrade the database <path> (a file, server:/file or an alias) to "
                                    "this program's version, as its owner or SYSDBA, and end."),
        QCoreApplication::translate("main", "path")};
    QCommandLineOption user{QStringLiteral("user"),
                            QCoreApplication::translate(
                                "main", "The account for --upgrade-database (else ISC_USER); its password is "
                                        "ISC_PASSWORD's or asked for."),
                            QCoreApplication::translate("main", "name")};

    CommandLine()
    {
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Quillbrook: customers, goods and invoices in a Firebird database."));
        // Qt's own options (-platform, -reverse, ...) are words after one dash, not letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(config);
        parser.addOption(upgradeDatabase);
        parser.addOption(user);
    }
};

// --config <file>: the settings are read from the file given; false, with the reason on stderr, when
// it cannot be read.
bool TakeConfigOption(const QCoreApplication& application)
{
    CommandLine commandLine;
    // Unlike the parse() in main(), process() ends the program with a message on an unknown option
    // or a missing value. The windowed application has by then taken the options Qt knows, such as
    // -platform, out of the arguments, so they don't count as unknown.
    commandLine.parser.process(application);
    if (!commandLine.parser.isSet(commandLine.config))
        return true;
    const QString file = commandLine.parser.value(commandLine.config);
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable()) {
        std::fprintf(
            stderr, "%s\n",
            qPrintable(QCoreApplication::translate("main", "Cannot read the settings file %1").arg(file)));
        return false;
    }
    // Made absolute here, so that a relative name keeps meaning the same file if the working
    // directory changes later.
    SetSettingsFileOption(info.absoluteFilePath());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("quillbrook"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QB_VERSION));

    // --help and --version answer without a display: before the windowed application exists.
    {
        QCoreApplication console(argc, argv);
        InstallTranslations();
        CommandLine commandLine;
        // parse() only records errors, and its result is left aside: at this point Qt's windowing
        // options are still among the arguments and would be refused. showHelp() and showVersion()
        // below end the process and do not return.
        commandLine.parser.parse(console.arguments());
        if (commandLine.parser.isSet(QStringLiteral("help")) ||
            commandLine.parser.isSet(QStringLiteral("help-all")))
            commandLine.parser.showHelp(0);
        if (commandLine.parser.isSet(QStringLiteral("version")))
            commandLine.parser.showVersion();
        // The administrator's upgrade of a shared database needs no display either.
        if (commandLine.parser.isSet(commandLine.upgradeDatabase)) {
            // This branch returns before TakeConfigOption(), so a --config given together with
            // --upgrade-database is not looked at.
            PrepareEmbeddedEngine();
            return RunUpgradeDatabaseCommand(ClientLibraryPath(),
                                             commandLine.parser.value(commandLine.upgradeDatabase),
                                             commandLine.parser.value(commandLine.user));
        }
    }

    ui::Application application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbrook"));
    QApplication::setWindowIcon(ApplicationIcon());
    // Needed a second time: installed translators belong to the application object, and the first
    // one ended with the block above.
    InstallTranslations();
    if (!TakeConfigOption(application))
        return 1;
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    UseTahomaFont();
    PrepareEmbeddedEngine();
    return RunQuillbrook(application);
}
