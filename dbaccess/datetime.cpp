/*
 * Converts date-times between a day-count double, SqlTimestamp and QDateTime. The double forms go
 * through split() and join(), which share one rule for dates before the base day, while
 * SqlTimestamp and QDateTime convert to each other field by field. now() reads a replaceable clock
 * and feeds the same conversions.
 */
#include "datetime.h"

#include <cmath>
#include <utility>

namespace db {

namespace {
constexpr qint64 msecPerDay = 86400000;
const qint64 baseJulianDay = QDate(1899, 12, 30).toJulianDay();

// Days and milliseconds of the day, rounded to the nearest millisecond. As in the classic day-count
// format, a negative value still counts its fraction forward from its day's midnight.
void split(DateTime value, qint64& days, qint64& msec)
{
    // Truncating, not flooring, keeps the day of a negative value: -1.25 gives day -1 and 21600000
    // ms, so 06:00 on 29 December 1899.
    double whole = std::trunc(value);
    msec = std::llround(std::fabs(value - whole) * double(msecPerDay));
    days = qint64(whole);
    // Rounding can fill the whole day: 1.9999999999 gives 86400000 ms, which becomes day 2 at
    // midnight. Callers rely on msec staying below a day.
    if (msec >= msecPerDay) {
        msec -= msecPerDay;
        days += value < 0 ? -1 : 1;
    }
}

// Inverse of split(): the time moves a negative day away from zero, so day -2 at 06:00 is -2.25,
// not -1.75.
DateTime join(qint64 days, qint64 msec)
{
    double frac = double(msec) / double(msecPerDay);
    return days < 0 ? double(days) - frac : double(days) + frac;
}
} // namespace

DateTime toDateTime(const SqlTimestamp& ts)
{
    QDate date(ts.year, ts.month, ts.day);
    // An invalid date, such as that of a default SqlTimestamp, counts as day 0 and the time is
    // still added.
    qint64 days = date.isValid() ? date.toJulianDay() - baseJulianDay : 0;
    qint64 msec = ((qint64(ts.hour) * 60 + ts.minute) * 60 + ts.second) * 1000 + ts.fraction;
    return join(days, msec);
}

SqlTimestamp toSqlTimestamp(DateTime value)
{
    qint64 days, msec;
    split(value, days, msec);
    QDate date = QDate::fromJulianDay(baseJulianDay + days);
    SqlTimestamp ts;
    ts.year = int16_t(date.year());
    ts.month = uint16_t(date.month());
    ts.day = uint16_t(date.day());
    // The hour needs no modulo because split() keeps msec under one day; 45296789 gives 12:34:56
    // and 789.
    ts.hour = uint16_t(msec / 3600000);
    ts.minute = uint16_t(msec / 60000 % 60);
    ts.second = uint16_t(msec / 1000 % 60);
    ts.fraction = uint32_t(msec % 1000);
    return ts;
}

DateTime toDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return 0;
    qint64 days = value.date().toJulianDay() - baseJulianDay;
    return join(days, value.time().msecsSinceStartOfDay());
}

QDateTime toQDateTime(DateTime value)
{
    qint64 days, msec;
    split(value, days, msec);
    return QDateTime(QDate::fromJulianDay(baseJulianDay + days), QTime::fromMSecsSinceStartOfDay(int(msec)),
                     Qt::UTC);
}

QDateTime toQDateTime(const SqlTimestamp& ts)
{
    return QDateTime(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second, int(ts.fraction)),
                     Qt::UTC);
}

SqlTimestamp toSqlTimestamp(const QDateTime& value)
{
    SqlTimestamp ts;
    if (!value.isValid())
        return toSqlTimestamp(0.0);
    ts.year = int16_t(value.date().year());
    ts.month = uint16_t(value.date().month());
    ts.day = uint16_t(value.date().day());
    ts.hour = uint16_t(value.time().hour());
    ts.minute = uint16_t(value.time().minute());
    ts.second = uint16_t(value.time().second());
    ts.fraction = uint32_t(value.time().msec());
    return ts;
}

DateTime dateOf(DateTime value)
{
    return std::trunc(value);
}

DateTime timeOf(DateTime value)
{
    // The absolute value makes -1.25 yield 0.25, the same 06:00 that split() reads.
    return std::fabs(value - std::trunc(value));
}

DateTime encodeDate(int year, int month, int day)
{
    return double(QDate(year, month, day).toJulianDay() - baseJulianDay);
}

DateTime encodeTime(int hour, int minute, int second, int msec)
{
    return double(((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec) / double(msecPerDay);
}

namespace {

std::function<QDateTime()>& clock()
{
    // Built on first use, and empty until setClock() fills it.
    static std::function<QDateTime()> source;
    return source;
}

} // namespace

void setClock(std::function<QDateTime()> source)
{
    clock() = std::move(source);
}

DateTime now()
{
    const QDateTime local = clock() ? clock()() : QDateTime::currentDateTime();
    // Relabels the local wall-clock reading as UTC without shifting it.
    return toDateTime(QDateTime(local.date(), local.time(), Qt::UTC));
}

} // namespace db
