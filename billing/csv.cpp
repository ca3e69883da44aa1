#include "billing/csv.h"

#include "dbaccess/cursor.h"
#include "dbaccess/decimaltext.h"
#include "dbaccess/error.h"
#include "dbaccess/query.h"
#include "dbaccess/sqlvalue.h"
#include "dbaccess/statement.h"
#include "dbaccess/text.h"
#include "dbaccess/transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>
#include <charconv>
#include <exception>
#include <optional>
#include <string_view>

namespace billing {

namespace {

constexpr int BlockRows = 500;

// Qt takes a write the system cut short (the disk filled up in the middle of it) for done without a
// reason; writing the rest again meets the system's error, and Qt keeps its text. Unbuffered, so that
// every write reaches the system here and none is left to a flush that would lose the reason.
bool writeAll(QSaveFile& file, const QByteArray& data)
{
    for (qint64 done = 0; done < data.size();) {
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// A text cell as csv::text() writes it, straight from the UTF-8 it was stored in: the characters that
// decide quoting and the formula's quote are all ASCII, so the bytes serve as well as the characters.
void appendText(QByteArray& out, std::string_view text)
{
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != text.npos;
    if (!formula && text.find_first_of(",\"\r\n") == text.npos) {
        out.append(text.data(), qsizetype(text.size()));
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Money as csv::value() writes it ("0.00" in the C locale): two decimals, '-' before a negative one.
void appendMoney(QByteArray& out, qint64 units)
{
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr;
    if (negative)
        out += '-';
    out.append(digits, end - digits);
    out += '.';
    out += char('0' + magnitude % 100 / 10);
    out += char('0' + magnitude % 10);
}

// How one exported column is read from the server's message. The kinds that are common in lists and
// simple to write (a VARCHAR text, an integer, money in a double) are written from the message's
// bytes; every other one goes through csv::value(), the one definition of the format.
class CellWriter
{
public:
    CellWriter(const db::Statement& statement, int source, const CsvColumn& column)
        : m_source(source), m_column(&column), m_sql(statement.column(source))
    {
        const unsigned t = m_sql.type;
        const bool text = column.type == db::FieldType::String || column.type == db::FieldType::Memo;
        if (t == SQL_VARYING && m_sql.charSet != db::charsetOctets && text)
            m_kind = Kind::Varying;
        else if ((t == SQL_LONG || t == SQL_INT64) && m_sql.scale == 0 &&
                 column.type == db::FieldType::Integer)
            m_kind = Kind::Integer;
        else if (t == SQL_DOUBLE && column.type == db::FieldType::Float &&
                 column.displayFormat == QLatin1String("0.00"))
            m_kind = Kind::Money;
    }

    void append(QByteArray& out, db::Cursor& cursor, const unsigned char* message) const
    {
        if (db::readAs<int16_t>(message + m_sql.nullOffset) != 0)
            return;
        const unsigned char* data = message + m_sql.offset;
        switch (m_kind) {
        case Kind::Varying: {
            const std::string_view text(reinterpret_cast<const char*>(data) + 2, db::readAs<uint16_t>(data));
            if (isAscii(text))
                appendText(out, text);
            else
                out += csv::value(*m_column, QString::fromUtf8(text.data(), qsizetype(text.size()))).toUtf8();
            return;
        }
        case Kind::Integer: {
            const qint64 n = m_sql.type == SQL_LONG ? db::readAs<int32_t>(data) : db::readAs<int64_t>(data);
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
            out.append(digits, end - digits);
            return;
        }
        case Kind::Money:
            if (const std::optional<qint64> units = db::decimalUnits(db::readAs<double>(data), 2)) {
                appendMoney(out, *units);
                return;
            }
            break;
        case Kind::Other:
            break;
        }
        out += csv::value(*m_column, cursor.messageValue(message, m_source)).toUtf8();
    }

private:
    enum class Kind
    {
        Varying,
        Integer,
        Money,
        Other
    };
    int m_source;
    const CsvColumn* m_column;
    db::Statement::Column m_sql;
    Kind m_kind = Kind::Other;
};

[[noreturn]] void throwNotWritten(const QString& fileName, const QSaveFile& file)
{
    throw db::Error(QCoreApplication::translate("billing", "Cannot write the file %1: %2")
                        .arg(fileName, file.errorString()));
}

} // namespace

namespace csv {

QString field(const QString& text)
{
    bool quote = false;
    for (const QChar ch : text) {
        if (ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString text(const QString& value)
{
    // A spreadsheet takes a cell that begins like this for a formula and runs it. The quote in front
    // makes it plain text there, as OWASP's advice on CSV injection says; the cell is quoted so that
    // the quote is seen as part of it.
    if (!value.isEmpty() && QStringView(u"=+-@\t\r").contains(value.front())) {
        QString quoted = u'\'' + value;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    }
    return field(value);
}

QString value(const CsvColumn& column, const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case db::FieldType::Integer:
        return QString::number(value.toLongLong());
    case db::FieldType::Float:
        if (column.displayFormat == QLatin1String("0.00"))
            return db::formatDecimal(value.toDouble(), 2, 2, QLocale::c());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case db::FieldType::Timestamp: {
        const QDateTime stamp = value.toDateTime();
        const QTime time = stamp.time();
        QString text = stamp.date().toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"));
        if (time.msec() != 0)
            text += time.toString(QStringLiteral(".zzz"));
        return text;
    }
    case db::FieldType::FixedChar:
        return csv::text(db::withoutTrailingBlanks(value.toString()));
    case db::FieldType::String:
    case db::FieldType::Memo:
        break;
    }
    return csv::text(value.toString());
}

QString line(const QStringList& fields)
{
    return fields.join(u',') + QStringLiteral("\r\n");
}

} // namespace csv

std::vector<CsvColumn> csvColumnsOf(const db::Query* query)
{
    std::vector<CsvColumn> columns;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::FieldDef& def = query->fieldDef(i);
        if (def.visible)
            columns.push_back({def.displayLabel, def.name, def.type, def.displayFormat});
    }
    return columns;
}

bool writeCsv(const QString& fileName, db::Connection* connection, const QString& sql,
              const db::Params& params, const std::vector<CsvColumn>& columns,
              const CsvBlockWritten& blockWritten)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwNotWritten(fileName, file);
    long long written = 0;
    bool stopped = false;
    try {
        // A read-only snapshot of its own: the file is the database at one moment, however long the
        // export takes and whatever other users change meanwhile.
        db::Transaction snapshot;
        snapshot.setConnection(connection);
        snapshot.setOptions({true, db::Transaction::Isolation::Snapshot, false});
        snapshot.start();
        db::Cursor cursor(&snapshot, sql, params);
        std::vector<CellWriter> cells;
        QStringList titles;
        for (const CsvColumn& column : columns) {
            const int index = cursor.columnIndex(column.column);
            if (index < 0)
                throw db::Error(
                    QCoreApplication::translate("billing", "Field '%1' not found").arg(column.column));
            cells.emplace_back(cursor.statement(), index, column);
            titles << csv::field(column.title);
        }
        QByteArray out = csv::line(titles).toUtf8();
        cursor.open();
        const auto writeRow = [&](const unsigned char* message) {
            for (size_t c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    out += ',';
                cells[c].append(out, cursor, message);
            }
            out += "\r\n";
        };
        while (const int rows = cursor.fetchMessages(BlockRows, writeRow)) {
            written += rows;
            if (!writeAll(file, out))
                throwNotWritten(fileName, file);
            out.resize(0); // keeps the block's room for the next
            if (blockWritten && !blockWritten(written)) {
                stopped = true;
                break;
            }
        }
        if (!stopped && !writeAll(file, out))
            throwNotWritten(fileName, file);
        cursor.close();
        snapshot.commit();
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (stopped) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throwNotWritten(fileName, file);
    return true;
}

} // namespace billing
