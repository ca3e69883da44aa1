#pragma once

// Installs the program's translation for the user's language and Qt's own for the texts of its
// standard dialogs. Without a translation for that language every text stays English.
void InstallTranslations();
