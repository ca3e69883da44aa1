#include "ConnectionSettings.h"

#include <QFile>
#include <QSet>
#include <QStringView>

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
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        lines << key + QLatin1Char('=') + line.sliced(eq + 1).trimmed().toString();
    }
    return lines;
}
