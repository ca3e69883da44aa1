#include "forms/csvexport.h"

#include "forms/application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProgressDialog>
#include <exception>
#include <optional>
#include <utility>

namespace ui {

namespace {

int progressDelayMs = 500;
std::function<void(long long)> blockWritten;

} // namespace

void setExportProgressDelay(int ms)
{
    progressDelayMs = ms;
}

void setExportBlockWritten(std::function<void(long long)> hook)
{
    blockWritten = std::move(hook);
}

QString askExportFile(QWidget* parent, const QString& title, const QStringList& filters,
                      const QString& proposedName, QString* chosenFilter)
{
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

bool runExport(QWidget* parent, const std::function<bool(const ExportBlockWritten&)>& write)
{
    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(Application::title());
    progress.setWindowModality(Qt::WindowModal);
    progress.setRange(0, 0);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setCancelButtonText(QCoreApplication::translate("ui::exportCsv", "Cancel"));
    progress.hide();
    // QProgressDialog shows itself on a timer of its own; it shows here only when we say so.
    progress.reset();
    progress.hide();

    // The dialog's events (its Cancel among them) are handled at the first block after the delay and
    // then every 50 ms, which costs a long export nothing; whether it was cancelled is looked at after
    // every block, so a cancel stops the export at the next one, however fast the rows come.
    QElapsedTimer running;
    running.start();
    std::optional<qint64> lastEvents;
    const ExportBlockWritten written = [&](long long rows) {
        const qint64 now = running.elapsed();
        if (now >= progressDelayMs && (!lastEvents || now - *lastEvents >= 50)) {
            lastEvents = now;
            if (!progress.isVisible()) {
                progress.show();
                progress.raise();
            }
            progress.setLabelText(
                QCoreApplication::translate("ui::exportCsv", "Exporting… rows written: %1").arg(rows));
            QCoreApplication::processEvents();
        }
        if (blockWritten)
            blockWritten(rows);
        return !progress.wasCanceled();
    };
    bool complete = false;
    try {
        complete = write(written);
    } catch (const std::exception& e) {
        progress.hide();
        showError(e);
        return false;
    }
    progress.hide();
    return complete;
}

} // namespace ui
