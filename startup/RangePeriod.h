#pragma once

#include <QDate>
#include <QString>

// What the operating range of dates follows from one start to the next: the calendar period around
// today, or the dates the user chose.
enum class RangeFollows
{
    Fixed,
    Month,
    Quarter,
    Year,
};

struct DayRange
{
    QDate begin;
    QDate end;
    bool operator==(const DayRange&) const = default;
};

// The month, quarter or year that holds the day; for Fixed, the day alone.
DayRange CalendarPeriod(RangeFollows kind, QDate day);

// The names kept in the settings file; an unknown name is Fixed.
QString RangeFollowsName(RangeFollows kind);
RangeFollows RangeFollowsFromName(const QString& name);
