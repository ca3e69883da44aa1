#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace billing {

// A CSV file as a spreadsheet or this program wrote it, read whole: its cells, the line each record
// begins on (a quoted cell may hold line breaks), and how it was written.
struct CsvTable
{
    QString encoding; // "UTF-8" or "Windows-1252"
    QChar separator;  // ',', ';' or a tab
    std::vector<QStringList> records;
    std::vector<int> lines; // the first line of each record, counted from 1
};

// UTF-8 (with or without its byte order mark) when the bytes are valid UTF-8, else Windows-1252, as
// spreadsheets on Windows write it. The separator is the one of ',', ';' and tab that the first line
// holds most often outside quotes. Quoted cells as RFC 4180 has them; blank records are skipped.
CsvTable readCsv(const QByteArray& bytes);

} // namespace billing
