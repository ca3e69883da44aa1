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
