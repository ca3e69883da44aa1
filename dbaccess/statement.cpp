#include "statement.h"

#include "blob.h"
#include "busy.h"
#include "client.h"
#include "connection.h"
#include "databaseerror.h"
#include "datetime.h"
#include "sqlvalue.h"
#include "status.h"
#include "text.h"

#include <QCoreApplication>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace db {

namespace {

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

} // namespace

Statement::Statement(Connection* connection, Firebird::ITransaction* transaction, const QString& sql)
    : m_connection(connection), m_client(connection->client())
{
    BusyScope busy;
    Status status(m_client);
    QByteArray text = sql.toUtf8();
    if (text.size() > qsizetype(std::numeric_limits<unsigned>::max()))
        throw Error(
            QCoreApplication::translate("db", "The statement is too long: %1 bytes").arg(text.size()));
    m_statement.reset(connection->attachment()->prepare(&status, transaction, unsigned(text.size()),
                                                        text.constData(), 3,
                                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    const unsigned type = m_statement->getType(&status);
    m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    m_inMeta.reset(m_statement->getInputMetadata(&status));
    m_paramCount = int(m_inMeta->getCount(&status));
    m_outMeta.reset(m_statement->getOutputMetadata(&status));
    const unsigned count = m_outMeta->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        const char* alias = m_outMeta->getAlias(&status, i);
        const char* field = m_outMeta->getField(&status, i);
        c.alias = QString::fromUtf8(alias && *alias ? alias : field);
        c.type = m_outMeta->getType(&status, i) & ~1u;
        c.scale = m_outMeta->getScale(&status, i);
        c.length = m_outMeta->getLength(&status, i);
        c.charSet = m_outMeta->getCharSet(&status, i);
        c.offset = m_outMeta->getOffset(&status, i);
        c.nullOffset = m_outMeta->getNullOffset(&status, i);
        m_columns.push_back(c);
    }
    const unsigned length = m_outMeta->getMessageLength(&status);
    m_outBuffer.assign(length / 8 + 1, 0);
}

Statement::~Statement()
{
    closeCursor();
    Status status(m_client);
    try {
        m_statement.end([&](Firebird::IStatement* s) { s->free(&status); });
    } catch (const DatabaseError&) {
        // Nothing to do about it here; the handle releases the statement.
    }
}

void Statement::bind(Firebird::ITransaction* transaction, const std::vector<QVariant>& args)
{
    if (int(args.size()) != m_paramCount)
        throw Error(QCoreApplication::translate("db", "The statement has %1 parameters, %2 values were given")
                        .arg(m_paramCount)
                        .arg(args.size()));
    m_bindMeta.reset();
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
    Handle<Firebird::IMetadataBuilder> builder(m_inMeta->getBuilder(&status));
    for (unsigned i = 0; i < unsigned(args.size()); ++i) {
        const QVariant& v = args[i];
        Value& out = values[i];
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
            builder->setLength(&status, i, unsigned(qMax<qsizetype>(out.text.size(), 1)));
        } else {
            builder->setType(&status, i, out.type | 1);
        }
    }
    m_bindMeta.reset(builder->getMetadata(&status));
    const unsigned length = m_bindMeta->getMessageLength(&status);
    m_inBuffer.assign(length / 8 + 1, 0);

    for (unsigned i = 0; i < unsigned(args.size()); ++i) {
        const QVariant& v = args[i];
        const Value& val = values[i];
        const unsigned offset = m_bindMeta->getOffset(&status, i);
        const unsigned nullOffset = m_bindMeta->getNullOffset(&status, i);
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
            BlobId id = v.metaType() == QMetaType::fromType<BlobId>()
                            ? v.value<BlobId>()
                            : writeBlob(m_connection, transaction, textBytes(v));
            put<ISC_QUAD>(m_inBuffer, offset, id.id);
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

QVariant Statement::decodeColumn(const unsigned char* message, int column) const
{
    const Column& c = m_columns[size_t(column)];
    if (readAs<int16_t>(message + c.nullOffset) != 0)
        return {};
    const unsigned char* data = message + c.offset;
    const char* text = reinterpret_cast<const char*>(data);
    switch (c.type) {
    case SQL_TEXT: {
        if (c.charSet == charsetOctets)
            return QByteArray(text, int(c.length));
        QString s = QString::fromUtf8(text, int(c.length));
        // A multi-byte CHAR(n) arrives padded to its byte length; keep n characters.
        qsizetype chars = qsizetype(c.length / bytesPerChar(c.charSet));
        qsizetype end = s.size();
        while (end > chars && s[end - 1] == u' ')
            --end;
        s.truncate(end);
        return s;
    }
    case SQL_VARYING: {
        const uint16_t length = readAs<uint16_t>(data);
        if (c.charSet == charsetOctets)
            return QByteArray(text + 2, length);
        return QString::fromUtf8(text + 2, length);
    }
    default:
        return fixedValue(m_client->util(), c.type, c.scale, data);
    }
}

std::vector<QVariant> Statement::decode() const
{
    std::vector<QVariant> row;
    row.reserve(m_columns.size());
    for (int i = 0; i < columnCount(); ++i)
        row.push_back(decodeColumn(message(), i));
    return row;
}

void Statement::open(Firebird::ITransaction* transaction, const std::vector<QVariant>& args)
{
    closeCursor();
    BusyScope busy;
    bind(transaction, args);
    Status status(m_client);
    m_cursor.reset(m_statement->openCursor(&status, transaction, m_bindMeta.get(),
                                           m_bindMeta ? m_inBuffer.data() : nullptr, m_outMeta.get(), 0));
}

bool Statement::fetchMessage()
{
    if (!m_cursor)
        return false;
    BusyScope busy;
    Status status(m_client);
    int result;
    try {
        result = m_cursor->fetchNext(&status, m_outBuffer.data());
    } catch (const DatabaseError&) {
        closeCursor();
        throw;
    }
    if (result == Firebird::IStatus::RESULT_OK)
        return true;
    closeCursor();
    return false;
}

bool Statement::fetch(std::vector<QVariant>& row)
{
    if (!fetchMessage())
        return false;
    row = decode();
    return true;
}

void Statement::closeCursor()
{
    if (!m_cursor)
        return;
    Status status(m_client);
    try {
        m_cursor.end([&](Firebird::IResultSet* cursor) { cursor->close(&status); });
    } catch (const DatabaseError&) {
        // A cursor that cannot be closed is gone with its transaction; the handle releases it.
    }
    m_cursor.reset();
}

std::vector<QVariant> Statement::execute(Firebird::ITransaction* transaction,
                                         const std::vector<QVariant>& args)
{
    BusyScope busy;
    bind(transaction, args);
    Status status(m_client);
    const bool hasOutput = !m_columns.empty();
    m_statement->execute(&status, transaction, m_bindMeta.get(), m_bindMeta ? m_inBuffer.data() : nullptr,
                         hasOutput ? m_outMeta.get() : nullptr, hasOutput ? m_outBuffer.data() : nullptr);
    if (!hasOutput)
        return {};
    return decode();
}

quint64 Statement::affectedRecords() const
{
    BusyScope busy;
    Status status(m_client);
    return m_statement->getAffectedRecords(&status);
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
