#pragma once

#include "billing/csv.h"

#include <QString>
#include <vector>

class QWidget;

namespace db {
class Params;
}

// A list's export as the user runs it, from a catalog or the register: the rows of the statement in
// dmMain's connection written to the file in the user's locale's format, with the export's progress
// dialog and error box. False when cancelled or refused (shown).
bool ExportCsvFile(QWidget* AParent, const QString& AFileName, const QString& ASql, const db::Params& AParams,
                   const std::vector<billing::CsvColumn>& AColumns);
