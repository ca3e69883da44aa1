/*
 * Paints invoices page by page: the head is measured first, the body is laid out below it as one
 * tall document, and each page shows one slice of that document between its head or continuation
 * line and its footer. Positions are in device units from the top left of the printable area,
 * converted from millimetres by mm() and onSheet(). Text widths, the footer and the body document
 * are kept between invoices, so a long job repeats little work. Those stored measurements belong
 * to one device, and the page count runs on over all invoices the object paints.
 */
#include "printing/InvoicePainter.h"

#include "billing/moneytext.h"
#include "forms/datetext.h"
#include "printing/PaperText.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

// The dots per inch the text layout takes its fixed lengths in (the screen's, 96 on most).
Q_GUI_EXPORT int qt_defaultDpiY();

using namespace paper;

QPageLayout InvoicePageLayout(const QLocale& locale)
{
    // Letter is the paper of North America and of some of its neighbours; the rest of the world uses A4.
    static const QList<QLocale::Territory> letter = {
        QLocale::UnitedStates, QLocale::Canada,     QLocale::Mexico,    QLocale::Chile,
        QLocale::Colombia,     QLocale::CostaRica,  QLocale::Guatemala, QLocale::Panama,
        QLocale::Philippines,  QLocale::PuertoRico, QLocale::Venezuela, QLocale::DominicanRepublic,
        QLocale::ElSalvador,   QLocale::Nicaragua,  QLocale::Belize,
    };
    // Either test is enough: a metric locale such as Mexico's gets Letter through the list.
    const bool usesLetter =
        locale.measurementSystem() == QLocale::ImperialUSSystem || letter.contains(locale.territory());
    // The margins are left, top, right and bottom. The head's places are given from the sheet's
    // edge, and onSheet() takes these margins off again.
    return QPageLayout(QPageSize(usesLetter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter);
}

// The device and the painter are kept as plain pointers and not deleted here, so both must outlive
// this object.
TInvoicePainter::TInvoicePainter(QPagedPaintDevice* device, QPainter* painter, const QLocale& locale)
    : m_device(device), m_painter(painter), m_locale(locale)
{
}

// Defined here because the header only declares QTextDocument, and the owning pointers need the
// complete type to delete it.
TInvoicePainter::~TInvoicePainter() = default;

QString PaperDate(const QDate& date, const QLocale& locale)
{
    return ui::dateText(date, locale);
}

QString TInvoicePainter::money(billing::Amount value) const
{
    return billing::formatAmount(value, m_locale, billing::Grouping::Locale);
}

// The vertical resolution serves for widths as well, so both directions share one scale. At 600
// dots per inch, 10 mm are about 236 units.
qreal TInvoicePainter::mm(qreal millimetres) const
{
    return millimetres * m_device->logicalDpiY() / 25.4;
}

// At 600 dots per inch on the device and 96 in the layout, 600 units become 96 pixels, one inch in
// both.
qreal TInvoicePainter::documentPixels(qreal deviceUnits) const
{
    // The inverse of what the text layout does with a fixed length.
    return deviceUnits * qt_defaultDpiY() / m_device->logicalDpiY();
}

// The painter's origin is the corner of the printable area, not of the sheet. With margins of 18
// and 15 mm, a place at 20, 45 lies 2 mm right of the origin and 30 mm below it. A place inside
// the margin comes out negative.
QPointF TInvoicePainter::onSheet(qreal left, qreal top) const
{
    const QMarginsF margins = m_device->pageLayout().margins(QPageLayout::Millimeter);
    return QPointF(mm(left - margins.left()), mm(top - margins.top()));
}

// Must stay in step with drawContinuation: the same font, then 5 mm, of which the rule under the
// text uses the first.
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
    // The pen is changed only after the text is drawn, so the rule gets its lighter grey and its
    // width of 0.2 mm.
    m_painter->setPen(QPen(QColor(0x88, 0x88, 0x88), mm(0.2)));
    m_painter->drawLine(QPointF(0, line.bottom() + mm(1)), QPointF(m_device->width(), line.bottom() + mm(1)));
    m_painter->restore();
}

// The widest of the texts in the format, in the document's pixels, with the cell's padding.
qreal TInvoicePainter::columnWidth(const QStringList& texts, const QList<QTextCharFormat>& formats,
                                   qreal padding) const
{
    qreal widest = 0;
    // Each text is measured in each format, so the column fits whichever format a cell ends up
    // with. A widest text of 600 units at 600 dots per inch, with 96 in the layout and a padding
    // of 4, gives 96 * 1.02 + 8 + 2 = 107.92. With no texts, the padding and the 2 extra pixels
    // remain.
    for (const QTextCharFormat& format : formats) {
        const QFont font = format.font();
        for (const QString& text : texts)
            widest = std::max(widest, textWidth(font, text));
    }
    // A little more than measured: the layout rounds to its own fixed-point units.
    return documentPixels(widest) * 1.02 + 2 * padding + 2;
}

// The fonts of a range are few and many of its texts recur from invoice to invoice: each is measured once.
qreal TInvoicePainter::textWidth(const QFont& font, const QString& text) const
{
    // The metrics are made for the device, so the widths are in its units and not the screen's.
    auto known = m_measured.find(font);
    if (known == m_measured.end())
        known = m_measured.emplace(font, Measured{QFontMetricsF(font, m_device), {}}).first;
    Measured& measured = known->second;
    if (const auto width = measured.widths.constFind(text); width != measured.widths.cend())
        return *width;
    // The limit holds for each font separately. Only the widths are dropped, and the font's
    // metrics stay.
    if (measured.widths.size() >= 4096)
        measured.widths.clear();
    const qreal width = measured.metrics.horizontalAdvance(text);
    measured.widths.insert(text, width);
    return width;
}

void TInvoicePainter::layout(QTextDocument& document, const billing::Document& invoice) const
{
    // The head is built only to learn where the body may begin, then discarded. Its shared blocks
    // stay stored for paint().
    layoutBody(document, invoice, head(invoice).bottom);
}

qreal TInvoicePainter::footerHeight(const billing::Document& invoice) const
{
    const QFontMetricsF metrics(printFont(8), m_device);
    // The number's line is counted even for an invoice of one page, where drawFooter leaves it
    // blank. With lines of 80 units and a footer text of 160, the total is 320.
    qreal height = metrics.lineSpacing() * 2; // a gap above, then the page number's line
    if (!invoice.footer.trimmed().isEmpty())
        height += footerDocument(invoice.footer).size().height();
    return height;
}

// The company's footer is the same on every page of a range: laid out once, painted on each.
const QTextDocument& TInvoicePainter::footerDocument(const QString& footerText) const
{
    // The returned reference holds only until a call with another text, which replaces the
    // document.
    if (m_footer && m_footerText == footerText)
        return *m_footer;
    auto footer = std::make_unique<QTextDocument>();
    prepareDocument(*footer, m_device, 1e9);
    QTextCursor cursor(footer.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    // simplified() turns line breaks into spaces, so the footer is a single paragraph. That is why
    // one centred block format, and the cache of one block's layout below, cover all of it.
    cursor.insertText(footerText.simplified(), charFormat(8, false, QColor(0x44, 0x44, 0x44)));
    cursor.block().layout()->setCacheEnabled(true);
    m_footer = std::move(footer);
    m_footerText = footerText;
    return *m_footer;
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
    // The footer is built from the bottom up: the number's line first, then the company's text
    // directly above it.
    const QRectF numberLine(0, bottom - metrics.lineSpacing(), width, metrics.lineSpacing());
    if (pageCount > 1)
        m_painter->drawText(numberLine, Qt::AlignRight | Qt::AlignVCenter,
                            tr("Page %1 of %2").arg(page).arg(pageCount));
    bottom = numberLine.top();
    if (!invoice.footer.trimmed().isEmpty()) {
        const QTextDocument& footer = footerDocument(invoice.footer);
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
    // The head comes first because the body needs its lower edge. The same head is then drawn on
    // the first page, so measuring and drawing can't differ.
    const Head first = head(invoice);
    // A new document for each invoice would cost a layout object of its own.
    if (m_body)
        m_body->clear();
    else
        m_body = std::make_unique<QTextDocument>();
    QTextDocument& document = *m_body;
    layoutBody(document, invoice, first.bottom);
    const qreal pageHeight = document.pageSize().height();
    // Even an empty body gives one page, so the head and the footer are still painted.
    const int pageCount = std::max(1, document.pageCount());
    for (int page = 0; page < pageCount; ++page) {
        // The device already has its first page open when the painter starts. Asking for another
        // before anything is painted would leave a blank sheet.
        if (m_pages > 0)
            m_device->newPage();
        if (page == 0)
            drawHead(first);
        else
            drawContinuation(invoice, page + 1, pageCount);
        m_painter->save();
        // For the second page of a document with pages 6000 units high, the slice runs from 6000
        // to 12000 and is shifted up by 6000. The clip is set after the shift, so it is in the
        // document's coordinates and cuts off what belongs to the neighbouring pages.
        const QRectF view(0, page * pageHeight, document.pageSize().width(), pageHeight);
        m_painter->translate(0, -view.top());
        m_painter->setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(m_painter, context);
        m_painter->restore();
        // Drawn after the painter is restored, since the footer is placed on the page and not in
        // the document.
        drawFooter(invoice, page + 1, pageCount);
        ++m_pages;
    }
}

bool TInvoicePainter::paint(const TPrintJob& job, const std::function<bool(int painted)>& next)
{
    for (std::size_t i = 0; i < job.size(); ++i) {
        paint(job[i]);
        // The callback is also asked after the last invoice, so false there still reports the job
        // as ended early. An empty job returns true without calling it.
        if (next && !next(int(i) + 1))
            return false;
    }
    return true;
}
