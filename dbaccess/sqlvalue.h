#pragma once

#include <QVariant>
#include <cstring>
#include <firebird/Interface.h>

namespace db {

// A value of a fixed-size type (numbers, date and time, boolean, blob id) as it lies in a message of
// the server, as a QVariant: scaled numbers as double, dates, times and timestamps as QDate, QTime and
// QDateTime (UTC), blobs as BlobId. Texts are not fixed-size; the callers read those themselves.
QVariant fixedValue(Firebird::IUtil* util, unsigned type, int scale, const unsigned char* data);
// The bytes such a value takes (0 for texts and for types the layer does not read).
unsigned fixedSize(unsigned type);

constexpr unsigned charsetOctets = 1;
unsigned bytesPerChar(unsigned charSet);

template <typename T> T readAs(const unsigned char* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace db
