/*
 * Loads Wine's copy of Tahoma when the system lists no such family, before the program font is
 * set, so that its name can be found.
 */
#include "ApplicationFont.h"

#include "forms/dialogparts.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>

void UseTahomaFont()
{
    const QString family = QStringLiteral("Tahoma");
    const QString wineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive) && QFile::exists(wineTahoma))
        QFontDatabase::addApplicationFont(wineTahoma);
    QApplication::setFont(ui::programFont());
}
