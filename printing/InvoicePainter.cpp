#include "printing/InvoicePainter.h"

#include "billing/moneytext.h"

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

bool sellerIsEmpty(const billing::Document& d)
{
    const billing::Party& s = d.seller;
    for (const QString* value :
         {&s.name, &s.address.lines, &s.address.street, &s.address.city, &s.contact.phone, &s.contact.email,
          &s.taxNumber, &s.vatId, &s.legalRegistration, &d.bankDetails, &d.footer, &d.iban}) {
        if (hasText(*value))
            return false;
    }
    return true;
}

QString postcodeAndCity(const billing::Address& address)
{
    return QStringList({address.postcode, address.city}).join(QLatin1Char(' ')).trimmed();
}

} // namespace

void TInvoicePainter::layout(QTextDocument& document, const billing::Document& invoice) const
{
    using billing::DocumentType;
    const billing::Party& seller = invoice.seller;
    const billing::Party& buyer = invoice.buyer;
    prepareDocument(document, m_device, m_device->height() - footerHeight(invoice));
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat strong = charFormat(10, true);
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    const QTextCharFormat caption = charFormat(9, true, QColor(0x55, 0x55, 0x55));
    const auto date = [this](const QDate& d) { return PaperDate(d, m_locale); };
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
    if (!sellerIsEmpty(invoice)) {
        Paragraphs left(head->cellAt(0, 0).firstCursorPosition());
        if (hasText(seller.name))
            left.add(seller.name, charFormat(14, true));
        left.addLines(seller.address.lines, normal);
        // The structured address where the company keeps no address text of its own.
        if (!hasText(seller.address.lines)) {
            left.addLines(seller.address.street, normal);
            left.addLines(postcodeAndCity(seller.address), normal);
            left.addLines(seller.address.countryCode, normal);
        }
        if (hasText(seller.contact.phone))
            left.add(tr("Phone: %1").arg(seller.contact.phone), small);
        if (hasText(seller.contact.email))
            left.add(tr("E-mail: %1").arg(seller.contact.email), small);
        if (hasText(seller.taxNumber))
            left.add(tr("Tax number: %1").arg(seller.taxNumber), small);
        if (hasText(seller.vatId))
            left.add(tr("VAT ID: %1").arg(seller.vatId), small);
        if (hasText(seller.legalRegistration))
            left.add(seller.legalRegistration, small);
    }
    Paragraphs right(head->cellAt(0, 1).firstCursorPosition());
    const bool creditNote = invoice.type == DocumentType::CreditNote;
    right.add(creditNote ? tr("Credit note") : tr("Invoice"), charFormat(22, true), Number);
    if (!invoice.issued && !invoice.lines.empty())
        right.add(tr("Draft: not issued"), charFormat(11, true, QColor(0xa0, 0x20, 0x20)), Number);
    right.add(tr("No. %1").arg(invoice.number), charFormat(11, true), Number, points(4));
    if (invoice.issueDate.isValid())
        right.add(tr("Date: %1").arg(date(invoice.issueDate)), normal, Number);
    if (creditNote)
        right.add(
            tr("Correction of invoice %1 dated %2").arg(invoice.correctedNumber, date(invoice.correctedDate)),
            normal, Number);
    if (invoice.deliveryDate.isValid()) {
        if (invoice.periodEnd.isValid() && invoice.periodEnd != invoice.deliveryDate)
            right.add(
                tr("Service period: %1 \u2013 %2").arg(date(invoice.deliveryDate), date(invoice.periodEnd)),
                normal, Number);
        else
            right.add(tr("Delivery date: %1").arg(date(invoice.deliveryDate)), normal, Number);
    }
    if (invoice.dueDate.isValid() && !creditNote)
        right.add(tr("Due date: %1").arg(date(invoice.dueDate)), normal, Number);
    if (hasText(invoice.buyerReference))
        right.add(tr("Buyer reference: %1").arg(invoice.buyerReference), normal, Number);

    cursor.movePosition(QTextCursor::End);
    Paragraphs body(cursor);
    body.add(tr("Bill to"), caption);
    body.add(buyer.name, charFormat(11, true), Qt::AlignLeading, points(2));
    body.addLines(buyer.address.lines, normal);
    if (!buyer.address.postcode.isEmpty())
        body.add(buyer.address.postcode, normal);
    if (hasText(buyer.address.city) || hasText(buyer.address.countryCode))
        body.add(
            QStringList({buyer.address.city, buyer.address.countryCode}).join(QLatin1Char(' ')).trimmed(),
            normal);
    if (hasText(buyer.contact.phone))
        body.add(tr("Phone: %1").arg(buyer.contact.phone), small);
    if (hasText(buyer.vatId))
        body.add(tr("VAT ID: %1").arg(buyer.vatId), small);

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
    QTextTable* table = body.cursor().insertTable(int(invoice.lines.size()) + 1, 4, tableFormat);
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
    for (std::size_t i = 0; i < invoice.lines.size(); ++i) {
        const billing::Line& line = invoice.lines[i];
        const int row = int(i) + 1;
        // The line's VAT under its product, so that the described columns stay as they are.
        Paragraphs product(table->cellAt(row, 0).firstCursorPosition());
        product.add(line.productName, normal);
        product.add(tr("VAT %1 (%2)")
                        .arg(billing::formatRate(line.rate, m_locale), billing::categoryCode(line.category)),
                    small);
        cell(row, 1, m_locale.toString(line.quantity), normal, Number);
        cell(row, 2, billing::formatPrice(line.unitPrice, m_locale, billing::Grouping::Locale), normal,
             Number);
        cell(row, 3, money(line.net), normal, Number);
    }

    QTextCursor after(&document);
    after.movePosition(QTextCursor::End);
    Paragraphs foot(after);
    const billing::Totals& totals = invoice.totals;
    foot.add(tr("Amount: %1").arg(money(totals.lines)), charFormat(12, true), Number, points(8));

    // The VAT breakdown: one row per category and rate, then the totals in the invoice's currency.
    QTextTableFormat breakdownFormat = plainTable();
    breakdownFormat.setTopMargin(points(8));
    breakdownFormat.setCellPadding(points(2));
    breakdownFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 40), QTextLength(QTextLength::PercentageLength, 20),
         QTextLength(QTextLength::PercentageLength, 20), QTextLength(QTextLength::PercentageLength, 20)});
    QTextTable* breakdown = foot.cursor().insertTable(int(invoice.breakdown.size()) + 4, 4, breakdownFormat);
    const auto bcell = [breakdown](int row, int column, const QString& text, const QTextCharFormat& format) {
        Paragraphs(breakdown->cellAt(row, column).firstCursorPosition())
            .add(text, format, column == 0 ? Qt::AlignLeading : Number);
    };
    const QStringList breakdownTitles = {tr("VAT category"), tr("Net"), tr("VAT rate"), tr("VAT")};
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
    bcell(row, 1, money(totals.net), normal);
    bcell(row, 3, invoice.currency, normal);
    ++row;
    bcell(row, 0, tr("Total VAT"), normal);
    bcell(row, 3, money(totals.vat), normal);
    ++row;
    bcell(row, 0, tr("Total gross (%1)").arg(invoice.currency), charFormat(12, true));
    bcell(row, 3, money(totals.gross), charFormat(12, true));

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
    QTextDocument document;
    layout(document, invoice);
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
