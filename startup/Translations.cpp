/*
 * Loads one translator for the program's texts and one for Qt's, each from the first folder that
 * has a file for the default locale, and then sets up the database's sentences. The application
 * object must exist first, as it owns the translators.
 */
#include "Translations.h"

#include "ServerMessages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool install(const QString& name, const QStringList& dirs)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& dir : dirs) {
        // For the locale de_AT, load tries quillbrook_de_AT before quillbrook_de.
        if (translator->load(QLocale(), name, QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace

void InstallTranslations()
{
    // An installed translation beside the program's data comes before the one built into it.
    install(QStringLiteral("quillbrook"),
            {QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillbrook/translations"),
             QStringLiteral(":/i18n")});
    install(QStringLiteral("qtbase"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    InstallServerMessages();
}
