/*
 * Turns a job of invoices into a PDF file, a PDF in memory or a print preview, with
 * TInvoicePainter doing the drawing in each case. Save and Bytes share writePdf and differ in the
 * device they hand it, while Preview paints onto the printer its dialog supplies. A failed write
 * to a file is thrown as an exception, whereas false means that the callback stopped the job. The
 * file dialog starts in a folder that is remembered for as long as the program runs.
 */
#include "printing/InvoicePdf.h"

#include "printing/InvoicePainter.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace {

// Kept for the run only: the program writes no settings of its own.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason)
{
    // Both values are filled in by one call, so a "%2" within the file name is not taken for the
    // place of the reason.
    throw std::runtime_error(TInvoicePdf::tr("The PDF file %1 could not be written: %2")
                                 .arg(QDir::toNativeSeparators(fileName), reason)
                                 .toStdString());
}

} // namespace

namespace {

// The pages of the job into the device; false when the callback cancelled.
bool writePdf(QIODevice* device, const QString& fileName, const TPrintJob& job,
              const std::function<bool(int)>& next, const QLocale& locale)
{
    QPdfWriter writer(device);
    // The layout and the resolution must be set before begin() opens the first page, because the
    // painter derives its measures from them.
    writer.setPageLayout(InvoicePageLayout(locale));
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Quillbrook"));
    writer.setTitle(job.size() == 1 ? TInvoicePdf::tr("Invoice %1").arg(job.front().number)
                                    : TInvoicePdf::tr("Invoices"));
    QPainter painter;
    if (!painter.begin(&writer))
        cannotWrite(fileName, TInvoicePdf::tr("the PDF writer did not start"));
    TInvoicePainter pages(&writer, &painter, locale);
    const bool complete = pages.paint(job, next);
    // Ending the painter completes the PDF in the device, so it has to happen before Save commits
    // the file or Bytes returns its data.
    painter.end();
    return complete;
}

} // namespace

bool TInvoicePdf::Save(const QString& fileName, const TPrintJob& job, const std::function<bool(int)>& next,
                       const QLocale& locale)
{
    // The pages go to a temporary file that replaces the target only on commit. A cancelled job or
    // an exception therefore leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(fileName, file.errorString());
    if (!writePdf(&file, fileName, job, next, locale)) {
        file.cancelWriting();
        return false;
    }
    // Errors from earlier writes also surface here, for instance a full disk.
    if (!file.commit())
        cannotWrite(fileName, file.errorString());
    return true;
}

QByteArray TInvoicePdf::Bytes(const TPrintJob& job, const QLocale& locale)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    // The result needs no check: without a callback, nothing can cancel the job.
    writePdf(&buffer, {}, job, {}, locale);
    return pdf;
}

QString TInvoicePdf::StartFolder()
{
    // The folder is checked at each call because it may have been removed since. The documents
    // folder comes next, then the home folder.
    if (lastFolder().isEmpty() || !QFileInfo(lastFolder()).isDir()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        lastFolder() = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }
    return lastFolder();
}

void TInvoicePdf::RememberFolder(const QString& folder)
{
    lastFolder() = folder;
}

void TInvoicePdf::Preview(QWidget* parent, const TPrintJob& job, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(InvoicePageLayout());
    printer.setDocName(documentName);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(tr("Print preview"));
    // The dialog asks for painting again whenever its page setup changes, and each time a new
    // painter starts counting at page 0. Holding the job by reference works because exec() returns
    // only after the dialog has closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&job](QPrinter* target) {
        QPainter painter(target);
        TInvoicePainter(target, &painter).paint(job);
    });
    dialog.exec();
}

QString TInvoicePdf::AskFileName(QWidget* parent, const QString& proposedName)
{
    const QString folder = StartFolder();
    QFileDialog dialog(parent, tr("Save as PDF"));
    dialog.setObjectName(QStringLiteral("SavePdfDialog"));
    // Qt's own dialog: the same on every desktop, and in the program's font.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("PDF files (*.pdf)"));
    // Appended when the name is typed without a suffix: "May" becomes "May.pdf".
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(folder);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    // Reached only after a file was accepted, so cancelling keeps the folder as it was.
    lastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}
