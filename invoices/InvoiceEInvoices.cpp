/*
 * Saves invoices and credit notes as electronic invoice files, either one document or the writable
 * ones of a range. Both commands ask for a format and a destination, deal with drafts that are not
 * yet issued, and then hand each document to one shared writer. The single export checks first,
 * issues, and reads the invoice again so that the file holds its issued state. The range export
 * works on a list read once and refreshes just the drafts it issued. What a document lacks stops
 * the single export with an exception, while the range export gathers it for a report at the end.
 */
#include "invoices/Invoice.h"

#include "billing/einvoice.h"
#include "forms/writtennotice.h"
#include "printing/InvoicePdf.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>
#include <stdexcept>

// The electronic invoices: one invoice, or every invoice of the range, as XRechnung or Factur-X.

namespace {

// The order counts: the dialogs list the file types in this order and turn the chosen position
// back into a format. The first entry is also the preselected one and the fallback.
constexpr billing::EInvoiceFormat EInvoiceFormats[] = {billing::EInvoiceFormat::XRechnungCii,
                                                       billing::EInvoiceFormat::XRechnungUbl,
                                                       billing::EInvoiceFormat::FacturX};

// Position i of the list belongs to EInvoiceFormats[i]. Filtering or sorting here would make the
// dialogs return the wrong format.
QStringList eInvoiceFileTypes()
{
    QStringList types;
    for (const billing::EInvoiceFormat format : EInvoiceFormats)
        types << billing::eInvoiceFileType(format);
    return types;
}

// Factur-X is a PDF that carries its XML inside, while both XRechnung syntaxes are bare XML.
QString suffixOf(billing::EInvoiceFormat format)
{
    return format == billing::EInvoiceFormat::FacturX ? QStringLiteral("pdf") : QStringLiteral("xml");
}

// The save dialog of one e-invoice: its type chosen among the three, the proposed name following it.
// Empty when the user cancels.
QString askEInvoiceFile(QWidget* parent, const billing::Document& document, billing::EInvoiceFormat* format)
{
    QFileDialog dialog(parent, TInvoiceForm::tr("Save as e-invoice"));
    dialog.setObjectName(QStringLiteral("EInvoiceDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList types = eInvoiceFileTypes();
    dialog.setNameFilters(types);
    dialog.setDirectory(TInvoicePdf::StartFolder());
    // An unknown type gives index -1, which max turns into 0, the first format; the third type
    // gives 2 and so Factur-X with the suffix pdf. Each call replaces the name in the dialog,
    // including one typed by the user.
    const auto propose = [&](const QString& type) {
        const billing::EInvoiceFormat chosen = EInvoiceFormats[std::max<qsizetype>(0, types.indexOf(type))];
        dialog.setDefaultSuffix(suffixOf(chosen));
        dialog.selectFile(billing::eInvoiceFileName(document, chosen));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, propose);
    dialog.selectNameFilter(types.first());
    // Selecting the filter from code does not emit filterSelected, so the first proposal is made
    // by hand.
    propose(types.first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    *format = EInvoiceFormats[std::max<qsizetype>(0, types.indexOf(dialog.selectedNameFilter()))];
    const QString chosen = dialog.selectedFiles().first();
    TInvoicePdf::RememberFolder(QFileInfo(chosen).absolutePath());
    return chosen;
}

// The type of the range's files, then their folder. Empty when the user cancels either.
QString askEInvoiceFolder(QWidget* parent, billing::EInvoiceFormat* format)
{
    QInputDialog type(parent);
    type.setObjectName(QStringLiteral("EInvoiceTypeDialog"));
    type.setWindowTitle(TInvoiceForm::tr("Save range as e-invoices"));
    type.setLabelText(TInvoiceForm::tr("Type of the files:"));
    type.setComboBoxItems(eInvoiceFileTypes());
    // Without free text the answer is one of the listed types, so its index can be found below.
    type.setComboBoxEditable(false);
    if (type.exec() != QDialog::Accepted)
        return {};
    *format = EInvoiceFormats[std::max<qsizetype>(0, eInvoiceFileTypes().indexOf(type.textValue()))];
    QFileDialog dialog(parent, TInvoiceForm::tr("Folder for the e-invoices"));
    dialog.setObjectName(QStringLiteral("EInvoiceFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(TInvoicePdf::StartFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    TInvoicePdf::RememberFolder(chosen);
    return chosen;
}

// The range export also uses this text to recognise its drafts, so it has to tell the documents of
// one range apart.
QString documentName(const billing::Document& document)
{
    return document.type == billing::DocumentType::CreditNote
               ? TInvoiceForm::tr("Credit note %1").arg(document.number)
               : TInvoiceForm::tr("Invoice %1").arg(document.number);
}

QString listed(const QStringList& items)
{
    QStringList lines;
    for (const QString& item : items)
        lines << QStringLiteral("\u2022 ") + item;
    return lines.join(QLatin1Char('\n'));
}

// The message is the document's name followed by one bullet for each missing item, encoded as
// UTF-8 by toStdString.
[[noreturn]] void throwMissing(const billing::Document& document, const QStringList& missing)
{
    throw std::runtime_error(
        (TInvoiceForm::tr("%1 cannot be written as an e-invoice:").arg(documentName(document)) +
         QLatin1Char('\n') + listed(missing))
            .toStdString());
}

// Returns quietly when nothing is missing. The answer depends on the format, so a document has to
// be checked against the one it will be written in.
void checkEInvoice(const billing::Document& document, billing::EInvoiceFormat format)
{
    if (const QStringList missing = billing::missingForEInvoice(document, format); !missing.isEmpty())
        throwMissing(document, missing);
}

// The file of one document, complete or not at all.
void writeEInvoiceFile(const billing::Document& document, billing::EInvoiceFormat format,
                       const QString& fileName)
{
    // The content is built completely in memory before the file is opened, so an error while
    // building it leaves an existing file untouched.
    QByteArray bytes;
    // The printed part shows the document as it was sent: a payment recorded after issue is not on it.
    billing::Document sent = document;
    // The prepaid amount decides. Issued with 0 prepaid and paid later, the copy becomes unpaid
    // and loses its payment date; issued with 50 prepaid, it counts as paid and keeps the date.
    // Drafts and documents without a prepaid value pass unchanged, and the caller's document is
    // not altered.
    if (sent.issued && sent.prepaid) {
        sent.paid = *sent.prepaid != billing::Amount();
        if (!sent.paid)
            sent.paidDate = {};
    }
    // Factur-X alone needs the printed PDF, as a job of this one document; the XML formats get an
    // empty array.
    try {
        bytes = billing::writeEInvoice(
            sent, format,
            format == billing::EInvoiceFormat::FacturX ? TInvoicePdf::Bytes(TPrintJob{sent}) : QByteArray());
    } catch (const billing::EInvoiceError& e) {
        // The writer's own findings end in the same message as those of checkEInvoice, with the
        // document named.
        throwMissing(document, e.missing());
    }
    // QSaveFile writes to a temporary file and replaces the target at commit. If opening, a short
    // write or the commit fails, the temporary file is dropped and an earlier file of that name
    // stays.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(TInvoiceForm::tr("The file %1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(fileName), file.errorString())
                                     .toStdString());
}

} // namespace

QString TInvoiceForm::SavedAsText(const billing::Document& document, const QString& fileName)
{
    return tr("%1 saved as %2").arg(documentName(document), ui::shownPath(fileName));
}

void TInvoiceForm::actEInvoiceExecute(QObject*)
{
    const int id = currentInvoiceId();
    const TPrintJob job = readOneInvoice(id);
    billing::EInvoiceFormat format = billing::EInvoiceFormat::XRechnungCii;
    const QString fileName = askEInvoiceFile(this, job.front(), &format);
    if (fileName.isEmpty())
        return;
    // Issuing keeps the customer's and the company's details as they are now: what is missing is
    // said before the invoice is issued, while it can still be entered. A public buyer's missing
    // reference is asked for with the issuing.
    billing::Document checked = job.front();
    // The placeholder keeps the check from reporting the reference too early. It lives in this
    // copy alone: the file is written from the invoice as SaveEInvoice reads it again. A reference
    // of blanks counts as missing.
    if (!checked.issued && checked.publicBuyer && checked.buyerReference.trimmed().isEmpty())
        checked.buyerReference = QStringLiteral("?");
    checkEInvoice(checked, format);
    // The order of the operands matters: nothing is saved unless issuing returned true, and
    // nothing is announced unless the file was written.
    if (IssueBeforeSending(job.front()) && SaveEInvoice(id, format, fileName))
        ui::announceWritten(SavedAsText(job.front(), fileName), fileName);
}

void TInvoiceForm::actRangeEInvoiceExecute(QObject*)
{
    // Read once, as the range's PDF is.
    const TPrintJob job = readRange();
    billing::EInvoiceFormat format = billing::EInvoiceFormat::XRechnungCii;
    const QString folder = askEInvoiceFolder(this, &format);
    // Used only after a true result, which means that at least one file was written.
    int count = 0;
    if (!folder.isEmpty() && SaveRangeEInvoices(format, folder, job, &count))
        ui::announceWritten(
            count == 1
                ? tr("1 e-invoice saved in %1").arg(ui::shownPath(folder))
                : tr("%1 e-invoices saved in %2").arg(QLocale().toString(count), ui::shownPath(folder)),
            folder);
}

// Reads the invoice anew, so that a draft issued a moment ago is written as issued. Failures leave
// as exceptions; the result is true whenever the call returns.
bool TInvoiceForm::SaveEInvoice(int invoiceId, billing::EInvoiceFormat format, const QString& fileName)
{
    writeEInvoiceFile(readOneInvoice(invoiceId).front(), format, fileName);
    return true;
}

bool TInvoiceForm::SaveRangeEInvoices(billing::EInvoiceFormat format, const QString& folder, int* ACount)
{
    return SaveRangeEInvoices(format, folder, readRange(), ACount);
}

// The job is taken by value because issued drafts are replaced in it. The result is false after a
// cancel, a failed issue or when no document could be written. ACount is set only when the run
// reaches its end, even if the count is 0.
bool TInvoiceForm::SaveRangeEInvoices(billing::EInvoiceFormat format, const QString& folder,
                                      std::vector<billing::Document> job, int* ACount)
{
    // What is sent is issued first, as a single e-invoice is: one question for every draft of the
    // range. A draft left unissued is left out, and so is one of a public buyer that lacks its
    // reference (which the single export asks for).
    QStringList drafts;
    // A draft without lines is not offered for issuing either; it ends up in the report of
    // documents not written.
    for (const billing::Document& document : job) {
        if (!document.issued && !document.lines.empty() &&
            !(document.publicBuyer && document.buyerReference.trimmed().isEmpty()))
            drafts << documentName(document);
    }
    bool issue = false;
    if (!drafts.isEmpty()) {
        QMessageBox box(QMessageBox::Question, tr("Save range as e-invoices"),
                        tr("These drafts are sent only once they are issued:") + QLatin1Char('\n') +
                            listed(drafts) + QStringLiteral("\n\n") +
                            tr("Issue them now? Once issued they can no longer be changed. No leaves them "
                               "out."),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("RangeIssueQuestion"));
        // Issuing cannot be undone, so the Enter key must not trigger it. Cancel, also by Escape,
        // ends the whole export, while No goes on without the drafts.
        box.setDefaultButton(QMessageBox::Cancel);
        const int answer = box.exec();
        if (answer != QMessageBox::Yes && answer != QMessageBox::No)
            return false;
        issue = answer == QMessageBox::Yes;
    }
    if (issue) {
        // All of them or none: one transaction.
        if (!WriteChange(
                [&] {
                    // The names collected for the question select the drafts, so exactly what the
                    // user was shown is issued.
                    for (const billing::Document& document : job) {
                        if (!document.issued && drafts.contains(documentName(document)))
                            IssueInWrite(document, QString());
                    }
                },
                {qryInvoice}))
            return false;
        // Only the drafts just issued are read again, as issued: the rest of the range is as the
        // command read it.
        for (billing::Document& document : job) {
            // The list still holds the state from before issuing, so this test finds the same
            // drafts as the one in the transaction.
            if (!document.issued && drafts.contains(documentName(document)))
                document = readOneInvoice(document.id).front();
        }
    }
    QStringList lacking;
    // These pointers lead into job, which must not grow, shrink or be reordered from here on.
    std::vector<const billing::Document*> writable;
    for (const billing::Document& document : job) {
        // The format's own requirements come first. The draft's reason is added only when they are
        // met, so a draft always has an entry and never becomes writable.
        QStringList missing = billing::missingForEInvoice(document, format);
        if (!document.issued && missing.isEmpty())
            missing << (document.publicBuyer && document.buyerReference.trimmed().isEmpty()
                            ? tr("It is a draft for a public buyer without the buyer reference: save it as "
                                 "an e-invoice on its own, which asks for the reference.")
                            : tr("It is a draft and was not issued: issue it to send it."));
        if (missing.isEmpty())
            writable.push_back(&document);
        else
            lacking << documentName(document) + QLatin1Char('\n') + listed(missing);
    }
    const int count = int(writable.size());
    QProgressDialog progress(tr("Writing the invoices\u2026"), tr("Cancel"), 0, count, this);
    SetUpRangeProgress(progress, QStringLiteral("RangeEInvoiceProgress"), tr("Save range as e-invoices"));
    const QDir dir(folder);
    for (int i = 0; i < count; ++i) {
        // A cancel takes effect before the next file; files already written stay in the folder.
        if (progress.wasCanceled()) {
            progress.reset();
            return false;
        }
        const billing::Document& document = *writable[size_t(i)];
        // The name comes from the document and the format, and an existing file of that name in
        // the folder is replaced.
        writeEInvoiceFile(document, format, dir.filePath(billing::eInvoiceFileName(document, format)));
        progress.setValue(i + 1);
    }
    // Read before reset, which clears the cancelled flag of a QProgressDialog.
    const bool complete = !progress.wasCanceled();
    progress.reset();
    if (!complete)
        return false;
    // Of five documents with two lacking something, three are written, this warning names the two,
    // and the caller then announces three.
    if (!lacking.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Save range as e-invoices"),
                        (count == 0
                             ? tr("No e-invoice was written: these invoices lack what the rules require.")
                             : tr("These invoices were not written: they lack what the rules require.")) +
                            QStringLiteral("\n\n") + lacking.join(QStringLiteral("\n\n")),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("RangeNotWritten"));
        box.exec();
    }
    if (ACount)
        *ACount = count;
    return count > 0;
}
