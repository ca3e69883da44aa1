// The first page's head: the letterhead with the logo, the recipient in the envelope's window and
// the invoice's details beside it.

#include "printing/InvoicePainter.h"
#include "printing/PaperText.h"
#include "printing/PostalAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>

using namespace paper;

// The size id alone picks the geometry, so a sheet that is not Letter gets the A4 places. The
// details have to start right of the window: on A4 it ends at 20 + 85 = 105 mm and they start at
// 125, on Letter it ends at 136.525 mm and they start at 142.
TInvoicePainter::Sheet TInvoicePainter::sheetFor(const QPageLayout& layout)
{
    if (layout.pageSize().id() == QPageSize::Letter)
        return {QRectF(22.225, 50.8, 114.3, 28.575), 5.0, 142.0, 50.8, QSizeF(55, 28)};
    return {QRectF(20, 45, 85, 45), 17.7, 125.0, 50.0, QSizeF(60, 25)};
}

QImage TInvoicePainter::logoImage(const QByteArray& file, const QSize& size) const
{
    if (file.isEmpty())
        return {};
    if (file == m_logoFile && size == m_logo.size())
        return m_logo;
    QBuffer buffer;
    buffer.setData(file);
    QImageReader reader(&buffer);
    // size() asks the reader for the size before the picture is decoded, so a drawing can still be
    // given its target size. An SVG of 200 x 100 and a box of 1417 x 591 give 1417 x 709 by width,
    // which is too high, so it is rendered at 1182 x 591.
    QSize full = reader.size();
    // A drawing without a size of its own is drawn at the box's size; a picture keeps its pixels.
    if (!full.isValid() || reader.format() == "svg")
        reader.setScaledSize((full.isValid() ? full : size).scaled(size, Qt::KeepAspectRatio));
    // A file that can't be decoded gives a null image, which placeLetterhead takes as no logo.
    QImage image = reader.read();
    m_logoFile = file;
    m_logo = image;
    return image;
}

// A bare document for one block of the head. The page height of 1e9 keeps the text on one page, so
// size() reports the height the text really takes once it is wrapped at the width, given in device
// units.
std::unique_ptr<QTextDocument> TInvoicePainter::headBlock(qreal width) const
{
    auto document = std::make_unique<QTextDocument>();
    prepareDocument(*document, m_device, 1e9);
    document->setPageSize(QSizeF(width, 1e9));
    return document;
}

TInvoicePainter::Head TInvoicePainter::head(const billing::Document& invoice) const
{
    const Sheet sheet = sheetFor(m_device->pageLayout());
    Head h;
    placeLetterhead(h, invoice, sheet);
    placeWindow(h, invoice, sheet);
    placeDetails(h, invoice, sheet);
    // The place methods must have run before this, since it reads the documents they create. The
    // body starts 8 mm below whichever part reaches lowest, and never above the window's foot:
    // with a top margin of 15 mm on A4 that is at least 90 - 15 + 8 = 83 mm down the printable
    // area. A missing logo leaves an empty rectangle whose bottom is 0, so it has no effect.
    h.bottom =
        std::max({h.bandAt.y() + h.band->size().height(), h.logoRect.bottom(),
                  onSheet(0, sheet.window.bottom()).y(), h.recipientAt.y() + h.recipient->size().height(),
                  h.infoAt.y() + h.info->size().height()}) +
        mm(8);
    return h;
}

// The letterhead: the seller's name and address at the left, the logo at the right.
void TInvoicePainter::placeLetterhead(Head& h, const billing::Document& invoice, const Sheet& sheet) const
{
    const billing::Party& seller = invoice.seller;
    const QMarginsF margins = m_device->pageLayout().margins(QPageLayout::Millimeter);
    const qreal sheetWidth = m_device->pageLayout().fullRect(QPageLayout::Millimeter).width();
    // The name and address wrap 4 mm before the logo's box. On A4 with side margins of 18 mm the
    // band is 210 - 36 - 64 = 110 mm wide with a logo and 174 mm without one.
    const qreal logoWidth = invoice.logo.isEmpty() ? 0 : sheet.logo.width() + 4;
    const qreal bandWidth = sheetWidth - margins.left() - margins.right() - logoWidth;
    const QString address = oneLine(postalLines(seller.address, seller.address.countryCode));
    // The builder runs only when no block is stored under this key and width, so each text it
    // writes must also be in the key.
    h.band = laidOutBlock({seller.name, address}, mm(bandWidth), [&](QTextDocument& document) {
        Paragraphs band{QTextCursor(&document)};
        if (hasText(seller.name))
            band.add(seller.name, charFormat(14, true));
        if (hasText(address))
            band.add(address, charFormat(9, false, QColor(0x33, 0x33, 0x33)));
    });
    h.bandAt = onSheet(margins.left(), margins.top());
    if (!invoice.logo.isEmpty()) {
        const QSize box(qRound(mm(sheet.logo.width())), qRound(mm(sheet.logo.height())));
        const QImage image = logoImage(invoice.logo, box);
        if (!image.isNull()) {
            // The picture is fitted by the size it is drawn at, not by its pixels, and may grow as
            // well as shrink: 300 x 100 pixels in a box of 1417 x 591 are drawn about 1417 x 472.
            const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(box), Qt::KeepAspectRatio);
            const QPointF corner = onSheet(sheetWidth - margins.right(), margins.top());
            h.logo = image;
            // The corner is the top right of the printable area, so a logo narrower than its box
            // still ends at the right margin.
            h.logoRect = QRectF(QPointF(corner.x() - fitted.width(), corner.y()), fitted);
        }
    }
}

// The window: the return line at the foot of its upper zone, the recipient below it.
void TInvoicePainter::placeWindow(Head& h, const billing::Document& invoice, const Sheet& sheet) const
{
    const billing::Party& seller = invoice.seller;
    const billing::Party& buyer = invoice.buyer;
    const qreal windowWidth = mm(sheet.window.width());
    const QString sender = returnLine(seller.name, seller.address, buyer.address.countryCode);
    h.returnLine = laidOutBlock({sender}, windowWidth, [&](QTextDocument& document) {
        if (hasText(sender)) {
            QTextCharFormat format = charFormat(7, false, QColor(0x44, 0x44, 0x44));
            format.setFontUnderline(true);
            Paragraphs(QTextCursor(&document)).add(sender, format);
        }
    });
    // An empty document still measures one line high, so a missing return line is counted as 0
    // here.
    const qreal returnHeight = hasText(sender) ? h.returnLine->size().height() : 0;
    const QPointF window = onSheet(sheet.window.left(), sheet.window.top());
    const qreal recipientTop = window.y() + std::max(mm(sheet.returnZone), returnHeight + mm(1));
    h.returnAt = QPointF(window.x(), recipientTop - mm(1) - returnHeight);
    h.recipientAt = QPointF(window.x(), recipientTop);
    // A seller without a country code is taken to be in the territory of the painter's locale.
    const QString senderCountry = hasText(seller.address.countryCode)
                                      ? seller.address.countryCode
                                      : QLocale::territoryToCode(m_locale.territory());
    const QStringList lines = postalLines(buyer.address, senderCountry);
    // The key holds the finished address lines, so a different sender country that changes them
    // leads to a block of its own.
    h.recipient = laidOutBlock(QStringList{buyer.name} + lines, windowWidth, [&](QTextDocument& document) {
        Paragraphs recipient{QTextCursor(&document)};
        recipient.add(buyer.name, charFormat(10, true));
        for (const QString& line : lines)
            recipient.add(line, charFormat(10));
    });
}

// A block of the head that many invoices of a range share (the seller's letterhead, the return line, a
// customer's address): laid out once for all of them.
std::shared_ptr<QTextDocument>
TInvoicePainter::laidOutBlock(QStringList key, qreal width,
                              const std::function<void(QTextDocument&)>& build) const
{
    // The width is part of the key because the same texts wrap differently in another width. The
    // separator keeps the texts apart: "ab" and "c" must not give the same key as "a" and "bc".
    key << QString::number(width);
    const QString joined = key.join(QChar(0x1f));
    if (const auto known = m_blocks.find(joined); known != m_blocks.end())
        return known->second;
    // The store is emptied as a whole at 64 blocks. A head that is still being filled keeps its
    // blocks, since it shares their ownership.
    if (m_blocks.size() >= 64)
        m_blocks.clear();
    std::shared_ptr<QTextDocument> document = headBlock(width);
    build(*document);
    document->size(); // lays it out now, once
    m_blocks.emplace(joined, document);
    return document;
}

// The invoice's details beside the window.
void TInvoicePainter::placeDetails(Head& h, const billing::Document& invoice, const Sheet& sheet) const
{
    const billing::Party& seller = invoice.seller;
    const billing::Party& buyer = invoice.buyer;
    const QMarginsF margins = m_device->pageLayout().margins(QPageLayout::Millimeter);
    const qreal sheetWidth = m_device->pageLayout().fullRect(QPageLayout::Millimeter).width();
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    const auto date = [this](const QDate& d) { return PaperDate(d, m_locale); };
    // This block carries the invoice's number, so it is built afresh for each head and owned by it
    // alone. On A4 with a right margin of 18 mm it is 210 - 18 - 125 = 67 mm wide.
    h.info = headBlock(mm(sheetWidth - margins.right() - sheet.infoLeft));
    h.infoAt = onSheet(sheet.infoLeft, sheet.infoTop);
    Paragraphs right(QTextCursor(h.info.get()));
    right.add(tr("No. %1").arg(invoice.number), charFormat(11, true));
    if (invoice.issueDate.isValid())
        right.add(tr("Date: %1").arg(date(invoice.issueDate)), normal);
    // A period needs both dates and they must differ: 1 to 31 May prints as a service period,
    // while equal dates or a missing end print the delivery date alone. An end without a delivery
    // date prints nothing.
    if (invoice.deliveryDate.isValid()) {
        if (invoice.periodEnd.isValid() && invoice.periodEnd != invoice.deliveryDate)
            right.add(
                tr("Service period: %1 \u2013 %2").arg(date(invoice.deliveryDate), date(invoice.periodEnd)),
                normal);
        else
            right.add(tr("Delivery date: %1").arg(date(invoice.deliveryDate)), normal);
    }
    if (invoice.dueDate.isValid() && invoice.type != billing::DocumentType::CreditNote)
        right.add(tr("Due date: %1").arg(date(invoice.dueDate)), normal);
    if (hasText(invoice.buyerReference))
        right.add(tr("Buyer reference: %1").arg(invoice.buyerReference), normal);
    // The first contact line that is present gets the 6 point gap above it, whichever one that is,
    // and the later ones follow closely.
    bool gap = true;
    const auto contact = [&](const QString& text) {
        right.add(text, small, Qt::AlignLeading, gap ? points(6) : 0);
        gap = false;
    };
    if (hasText(seller.contact.phone))
        contact(tr("Phone: %1").arg(seller.contact.phone));
    if (hasText(seller.contact.email))
        contact(tr("E-mail: %1").arg(seller.contact.email));
    if (hasText(seller.taxNumber))
        contact(tr("Tax number: %1").arg(seller.taxNumber));
    if (hasText(seller.vatId))
        contact(tr("VAT ID: %1").arg(seller.vatId));
    if (hasText(seller.legalRegistration))
        contact(seller.legalRegistration);
    // The heading appears only when at least one of its two lines will follow it.
    if (hasText(buyer.contact.phone) || hasText(buyer.vatId)) {
        right.add(tr("Bill to"), charFormat(9, true, QColor(0x55, 0x55, 0x55)), Qt::AlignLeading, points(6));
        if (hasText(buyer.vatId))
            right.add(tr("VAT ID: %1").arg(buyer.vatId), small);
        if (hasText(buyer.contact.phone))
            right.add(tr("Phone: %1").arg(buyer.contact.phone), small);
    }
}

void TInvoicePainter::drawHead(const Head& head)
{
    const auto draw = [this](const QTextDocument& document, const QPointF& at) {
        // Each block moves the origin to its own place, so the painter is restored before the next
        // one, or the offsets would add up.
        m_painter->save();
        m_painter->translate(at);
        QAbstractTextDocumentLayout::PaintContext context;
        // Text without a colour of its own takes the palette's. The application's palette may be a
        // light one on dark, which would be unreadable on paper.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(m_painter, context);
        m_painter->restore();
    };
    draw(*head.band, head.bandAt);
    draw(*head.returnLine, head.returnAt);
    draw(*head.recipient, head.recipientAt);
    draw(*head.info, head.infoAt);
    if (!head.logo.isNull()) {
        m_painter->save();
        // The picture is scaled from its own pixels to the rectangle in device units, and the hint
        // smooths that.
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
        m_painter->drawImage(head.logoRect, head.logo);
        m_painter->restore();
    }
}
