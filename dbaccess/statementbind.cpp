// Binding a statement's parameters: the values into the input message, each in the type the server
// asks for or as text for the server to convert.
#include "statement.h"

#include "blob.h"
#include "client.h"
#include "datetime.h"
#include "sqlvalue.h"
#include "status.h"
#include "text.h"

#include <QCoreApplication>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace db {

namespace {

// Texts for number, date and time parameters go to the server as text, so putInteger(), putFloat()
// and putTimestamp() are not called with these types.
bool isTextVariant(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray ||
           v.typeId() == QMetaType::QChar;
}

QByteArray textBytes(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits let a double be read back as the same number; 0.1 goes out as
        // 0.10000000000000001.
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::Bool:
        return v.toBool() ? "TRUE" : "FALSE";
    default:
        if (v.metaType() == QMetaType::fromType<SqlTimestamp>())
            return toQDateTime(v.value<SqlTimestamp>())
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                .toUtf8();
        return v.toString().toUtf8();
    }
}

// A timestamp needs both halves, so a lone date gets midnight and a lone time gets the day
// 1899-12-30, whose year passes the range check in putTimestamp(). Other types are read as a
// number and converted through DateTime.
SqlTimestamp timestampOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<SqlTimestamp>())
        return v.value<SqlTimestamp>();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return toSqlTimestamp(v.toDateTime());
    case QMetaType::QDate:
        return toSqlTimestamp(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC));
    case QMetaType::QTime:
        return toSqlTimestamp(QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC));
    default:
        return toSqlTimestamp(DateTime(v.toDouble()));
    }
}

// Whether a (scaled) number fits an integer parameter of the type: it is refused, never wrapped.
bool fitsInteger(double scaled, unsigned type)
{
    // The bounds apply before rounding: for SQL_SHORT, 32767.4 passes and rounds to 32767, while
    // 32767.5 would round to 32768 and is refused. The 64-bit upper bound is 2^63 itself,
    // excluded, because 2^63 - 1 has no exact double.
    switch (type) {
    case SQL_SHORT:
        return scaled >= -32768.5 && scaled < 32767.5;
    case SQL_LONG:
        return scaled >= -2147483648.5 && scaled < 2147483647.5;
    default:
        return scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0;
    }
}

// Offsets are in bytes although the buffer holds 64-bit words. T decides how many bytes are
// written, so callers name it to match the parameter's type.
template <typename T> void put(std::vector<uint64_t>& buffer, unsigned offset, T value)
{
    std::memcpy(reinterpret_cast<char*>(buffer.data()) + offset, &value, sizeof value);
}

} // namespace

// Works in two passes, because the length of every text must be known before the layout, and with
// it each offset, can be fixed.
void Statement::bind(Firebird::ITransaction* transaction, const std::vector<QVariant>& args)
{
    if (int(args.size()) != m_paramCount)
        throw Error(QCoreApplication::translate("db", "The statement has %1 parameters, %2 values were given")
                        .arg(m_paramCount)
                        .arg(args.size()));
    // Dropped first, so that a statement without parameters or a failure in describe() leaves no
    // layout from an earlier call.
    m_bindMeta.reset();
    if (m_paramCount == 0)
        return;
    const std::vector<Argument> described = describe(args);
    for (unsigned i = 0; i < unsigned(args.size()); ++i)
        putArgument(transaction, i, args[i], described[i]);
}

std::vector<Statement::Argument> Statement::describe(const std::vector<QVariant>& args)
{
    Status status(m_client);
    std::vector<Argument> described(args.size());
    Handle<Firebird::IMetadataBuilder> builder(m_inMeta->getBuilder(&status));
    for (unsigned i = 0; i < unsigned(args.size()); ++i) {
        const QVariant& v = args[i];
        Argument& out = described[i];
        // The lowest bit of a Firebird type marks it as nullable. It is stripped here for
        // comparing with the SQL_ constants and set again for the builder, so that each parameter
        // may be null.
        out.type = m_inMeta->getType(&status, i) & ~1u;
        out.scale = m_inMeta->getScale(&status, i);
        bool sendAsText = false;
        if (!v.isNull()) {
            switch (out.type) {
            case SQL_TEXT:
            case SQL_VARYING:
                sendAsText = true;
                break;
            case SQL_BLOB:
            // Even a text value keeps these types: putArgument() writes it into a blob or reads it
            // with toBool().
            case SQL_BOOLEAN:
                break;
            default:
                // The server converts a text into the asked type and reports a text it cannot read.
                sendAsText = isTextVariant(v);
                break;
            }
        }
        if (sendAsText) {
            out.text = textBytes(v);
            if (out.text.size() > MaxTextBytes)
                throw Error(
                    QCoreApplication::translate(
                        "db", "The value for %1 is too long: %2 bytes, where a text can have at most %3")
                        .arg(paramLabel(i))
                        .arg(out.text.size())
                        .arg(MaxTextBytes));
            out.type = SQL_VARYING;
            builder->setType(&status, i, SQL_VARYING | 1);
            // The length is in bytes and at least 1, so an empty text still gets a field of
            // nonzero size.
            builder->setLength(&status, i, unsigned(qMax<qsizetype>(out.text.size(), 1)));
        } else {
            builder->setType(&status, i, out.type | 1);
        }
    }
    m_bindMeta.reset(builder->getMetadata(&status));
    const unsigned length = m_bindMeta->getMessageLength(&status);
    // The extra word covers the remainder of the division: 20 bytes take 20 / 8 + 1 = 3 words,
    // which is 24 bytes. Zeroing clears the previous values.
    m_inBuffer.assign(length / 8 + 1, 0);
    return described;
}

void Statement::putArgument(Firebird::ITransaction* transaction, unsigned index, const QVariant& v,
                            const Argument& arg)
{
    Status status(m_client);
    const unsigned offset = m_bindMeta->getOffset(&status, index);
    const unsigned nullOffset = m_bindMeta->getNullOffset(&status, index);
    if (v.isNull()) {
        // An indicator of -1 means null, 0 a value. Returning here also keeps a null CHAR, which
        // describe() leaves as SQL_TEXT, away from the default case that throws.
        put<int16_t>(m_inBuffer, nullOffset, -1);
        return;
    }
    put<int16_t>(m_inBuffer, nullOffset, 0);
    switch (arg.type) {
    case SQL_VARYING:
        // A VARYING is a 16-bit byte count followed by the bytes, without a terminator: "abc" is 3
        // and then three bytes. describe() has limited the size to MaxTextBytes, so the cast loses
        // nothing.
        put<uint16_t>(m_inBuffer, offset, uint16_t(arg.text.size()));
        std::memcpy(reinterpret_cast<char*>(m_inBuffer.data()) + offset + 2, arg.text.constData(),
                    size_t(arg.text.size()));
        break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        putInteger(offset, index, v, arg);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        putFloat(offset, index, v, arg);
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        putTimestamp(offset, index, v, arg);
        break;
    case SQL_BOOLEAN:
        put<FB_BOOLEAN>(m_inBuffer, offset, v.toBool() ? FB_TRUE : FB_FALSE);
        break;
    case SQL_BLOB: {
        // The message carries only a blob's id. A BlobId is passed on as it is; another value is
        // first written as a blob in the same transaction.
        BlobId id = isBlobId(v) ? v.value<BlobId>() : writeBlob(m_connection, transaction, textBytes(v));
        put<ISC_QUAD>(m_inBuffer, offset, id.id);
        break;
    }
    default:
        throw Error(QCoreApplication::translate("db", "Parameter %1 has a type the program cannot send (%2)")
                        .arg(index + 1)
                        .arg(arg.type));
    }
}

// The server keeps a scaled number as an integer: with scale -2 the factor is 100, so 12.34 is
// stored as 1234 and the integer 7 as 700.
void Statement::putInteger(unsigned offset, unsigned index, const QVariant& v, const Argument& arg)
{
    const double factor = std::pow(10.0, -arg.scale);
    bool ok = true;
    qint64 n = 0;
    double scaled = 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        scaled = v.toDouble() * factor;
        ok = std::isfinite(scaled);
        // The range is checked before rounding, because llround has no defined result beyond 64
        // bits. If it fails, n stays 0 and the throw below keeps it from being written.
        if (ok && fitsInteger(scaled, arg.type))
            n = std::llround(scaled);
    } else {
        n = v.toLongLong(&ok);
        scaled = double(n) * factor;
        // With scale 0 the integer itself is kept instead of its double, since doubles hold every
        // integer only up to 2^53.
        if (arg.scale < 0 && fitsInteger(scaled, arg.type))
            n = std::llround(scaled);
    }
    if (!ok)
        throw conversionError(v, index);
    if (!fitsInteger(scaled, arg.type))
        throw rangeError(v, index);
    if (arg.type == SQL_SHORT)
        put<int16_t>(m_inBuffer, offset, int16_t(n));
    else if (arg.type == SQL_LONG)
        put<int32_t>(m_inBuffer, offset, int32_t(n));
    else
        put<int64_t>(m_inBuffer, offset, n);
}

void Statement::putFloat(unsigned offset, unsigned index, const QVariant& v, const Argument& arg)
{
    bool ok = true;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw conversionError(v, index);
    // A finite value beyond a float's range, such as 1e39, is refused; infinities and NaN are
    // passed on.
    if (arg.type == SQL_FLOAT && std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
        throw rangeError(v, index);
    if (arg.type == SQL_FLOAT)
        put<float>(m_inBuffer, offset, float(d));
    else
        put<double>(m_inBuffer, offset, d);
}

void Statement::putTimestamp(unsigned offset, unsigned index, const QVariant& v, const Argument& arg)
{
    const SqlTimestamp ts = timestampOf(v);
    // This applies to a TIME parameter too, although its date is encoded and then not sent.
    if (ts.year < 1 || ts.year > 9999)
        throw rangeError(v, index);
    Firebird::IUtil* util = m_client->util();
    const ISC_DATE date = util->encodeDate(unsigned(ts.year), ts.month, ts.day);
    // The engine counts fractions of a second in units of 1/10000 s.
    const ISC_TIME time = util->encodeTime(ts.hour, ts.minute, ts.second, ts.fraction * 10);
    if (arg.type == SQL_TIMESTAMP) {
        put<ISC_DATE>(m_inBuffer, offset, date);
        put<ISC_TIME>(m_inBuffer, offset + sizeof(ISC_DATE), time);
    } else if (arg.type == SQL_TYPE_DATE) {
        put<ISC_DATE>(m_inBuffer, offset, date);
    } else {
        put<ISC_TIME>(m_inBuffer, offset, time);
    }
}

QString Statement::paramLabel(unsigned index) const
{
    // The index counts from 0, but a parameter without a name is shown to the user counting from
    // 1.
    if (index < m_paramNames.size() && !m_paramNames[index].isEmpty())
        return QCoreApplication::translate("db", "parameter %1").arg(m_paramNames[index]);
    return QCoreApplication::translate("db", "parameter %1").arg(index + 1);
}

Error Statement::conversionError(const QVariant& v, unsigned index) const
{
    return Error(QCoreApplication::translate("db", "Cannot convert the value \"%1\" for %2")
                     .arg(v.toString(), paramLabel(index)));
}

Error Statement::rangeError(const QVariant& v, unsigned index) const
{
    return Error(QCoreApplication::translate("db", "The value %1 is out of range for %2")
                     .arg(v.toString(), paramLabel(index)));
}

} // namespace db
