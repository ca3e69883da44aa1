#include "secret.h"

#include <QRandomGenerator>
#include <cstring>

namespace db {

void wipe(void* data, std::size_t size)
{
    // Through a volatile pointer, so the compiler cannot drop the stores of memory about to be freed.
    auto* p = static_cast<volatile unsigned char*>(data);
    while (size--)
        *p++ = 0;
}

void wipe(QString& text)
{
    // A literal's characters are read-only and were never typed: those are left alone.
    if (!text.isEmpty() && text.data_ptr().isMutable())
        wipe(const_cast<QChar*>(text.constData()), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable())
        wipe(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()));
    bytes.clear();
}

Secret::~Secret()
{
    clear();
}

void Secret::set(const QString& text)
{
    clear();
    QByteArray plain = text.toUtf8();
    m_pad.resize(plain.size());
    QRandomGenerator::system()->generate(m_pad.begin(), m_pad.end());
    m_masked.resize(plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        m_masked[i] = char(plain[i] ^ m_pad[i]);
    wipe(plain);
}

void Secret::clear()
{
    wipe(m_masked);
    wipe(m_pad);
}

QByteArray Secret::utf8() const
{
    QByteArray plain(m_masked.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < m_masked.size(); ++i)
        plain[i] = char(m_masked[i] ^ m_pad[i]);
    return plain;
}

QString Secret::text() const
{
    QByteArray plain = utf8();
    QString text = QString::fromUtf8(plain);
    wipe(plain);
    return text;
}

} // namespace db
