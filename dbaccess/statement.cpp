#include "busy.h"
#include "connection.h"
#include "datetime.h"
#include "fb.h"

#include <QCoreApplication>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace db {

namespace {

constexpr unsigned charsetOctets = 1;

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

// The longest text the server takes in a parameter (a VARCHAR's limit); its length travels in 16 bits.
constexpr qsizetype MaxTextBytes = 32765;

// Whether a (scaled) number fits an integer parameter of the type: it is refused, never wrapped.
bool fitsInteger(double scaled, unsigned type)
{
    switch (type) {
    case SQL_SHORT:
        return scaled >= -32768.5 && scaled < 32767.5;
    case SQL_LONG:
        return scaled >= -2147483648.5 && scaled < 2147483647.5;
    default:
        return scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0;
    }
}

template <typename T> void put(std::vector<uint64_t>& buffer, unsigned offset, T value)
{
    std::memcpy(reinterpret_cast<char*>(buffer.data()) + offset, &value, sizeof value);
}

template <typename T> T get(const std::vector<uint64_t>& buffer, unsigned offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(buffer.data()) + offset, sizeof value);
    return value;
}

ISC_QUAD writeBlob(Connection* connection, Firebird::ITransaction* transaction, const QByteArray& bytes)
{
    Status status(connection->client());
    ISC_QUAD id{};
    Firebird::IBlob* blob = connection->attachment()->createBlob(status.get(), transaction, &id, 0, nullptr);
    status.check();
    constexpr qsizetype chunk = 32768;
    for (qsizetype pos = 0; pos < bytes.size(); pos += chunk) {
        blob->putSegment(status.get(), unsigned(qMin(chunk, bytes.size() - pos)), bytes.constData() + pos);
        if (status.failed()) {
            DatabaseError e = status.error();
            blob->cancel(status.get());
            if (status.failed())
                blob->release();
            throw e;
        }
    }
    blob->close(status.get());
    if (status.failed()) {
        DatabaseError e = status.error();
        blob->release();
        throw e;
    }
    return id;
}

} // namespace

QString readBlob(Connection* connection, Firebird::ITransaction* transaction, const BlobId& blob)
{
    BusyScope busy;
    Status status(connection->client());
    ISC_QUAD id = blob.id;
    Firebird::IBlob* handle = connection->attachment()->openBlob(status.get(), transaction, &id, 0, nullptr);
    status.check();
    QByteArray bytes;
    char buffer[32768];
    for (;;) {
        unsigned length = 0;
        int result = handle->getSegment(status.get(), sizeof buffer, buffer, &length);
        if (result == Firebird::IStatus::RESULT_OK || result == Firebird::IStatus::RESULT_SEGMENT) {
            bytes.append(buffer, length);
            continue;
        }
        if (result == Firebird::IStatus::RESULT_NO_DATA)
            break;
        DatabaseError e = status.error();
        handle->release();
        throw e;
    }
    handle->close(status.get());
    if (status.failed())
        handle->release();
    return QString::fromUtf8(bytes);
}

Statement::Statement(Connection* connection, Firebird::ITransaction* transaction, const QString& sql)
    : m_connection(connection), m_client(connection->client())
{
    BusyScope busy;
    Status status(m_client);
    QByteArray text = sql.toUtf8();
    if (text.size() > qsizetype(std::numeric_limits<unsigned>::max()))
        throw Error(
            QCoreApplication::translate("db", "The statement is too long: %1 bytes").arg(text.size()));
    m_statement =
        connection->attachment()->prepare(status.get(), transaction, unsigned(text.size()), text.constData(),
                                          3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    status.check();
    try {
        const unsigned type = m_statement->getType(status.get());
        m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        m_inMeta = m_statement->getInputMetadata(status.get());
        status.check();
        m_paramCount = int(m_inMeta->getCount(status.get()));
        m_outMeta = m_statement->getOutputMetadata(status.get());
        status.check();
        unsigned count = m_outMeta->getCount(status.get());
        for (unsigned i = 0; i < count; ++i) {
            Column c;
            const char* alias = m_outMeta->getAlias(status.get(), i);
            const char* field = m_outMeta->getField(status.get(), i);
            c.alias = QString::fromUtf8(alias && *alias ? alias : field);
            c.type = m_outMeta->getType(status.get(), i) & ~1u;
            c.scale = m_outMeta->getScale(status.get(), i);
            c.length = m_outMeta->getLength(status.get(), i);
            c.charSet = m_outMeta->getCharSet(status.get(), i);
            c.offset = m_outMeta->getOffset(status.get(), i);
            c.nullOffset = m_outMeta->getNullOffset(status.get(), i);
            m_columns.push_back(c);
        }
        unsigned length = m_outMeta->getMessageLength(status.get());
        status.check();
        m_outBuffer.assign(length / 8 + 1, 0);
    } catch (...) {
        release();
        throw;
    }
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    closeCursor();
    if (m_bindMeta)
        m_bindMeta->release();
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_statement) {
        Status status(m_client);
        m_statement->free(status.get());
        if (status.failed())
            m_statement->release();
    }
    m_bindMeta = m_inMeta = m_outMeta = nullptr;
    m_statement = nullptr;
}

void Statement::bind(Firebird::ITransaction* transaction, const std::vector<QVariant>& args)
{
    if (int(args.size()) != m_paramCount)
        throw Error(QCoreApplication::translate("db", "The statement has %1 parameters, %2 values were given")
                        .arg(m_paramCount)
                        .arg(args.size()));
    if (m_bindMeta) {
        m_bindMeta->release();
        m_bindMeta = nullptr;
    }
    if (m_paramCount == 0)
        return;

    Status status(m_client);
    struct Value
    {
        unsigned type;
        int scale;
        QByteArray text; // for the types sent as text
    };
    std::vector<Value> values(args.size());
    Firebird::IMetadataBuilder* builder = m_inMeta->getBuilder(status.get());
    status.check();
    for (unsigned i = 0; i < unsigned(args.size()); ++i) {
        const QVariant& v = args[i];
        Value& out = values[i];
        out.type = m_inMeta->getType(status.get(), i) & ~1u;
        out.scale = m_inMeta->getScale(status.get(), i);
        bool sendAsText = false;
        if (!v.isNull()) {
            switch (out.type) {
            case SQL_TEXT:
            case SQL_VARYING:
                sendAsText = true;
                break;
            case SQL_BLOB:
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
            if (out.text.size() > MaxTextBytes) {
                builder->release();
                throw Error(
                    QCoreApplication::translate(
                        "db", "The value for %1 is too long: %2 bytes, where a text can have at most %3")
                        .arg(paramLabel(i))
                        .arg(out.text.size())
                        .arg(MaxTextBytes));
            }
            out.type = SQL_VARYING;
            builder->setType(status.get(), i, SQL_VARYING | 1);
            if (!status.failed())
                builder->setLength(status.get(), i, unsigned(qMax<qsizetype>(out.text.size(), 1)));
        } else {
            builder->setType(status.get(), i, out.type | 1);
        }
        if (status.failed()) {
            DatabaseError e = status.error();
            builder->release();
            throw e;
        }
    }
    m_bindMeta = builder->getMetadata(status.get());
    builder->release();
    status.check();
    unsigned length = m_bindMeta->getMessageLength(status.get());
    status.check();
    m_inBuffer.assign(length / 8 + 1, 0);

    for (unsigned i = 0; i < unsigned(args.size()); ++i) {
        const QVariant& v = args[i];
        const Value& val = values[i];
        unsigned offset = m_bindMeta->getOffset(status.get(), i);
        unsigned nullOffset = m_bindMeta->getNullOffset(status.get(), i);
        if (v.isNull()) {
            put<int16_t>(m_inBuffer, nullOffset, -1);
            continue;
        }
        put<int16_t>(m_inBuffer, nullOffset, 0);
        double factor = std::pow(10.0, -val.scale);
        bool ok = true;
        switch (val.type) {
        case SQL_VARYING:
            put<uint16_t>(m_inBuffer, offset, uint16_t(val.text.size()));
            std::memcpy(reinterpret_cast<char*>(m_inBuffer.data()) + offset + 2, val.text.constData(),
                        size_t(val.text.size()));
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 n = 0;
            double scaled = 0;
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                scaled = v.toDouble() * factor;
                ok = std::isfinite(scaled);
                if (ok && fitsInteger(scaled, val.type))
                    n = std::llround(scaled);
            } else {
                n = v.toLongLong(&ok);
                scaled = double(n) * factor;
                if (val.scale < 0 && fitsInteger(scaled, val.type))
                    n = std::llround(scaled);
            }
            if (!ok)
                throw conversionError(v, i);
            if (!fitsInteger(scaled, val.type))
                throw Error(QCoreApplication::translate("db", "The value %1 is out of range for %2")
                                .arg(v.toString(), paramLabel(i)));
            if (val.type == SQL_SHORT)
                put<int16_t>(m_inBuffer, offset, int16_t(n));
            else if (val.type == SQL_LONG)
                put<int32_t>(m_inBuffer, offset, int32_t(n));
            else
                put<int64_t>(m_inBuffer, offset, n);
            break;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE: {
            double d = v.toDouble(&ok);
            if (!ok)
                throw conversionError(v, i);
            if (val.type == SQL_FLOAT && std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
                throw Error(QCoreApplication::translate("db", "The value %1 is out of range for %2")
                                .arg(v.toString(), paramLabel(i)));
            if (val.type == SQL_FLOAT)
                put<float>(m_inBuffer, offset, float(d));
            else
                put<double>(m_inBuffer, offset, d);
            break;
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            SqlTimestamp ts = timestampOf(v);
            if (ts.year < 1 || ts.year > 9999)
                throw Error(QCoreApplication::translate("db", "The value %1 is out of range for %2")
                                .arg(v.toString(), paramLabel(i)));
            Firebird::IUtil* util = m_client->util();
            ISC_DATE date = util->encodeDate(unsigned(ts.year), ts.month, ts.day);
            // The engine counts fractions of a second in units of 1/10000 s.
            ISC_TIME time = util->encodeTime(ts.hour, ts.minute, ts.second, ts.fraction * 10);
            if (val.type == SQL_TIMESTAMP) {
                put<ISC_DATE>(m_inBuffer, offset, date);
                put<ISC_TIME>(m_inBuffer, offset + sizeof(ISC_DATE), time);
            } else if (val.type == SQL_TYPE_DATE) {
                put<ISC_DATE>(m_inBuffer, offset, date);
            } else {
                put<ISC_TIME>(m_inBuffer, offset, time);
            }
            break;
        }
        case SQL_BOOLEAN:
            put<FB_BOOLEAN>(m_inBuffer, offset, v.toBool() ? FB_TRUE : FB_FALSE);
            break;
        case SQL_BLOB: {
            ISC_QUAD id;
            if (v.metaType() == QMetaType::fromType<BlobId>()) {
                id = v.value<BlobId>().id;
            } else {
                id = writeBlob(m_connection, transaction, textBytes(v));
            }
            put<ISC_QUAD>(m_inBuffer, offset, id);
            break;
        }
        default:
            throw Error(
                QCoreApplication::translate("db", "Parameter %1 has a type the program cannot send (%2)")
                    .arg(i + 1)
                    .arg(val.type));
        }
    }
}

QString Statement::paramLabel(unsigned index) const
{
    if (index < m_paramNames.size() && !m_paramNames[index].isEmpty())
        return QCoreApplication::translate("db", "parameter %1").arg(m_paramNames[index]);
    return QCoreApplication::translate("db", "parameter %1").arg(index + 1);
}

Error Statement::conversionError(const QVariant& v, unsigned index) const
{
    return Error(QCoreApplication::translate("db", "Cannot convert the value \"%1\" for %2")
                     .arg(v.toString(), paramLabel(index)));
}

std::vector<QVariant> Statement::decode() const
{
    std::vector<QVariant> row;
    row.reserve(m_columns.size());
    Firebird::IUtil* util = m_client->util();
    const char* base = reinterpret_cast<const char*>(m_outBuffer.data());
    for (const Column& c : m_columns) {
        if (get<int16_t>(m_outBuffer, c.nullOffset) != 0) {
            row.emplace_back();
            continue;
        }
        const char* p = base + c.offset;
        switch (c.type) {
        case SQL_TEXT: {
            if (c.charSet == charsetOctets) {
                row.emplace_back(QByteArray(p, int(c.length)));
                break;
            }
            QString s = QString::fromUtf8(p, int(c.length));
            // A multi-byte CHAR(n) arrives padded to its byte length; keep n characters.
            qsizetype chars = qsizetype(c.length / bytesPerChar(c.charSet));
            qsizetype end = s.size();
            while (end > chars && s[end - 1] == u' ')
                --end;
            s.truncate(end);
            row.emplace_back(s);
            break;
        }
        case SQL_VARYING: {
            uint16_t length = get<uint16_t>(m_outBuffer, c.offset);
            if (c.charSet == charsetOctets)
                row.emplace_back(QByteArray(p + 2, length));
            else
                row.emplace_back(QString::fromUtf8(p + 2, length));
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 n = c.type == SQL_SHORT  ? get<int16_t>(m_outBuffer, c.offset)
                       : c.type == SQL_LONG ? get<int32_t>(m_outBuffer, c.offset)
                                            : get<int64_t>(m_outBuffer, c.offset);
            if (c.scale < 0)
                row.emplace_back(double(n) * std::pow(10.0, c.scale));
            else if (c.type == SQL_INT64)
                row.emplace_back(qlonglong(n));
            else
                row.emplace_back(int(n));
            break;
        }
        case SQL_FLOAT:
            row.emplace_back(double(get<float>(m_outBuffer, c.offset)));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row.emplace_back(get<double>(m_outBuffer, c.offset));
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            unsigned y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, frac = 0;
            if (c.type != SQL_TYPE_TIME)
                util->decodeDate(get<ISC_DATE>(m_outBuffer, c.offset), &y, &mo, &d);
            if (c.type == SQL_TIMESTAMP)
                util->decodeTime(get<ISC_TIME>(m_outBuffer, c.offset + sizeof(ISC_DATE)), &h, &mi, &s, &frac);
            else if (c.type == SQL_TYPE_TIME)
                util->decodeTime(get<ISC_TIME>(m_outBuffer, c.offset), &h, &mi, &s, &frac);
            if (c.type == SQL_TYPE_DATE)
                row.emplace_back(QDate(int(y), int(mo), int(d)));
            else if (c.type == SQL_TYPE_TIME)
                row.emplace_back(QTime(int(h), int(mi), int(s), int(frac / 10)));
            else
                row.emplace_back(QDateTime(QDate(int(y), int(mo), int(d)),
                                           QTime(int(h), int(mi), int(s), int(frac / 10)), Qt::UTC));
            break;
        }
        case SQL_BOOLEAN:
            row.emplace_back(bool(get<FB_BOOLEAN>(m_outBuffer, c.offset)));
            break;
        case SQL_BLOB: {
            BlobId blob;
            blob.id = get<ISC_QUAD>(m_outBuffer, c.offset);
            row.emplace_back(QVariant::fromValue(blob));
            break;
        }
        default:
            row.emplace_back();
            break;
        }
    }
    return row;
}

void Statement::open(Firebird::ITransaction* transaction, const std::vector<QVariant>& args)
{
    closeCursor();
    BusyScope busy;
    bind(transaction, args);
    Status status(m_client);
    m_cursor = m_statement->openCursor(status.get(), transaction, m_bindMeta,
                                       m_bindMeta ? m_inBuffer.data() : nullptr, m_outMeta, 0);
    status.check();
}

bool Statement::fetch(std::vector<QVariant>& row)
{
    if (!m_cursor)
        return false;
    BusyScope busy;
    Status status(m_client);
    int result = m_cursor->fetchNext(status.get(), m_outBuffer.data());
    if (result == Firebird::IStatus::RESULT_OK) {
        row = decode();
        return true;
    }
    if (status.failed()) {
        DatabaseError e = status.error();
        closeCursor();
        throw e;
    }
    closeCursor();
    return false;
}

void Statement::closeCursor()
{
    if (!m_cursor)
        return;
    Status status(m_client);
    m_cursor->close(status.get());
    if (status.failed())
        m_cursor->release();
    m_cursor = nullptr;
}

std::vector<QVariant> Statement::execute(Firebird::ITransaction* transaction,
                                         const std::vector<QVariant>& args)
{
    BusyScope busy;
    bind(transaction, args);
    Status status(m_client);
    bool hasOutput = !m_columns.empty();
    m_statement->execute(status.get(), transaction, m_bindMeta, m_bindMeta ? m_inBuffer.data() : nullptr,
                         hasOutput ? m_outMeta : nullptr, hasOutput ? m_outBuffer.data() : nullptr);
    status.check();
    if (!hasOutput)
        return {};
    return decode();
}

quint64 Statement::affectedRecords() const
{
    BusyScope busy;
    Status status(m_client);
    const quint64 count = m_statement->getAffectedRecords(status.get());
    status.check();
    return count;
}

std::vector<QVariant> Statement::firstRow(Firebird::ITransaction* transaction,
                                          const std::vector<QVariant>& args)
{
    if (!m_isSelect)
        return execute(transaction, args);
    std::vector<QVariant> row;
    open(transaction, args);
    if (fetch(row))
        closeCursor();
    return row;
}

} // namespace db
