#pragma once

#include <QString>

namespace db {
class DatabaseError;
}

// The sentence in the user's language for a refusal of this program's database that a user can meet:
// the database's own exceptions (by name), the constraints (by name) and a row that another user
// changes at the same time. Empty where the program has no such sentence or speaks English, so that
// the server's own words are shown as they are.
QString ServerMessage(const db::DatabaseError& error);

// Lets the error box use ServerMessage for every error of the database.
void InstallServerMessages();
