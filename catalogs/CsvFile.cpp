/*
 * Writes the rows of a statement to a CSV file inside an export run, which supplies the callback
 * that the writer gets for its written blocks.
 */
#include "catalogs/CsvFile.h"

#include "forms/csvexport.h"
#include "startup/dMain.h"

#include <QLocale>

bool ExportCsvFile(QWidget* AParent, const QString& AFileName, const QString& ASql, const db::Params& AParams,
                   const std::vector<billing::CsvColumn>& AColumns)
{
    return ui::runExport(AParent, [&](const ui::ExportBlockWritten& written) {
        // dmMain is used unchecked, so it must exist by now.
        return billing::writeCsv(AFileName, dmMain->FDConnection, ASql, AParams, AColumns, written,
                                 billing::CsvFormat::forLocale(QLocale()));
    });
}
