#include "printing/InvoicePainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>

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

QString TInvoicePainter::money(double value) const
{
    return m_locale.toString(value, 'f', 2);
}

void TInvoicePainter::layout(QTextDocument& document, const TSellerDetails& seller,
                             const TPrintedInvoice& invoice) const
{
    prepareDocument(document, m_device, m_device->height() - footerHeight(seller));
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat strong = charFormat(10, true);
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    QTextCursor cursor(&document);
    // One layout at the end instead of one after every insertion, which grows with the square of the
    // lines.
    cursor.beginEditBlock();

    // The head: the seller at the left, the title, number and date at the right.
    QTextTableFormat headFormat = plainTable();
    headFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 60), QTextLength(QTextLength::PercentageLength, 40)});
    headFormat.setBottomMargin(points(20));
    QTextTable* head = cursor.insertTable(1, 2, headFormat);
    if (!seller.isEmpty()) {
        Paragraphs left(head->cellAt(0, 0).firstCursorPosition());
        if (!seller.Name.trimmed().isEmpty())
            left.add(seller.Name, charFormat(14, true));
        left.addLines(seller.Address, normal);
        if (!seller.Phone.trimmed().isEmpty())
            left.add(tr("Phone: %1").arg(seller.Phone), small);
        if (!seller.EMail.trimmed().isEmpty())
            left.add(tr("E-mail: %1").arg(seller.EMail), small);
        if (!seller.TaxNumber.trimmed().isEmpty())
            left.add(tr("Tax number: %1").arg(seller.TaxNumber), small);
    }
    Paragraphs right(head->cellAt(0, 1).firstCursorPosition());
    right.add(tr("Invoice"), charFormat(22, true), Number);
    right.add(tr("No. %1").arg(invoice.InvoiceId), charFormat(11, true), Number, points(4));
    if (invoice.InvoiceDate.isValid())
        right.add(tr("Date: %1").arg(m_locale.toString(invoice.InvoiceDate.date(), QLocale::ShortFormat)),
                  normal, Number);

    cursor.movePosition(QTextCursor::End);
    Paragraphs body(cursor);
    body.add(tr("Bill to"), charFormat(9, true, QColor(0x55, 0x55, 0x55)));
    body.add(invoice.CustomerName, charFormat(11, true), Qt::AlignLeading, points(2));
    body.addLines(invoice.CustomerAddress, normal);
    if (!invoice.CustomerZipcode.isEmpty())
        body.add(invoice.CustomerZipcode, normal);
    if (!invoice.CustomerPhone.trimmed().isEmpty())
        body.add(tr("Phone: %1").arg(invoice.CustomerPhone), small);

    // The lines; the header row repeats at the top of every page the table runs over.
    QTextTableFormat tableFormat = plainTable();
    tableFormat.setBorder(points(0.5));
    tableFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tableFormat.setBorderBrush(QColor(0x88, 0x88, 0x88));
    tableFormat.setTopMargin(points(12));
    tableFormat.setCellPadding(points(3));
    tableFormat.setHeaderRowCount(1);
    tableFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 49), QTextLength(QTextLength::PercentageLength, 13),
         QTextLength(QTextLength::PercentageLength, 19), QTextLength(QTextLength::PercentageLength, 19)});
    QTextTable* table = body.cursor().insertTable(int(invoice.Lines.size()) + 1, 4, tableFormat);
    const auto cell = [table](int row, int column, const QString& text, const QTextCharFormat& format,
                              Qt::Alignment alignment) {
        QTextTableCell c = table->cellAt(row, column);
        Paragraphs(c.firstCursorPosition()).add(text, format, alignment);
        return c;
    };
    const QStringList titles = {tr("Product"), tr("Quantity"), tr("Price"), tr("Total")};
    QTextCharFormat shaded;
    shaded.setBackground(QColor(0xe8, 0xe8, 0xe8));
    for (int column = 0; column < 4; ++column) {
        cell(0, column, titles[column], strong, column == 0 ? Qt::AlignLeading : Number).setFormat(shaded);
    }
    for (int i = 0; i < invoice.Lines.size(); ++i) {
        const TPrintedLine& line = invoice.Lines[i];
        cell(i + 1, 0, line.ProductName, normal, Qt::AlignLeading);
        cell(i + 1, 1, m_locale.toString(line.Quantity), normal, Number);
        cell(i + 1, 2, money(line.SalePrice), normal, Number);
        cell(i + 1, 3, money(line.Total), normal, Number);
    }

    QTextCursor after(&document);
    after.movePosition(QTextCursor::End);
    Paragraphs foot(after);
    foot.add(tr("Amount: %1").arg(money(invoice.TotalSale)), charFormat(12, true), Number, points(8));
    if (invoice.Payed) {
        // A stamp at the right: a framed word in green.
        QTextTableFormat stampFormat = plainTable();
        stampFormat.setWidth(QTextLength());
        stampFormat.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        stampFormat.setBorder(points(1.5));
        stampFormat.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        stampFormat.setBorderBrush(QColor(0x1d, 0x7a, 0x2e));
        stampFormat.setCellPadding(points(4));
        stampFormat.setTopMargin(points(8));
        QTextTable* stamp = foot.cursor().insertTable(1, 1, stampFormat);
        Paragraphs(stamp->cellAt(0, 0).firstCursorPosition())
            .add(tr("Paid"), charFormat(16, true, QColor(0x1d, 0x7a, 0x2e)), Qt::AlignHCenter);
    }
    if (!seller.BankDetails.trimmed().isEmpty()) {
        after.movePosition(QTextCursor::End);
        Paragraphs bank(after, false);
        bank.add(tr("Bank details"), charFormat(9, true, QColor(0x55, 0x55, 0x55)), Qt::AlignLeading,
                 points(18));
        bank.addLines(seller.BankDetails, small);
    }
    cursor.endEditBlock();
}

qreal TInvoicePainter::footerHeight(const TSellerDetails& seller) const
{
    const QFontMetricsF metrics(printFont(8), m_device);
    qreal height = metrics.lineSpacing() * 2; // a gap above, then the page number's line
    if (!seller.Footer.trimmed().isEmpty()) {
        QTextDocument footer;
        prepareDocument(footer, m_device, 1e9);
        QTextCursor(&footer).insertText(seller.Footer.simplified(), charFormat(8));
        height += footer.size().height();
    }
    return height;
}

void TInvoicePainter::drawFooter(const TSellerDetails& seller, int page, int pageCount)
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
    if (!seller.Footer.trimmed().isEmpty()) {
        QTextDocument footer;
        prepareDocument(footer, m_device, 1e9);
        QTextCursor cursor(&footer);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(centred);
        cursor.insertText(seller.Footer.simplified(), charFormat(8, false, QColor(0x44, 0x44, 0x44)));
        const qreal height = footer.size().height();
        m_painter->translate(0, bottom - height);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        footer.documentLayout()->draw(m_painter, context);
    }
    m_painter->restore();
}

void TInvoicePainter::paint(const TSellerDetails& seller, const TPrintedInvoice& invoice)
{
    QTextDocument document;
    layout(document, seller, invoice);
    const qreal pageHeight = document.pageSize().height();
    const int pageCount = std::max(1, document.pageCount());
    for (int page = 0; page < pageCount; ++page) {
        if (m_pages > 0)
            m_device->newPage();
        m_painter->save();
        const QRectF view(0, page * pageHeight, document.pageSize().width(), pageHeight);
        m_painter->translate(0, -view.top());
        m_painter->setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(m_painter, context);
        m_painter->restore();
        drawFooter(seller, page + 1, pageCount);
        ++m_pages;
    }
}

bool TInvoicePainter::paint(const TPrintJob& job, const std::function<bool(int painted)>& next)
{
    for (int i = 0; i < job.Invoices.size(); ++i) {
        paint(job.Seller, job.Invoices[i]);
        if (next && !next(i + 1))
            return false;
    }
    return true;
}
