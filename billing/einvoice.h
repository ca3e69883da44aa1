#pragma once

#include "billing/document.h"

#include <QByteArray>
#include <QStringList>

#include <stdexcept>

namespace billing {

// The electronic forms of an invoice or credit note, in the order the save dialog offers them.
enum class EInvoiceFormat
{
    XRechnungCii, // UN/CEFACT CII D16B with XRechnung 3.0's guideline identifier
    XRechnungUbl, // UBL 2.1 Invoice or CreditNote, the same identifiers
    FacturX,      // a PDF/A-3 with the CII of the Factur-X EN 16931 profile embedded
};

// Which guideline a CII file declares it follows (BT-24).
enum class CiiGuideline
{
    XRechnung, // urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0
    FacturX,   // urn:cen.eu:en16931:2017, the Factur-X / ZUGFeRD EN 16931 profile
};

// A document the rules do not let us write: every missing item, each a sentence for the user.
class EInvoiceError : public std::runtime_error
{
public:
    explicit EInvoiceError(const QStringList& missing);
    const QStringList& missing() const { return m_missing; }

private:
    QStringList m_missing;
};

// The save dialog's file type of a format, "XRechnung, UN/CEFACT CII (*.xml)", in the user's language.
QString eInvoiceFileType(EInvoiceFormat format);
// The name proposed for the file: Invoice-<n>.xml or .pdf, Credit-note-<n>… for a credit note.
QString eInvoiceFileName(const Document& document, EInvoiceFormat format);

QString guidelineId(CiiGuideline guideline);
QString businessProcessId();

// Everything the rules of the format need that the document lacks, one sentence per item saying
// where to enter it; empty when the document can be written. The document must be calculated.
QStringList missingForEInvoice(const Document& document, EInvoiceFormat format);

// The XML of a calculated document. They write what the document holds; missingForEInvoice() says
// whether that is enough for the rules.
QByteArray writeCii(const Document& document, CiiGuideline guideline);
QByteArray writeUbl(const Document& document);

// The file of one format: checks the document first and throws EInvoiceError when anything is missing.
// For Factur-X, pdf is the printed invoice the electronic one is embedded in.
QByteArray writeEInvoice(const Document& document, EInvoiceFormat format, const QByteArray& pdf = {});

} // namespace billing
