#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace ui {

// The locale's short date with the year in four digits ("18.07.2015", "7/18/2015"): a date on screen
// whose format is the program's own choice.
QString fullYearDateFormat(const QLocale& locale = QLocale());
QString dateText(const QDate& date, const QLocale& locale = QLocale());

} // namespace ui
