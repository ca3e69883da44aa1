/*
 * Works out the first and last day, both included, of the calendar period around a day, and maps
 * the kinds of period to their stored names and back.
 */
#include "RangePeriod.h"

DayRange CalendarPeriod(RangeFollows kind, QDate day)
{
    switch (kind) {
    case RangeFollows::Month: {
        const QDate first(day.year(), day.month(), 1);
        // Stepping back from the next month's first day gives the right length: February 2028 ends
        // on the 29th.
        return {first, first.addMonths(1).addDays(-1)};
    }
    case RangeFollows::Quarter: {
        // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7.
        const QDate first(day.year(), (day.month() - 1) / 3 * 3 + 1, 1);
        return {first, first.addMonths(3).addDays(-1)};
    }
    case RangeFollows::Year:
        return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
    case RangeFollows::Fixed:
        break;
    }
    return {day, day};
}

QString RangeFollowsName(RangeFollows kind)
{
    switch (kind) {
    case RangeFollows::Month:
        return QStringLiteral("month");
    case RangeFollows::Quarter:
        return QStringLiteral("quarter");
    case RangeFollows::Year:
        return QStringLiteral("year");
    case RangeFollows::Fixed:
        break;
    }
    return QStringLiteral("fixed");
}

RangeFollows RangeFollowsFromName(const QString& name)
{
    // A new kind must be added to this list too, or its name reads back as Fixed.
    for (RangeFollows kind : {RangeFollows::Month, RangeFollows::Quarter, RangeFollows::Year}) {
        if (name == RangeFollowsName(kind))
            return kind;
    }
    return RangeFollows::Fixed;
}
