/*
 * Formats dates by the locale's short pattern, with a two-digit year widened to four.
 */
#include "forms/datetext.h"

namespace ui {

QString fullYearDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "yyyy" holds "yy" twice and would grow to eight letters; "dd.MM.yy" becomes "dd.MM.yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString dateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, fullYearDateFormat(locale));
}

} // namespace ui
