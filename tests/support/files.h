#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qbtest {

// Writes the bytes as the whole of the file; false when it cannot be written.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace qbtest
