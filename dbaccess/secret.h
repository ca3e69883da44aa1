#pragma once

#include <QByteArray>
#include <QString>

namespace db {

// Overwrites the characters of a text in place, in every copy that shares them, then empties it.
// For a password once it is no longer needed: freed memory keeps what was not overwritten.
void wipe(QString& text);
void wipe(QByteArray& bytes);
void wipe(void* data, std::size_t size);

// A password kept for the run (a reconnection logs in again with it). It lies in memory masked
// with a random pad of its own, so no plain copy of it stays in the heap between two logins.
class Secret
{
public:
    Secret() = default;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret();

    void set(const QString& text); // the caller wipes its own copy when it owns it
    void clear();
    bool isEmpty() const { return m_masked.isEmpty(); }
    // The plain UTF-8 bytes and the text: the caller wipes them after use.
    QByteArray utf8() const;
    QString text() const;

private:
    QByteArray m_masked;
    QByteArray m_pad;
};

} // namespace db
