#include "printing/InvoicePainter.h"

#include "billing/moneytext.h"
#include "printing/PostalAddress.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

// The dots per inch the text layout takes its fixed lengths in (the screen's, 96 on most).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

// Fixed lengths of a text document (padding, borders, margins) are pixels at 96 dots per inch, which
// the layout scales to the device; these helpers speak in points and millimetres instead.
qreal points(qreal pt)
{
    return pt * 96.0 / 72.0;
}

// Latin, Greek and Cyrillic from DejaVu Sans, Japanese and Chinese from Noto Sans CJK; Qt takes each
// character from the first family that has it and embeds the glyphs used in the PDF.
QFont printFont(qreal pointSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK JP")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    // Without shaping where a script does not need it, "ff" or "ffi" stay separate letters: as one
    // ligature glyph a PDF reader finds, copies and searches them as a character of its own ("ﬃ").
    // Scripts that need shaping, such as Arabic, keep it.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QTextCharFormat charFormat(qreal pointSize, bool bold = false, const QColor& color = Qt::black)
{
    QTextCharFormat format;
    format.setFont(printFont(pointSize, bold));
    format.setForeground(color);
    return format;
}

// Writes paragraphs at a cursor: the first one into the block the cursor stands in (a table cell's
// or the document's first), each further one into a block of its own.
class Paragraphs
{
public:
    explicit Paragraphs(QTextCursor cursor, bool intoCurrentBlock = true)
        : m_cursor(cursor), m_first(intoCurrentBlock)
    {
    }

    void add(const QString& text, const QTextCharFormat& format, Qt::Alignment alignment = Qt::AlignLeading,
             qreal spaceBefore = 0)
    {
        QTextBlockFormat block;
        block.setAlignment(alignment);
        block.setTopMargin(spaceBefore);
        if (m_first)
            m_cursor.setBlockFormat(block);
        else
            m_cursor.insertBlock(block, format);
        m_first = false;
        m_cursor.setCharFormat(format);
        m_cursor.insertText(text, format);
    }

    // A text of several lines as one paragraph per line; blank lines are left out.
    void addLines(const QString& text, const QTextCharFormat& format,
                  Qt::Alignment alignment = Qt::AlignLeading)
    {
        for (QString line : text.split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            if (!line.trimmed().isEmpty())
                add(line, format, alignment);
        }
    }

    QTextCursor& cursor() { return m_cursor; }

private:
    QTextCursor m_cursor;
    bool m_first;
};

QTextTableFormat plainTable()
{
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return format;
}

void prepareDocument(QTextDocument& document, QPaintDevice* device, qreal pageHeight)
{
    document.setUndoRedoEnabled(false);
    document.documentLayout()->setPaintDevice(device);
    document.setDocumentMargin(0);
    document.setDefaultFont(printFont(10));
    QTextOption option = document.defaultTextOption();
    // A name without a blank in it still breaks at the cell's edge instead of running over it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPageSize(QSizeF(device->width(), pageHeight));
}

const Qt::Alignment Number = Qt::AlignRight | Qt::AlignAbsolute;

} // namespace

QPageLayout InvoicePageLayout(const QLocale& locale)
{
    // Letter is the paper of North America and of some of its neighbours; the rest of the world uses A4.
    static const QList<QLocale::Territory> letter = {
        QLocale::UnitedStates, QLocale::Canada,     QLocale::Mexico,    QLocale::Chile,
        QLocale::Colombia,     QLocale::CostaRica,  QLocale::Guatemala, QLocale::Panama,
        QLocale::Philippines,  QLocale::PuertoRico, QLocale::Venezuela, QLocale::DominicanRepublic,
        QLocale::ElSalvador,   QLocale::Nicaragua,  QLocale::Belize,
    };
    const bool usesLetter =
        locale.measurementSystem() == QLocale::ImperialUSSystem || letter.contains(locale.territory());
    return QPageLayout(QPageSize(usesLetter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter);
}

TInvoicePainter::TInvoicePainter(QPagedPaintDevice* device, QPainter* painter, const QLocale& locale)
    : m_device(device), m_painter(painter), m_locale(locale)
{
}

QString PaperDate(const QDate& date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

QString TInvoicePainter::money(billing::Amount value) const
{
    return billing::formatAmount(value, m_locale, billing::Grouping::Locale);
}

namespace {

bool hasText(const QString& text)
{
    return !text.trimmed().isEmpty();
}

QString oneLine(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (hasText(part))
            kept << part.trimmed();
    }
    return kept.join(QStringLiteral(" \u00B7 "));
}

// The places of the first page, in millimetres from the sheet's top left corner. On A4 the address
// field of DIN 5008 form B; on Letter the window of a US #10 envelope (4 1/2" x 1 1/8", 7/8" from the
// left), which a letter folded in three shows with its top 2" below the sheet's top.
struct Sheet
{
    QRectF window;
    qreal returnZone; // the window's upper part, which holds the return line above the recipient
    qreal infoLeft;   // the invoice's details at the right, beside the window
    qreal infoTop;
    QSizeF logo; // the box the logo is fitted into, at the top right
};

Sheet sheetFor(const QPageLayout& layout)
{
    if (layout.pageSize().id() == QPageSize::Letter)
        return {QRectF(22.225, 50.8, 114.3, 28.575), 5.0, 142.0, 50.8, QSizeF(55, 28)};
    return {QRectF(20, 45, 85, 45), 17.7, 125.0, 50.0, QSizeF(60, 25)};
}

// A number's cell: its text never breaks inside.
void noBreaks(QTextTableCell cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    QTextBlockFormat format = cursor.blockFormat();
    format.setNonBreakableLines(true);
    cursor.setBlockFormat(format);
}

} // namespace

qreal TInvoicePainter::mm(qreal millimetres) const
{
    return millimetres * m_device->logicalDpiY() / 25.4;
}

qreal TInvoicePainter::documentPixels(qreal deviceUnits) const
{
    // The inverse of what the text layout does with a fixed length.
    return deviceUnits * qt_defaultDpiY() / m_device->logicalDpiY();
}

QPointF TInvoicePainter::onSheet(qreal left, qreal top) const
{
    const QMarginsF margins = m_device->pageLayout().margins(QPageLayout::Millimeter);
    return QPointF(mm(left - margins.left()), mm(top - margins.top()));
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
    QSize full = reader.size();
    // A drawing without a size of its own is drawn at the box's size; a picture keeps its pixels.
    if (!full.isValid() || reader.format() == "svg")
        reader.setScaledSize((full.isValid() ? full : size).scaled(size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    m_logoFile = file;
    m_logo = image;
    return image;
}

TInvoicePainter::Head TInvoicePainter::head(const billing::Document& invoice) const
{
    using billing::DocumentType;
    const billing::Party& seller = invoice.seller;
    const billing::Party& buyer = invoice.buyer;
    const Sheet sheet = sheetFor(m_device->pageLayout());
    const QMarginsF margins = m_device->pageLayout().margins(QPageLayout::Millimeter);
    const qreal sheetWidth = m_device->pageLayout().fullRect(QPageLayout::Millimeter).width();
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    const QTextCharFormat caption = charFormat(9, true, QColor(0x55, 0x55, 0x55));
    const auto date = [this](const QDate& d) { return PaperDate(d, m_locale); };
    const bool creditNote = invoice.type == DocumentType::CreditNote;
    Head h;
    const auto block = [this](QTextDocument& document, qreal width) {
        prepareDocument(document, m_device, 1e9);
        document.setPageSize(QSizeF(width, 1e9));
    };

    // The letterhead: the seller's name and address at the left, the logo at the right.
    const qreal logoWidth = invoice.logo.isEmpty() ? 0 : sheet.logo.width() + 4;
    const qreal bandWidth = sheetWidth - margins.left() - margins.right() - logoWidth;
    h.band = std::make_unique<QTextDocument>();
    block(*h.band, mm(bandWidth));
    h.bandAt = onSheet(margins.left(), margins.top());
    {
        Paragraphs band(QTextCursor(h.band.get()));
        if (hasText(seller.name))
            band.add(seller.name, charFormat(14, true));
        const QString address = oneLine(postalLines(seller.address, seller.address.countryCode));
        if (hasText(address))
            band.add(address, small);
    }
    if (!invoice.logo.isEmpty()) {
        const QSize box(qRound(mm(sheet.logo.width())), qRound(mm(sheet.logo.height())));
        const QImage image = logoImage(invoice.logo, box);
        if (!image.isNull()) {
            const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(box), Qt::KeepAspectRatio);
            const QPointF corner = onSheet(sheetWidth - margins.right(), margins.top());
            h.logo = image;
            h.logoRect = QRectF(QPointF(corner.x() - fitted.width(), corner.y()), fitted);
        }
    }

    // The window: the return line at the foot of its upper zone, the recipient below it.
    const qreal windowWidth = mm(sheet.window.width());
    h.returnLine = std::make_unique<QTextDocument>();
    block(*h.returnLine, windowWidth);
    const QString sender = returnLine(seller.name, seller.address, buyer.address.countryCode);
    if (hasText(sender)) {
        QTextCharFormat format = charFormat(7, false, QColor(0x44, 0x44, 0x44));
        format.setFontUnderline(true);
        Paragraphs(QTextCursor(h.returnLine.get())).add(sender, format);
    }
    const qreal returnHeight = hasText(sender) ? h.returnLine->size().height() : 0;
    const QPointF window = onSheet(sheet.window.left(), sheet.window.top());
    const qreal recipientTop = window.y() + std::max(mm(sheet.returnZone), returnHeight + mm(1));
    h.returnAt = QPointF(window.x(), recipientTop - mm(1) - returnHeight);
    h.recipient = std::make_unique<QTextDocument>();
    block(*h.recipient, windowWidth);
    h.recipientAt = QPointF(window.x(), recipientTop);
    {
        Paragraphs recipient(QTextCursor(h.recipient.get()));
        recipient.add(buyer.name, charFormat(10, true));
        const QString senderCountry = hasText(seller.address.countryCode)
                                          ? seller.address.countryCode
                                          : QLocale::territoryToCode(m_locale.territory());
        for (const QString& line : postalLines(buyer.address, senderCountry))
            recipient.add(line, normal);
    }

    // The invoice's details beside the window.
    const qreal infoWidth = sheetWidth - margins.right() - sheet.infoLeft;
    h.info = std::make_unique<QTextDocument>();
    block(*h.info, mm(infoWidth));
    h.infoAt = onSheet(sheet.infoLeft, sheet.infoTop);
    {
        Paragraphs right(QTextCursor(h.info.get()));
        right.add(tr("No. %1").arg(invoice.number), charFormat(11, true));
        if (invoice.issueDate.isValid())
            right.add(tr("Date: %1").arg(date(invoice.issueDate)), normal);
        if (invoice.deliveryDate.isValid()) {
            if (invoice.periodEnd.isValid() && invoice.periodEnd != invoice.deliveryDate)
                right.add(tr("Service period: %1 \u2013 %2")
                              .arg(date(invoice.deliveryDate), date(invoice.periodEnd)),
                          normal);
            else
                right.add(tr("Delivery date: %1").arg(date(invoice.deliveryDate)), normal);
        }
        if (invoice.dueDate.isValid() && !creditNote)
            right.add(tr("Due date: %1").arg(date(invoice.dueDate)), normal);
        if (hasText(invoice.buyerReference))
            right.add(tr("Buyer reference: %1").arg(invoice.buyerReference), normal);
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
        if (hasText(buyer.contact.phone) || hasText(buyer.vatId)) {
            right.add(tr("Bill to"), caption, Qt::AlignLeading, points(6));
            if (hasText(buyer.vatId))
                right.add(tr("VAT ID: %1").arg(buyer.vatId), small);
            if (hasText(buyer.contact.phone))
                right.add(tr("Phone: %1").arg(buyer.contact.phone), small);
        }
    }

    h.bottom =
        std::max({h.bandAt.y() + h.band->size().height(), h.logoRect.bottom(),
                  onSheet(0, sheet.window.bottom()).y(), h.recipientAt.y() + h.recipient->size().height(),
                  h.infoAt.y() + h.info->size().height()}) +
        mm(8);
    return h;
}

void TInvoicePainter::drawHead(const Head& head)
{
    const auto draw = [this](const QTextDocument& document, const QPointF& at) {
        m_painter->save();
        m_painter->translate(at);
        QAbstractTextDocumentLayout::PaintContext context;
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
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform);
        m_painter->drawImage(head.logoRect, head.logo);
        m_painter->restore();
    }
}

qreal TInvoicePainter::continuationHeight() const
{
    return QFontMetricsF(printFont(9, true), m_device).lineSpacing() + mm(5);
}

void TInvoicePainter::drawContinuation(const billing::Document& invoice, int page, int pageCount)
{
    const QFont font = printFont(9, true);
    const QFontMetricsF metrics(font, m_device);
    const QString text =
        (invoice.type == billing::DocumentType::CreditNote ? tr("Credit note %1, page %2 of %3")
                                                           : tr("Invoice %1, page %2 of %3"))
            .arg(invoice.number)
            .arg(page)
            .arg(pageCount);
    m_painter->save();
    m_painter->setFont(font);
    m_painter->setPen(QColor(0x44, 0x44, 0x44));
    const QRectF line(0, 0, m_device->width(), metrics.lineSpacing());
    m_painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    m_painter->setPen(QPen(QColor(0x88, 0x88, 0x88), mm(0.2)));
    m_painter->drawLine(QPointF(0, line.bottom() + mm(1)), QPointF(m_device->width(), line.bottom() + mm(1)));
    m_painter->restore();
}

// The widest of the texts in the format, in the document's pixels, with the cell's padding.
qreal TInvoicePainter::columnWidth(const QStringList& texts, const QList<QTextCharFormat>& formats,
                                   qreal padding) const
{
    qreal widest = 0;
    for (const QTextCharFormat& format : formats) {
        const QFontMetricsF metrics(format.font(), m_device);
        for (const QString& text : texts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    // A little more than measured: the layout rounds to its own fixed-point units.
    return documentPixels(widest) * 1.02 + 2 * padding + 2;
}

void TInvoicePainter::layout(QTextDocument& document, const billing::Document& invoice) const
{
    layoutBody(document, invoice, head(invoice).bottom);
}

void TInvoicePainter::layoutBody(QTextDocument& document, const billing::Document& invoice, qreal top) const
{
    using billing::DocumentType;
    prepareDocument(document, m_device, m_device->height() - footerHeight(invoice));
    // Every page keeps room at its top for the line that names the invoice on pages after the first.
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    const qreal reserved = documentPixels(continuationHeight());
    root.setTopMargin(reserved);
    document.rootFrame()->setFrameFormat(root);
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat strong = charFormat(10, true);
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    const QTextCharFormat caption = charFormat(9, true, QColor(0x55, 0x55, 0x55));
    const auto date = [this](const QDate& d) { return PaperDate(d, m_locale); };
    const bool creditNote = invoice.type == DocumentType::CreditNote;
    QTextCursor cursor(&document);
    // One layout at the end instead of one after every insertion, which grows with the square of the
    // lines.
    cursor.beginEditBlock();

    // The first page's body begins below its head, which paint() draws in its fixed places (a frame's
    // margin holds the place: a block's top margin is dropped at the top of a page).
    QTextFrameFormat spacer;
    spacer.setTopMargin(std::max<qreal>(0, documentPixels(top) - reserved));
    {
        Paragraphs title(cursor.insertFrame(spacer)->firstCursorPosition());
        title.add(creditNote ? tr("Credit note") : tr("Invoice"), charFormat(18, true));
        if (!invoice.issued && !invoice.lines.empty())
            title.add(tr("Draft: not issued"), charFormat(11, true, QColor(0xa0, 0x20, 0x20)));
        if (creditNote)
            title.add(tr("Correction of invoice %1 dated %2")
                          .arg(invoice.correctedNumber, date(invoice.correctedDate)),
                      normal);
    }
    cursor.movePosition(QTextCursor::End);
    Paragraphs body(cursor);

    // The lines; the header row repeats at the top of every page the table runs over. The columns of
    // figures are as wide as their widest text, the product takes the rest.
    const QStringList titles = {tr("Product"), tr("Quantity"), tr("Price"), tr("Total")};
    QStringList quantities{titles[1]}, prices{titles[2]}, totals{titles[3]};
    for (const billing::Line& line : invoice.lines) {
        quantities << m_locale.toString(line.quantity);
        prices << billing::formatPrice(line.unitPrice, m_locale, billing::Grouping::Locale);
        totals << money(line.net);
    }
    const qreal width = documentPixels(m_device->width());
    const qreal padding = points(3);
    const auto figures = [&](const QStringList& texts, qreal share) {
        return QTextLength(QTextLength::FixedLength,
                           std::max(columnWidth(texts, {normal, strong}, padding), width * share));
    };
    QTextTableFormat tableFormat = plainTable();
    tableFormat.setBorder(points(0.5));
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tableFormat.setBorderBrush(QColor(0x88, 0x88, 0x88));
    tableFormat.setTopMargin(points(12));
    tableFormat.setCellPadding(padding);
    tableFormat.setHeaderRowCount(1);
    tableFormat.setColumnWidthConstraints({QTextLength(QTextLength::VariableLength, 0),
                                           figures(quantities, 0.13), figures(prices, 0.19),
                                           figures(totals, 0.19)});
    QTextTable* table = body.cursor().insertTable(int(invoice.lines.size()) + 1, 4, tableFormat);
    const auto cell = [table](int row, int column, const QString& text, const QTextCharFormat& format,
                              Qt::Alignment alignment) {
        QTextTableCell c = table->cellAt(row, column);
        Paragraphs(c.firstCursorPosition()).add(text, format, alignment);
        if (column > 0)
            noBreaks(c);
        return c;
    };
    QTextCharFormat shaded;
    shaded.setBackground(QColor(0xe8, 0xe8, 0xe8));
    for (int column = 0; column < 4; ++column) {
        cell(0, column, titles[column], strong, column == 0 ? Qt::AlignLeading : Number).setFormat(shaded);
    }
    for (std::size_t i = 0; i < invoice.lines.size(); ++i) {
        const billing::Line& line = invoice.lines[i];
        const int row = int(i) + 1;
        // The line's VAT under its product, so that the described columns stay as they are.
        Paragraphs product(table->cellAt(row, 0).firstCursorPosition());
        product.add(line.productName, normal);
        product.add(tr("VAT %1 (%2)")
                        .arg(billing::formatRate(line.rate, m_locale), billing::categoryCode(line.category)),
                    small);
        cell(row, 1, quantities[row], normal, Number);
        cell(row, 2, prices[row], normal, Number);
        cell(row, 3, totals[row], normal, Number);
    }

    QTextCursor after(&document);
    after.movePosition(QTextCursor::End);
    Paragraphs foot(after);
    const billing::Totals& sums = invoice.totals;
    foot.add(tr("Amount: %1").arg(money(sums.lines)), charFormat(12, true), Number, points(8));
    {
        QTextBlockFormat format = foot.cursor().blockFormat();
        format.setNonBreakableLines(true);
        foot.cursor().setBlockFormat(format);
    }

    // The VAT breakdown: one row per category and rate, then the totals in the invoice's currency.
    const QStringList breakdownTitles = {tr("VAT category"), tr("Net"), tr("VAT rate"), tr("VAT")};
    QStringList nets{breakdownTitles[1], money(sums.net)}, rates{breakdownTitles[2]},
        taxes{breakdownTitles[3], invoice.currency, money(sums.vat), money(sums.gross)};
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        nets << money(group.taxable);
        rates << billing::formatRate(group.rate, m_locale);
        taxes << money(group.tax);
    }
    const QTextCharFormat big = charFormat(12, true);
    const qreal breakdownPadding = points(2);
    const auto breakdownColumn = [&](const QStringList& texts, qreal share) {
        return QTextLength(
            QTextLength::FixedLength,
            std::max(columnWidth(texts, {normal, strong, big}, breakdownPadding), width * share));
    };
    QTextTableFormat breakdownFormat = plainTable();
    breakdownFormat.setTopMargin(points(8));
    breakdownFormat.setCellPadding(breakdownPadding);
    breakdownFormat.setColumnWidthConstraints({QTextLength(QTextLength::VariableLength, 0),
                                               breakdownColumn(nets, 0.2), breakdownColumn(rates, 0.2),
                                               breakdownColumn(taxes, 0.2)});
    QTextTable* breakdown = foot.cursor().insertTable(int(invoice.breakdown.size()) + 4, 4, breakdownFormat);
    const auto bcell = [breakdown](int row, int column, const QString& text, const QTextCharFormat& format) {
        const QTextTableCell c = breakdown->cellAt(row, column);
        Paragraphs(c.firstCursorPosition()).add(text, format, column == 0 ? Qt::AlignLeading : Number);
        if (column > 0)
            noBreaks(c);
    };
    for (int column = 0; column < 4; ++column)
        bcell(0, column, breakdownTitles[column], strong);
    int row = 1;
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        bcell(row, 0, billing::categoryName(group.category), normal);
        bcell(row, 1, money(group.taxable), normal);
        bcell(row, 2, billing::formatRate(group.rate, m_locale), normal);
        bcell(row, 3, money(group.tax), normal);
        ++row;
    }
    bcell(row, 0, tr("Total net"), normal);
    bcell(row, 1, money(sums.net), normal);
    bcell(row, 3, invoice.currency, normal);
    ++row;
    bcell(row, 0, tr("Total VAT"), normal);
    bcell(row, 3, money(sums.vat), normal);
    ++row;
    bcell(row, 0, tr("Total gross (%1)").arg(invoice.currency), big);
    bcell(row, 3, money(sums.gross), big);

    after.movePosition(QTextCursor::End);
    Paragraphs notes(after, false);
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        if (hasText(group.exemptionReason))
            notes.add(group.exemptionReason, normal, Qt::AlignLeading, points(6));
    }
    if (!creditNote && hasText(invoice.paymentTerms))
        notes.add(invoice.paymentTerms, normal, Qt::AlignLeading, points(6));
    if (invoice.paid && invoice.paidDate.isValid())
        notes.add(tr("Paid on %1").arg(date(invoice.paidDate)), normal, Qt::AlignLeading, points(6));

    if (invoice.paid) {
        after.movePosition(QTextCursor::End);
        // A stamp at the right: a framed word in green.
        QTextTableFormat stampFormat = plainTable();
        stampFormat.setWidth(QTextLength());
        stampFormat.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        stampFormat.setBorder(points(1.5));
        stampFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        stampFormat.setBorderBrush(QColor(0x1d, 0x7a, 0x2e));
        stampFormat.setCellPadding(points(4));
        stampFormat.setTopMargin(points(8));
        QTextTable* stamp = after.insertTable(1, 1, stampFormat);
        Paragraphs(stamp->cellAt(0, 0).firstCursorPosition())
            .add(tr("Paid"), charFormat(16, true, QColor(0x1d, 0x7a, 0x2e)), Qt::AlignHCenter);
    }
    if (hasText(invoice.bankDetails) || hasText(invoice.iban)) {
        after.movePosition(QTextCursor::End);
        Paragraphs bank(after, false);
        bank.add(tr("Bank details"), caption, Qt::AlignLeading, points(18));
        bank.addLines(invoice.bankDetails, small);
        if (hasText(invoice.iban))
            bank.add(tr("IBAN: %1").arg(invoice.iban), small);
        if (hasText(invoice.bic))
            bank.add(tr("BIC: %1").arg(invoice.bic), small);
    }
    cursor.endEditBlock();
}

qreal TInvoicePainter::footerHeight(const billing::Document& invoice) const
{
    const QFontMetricsF metrics(printFont(8), m_device);
    qreal height = metrics.lineSpacing() * 2; // a gap above, then the page number's line
    if (!invoice.footer.trimmed().isEmpty()) {
        QTextDocument footer;
        prepareDocument(footer, m_device, 1e9);
        QTextCursor(&footer).insertText(invoice.footer.simplified(), charFormat(8));
        height += footer.size().height();
    }
    return height;
}

void TInvoicePainter::drawFooter(const billing::Document& invoice, int page, int pageCount)
{
    const QFont font = printFont(8);
    const QFontMetricsF metrics(font, m_device);
    const qreal width = m_device->width();
    qreal bottom = m_device->height();
    m_painter->save();
    m_painter->setFont(font);
    m_painter->setPen(QColor(0x44, 0x44, 0x44));
    const QRectF numberLine(0, bottom - metrics.lineSpacing(), width, metrics.lineSpacing());
    if (pageCount > 1)
        m_painter->drawText(numberLine, Qt::AlignRight | Qt::AlignVCenter,
                            tr("Page %1 of %2").arg(page).arg(pageCount));
    bottom = numberLine.top();
    if (!invoice.footer.trimmed().isEmpty()) {
        QTextDocument footer;
        prepareDocument(footer, m_device, 1e9);
        QTextCursor cursor(&footer);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        cursor.insertText(invoice.footer.simplified(), charFormat(8, false, QColor(0x44, 0x44, 0x44)));
        const qreal height = footer.size().height();
        m_painter->translate(0, bottom - height);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        footer.documentLayout()->draw(m_painter, context);
    }
    m_painter->restore();
}

void TInvoicePainter::paint(const billing::Document& invoice)
{
    const Head first = head(invoice);
    QTextDocument document;
    layoutBody(document, invoice, first.bottom);
    const qreal pageHeight = document.pageSize().height();
    const int pageCount = std::max(1, document.pageCount());
    for (int page = 0; page < pageCount; ++page) {
        if (m_pages > 0)
            m_device->newPage();
        if (page == 0)
            drawHead(first);
        else
            drawContinuation(invoice, page + 1, pageCount);
        m_painter->save();
        const QRectF view(0, page * pageHeight, document.pageSize().width(), pageHeight);
        m_painter->translate(0, -view.top());
        m_painter->setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(m_painter, context);
        m_painter->restore();
        drawFooter(invoice, page + 1, pageCount);
        ++m_pages;
    }
}

bool TInvoicePainter::paint(const TPrintJob& job, const std::function<bool(int painted)>& next)
{
    for (std::size_t i = 0; i < job.size(); ++i) {
        paint(job[i]);
        if (next && !next(int(i) + 1))
            return false;
    }
    return true;
}
