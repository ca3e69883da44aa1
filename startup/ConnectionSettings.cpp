/*
 * Reads and writes settings as key=value lines under an INI section, and guards a password kept
 * among them. ReadIniSection turns a section into such lines, and WriteSettingsFile turns lines
 * back into a file. The check of an existing file's permissions and the choice of permissions for
 * a new one rest on the same test of the lines, so both agree on which file is secret. A file that
 * can't be opened for reading just yields no lines, while a failed write throws db::Error.
 */
#include "ConnectionSettings.h"

#include "dbaccess/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringView>

namespace {

// An empty value doesn't count: "Password=" gives false, "password=x" gives true.
bool holdsPassword(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.section(QLatin1Char('='), 0, 0).compare(QLatin1String("Password"), Qt::CaseInsensitive) ==
                0 &&
            !line.section(QLatin1Char('='), 1).isEmpty())
            return true;
    }
    return false;
}

} // namespace

QStringList ReadIniSection(const QString& fileName, const QString& section)
{
    QStringList lines;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    QByteArray bytes = file.read(MaxSettingsFileSize);
    file.close();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    const QString text = QString::fromUtf8(bytes);
    QSet<QString> seen;
    bool inSection = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed(); // also drops the '\r' of CRLF line ends
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A line with "[" but no "]" is no heading: it leaves the section as it is and goes on
            // to be read as a key line.
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close > 0) {
                inSection = line.sliced(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.first(eq).trimmed().toString();
        if (key.isEmpty() || key.contains(QChar(0)))
            continue;
        const QString folded = key.toCaseFolded();
        // Keys compare without regard to case, so after "Password=a" a line "PASSWORD=b" is
        // dropped.
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        // Only the first "=" splits the line, so a value may hold more of them: "Key = a=b"
        // becomes "Key=a=b".
        lines << key + QLatin1Char('=') + line.sliced(eq + 1).trimmed().toString();
    }
    return lines;
}

void CheckSettingsFilePermissions(const QString& fileName)
{
    if (fileName.isEmpty() || !holdsPassword(ReadIniSection(fileName, QStringLiteral("connection"))))
        return;
    const QFileInfo info(fileName);
    // Whoever owns it: a group or everyone that may read it is more than its owner.
    if (info.permission(QFileDevice::ReadOther) || info.permission(QFileDevice::ReadGroup))
        throw db::Error(QCoreApplication::translate(
                            "ConnectionSettings",
                            "The settings file %1 holds a password and can be read by other users, so it is "
                            "not used. Make it readable by its owner only, for example with:\nchmod 600 %1")
                            .arg(info.absoluteFilePath()));
}

void WriteSettingsFile(const QString& fileName, const QStringList& lines)
{
    const QString dir = QFileInfo(fileName).absolutePath();
    QSaveFile file(fileName);
    QString text = QStringLiteral("[connection]\n");
    for (const QString& line : lines)
        text += line + QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    const bool secret = holdsPassword(lines);
    // The order matters: the folder must exist before the file opens, and the permissions are
    // narrowed while the file is still empty. QSaveFile writes to a temporary file, so the old
    // settings stay in place until commit() succeeds.
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) ||
        (secret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw db::Error(
            QCoreApplication::translate("ConnectionSettings", "Cannot write the settings file %1: %2")
                .arg(fileName, file.errorString()));
}
