#pragma once

#include <QString>
#include <QStringList>

// Reads the keys of one section of an INI file as key=value lines, in the order of the file.
// A missing or unreadable file, or a missing section, gives an empty list. Blanks around keys and
// values are dropped; a key with an empty value keeps its line; a key given twice keeps its first
// place and value; lines without "=" and comment lines (";") are skipped. Section names compare
// without regard to case. Only the first MaxSettingsFileSize bytes of the file are read.
QStringList ReadIniSection(const QString& fileName, const QString& section);

constexpr qint64 MaxSettingsFileSize = 1024 * 1024;

// Refuses (db::Error, with the command that fixes it) a settings file that holds a password in its
// [connection] section and can be read by other users: by anyone at all, or by the group of a file
// that belongs to the user.
void CheckSettingsFilePermissions(const QString& fileName);

// Writes fileName (and its folder) with lines as its [connection] section. A file with a password is
// readable and writable by its owner only, from its first byte on.
void WriteSettingsFile(const QString& fileName, const QStringList& lines);
