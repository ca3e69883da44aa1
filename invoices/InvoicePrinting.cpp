/*
 * Turns invoices into billing documents and issues them, previews them, writes them as PDF or
 * corrects them with a credit note. Printing and saving a single invoice share one path: read it,
 * offer to issue it, then read it again so that the output shows the issued state. The range
 * export issues nothing and writes the documents just as they were read. Changes to the database
 * run inside WriteChange on trWrite, and a false answer from it ends the command.
 */
#include "invoices/Invoice.h"

#include "billing/reader.h"
#include "billing/vat.h"
#include "dbaccess/command.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/datetext.h"
#include "forms/writtennotice.h"
#include "printing/InvoicePdf.h"
#include "startup/dMain.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <stdexcept>

// Issuing, printing and saving as PDF, and the credit note that corrects an issued invoice.

TPrintJob TInvoiceForm::readOneInvoice(int invoiceId)
{
    // An empty optional means that there is no such invoice. It becomes an exception here, so
    // callers may use front() on the result without a check.
    std::optional<billing::Document> document = billing::readDocument(dmMain->FDConnection, invoiceId);
    // Another user may have deleted it since the list was read.
    if (!document)
        throw std::runtime_error(tr("Invoice %1 does not exist").arg(invoiceId).toStdString());
    // A single invoice travels as a job of one document, so previewing and saving take the same
    // type as for a range.
    TPrintJob job;
    job.push_back(std::move(*document));
    return job;
}

TPrintJob TInvoiceForm::readRange()
{
    // Like readOneInvoice it does not return an empty job: a range without invoices ends in the
    // exception below.
    TPrintJob job = billing::readDocuments(dmMain->FDConnection, dmMain->BeginDateSt(), dmMain->EndDateSt());
    if (job.empty())
        throw std::runtime_error(tr("There are no invoices in the operating range of dates").toStdString());
    return job;
}

// True means go on, either because no reference is needed or because one was entered; false means
// that the user cancelled. The text tells the two true cases apart: it is empty when nothing was
// asked.
bool TInvoiceForm::AskBuyerReference(const billing::Document& document, QString* reference)
{
    // Cleared before the early return, so an old text in the caller's string cannot be taken for
    // an answer.
    reference->clear();
    if (!document.publicBuyer || !document.buyerReference.trimmed().isEmpty())
        return true;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("BuyerReferenceDialog"));
    dialog.setWindowTitle(windowTitle());
    dialog.setLabelText(tr("%1 goes to a public buyer, whose e-invoices need the buyer reference "
                           "(Leitweg-ID). Buyer reference:")
                            .arg(document.type == billing::DocumentType::CreditNote
                                     ? tr("Credit note %1").arg(document.number)
                                     : tr("Invoice %1").arg(document.number)));
    // Setting the echo mode also makes QInputDialog create its line edit, which the search below
    // has to find.
    dialog.setTextEchoMode(QLineEdit::Normal);
    // QInputDialog has no length limit of its own, so the limit is set on the line edit inside it.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(60);
    // A blank answer opens the dialog again. The text is trimmed first, so spaces alone count as
    // blank, and only Cancel leaves without a reference.
    while (dialog.exec() == QDialog::Accepted) {
        *reference = dialog.textValue().trimmed();
        if (!reference->isEmpty())
            return true;
    }
    return false;
}

// Must be called from within WriteChange, since every statement here uses trWrite. The texts are
// stored first and the issuing comes last, because an issued document can no longer be changed.
void TInvoiceForm::IssueInWrite(const billing::Document& document, const QString& buyerReference)
{
    // Runs one statement with its own command object. Parameters are matched by name, so the
    // sorted order of the map does not matter.
    const auto run = [this](const QString& sql, const QVariantMap& params) {
        db::Command command;
        command.setConnection(dmMain->FDConnection);
        command.setTransaction(trWrite);
        command.setSql({sql});
        for (auto it = params.begin(); it != params.end(); ++it)
            command.setParam(it.key(), it.value());
        command.execute();
    };
    const QVariant id = document.id;
    // An empty reference means that nothing was asked, and the terms stay untouched.
    if (!buyerReference.isEmpty()) {
        // The procedure takes all terms together, so the dates are passed along with the reference
        // as they were read. An invalid date stands for a missing one and is sent as null.
        const auto day = [](const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); };
        run(QStringLiteral("EXECUTE PROCEDURE sp_set_invoice_terms(:invoice_id, :due_date, :delivery_date, "
                           ":period_end, :buyer_reference)"),
            {{QStringLiteral("INVOICE_ID"), id},
             {QStringLiteral("DUE_DATE"), day(document.dueDate)},
             {QStringLiteral("DELIVERY_DATE"), day(document.deliveryDate)},
             {QStringLiteral("PERIOD_END"), day(document.periodEnd)},
             {QStringLiteral("BUYER_REFERENCE"), buyerReference}});
    }
    // What the document says in words is kept as the document's language says it, with the issuing.
    for (const billing::VatSubtotal& row : document.breakdown) {
        // Only categories that need a reason get a text; subtotals taxed in the ordinary way are
        // passed over.
        if (!billing::categoryNeedsExemptionReason(row.category))
            continue;
        run(QStringLiteral(
                "EXECUTE PROCEDURE sp_set_exemption_text(:invoice_id, :vat_category, :reason, :code)"),
            {{QStringLiteral("INVOICE_ID"), id},
             {QStringLiteral("VAT_CATEGORY"), billing::categoryCode(row.category)},
             {QStringLiteral("REASON"), row.exemptionReason.left(250)},
             {QStringLiteral("CODE"), row.exemptionCode}});
    }
    // Blank terms are sent as null and not as an empty text. Longer ones are cut to 250
    // characters, like the exemption reasons.
    run(QStringLiteral("EXECUTE PROCEDURE sp_set_payment_text(:invoice_id, :payment_terms)"),
        {{QStringLiteral("INVOICE_ID"), id},
         {QStringLiteral("PAYMENT_TERMS"), document.paymentTerms.trimmed().isEmpty()
                                               ? QVariant()
                                               : QVariant(document.paymentTerms.left(250))}});
    qryIssueInvoice->setParam(QStringLiteral("INVOICE_ID"), document.id);
    qryIssueInvoice->execute();
}

// True means that the output may go ahead, not that the document is issued: one without lines
// passes without a question and stays unissued. False covers a refused question, a cancelled
// reference and a failed write.
bool TInvoiceForm::IssueBeforeSending(const billing::Document& document)
{
    if (document.issued || document.lines.empty())
        return true;
    const QString question =
        document.type == billing::DocumentType::CreditNote
            ? tr("Issue credit note %1? Once issued it can no longer be changed.").arg(document.number)
            : tr("Issue invoice %1? Once issued it can no longer be changed; corrections are made with a "
                 "credit note.")
                  .arg(document.number);
    if (!ui::confirm(question))
        return false;
    QString reference;
    if (!AskBuyerReference(document, &reference))
        return false;
    // Read again: what is kept is the document as it is at the moment it is issued.
    const billing::Document now = readOneInvoice(document.id).front();
    // The lambda may refer to local variables because WriteChange runs it before returning.
    return WriteChange([&] { IssueInWrite(now, reference); }, {qryInvoice});
}

void TInvoiceForm::actInvoicePrintExecute(QObject*)
{
    // The id is taken once, so the second read and the title mean the same invoice even after
    // issuing has re-read the list.
    const int id = currentInvoiceId();
    TPrintJob job = readOneInvoice(id);
    // Remembered because job is a copy in memory: its flag still says not issued after the
    // database has changed.
    const bool wasIssued = job.front().issued;
    if (!IssueBeforeSending(job.front()))
        return;
    // What is printed is what was issued.
    if (!wasIssued)
        job = readOneInvoice(id);
    TInvoicePdf::Preview(this, job, tr("Invoice-%1").arg(id));
}

void TInvoiceForm::actInvoicePdfExecute(QObject*)
{
    const int id = currentInvoiceId();
    // The invoice is read before the question, so a database error ends the command before anything
    // is asked or written.
    const TPrintJob job = readOneInvoice(id);
    const QString fileName = TInvoicePdf::AskFileName(this, tr("Invoice-%1.pdf").arg(id));
    // The order of the conditions matters: cancelling the file dialog leaves the invoice unissued,
    // and a refused issue writes no file. SaveInvoicePdf reads the invoice again by its id, so the
    // file shows the issued state although job is older.
    if (!fileName.isEmpty() && IssueBeforeSending(job.front()) && SaveInvoicePdf(id, fileName))
        ui::announceWritten(SavedAsText(job.front(), fileName), fileName);
}

void TInvoiceForm::actCreditNoteExecute(QObject*)
{
    const int id = currentInvoiceId();
    const TPrintJob job = readOneInvoice(id);
    const billing::Document& invoice = job.front();
    // Both refusals come before any write, so a wrong choice changes nothing.
    if (invoice.type == billing::DocumentType::CreditNote)
        throw std::runtime_error(
            tr("Document %1 is a credit note; only an invoice is corrected with a credit note")
                .arg(id)
                .toStdString());
    if (!invoice.issued)
        throw std::runtime_error(tr("Invoice %1 is not issued yet: change it instead of making a credit note")
                                     .arg(id)
                                     .toStdString());
    // Declared outside the write because the id is needed afterwards to find the new row.
    int creditNote = 0;
    // Taken once, so the stored date and the one in the message below are the same.
    const db::DateTime date = db::now();
    if (!WriteChange(
            [&] {
                // The id is drawn before the insert instead of being read back after it. Firebird
                // does not roll generators back, so a failed write leaves a gap in the numbers.
                creditNote =
                    db::selectRow(dmMain->FDConnection, trWrite,
                                  QStringLiteral("SELECT NEXT VALUE FOR gen_invoice_id FROM rdb$database"))
                        .at(0)
                        .toInt();
                qryAddCreditNote->setParam(QStringLiteral("CREDIT_NOTE_ID"), creditNote);
                qryAddCreditNote->setParam(QStringLiteral("INVOICE_ID"), id);
                qryAddCreditNote->setParam(QStringLiteral("INVOICE_DATE"),
                                           QVariant::fromValue(db::toSqlTimestamp(date)));
                qryAddCreditNote->execute();
            },
            {qryInvoice}))
        return;
    // WriteChange has re-read the list by now. If the new row is in it, locate makes it the
    // current one; if not, the message says why the user cannot see it.
    if (!qryInvoice->locate(QStringLiteral("INVOICE_ID"), creditNote))
        QMessageBox::information(this, windowTitle(),
                                 tr("Credit note %1 is dated %2, outside the operating range of dates.")
                                     .arg(creditNote)
                                     .arg(ui::dateText(db::toQDateTime(date).date())));
}

void TInvoiceForm::actRangePdfExecute(QObject*)
{
    // Read once: an empty range is said before the file is asked for, and what was read is written.
    const TPrintJob job = readRange();
    // ISO dates (yyyy-MM-dd) look the same in every locale and contain no slash, which a file name
    // could not hold.
    const auto day = [](db::DateTime value) { return db::toQDateTime(value).date().toString(Qt::ISODate); };
    const QString fileName = TInvoicePdf::AskFileName(
        this, tr("Invoices-%1-%2.pdf").arg(day(dmMain->BeginDate()), day(dmMain->EndDate())));
    // Filled only by a successful save, and read only after one.
    int count = 0;
    if (!fileName.isEmpty() && SaveRangePdf(fileName, job, &count))
        ui::announceWritten(
            count == 1
                ? tr("1 invoice saved as %1").arg(ui::shownPath(fileName))
                : tr("%1 invoices saved as %2").arg(QLocale().toString(count), ui::shownPath(fileName)),
            fileName);
}

bool TInvoiceForm::SaveInvoicePdf(int invoiceId, const QString& fileName)
{
    return TInvoicePdf::Save(fileName, readOneInvoice(invoiceId));
}

void TInvoiceForm::SetUpRangeProgress(QProgressDialog& progress, const QString& name, const QString& title)
{
    progress.setObjectName(name);
    progress.setWindowTitle(title);
    // For a modal progress dialog setValue also processes events, which lets a click on Cancel
    // arrive while the export keeps the program busy.
    progress.setWindowModality(Qt::WindowModal);
    // Shown only when the export takes longer than a moment.
    progress.setMinimumDuration(500);
    // Comes last because Qt counts the minimum duration from the moment the value is set to the
    // minimum.
    progress.setValue(0);
}

// For callers that hold no job yet: it reads the range itself, so an empty range throws before
// anything is written.
bool TInvoiceForm::SaveRangePdf(const QString& fileName, int* ACount)
{
    return SaveRangePdf(fileName, readRange(), ACount);
}

bool TInvoiceForm::SaveRangePdf(const QString& fileName, const TPrintJob& job, int* ACount)
{
    const int count = int(job.size());
    QProgressDialog progress(tr("Writing the invoices\u2026"), tr("Cancel"), 0, count, this);
    SetUpRangeProgress(progress, QStringLiteral("RangePdfProgress"), tr("Save range as PDF"));
    // Called with the number of invoices painted so far; it answers false once Cancel was pressed.
    const bool saved = TInvoicePdf::Save(fileName, job, [&progress](int painted) {
        progress.setValue(painted);
        return !progress.wasCanceled();
    });
    // Hides the dialog and stops its timer, so it cannot appear after the export has ended.
    progress.reset();
    // ACount may be null, and after a failed or cancelled save the caller's number is left as it
    // was.
    if (saved && ACount)
        *ACount = count;
    return saved;
}
