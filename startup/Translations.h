#pragma once

// Installs the program's translation for the user's language and Qt's own for the texts of its
// standard dialogs, and the sentences for the database's refusals. Without a translation for that
// language every text stays English, the database's refusals in the server's words.
void InstallTranslations();
