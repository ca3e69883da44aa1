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
void appendText(QByteArray& out, std::string_view text, char separator)
{
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != text.npos;
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    if (!formula && text.find_first_of(special) == text.npos) {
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
void appendMoney(QByteArray& out, qint64 units, char decimalPoint)
{
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 100).ptr;
    if (negative)
        out += '-';
    out.append(digits, end - digits);
    out += decimalPoint;
    out += char('0' + magnitude % 100 / 10);
    out += char('0' + magnitude % 10);
}

// How one exported column is read from the server's message. The kinds that are common in lists and
// simple to write (a VARCHAR text, an integer, money in a double) are written from the message's
// bytes; every other one goes through csv::value(), the one definition of the format.
class CellWriter
{
public:
    CellWriter(const db::Statement& statement, int source, const CsvColumn& column, const CsvFormat& format)
        : m_source(source), m_column(&column), m_format(&format), m_sql(statement.column(source))
    {
        const unsigned t = m_sql.type;
        const bool text = column.type == db::FieldType::String || column.type == db::FieldType::Memo;
        const bool shown = format.shownValues && !column.valueTexts.isEmpty();
        if (t == SQL_VARYING && m_sql.charSet != db::charsetOctets && text && !shown)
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
                appendText(out, text, char(m_format->separator.unicode()));
            else
                out +=
                    csv::value(*m_column, QString::fromUtf8(text.data(), qsizetype(text.size())), *m_format)
                        .toUtf8();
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
                appendMoney(out, *units, char(m_format->decimalPoint.unicode()));
                return;
            }
            break;
        case Kind::Other:
            break;
        }
        out += csv::value(*m_column, cursor.messageValue(message, m_source), *m_format).toUtf8();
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
    const CsvFormat* m_format;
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

QString field(const QString& stored, QChar separator)
{
    // A field that opens a right-to-left override would turn the rest of the line round in a viewer.
    const QString text = db::closedDirectionControls(stored);
    bool quote = false;
    for (const QChar ch : text) {
        if (ch == separator || ch == u'"' || ch == u'\r' || ch == u'\n') {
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

QString text(const QString& value, QChar separator)
{
    // A spreadsheet takes a cell that begins like this for a formula and runs it. The quote in front
    // makes it plain text there, as OWASP's advice on CSV injection says; the cell is quoted so that
    // the quote is seen as part of it.
    if (!value.isEmpty() && QStringView(u"=+-@\t\r").contains(value.front())) {
        QString quoted = u'\'' + value;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    }
    return field(value, separator);
}

QString value(const CsvColumn& column, const QVariant& value, const CsvFormat& format)
{
    if (value.isNull())
        return {};
    const auto withDecimalPoint = [&](QString number) {
        if (format.decimalPoint != u'.')
            number.replace(u'.', format.decimalPoint);
        return number;
    };
    switch (column.type) {
    case db::FieldType::Integer:
        return QString::number(value.toLongLong());
    case db::FieldType::Float:
        if (column.displayFormat == QLatin1String("0.00"))
            return withDecimalPoint(db::formatDecimal(value.toDouble(), 2, 2, QLocale::c()));
        return withDecimalPoint(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
    case db::FieldType::Timestamp: {
        const QDateTime stamp = value.toDateTime();
        const QTime time = stamp.time();
        QString text = format.dateFormat.isEmpty()
                           ? stamp.date().toString(Qt::ISODate) + u'T'
                           : QLocale::c().toString(stamp.date(), format.dateFormat) + u' ';
        text += time.toString(QStringLiteral("HH:mm:ss"));
        if (time.msec() != 0)
            text += withDecimalPoint(time.toString(QStringLiteral(".zzz")));
        return text;
    }
    case db::FieldType::FixedChar:
    case db::FieldType::String:
    case db::FieldType::Memo:
        break;
    }
    QString text = value.toString();
    if (column.type == db::FieldType::FixedChar)
        text = db::withoutTrailingBlanks(text);
    if (format.shownValues) {
        for (const auto& [stored, shown] : column.valueTexts) {
            if (stored == text) {
                text = shown;
                break;
            }
        }
    }
    return csv::text(text, format.separator);
}

QString line(const QStringList& fields, QChar separator)
{
    return fields.join(separator) + QStringLiteral("\r\n");
}

} // namespace csv

CsvFormat CsvFormat::forLocale(const QLocale& locale)
{
    if (locale.decimalPoint() != QLatin1String(","))
        return {};
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Only the year's digits are added: a spreadsheet reads the order of day and month as the locale has it.
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return {u';', u',', date, true};
}
std::vector<CsvColumn> csvColumnsOf(const db::Query* query)
{
    std::vector<CsvColumn> columns;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::FieldDef& def = query->fieldDef(i);
        if (def.visible)
            columns.push_back({def.displayLabel, def.name, def.type, def.displayFormat, def.valueTexts});
    }
    return columns;
}

bool writeCsv(const QString& fileName, db::Connection* connection, const QString& sql,
              const db::Params& params, const std::vector<CsvColumn>& columns,
              const CsvBlockWritten& blockWritten, const CsvFormat& format)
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
            cells.emplace_back(cursor.statement(), index, column, format);
            titles << csv::field(column.title, format.separator);
        }
        QByteArray out = csv::line(titles, format.separator).toUtf8();
        cursor.open();
        const auto writeRow = [&](const unsigned char* message) {
            for (size_t c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    out += char(format.separator.unicode());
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
