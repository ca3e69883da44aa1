/*
 * Settles which settings file is read: a name stored by SetSettingsFileOption wins and is returned
 * without looking at the disk; otherwise the three default folders are tried in turn. The option
 * must therefore be set before SettingsFileToRead is called.
 */
#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& settingsFileOption()
{
    static QString fileName;
    return fileName;
}

} // namespace

SettingsPlaces DefaultSettingsPlaces()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/quillbrook"),
            QStringLiteral(QB_SYSTEM_CONFIG_DIR)};
}

QString FindSettingsFile(const SettingsPlaces& places)
{
    for (const QString& dir : {places.executableDir, places.userDir, places.systemDir}) {
        // QDir takes an empty name for the working directory, so an unset folder is skipped rather
        // than searched there.
        if (dir.isEmpty())
            continue;
        const QFileInfo file(QDir(dir).filePath(QStringLiteral("config.ini")));
        if (file.isFile() && file.isReadable())
            return file.filePath();
    }
    return QString();
}

void SetSettingsFileOption(const QString& fileName)
{
    settingsFileOption() = fileName;
}

QString SettingsFileOption()
{
    return settingsFileOption();
}

QString SettingsFileToRead()
{
    if (!settingsFileOption().isEmpty())
        return settingsFileOption();
    return FindSettingsFile(DefaultSettingsPlaces());
}
