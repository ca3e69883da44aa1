/*
 * Turns a printed invoice into a Factur-X file by adding to its PDF the CII XML as an attachment,
 * an sRGB output intent, and metadata declaring PDF/A-3b. makeFacturX() parses the PDF in memory,
 * builds these objects with the helpers here, hooks them into the document's catalog and trailer,
 * and writes the result to a new byte array. One creation time, one file name and one producer
 * name are shared by the helpers, because the metadata, the information dictionary and the
 * attachment have to agree. Failures in reading the colour profile, and runtime errors from qpdf,
 * reach the caller as FacturXError with a sentence for the user.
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

// The name appears in the file specification, as the key among the embedded files and in the XMP
// as DocumentFileName. Readers look for the invoice under it, so the three must stay the same.
const QString FileName = QStringLiteral("factur-x.xml");
const QString Rdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString Fx = QStringLiteral("urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#");
const QString Extension = QStringLiteral("http://www.aiim.org/pdfa/ns/extension/");
const QString Schema = QStringLiteral("http://www.aiim.org/pdfa/ns/schema#");
const QString Property = QStringLiteral("http://www.aiim.org/pdfa/ns/property#");
// Written both to the XMP and to the information dictionary, which must not differ. It is passed
// to newString() as plain bytes, so it should stay ASCII.
const char* const Producer = "Quillbrook";

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The time is moved to UTC first, which is why the offset can be a fixed text. Within the quoted
// parts of the format, two apostrophes stand for one: 5 March 2024, 14:07:09 at +01:00 gives
// D:20240305130709+00'00'.
QString pdfDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("'D:'yyyyMMddHHmmss'+00''00'''"));
}

// The same instant as pdfDate() gives, to the second, in the form XMP uses: the example there
// becomes 2024-03-05T13:07:09+00:00. A change to one of the two formats must keep them equal in
// meaning.
QString xmpDate(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'+00:00'"));
}

// The profile is read from the system at each call and not built into the program, so a machine
// without it can make no Factur-X file. The error names the path and the package to install.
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
    // The item belongs inside the rdf:Seq opened by describeExtensionSchema(). With parseType
    // "Resource" the four properties can stand directly in the item, without an rdf:Description
    // around them.
    w.writeStartElement(Rdf, QStringLiteral("li"));
    w.writeAttribute(Rdf, QStringLiteral("parseType"), QStringLiteral("Resource"));
    w.writeTextElement(Property, QStringLiteral("name"), name);
    w.writeTextElement(Property, QStringLiteral("valueType"), QStringLiteral("Text"));
    w.writeTextElement(Property, QStringLiteral("category"), QStringLiteral("external"));
    w.writeTextElement(Property, QStringLiteral("description"), description);
    w.writeEndElement();
}

// Opens the element and leaves it open: each caller writes its properties and then closes it with
// a writeEndElement() of its own. The empty rdf:about means that the properties describe the
// document containing the metadata.
void startDescription(QXmlStreamWriter& w)
{
    w.writeStartElement(Rdf, QStringLiteral("Description"));
    w.writeAttribute(Rdf, QStringLiteral("about"), QString());
}

// PDF/A-3b.
void describeConformance(QXmlStreamWriter& w)
{
    const QString pdfaid = QStringLiteral("http://www.aiim.org/pdfa/ns/id/");
    // The prefix has to be declared before the first element that uses the namespace; otherwise
    // QXmlStreamWriter makes up one such as n1. The other describing functions keep the same
    // order.
    w.writeNamespace(pdfaid, QStringLiteral("pdfaid"));
    startDescription(w);
    w.writeTextElement(pdfaid, QStringLiteral("part"), QStringLiteral("3"));
    w.writeTextElement(pdfaid, QStringLiteral("conformance"), QStringLiteral("B"));
    w.writeEndElement();
}

// The title and the author.
void describeDocument(QXmlStreamWriter& w, const PdfMetadata& metadata)
{
    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    w.writeNamespace(dc, QStringLiteral("dc"));
    startDescription(w);
    w.writeTextElement(dc, QStringLiteral("format"), QStringLiteral("application/pdf"));
    // XMP holds a title as a list of alternatives by language, so even the single title needs an
    // rdf:Alt with an item marked x-default. The creator is an ordered list instead, here with one
    // entry.
    w.writeStartElement(dc, QStringLiteral("title"));
    w.writeStartElement(Rdf, QStringLiteral("Alt"));
    w.writeStartElement(Rdf, QStringLiteral("li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    w.writeCharacters(metadata.title);
    // The three calls close the item, the rdf:Alt and the title, in that order.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(dc, QStringLiteral("creator"));
    w.writeStartElement(Rdf, QStringLiteral("Seq"));
    w.writeTextElement(Rdf, QStringLiteral("li"), metadata.author);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
}

// The program that wrote the file, and when.
void describeTools(QXmlStreamWriter& w, const QDateTime& created)
{
    const QString pdf = QStringLiteral("http://ns.adobe.com/pdf/1.3/");
    const QString xap = QStringLiteral("http://ns.adobe.com/xap/1.0/");
    w.writeNamespace(pdf, QStringLiteral("pdf"));
    w.writeNamespace(xap, QStringLiteral("xmp"));
    startDescription(w);
    w.writeTextElement(pdf, QStringLiteral("Producer"), QLatin1String(Producer));
    w.writeTextElement(xap, QStringLiteral("CreatorTool"), QLatin1String(Producer));
    // Both dates are the creation time, as in information(), since the file is written in one go.
    w.writeTextElement(xap, QStringLiteral("CreateDate"), xmpDate(created));
    w.writeTextElement(xap, QStringLiteral("ModifyDate"), xmpDate(created));
    w.writeEndElement();
}

// The Factur-X properties' schema, which PDF/A wants for properties of a namespace of its own.
void describeExtensionSchema(QXmlStreamWriter& w)
{
    w.writeNamespace(Extension, QStringLiteral("pdfaExtension"));
    w.writeNamespace(Schema, QStringLiteral("pdfaSchema"));
    w.writeNamespace(Property, QStringLiteral("pdfaProperty"));
    startDescription(w);
    w.writeStartElement(Extension, QStringLiteral("schemas"));
    w.writeStartElement(Rdf, QStringLiteral("Bag"));
    w.writeStartElement(Rdf, QStringLiteral("li"));
    w.writeAttribute(Rdf, QStringLiteral("parseType"), QStringLiteral("Resource"));
    w.writeTextElement(Schema, QStringLiteral("schema"), QStringLiteral("Factur-X PDFA Extension Schema"));
    w.writeTextElement(Schema, QStringLiteral("namespaceURI"), Fx);
    w.writeTextElement(Schema, QStringLiteral("prefix"), QStringLiteral("fx"));
    w.writeStartElement(Schema, QStringLiteral("property"));
    w.writeStartElement(Rdf, QStringLiteral("Seq"));
    // The four properties described here are the ones describeFacturX() writes. One added or
    // renamed there needs the same change here, or the file would hold a property that PDF/A finds
    // undescribed.
    describeProperty(w, QStringLiteral("DocumentFileName"),
                     QStringLiteral("name of the embedded XML invoice file"));
    describeProperty(w, QStringLiteral("DocumentType"), QStringLiteral("INVOICE"));
    describeProperty(w, QStringLiteral("Version"),
                     QStringLiteral("The actual version of the Factur-X XML schema"));
    describeProperty(w, QStringLiteral("ConformanceLevel"),
                     QStringLiteral("The conformance level of the embedded Factur-X data"));
    // Six elements are open at this point and are closed from the inside out: Seq, property, li,
    // Bag, schemas and Description.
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
    w.writeNamespace(Fx, QStringLiteral("fx"));
    startDescription(w);
    w.writeTextElement(Fx, QStringLiteral("DocumentType"), QStringLiteral("INVOICE"));
    w.writeTextElement(Fx, QStringLiteral("DocumentFileName"), FileName);
    w.writeTextElement(Fx, QStringLiteral("Version"), QStringLiteral("1.0"));
    w.writeTextElement(Fx, QStringLiteral("ConformanceLevel"), QStringLiteral("EN 16931"));
    w.writeEndElement();
}

// Builds the whole XMP packet. The describing functions each add a closed rdf:Description to the
// open rdf:RDF, so their order is free, but they must all run between its start and its end. No
// XML declaration is written, as the packet's processing instructions frame the content.
QByteArray xmp(const PdfMetadata& metadata, const QDateTime& created)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    // The character U+FEFF in the begin attribute is the packet's byte order mark; the writer
    // encodes it as UTF-8 like the rest, which tells a reader the encoding.
    w.writeProcessingInstruction(
        QStringLiteral("xpacket"),
        QStringLiteral("begin=\"%1\" id=\"W5M0MpCehiHzreSzNTczkc9d\"").arg(QChar(0xFEFF)));
    w.writeNamespace(QStringLiteral("adobe:ns:meta/"), QStringLiteral("x"));
    w.writeStartElement(QStringLiteral("adobe:ns:meta/"), QStringLiteral("xmpmeta"));
    w.writeNamespace(Rdf, QStringLiteral("rdf"));
    w.writeStartElement(Rdf, QStringLiteral("RDF"));

    describeConformance(w);
    describeDocument(w, metadata);
    describeTools(w, created);
    describeExtensionSchema(w);
    describeFacturX(w);
    // Closes rdf:RDF and then x:xmpmeta, so that the end of the packet stands outside both.
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return out;
}

// The document information dictionary, saying what the XMP says (PDF/A wants both to agree).
QPDFObjectHandle information(QPDF& q, const PdfMetadata& metadata, const QDateTime& created)
{
    auto info = QPDFObjectHandle::newDictionary();
    // Title and author may hold any characters, so they go through newUnicodeString(), which takes
    // UTF-8 and chooses a PDF text encoding. The strings below are ASCII and can be stored as they
    // are.
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(utf8(metadata.title)));
    info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(utf8(metadata.author)));
    info.replaceKey("/Creator", QPDFObjectHandle::newString(Producer));
    info.replaceKey("/Producer", QPDFObjectHandle::newString(Producer));
    info.replaceKey("/CreationDate", QPDFObjectHandle::newString(utf8(pdfDate(created))));
    info.replaceKey("/ModDate", QPDFObjectHandle::newString(utf8(pdfDate(created))));
    // The trailer must refer to the information dictionary indirectly, so it is made an object of
    // its own.
    return q.makeIndirectObject(info);
}

QPDFObjectHandle outputIntent(QPDF& q)
{
    const QByteArray icc = srgbProfile();
    auto profile = q.newStream(icc.toStdString());
    // The number of colour components in the profile: three, for red, green and blue. It has to
    // match the ICC data, so a profile of another colour space would need another value.
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    auto intent = QPDFObjectHandle::newDictionary();
    intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
    intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
    intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
    intent.replaceKey("/DestOutputProfile", profile);
    return q.makeIndirectObject(intent);
}

// Embeds the XML and returns its file specification, which makeFacturX() also lists under /AF. The
// same object is thus reached in two ways: by name among the embedded files, where viewers show
// attachments, and from the catalog as a file associated with the document.
QPDFObjectHandle attachment(QPDF& q, const QByteArray& cii, const QDateTime& created)
{
    auto stream = QPDFEFStreamObjectHelper::createEFStream(q, cii.toStdString());
    stream.setSubtype("text/xml").setModDate(utf8(pdfDate(created)));
    auto fileEntry = QPDFFileSpecObjectHelper::createFileSpec(q, utf8(FileName), stream);
    fileEntry.setDescription("Factur-X invoice");
    QPDFObjectHandle handle = fileEntry.getObjectHandle();
    // Declares the XML another representation of the printed invoice, not a supplement to it. The
    // handle refers to the same object as fileEntry, so the key is there when the file is
    // registered on the next line.
    handle.replaceKey("/AFRelationship", QPDFObjectHandle::newName("/Alternative"));
    // An attachment already registered under this name is replaced, so the name does not occur
    // twice.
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
    // The time is fixed once, before anything is built: asking the clock in each helper could give
    // dates a second apart in the XMP and the information dictionary.
    const QDateTime created = metadata.created.isValid() ? metadata.created : QDateTime::currentDateTimeUtc();
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        // qpdf reads from the caller's bytes without copying them, so pdf must stay unchanged
        // until write() is done. The name serves for messages alone; no such file is opened. Bytes
        // that are no PDF, such as an empty array, make qpdf throw, and the handler below turns
        // that into a FacturXError.
        q.processMemoryFile("invoice.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFObjectHandle root = q.getRoot();

        auto meta = q.newStream(xmp(metadata, created).toStdString());
        meta.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        meta.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        // replaceKey() drops what the printed PDF had under a key, so its own metadata cannot
        // contradict the new one. The same holds for the output intents, the associated files and
        // the information dictionary.
        root.replaceKey("/Metadata", meta);
        root.replaceKey("/OutputIntents", QPDFObjectHandle::newArray({outputIntent(q)}));
        root.replaceKey("/AF", QPDFObjectHandle::newArray({attachment(q, cii, created)}));
        q.getTrailer().replaceKey("/Info", information(q, metadata, created));

        QPDFWriter writer(q);
        writer.setOutputMemory();
        // the pages' streams stay as QPdfWriter compressed them; only the new ones are compressed
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        // Raises the version when the input declares a lower one and leaves a higher one alone.
        // PDF/A-3 builds on PDF 1.7.
        writer.setMinimumPDFVersion("1.7");
        writer.write();
        // The buffer exists only after write(). QByteArray copies its bytes here, so the result
        // stays valid when the buffer and the writer are gone.
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const FacturXError&) {
        // An error from srgbProfile() already holds a full sentence for the user, so it passes
        // unchanged and is not wrapped in the message below.
        throw;
    } catch (const std::runtime_error& e) { // QPDFExc and qpdf's other errors
        throw FacturXError(
            QCoreApplication::translate("billing", "The PDF cannot be made an electronic invoice: %1")
                .arg(QString::fromStdString(e.what()))
                .toStdString());
    }
}

} // namespace billing
