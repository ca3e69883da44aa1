#pragma once

#include <QString>
#include <QStringList>

// The folders in which the settings file "config.ini" is looked for, in this order.
struct SettingsPlaces
{
    QString executableDir; // the program's own folder
    QString userDir;       // the user's configuration folder for the program
    QString systemDir;     // the machine's configuration folder for the program
};

// The executable's folder, $XDG_CONFIG_HOME/quillbrook (~/.config/quillbrook), /etc/quillbrook.
SettingsPlaces DefaultSettingsPlaces();

// The first of the places that holds a readable config.ini; empty when none does. A file that
// exists but cannot be read is passed over like a missing one.
QString FindSettingsFile(const SettingsPlaces& places);

// A settings file named on the command line replaces the search; empty: search.
void SetSettingsFileOption(const QString& fileName);
QString SettingsFileOption();

// The file the data module reads: the command line's, or the first one found.
QString SettingsFileToRead();
