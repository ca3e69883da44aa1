#pragma once

#include <QString>
#include <QStringList>

// The database that the program keeps for its user on this computer, opened by the embedded engine:
// $XDG_DATA_HOME/quillbrook/quillbrook.fdb (~/.local/share/quillbrook/quillbrook.fdb).
QString PersonalDatabasePath();

// The user's own settings file, written by the Welcome dialog: $XDG_CONFIG_HOME/quillbrook/config.ini.
QString UserSettingsPath();

// The folder of the program's database scripts: share/quillbrook beside the installed program, the
// source tree's database/ for a build (which has its fbclient folder beside the executable).
QString DatabaseScriptsDir();

// Makes the embedded engine usable by this user and shareable between the user's programs; runs
// before the client library is loaded. Unless the environment names them already: FIREBIRD_LOCK is
// the folder "lock" beside the personal database (the engine's default, /tmp/firebird, belongs to the
// server's group), and FIREBIRD a folder of the user's whose firebird.conf reads the machine's and
// sets ServerMode SuperClassic, so that two programs can open the same database file at once.
void PrepareEmbeddedEngine();

// Creates the database file at path through the client library with the embedded engine, runs the
// schema and, with demoData, the demo data on it. The file appears only when all of it succeeded.
void CreatePersonalDatabase(const QString& clientLibrary, const QString& path, bool demoData);

// The [connection] lines of a settings file for the personal database at path: no password, no login.
QStringList PersonalDatabaseSettings(const QString& path);

// The client library: the one in fbclient/ beside the executable (a build), else the system's.
QString ClientLibraryPath();
