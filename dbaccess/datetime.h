#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>
#include <functional>

namespace db {

// The program's date-time value: days since 30 December 1899 00:00, the fraction being the time of day.
using DateTime = double;

// An SQL timestamp as the program hands it to the database.
struct SqlTimestamp
{
    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t fraction = 0; // milliseconds

    bool operator==(const SqlTimestamp&) const = default;
};

// Conversions round to the nearest millisecond. Timestamps carry no time zone: a QDateTime made here
// uses Qt::UTC as a plain "wall clock" value, so that no daylight-saving gap can move it.
DateTime toDateTime(const SqlTimestamp& ts);
SqlTimestamp toSqlTimestamp(DateTime value);
DateTime toDateTime(const QDateTime& value);
QDateTime toQDateTime(DateTime value);
QDateTime toQDateTime(const SqlTimestamp& ts);
SqlTimestamp toSqlTimestamp(const QDateTime& value);

DateTime dateOf(DateTime value); // the whole-day part (midnight)
DateTime timeOf(DateTime value); // the fraction of the day
DateTime encodeDate(int year, int month, int day);
DateTime encodeTime(int hour, int minute, int second, int msec);
DateTime now(); // the local date and time
// Where now() reads the local date and time; an empty function restores the system's clock. For tests,
// which must not depend on the day they run.
void setClock(std::function<QDateTime()> clock);

} // namespace db

Q_DECLARE_METATYPE(db::SqlTimestamp)
