#pragma once

#include "dbaccess/field.h"

#include <QList>
#include <QLocale>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace db {
class Connection;
class Params;
class Query;
} // namespace db

namespace billing {

// One column of an exported list: the title of its header cell, the statement's column it reads and
// how its values are written.
struct CsvColumn
{
    QString title;
    QString column;
    db::FieldType type = db::FieldType::String;
    QString displayFormat;
    // The stored values and the texts a user reads for them ("Yes" and "Ja"), for a local file.
    QList<QPair<QString, QString>> valueTexts = {};
};

// How a file's cells are written. The plain format is the one described below; a local one is what a
// spreadsheet of a locale with a decimal comma opens into columns: ";" between cells, the decimal
// comma, dates as the locale writes them with four-digit years, and stored values such as "Yes" in the
// words the user reads in the program.
struct CsvFormat
{
    QChar separator = u',';
    QChar decimalPoint = u'.';
    QString dateFormat; // empty: ISO 8601
    bool shownValues = false;

    // Local when the locale writes numbers with a decimal comma; the plain format otherwise.
    static CsvFormat forLocale(const QLocale& locale);
    bool isPlain() const { return separator == u','; }
};

// A CSV file as spreadsheets and scripts read it unchanged: UTF-8, comma separated, fields quoted
// as RFC 4180 says when they hold a comma, a quote or a line break, lines ended by CR LF; numbers
// with a decimal point and no thousands separators, money with two decimals; date-times in ISO 8601.
namespace csv {
QString field(const QString& text, QChar separator = u',');
// A text cell: as field(), and one that a spreadsheet would read as a formula (it begins with "=", "+",
// "-", "@", a tab or a carriage return) gets a single quote in front, inside the quoted cell. Numbers
// are written by value() and never changed so.
QString text(const QString& value, QChar separator = u',');
QString value(const CsvColumn& column, const QVariant& value, const CsvFormat& format = {});
QString line(const QStringList& fields, QChar separator = u',');
} // namespace csv

// The visible fields of a list query, titled with their display labels, in field order.
std::vector<CsvColumn> csvColumnsOf(const db::Query* query);

// Called after each block of rows is written, with the number of rows written so far; false stops
// the writing.
using CsvBlockWritten = std::function<bool(long long)>;

// Writes the rows of the statement, read by a cursor of its own in a read-only snapshot transaction of
// its own on the connection, to the file, with a header line of the column titles. Rows are streamed:
// none is kept. The file appears only when everything was written: a stop or an error leaves no file
// (and an existing one as it was). Errors are thrown; false when stopped.
bool writeCsv(const QString& fileName, db::Connection* connection, const QString& sql,
              const db::Params& params, const std::vector<CsvColumn>& columns,
              const CsvBlockWritten& blockWritten = {}, const CsvFormat& format = {});

} // namespace billing
