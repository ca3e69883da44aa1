/*
 * Decodes the server's fixed-size values into QVariants and gives their sizes. Both the statement
 * and the row store decode through fixedValue, so a value reads the same from a message as from a
 * packed row. fixedSize must know each type that fixedValue reads, as the row store relies on it
 * to copy and skip values.
 */
#include "sqlvalue.h"

#include "blob.h"

#include <QDateTime>
#include <cmath>
#include <cstdlib>

namespace db {

// The most bytes one character can take; dividing a column's byte length by it gives characters,
// so 40 bytes of UTF8 are a CHAR(10).
unsigned bytesPerChar(unsigned charSet)
{
    switch (charSet) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    default:
        return 1;
    }
}

unsigned fixedSize(unsigned type)
{
    switch (type) {
    case SQL_SHORT:
        return 2;
    case SQL_LONG:
    case SQL_FLOAT:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_BLOB:
        return 8;
    case SQL_BOOLEAN:
        return 1;
    default:
        return 0;
    }
}

namespace {

// The double nearest n / 10^decimals, rounded once. Below 2^53 both n and the power of ten are exact
// doubles, so one division rounds once (multiplying by the inexact 0.01 rounds twice: 35 × 0.01 is
// 0.35000000000000003); a larger n is read from its decimal text.
double scaledToDouble(qint64 n, int decimals)
{
    constexpr qint64 exactInteger = qint64(1) << 53;
    // Powers of ten are exact doubles up to 10^22, hence the second limit.
    if (n > -exactInteger && n < exactInteger && decimals <= 22) {
        double p = 1;
        for (int i = 0; i < decimals; ++i)
            p *= 10;
        return double(n) / p;
    }
    // The text holds an exponent and no decimal point, so the locale's decimal sign does not
    // matter to strtod: 9007199254740993 with 2 decimals becomes "9007199254740993e-2".
    const QByteArray text = QByteArray::number(n) + "e-" + QByteArray::number(decimals);
    return std::strtod(text.constData(), nullptr);
}

} // namespace

QVariant fixedValue(Firebird::IUtil* util, unsigned type, int scale, const unsigned char* data)
{
    switch (type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 n = type == SQL_SHORT  ? readAs<int16_t>(data)
                   : type == SQL_LONG ? readAs<int32_t>(data)
                                      : readAs<int64_t>(data);
        // The scale is a negative power of ten: 12345 with scale -2 gives 123.45. Only whole
        // numbers go on to the integer results below.
        if (scale < 0)
            return scaledToDouble(n, -scale);
        if (type == SQL_INT64)
            return qlonglong(n);
        return int(n);
    }
    case SQL_FLOAT:
        return double(readAs<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return readAs<double>(data);
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME: {
        unsigned y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, frac = 0;
        if (type != SQL_TYPE_TIME)
            util->decodeDate(readAs<ISC_DATE>(data), &y, &mo, &d);
        // A timestamp is a date followed directly by a time, so its time part starts after the
        // ISC_DATE.
        if (type == SQL_TIMESTAMP)
            util->decodeTime(readAs<ISC_TIME>(data + sizeof(ISC_DATE)), &h, &mi, &s, &frac);
        else if (type == SQL_TYPE_TIME)
            util->decodeTime(readAs<ISC_TIME>(data), &h, &mi, &s, &frac);
        if (type == SQL_TYPE_DATE)
            return QDate(int(y), int(mo), int(d));
        // The fraction counts ten-thousandths of a second and QTime takes milliseconds: 1234
        // becomes 123, and the last digit is lost.
        if (type == SQL_TYPE_TIME)
            return QTime(int(h), int(mi), int(s), int(frac / 10));
        return QDateTime(QDate(int(y), int(mo), int(d)), QTime(int(h), int(mi), int(s), int(frac / 10)),
                         Qt::UTC);
    }
    case SQL_BOOLEAN:
        return bool(readAs<FB_BOOLEAN>(data));
    case SQL_BLOB: {
        BlobId blob;
        // Only the id is taken here; the content has to be read separately.
        blob.id = readAs<ISC_QUAD>(data);
        return QVariant::fromValue(blob);
    }
    default:
        return {};
    }
}

} // namespace db
