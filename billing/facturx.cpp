/*
 * Turns a finished PDF into a PDF/A-3b file that carries the invoice's CII XML inside it.
 * makeFacturX loads the bytes into an in-memory qpdf document, sets the XMP stream, the output
 * intent and the attachment on its catalogue and the information dictionary in its trailer, then
 * writes the result to memory. The XMP is built by small helpers that append to one shared stream
 * writer, inside the rdf:RDF element that xmp opens before calling them. A single creation time
 * goes to the XMP, the information dictionary and the attachment, so their dates agree.
 */
#include "billing/facturx.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamWriter>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFEFStreamObjectHelper.hh>
#include <qpdf/QPDFEmbeddedFileDocumentHelper.hh>
#include <qpdf/QPDFFileSpecObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace billing {

namespace {

// Names the attachment and is also announced as DocumentFileName in the XMP; a reader finds the
// invoice by that name, so both take it from here.
const QString FileName = QStringLiteral("factur-x.xml");
const QString Rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString Fx = QStringLiteral("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#");
const QString Extension = QStringLiteral("http://www.aiim.org/pdfa/ns/extension/");
const QString Schema = QStringLiteral("http://www.aiim.org/pdfa/ns/schema#");
const QString Property = QStringLiteral("http://www.aiim.org/pdfa/ns/property#");
const QString PdfaId = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
const QString Dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString Pdf = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
const QString Xap = QStringLiteral("http://ns.adobe.com/xap/1.0/");
const char* const Producer = "Quillbrook";

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A PDF date, converted to UTC so that the offset can be a constant. Inside the quoted parts of
// the format a doubled quote stands for one quote: 14:30:05 at UTC+2 on 1 March 2024 gives
// D:20240301123005+00'00'.
QString pdfDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("'D:'yyyyMMddHHmmss'+00''00'''"));
}

// The same instant as pdfDate gives, in the form XMP uses: 2024-03-01T12:30:05+00:00. Both stop at
// whole seconds, so the two always denote the same time.
QString xmpDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'+00:00'"));
}

// Reads the profile from disk at each call. The error thrown when it cannot be opened reaches
// makeFacturX's caller with this text unchanged.
QByteArray srgbProfile()
{
    QFile file(srgbProfilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw FacturXError(QCoreApplication::translate("billing",
                                                       "The colour profile %1 cannot be read: install the "
                                                       "package icc-profiles-free.")
                               .arg(file.fileName())
                               .toStdString());
    return file.readAll();
}

// One property of the Factur-X extension schema, as PDF/A requires every non-standard one described.
void describeProperty(QXmlStreamWriter& w, const QString& name, const QString& description)
{
    // parseType Resource lets the four fields stand directly inside the list item, without an
    // rdf:Description nested in it.
    w.writeStartElement(Rdf, QStringLiteral("li"));
    w.writeAttribute(Rdf, QStringLiteral("parseType"), QStringLiteral("Resource"));
    w.writeTextElement(Property, QStringLiteral("name"), name);
    w.writeTextElement(Property, QStringLiteral("valueType"), QStringLiteral("Text"));
    w.writeTextElement(Property, QStringLiteral("category"), QStringLiteral("external"));
    w.writeTextElement(Property, QStringLiteral("description"), description);
    w.writeEndElement();
}

// A description of its own for each schema, the namespaces it uses declared on it: PDF/A readers look
// for a property's namespace on its rdf:Description, not on rdf:RDF.
void startDescription(QXmlStreamWriter& w,
                      const std::initializer_list<std::pair<QString, QString>>& namespaces)
{
    // declared while the element's start tag is open, they belong to it (before it, to rdf:RDF's)
    w.writeStartElement(Rdf, QStringLiteral("Description"));
    for (const auto& [uri, prefix] : namespaces)
        w.writeNamespace(uri, prefix);
    // The element stays open: the caller writes its properties and must close it with one more
    // writeEndElement.
    w.writeAttribute(Rdf, QStringLiteral("about"), QString());
}

// PDF/A-3b.
void describeConformance(QXmlStreamWriter& w)
{
    startDescription(w, {{PdfaId, QStringLiteral("pdfaid")}});
    w.writeTextElement(PdfaId, QStringLiteral("part"), QStringLiteral("3"));
    w.writeTextElement(PdfaId, QStringLiteral("conformance"), QStringLiteral("B"));
    w.writeEndElement();
}

// The title and the author.
void describeDocument(QXmlStreamWriter& w, const PdfMetadata& metadata)
{
    startDescription(w, {{Dc, QStringLiteral("dc")}});
    w.writeTextElement(Dc, QStringLiteral("format"), QStringLiteral("application/pdf"));
    w.writeStartElement(Dc, QStringLiteral("title"));
    // XMP holds a title as a list of language alternatives, here just the default one, and the
    // creator as an ordered list of names, hence the nesting around both texts.
    w.writeStartElement(Rdf, QStringLiteral("Alt"));
    w.writeStartElement(Rdf, QStringLiteral("li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    w.writeCharacters(metadata.title);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(Dc, QStringLiteral("creator"));
    w.writeStartElement(Rdf, QStringLiteral("Seq"));
    w.writeTextElement(Rdf, QStringLiteral("li"), metadata.author);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
}

// The program that wrote the file, and when.
void describeTools(QXmlStreamWriter& w, const QDateTime& created)
{
    startDescription(w, {{Pdf, QStringLiteral("pdf")}, {Xap, QStringLiteral("xmp")}});
    w.writeTextElement(Pdf, QStringLiteral("Producer"), QLatin1String(Producer));
    w.writeTextElement(Xap, QStringLiteral("CreatorTool"), QLatin1String(Producer));
    w.writeTextElement(Xap, QStringLiteral("CreateDate"), xmpDate(created));
    // Equal to CreateDate, as /ModDate equals /CreationDate in the information dictionary.
    w.writeTextElement(Xap, QStringLiteral("ModifyDate"), xmpDate(created));
    w.writeEndElement();
}

// The Factur-X properties' schema, which PDF/A wants for properties of a namespace of its own.
void describeExtensionSchema(QXmlStreamWriter& w)
{
    startDescription(w, {{Extension, QStringLiteral("pdfaExtension")},
                         {Schema, QStringLiteral("pdfaSchema")},
                         {Property, QStringLiteral("pdfaProperty")}});
    w.writeStartElement(Extension, QStringLiteral("schemas"));
    w.writeStartElement(Rdf, QStringLiteral("Bag"));
    w.writeStartElement(Rdf, QStringLiteral("li"));
    w.writeAttribute(Rdf, QStringLiteral("parseType"), QStringLiteral("Resource"));
    w.writeTextElement(Schema, QStringLiteral("schema"), QStringLiteral("Factur-X PDFA Extension Schema"));
    w.writeTextElement(Schema, QStringLiteral("namespaceURI"), Fx);
    // Must be the prefix that describeFacturX declares for the same namespace.
    w.writeTextElement(Schema, QStringLiteral("prefix"), QStringLiteral("fx"));
    w.writeStartElement(Schema, QStringLiteral("property"));
    w.writeStartElement(Rdf, QStringLiteral("Seq"));
    // The four properties described here are the ones describeFacturX writes. A property added
    // there needs its description here too, or the file is no longer valid PDF/A.
    describeProperty(w, QStringLiteral("DocumentFileName"),
                     QStringLiteral("name of the embedded XML invoice file"));
    describeProperty(w, QStringLiteral("DocumentType"), QStringLiteral("INVOICE"));
    describeProperty(w, QStringLiteral("Version"),
                     QStringLiteral("The actual version of the Factur-X XML schema"));
    describeProperty(w, QStringLiteral("ConformanceLevel"),
                     QStringLiteral("The conformance level of the embedded Factur-X data"));
    // Closes, from the inside out, Seq, property, li, Bag, schemas and the Description.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
}

// The embedded invoice.
void describeFacturX(QXmlStreamWriter& w)
{
    startDescription(w, {{Fx, QStringLiteral("fx")}});
    w.writeTextElement(Fx, QStringLiteral("DocumentType"), QStringLiteral("INVOICE"));
    w.writeTextElement(Fx, QStringLiteral("DocumentFileName"), FileName);
    w.writeTextElement(Fx, QStringLiteral("Version"), QStringLiteral("1.0"));
    // A constant: the XML is not examined here, so the caller has to pass a CII document of this
    // level.
    w.writeTextElement(Fx, QStringLiteral("ConformanceLevel"), QStringLiteral("EN 16931"));
    w.writeEndElement();
}

QByteArray xmp(const PdfMetadata& metadata, const QDateTime& created)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeProcessingInstruction(
        QStringLiteral("xpacket"),
        QStringLiteral("begin=\"%1\" id=\"W5M0MpCehiHzreSzNTczkc9d\"").arg(QChar(0xFEFF)));
    // No element is open yet, so this declaration waits for xmpmeta's start tag. The rdf one below
    // comes while that tag is still open and lands on it too, which puts the prefix in scope for
    // everything inside.
    w.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
    w.writeStartElement(QStringLiteral("adobe:ns:meta/"), QStringLiteral("xmpmeta"));
    w.writeNamespace(Rdf, QStringLiteral("rdf"));
    w.writeStartElement(Rdf, QStringLiteral("RDF"));

    describeConformance(w);
    describeDocument(w, metadata);
    describeTools(w, created);
    describeExtensionSchema(w);
    describeFacturX(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return out;
}

// The document information dictionary, saying what the XMP says (PDF/A wants both to agree).
QPDFObjectHandle information(QPDF& q, const PdfMetadata& metadata, const QDateTime& created)
{
    auto info = QPDFObjectHandle::newDictionary();
    // Title and author may hold any character: newUnicodeString takes UTF-8 and picks a PDF text
    // encoding that can carry it. The strings below are plain ASCII and need no such choice.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(metadata.title)));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(metadata.author)));
    info.replaceKey("/Creator", QPDFObjectHandle::newString(Producer));
    info.replaceKey("/Producer", QPDFObjectHandle::newString(Producer));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(utf8(pdfDate(created))));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(utf8(pdfDate(created))));
    // The trailer's /Info entry has to be an indirect reference.
    return q.makeIndirectObject(info);
}

QPDFObjectHandle outputIntent(QPDF& q)
{
    const QByteArray icc = srgbProfile();
    auto profile = q.newStream(icc.toStdString());
    // The number of colour components, three for an RGB profile; it must match the profile in the
    // stream.
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    auto intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    // This subtype serves every part of PDF/A, not only PDF/A-1.
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", profile);
    return q.makeIndirectObject(intent);
}

QPDFObjectHandle attachment(QPDF& q, const QByteArray& cii, const QDateTime& created)
{
    auto stream = QPDFEFStreamObjectHelper::createEFStream(q, cii.toStdString());
    stream.setSubtype("text/xml").setModDate(utf8(pdfDate(created)));
    auto fileEntry = QPDFFileSpecObjectHelper::createFileSpec(q, utf8(FileName), stream);
    fileEntry.setDescription("Factur-X invoice");
    QPDFObjectHandle handle = fileEntry.getObjectHandle();
    handle.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Alternative"));
    // Lists the file among the document's attachments, replacing an entry of the same name if the
    // PDF already has one. The handle returned is the same file specification, so the caller's /AF
    // entry and the attachment list point to one object.
    QPDFEmbeddedFileDocumentHelper(q).replaceEmbeddedFile(utf8(FileName), fileEntry);
    return handle;
}

} // namespace

QString srgbProfilePath()
{
    return QStringLiteral("/usr/share/color/icc/sRGB.icc");
}

QByteArray makeFacturX(const QByteArray& pdf, const QByteArray& cii, const PdfMetadata& metadata)
{
    // Settled once, so that no two places can show different times. Without a valid date the
    // result carries the time of the call, and two calls with the same input then give different
    // files.
    const QDateTime created = metadata.created.isValid() ? metadata.created : QDateTime::currentDateTimeUtc();
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        // The name is only a label for qpdf's messages; no file is opened. qpdf reads from the
        // caller's bytes without copying them, so pdf has to outlive q, which it does because q
        // ends with this block.
        q.processMemoryFile("invoice.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFObjectHandle root = q.getRoot();

        auto meta = q.newStream(xmp(metadata, created).toStdString());
        meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        // replaceKey drops whatever the PDF had under the key, so earlier metadata, output intents
        // and associated files are superseded, not merged.
        root.replaceKey("/Metadata", meta);
        root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({outputIntent(q)}));
        root.replaceKey("/AF", QPDFObjectHandle::newArray({attachment(q, cii, created)}));
        q.getTrailer().replaceKey("/Info", information(q, metadata, created));

        QPDFWriter writer(q);
        writer.setOutputMemory();
        // the pages' streams stay as QPdfWriter compressed them; only the new ones are compressed
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.setMinimumPDFVersion("1.7");
        // PDF/A wants an end-of-line before every endstream (ISO 19005-2, 6.1.7.1)
        writer.setNewlineBeforeEndstream(true);
        // the same document gives the same file: its identifier is computed from its content
        writer.setDeterministicID(true);
        writer.write();
        // The buffer exists only once write() has finished. The QByteArray made from it copies the
        // bytes and so may outlive it.
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const FacturXError&) {
        // FacturXError is itself a std::runtime_error, so this handler has to stand before the
        // next one, which would otherwise wrap the message about the colour profile in a second
        // one.
        throw;
    } catch (const std::runtime_error& e) { // QPDFExc and qpdf's other errors
        // Exceptions that are not runtime errors, such as std::bad_alloc, pass through as they
        // are.
        throw FacturXError(
            QCoreApplication::translate("billing", "The PDF cannot be made an electronic invoice: %1")
                .arg(QString::fromStdString(e.what()))
                .toStdString());
    }
}

} // namespace billing
