#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

// The export's save dialog ("ExportDialog"): a file to write, the proposed name selected, among the
// given file types; the chosen type in *chosenFilter when asked for. Empty when the user cancels.
QString askExportFile(QWidget* parent, const QString& title, const QStringList& filters,
                      const QString& proposedName, QString* chosenFilter = nullptr);

// Called by an export after each block of rows it wrote, with the number written so far; false when
// the user cancelled, and the export then stops and leaves no file.
using ExportBlockWritten = std::function<bool(long long)>;
// Runs an export as the user sees it: after a moment a progress dialog with Cancel shows the rows
// written; an error is shown in the error box. The write returns false when it stopped at a cancel.
// True when written.
bool runExport(QWidget* parent, const std::function<bool(const ExportBlockWritten&)>& write);

// How long the export runs before its progress dialog shows; tests make it 0.
void setExportProgressDelay(int ms);
// Called after each block of rows is written, with the number of rows written so far, before the
// export looks whether it was cancelled; tests change the database there, in the middle of an
// export, or hold it there until they have pressed Cancel. None by default.
void setExportBlockWritten(std::function<void(long long)> hook);

} // namespace ui
