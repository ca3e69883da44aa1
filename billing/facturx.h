#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace billing {

// A PDF that cannot be made a Factur-X file: it cannot be read, or the colour profile is missing.
class FacturXError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the PDF's document information and XMP metadata say about it.
struct PdfMetadata
{
    QString title;
    QString author;
    QDateTime created; // now, when not valid
};

// Where the sRGB colour profile of the output intent is read from (Debian's icc-profiles-free).
QString srgbProfilePath();

// The PDF made PDF/A-3b with the CII embedded as factur-x.xml (/AF on the catalogue, /AFRelationship
// /Alternative, MIME type text/xml), an sRGB output intent and XMP metadata declaring PDF/A-3 and the
// Factur-X extension schema with conformance level EN 16931. The pages stay as they are; their
// fonts must already be embedded, as QPdfWriter embeds them.
QByteArray makeFacturX(const QByteArray& pdf, const QByteArray& cii, const PdfMetadata& metadata);

} // namespace billing
