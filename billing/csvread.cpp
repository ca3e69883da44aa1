/*
 * Turns the bytes of a CSV file into records of cells in three steps: decode them to text, choose
 * the separator, then walk the characters once. Each step needs the result of the one before. The
 * walk keeps its state in a few locals that the endRecord lambda shares, and every finished record
 * is stored together with its starting line, so the two vectors stay the same length.
 */
#include "billing/csvread.h"

#include <QStringDecoder>
#include <array>

namespace billing {

namespace {

// Windows-1252's characters at 0x80..0x9F, where it differs from Latin-1; 0 for the five it leaves out.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// One byte gives one character: 0x80 becomes U+20AC through the table, 0xE9 stays U+00E9. The five
// bytes the table leaves out keep their own value, so this decoding cannot fail.
QString fromWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // char may be signed; without the cast 0x80 would be negative and miss the range test.
        const auto b = static_cast<unsigned char>(c);
        const char16_t high = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : 0;
        text += QChar(high ? high : char16_t(b));
    }
    return text;
}

QChar separatorOf(const QString& text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        // A doubled quote toggles twice and so leaves the state as it was.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++comma;
        else if (!quoted && c == u';')
            ++semicolon;
        else if (!quoted && c == u'\t')
            ++tab;
    }
    // Ties go to the comma first, then to the semicolon: "a;b;c,d" has two semicolons against one
    // comma and gives ';', "a;b,c" gives ','.
    if (semicolon > comma && semicolon >= tab)
        return u';';
    if (tab > comma && tab > semicolon)
        return u'\t';
    return u',';
}

} // namespace

CsvTable readCsv(const QByteArray& bytes)
{
    CsvTable table;
    // Stateless makes a sequence cut off at the end of the bytes an error too, not a remainder
    // kept for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    table.encoding = QStringLiteral("UTF-8");
    if (utf8.hasError()) {
        text = fromWindows1252(bytes);
        table.encoding = QStringLiteral("Windows-1252");
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    table.separator = separatorOf(text);

    QStringList record;
    QString cell;
    bool quoted = false, cellStarted = false;
    int line = 1, recordLine = 1;
    const auto endRecord = [&] {
        record << cell;
        // A line holding just "" has cellStarted set and is kept as a record of one empty cell.
        const bool blank = record.size() == 1 && record.front().isEmpty() && !cellStarted;
        if (!blank) {
            table.records.push_back(record);
            table.lines.push_back(recordLine);
        }
        record.clear();
        cell.clear();
        cellStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // Counting line feeds alone makes a CR LF inside a cell one line.
                if (c == u'\n')
                    ++line;
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
            cellStarted = true;
        } else if (c == table.separator) {
            record << cell;
            cell.clear();
            cellStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRecord();
            recordLine = ++line;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    // The last record may lack a line break; after a final line break nothing is pending and no
    // extra record is added.
    if (cellStarted || !cell.isEmpty() || !record.isEmpty())
        endRecord();
    return table;
}

} // namespace billing
