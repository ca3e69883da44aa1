// The invoice's body, which runs over as many pages as it needs: the title, the table of lines, the
// amount and the VAT breakdown, the notes, the stamp of a paid invoice and the bank details.

#include "printing/InvoicePainter.h"

#include "billing/moneytext.h"
#include "dbaccess/text.h"
#include "printing/PaperText.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>

using namespace paper;

namespace {

// The VAT breakdown's space above it and around each of its rows' texts.
qreal breakdownMargin()
{
    return points(8);
}

qreal breakdownPadding()
{
    return points(2);
}

} // namespace

void TInvoicePainter::layoutBody(QTextDocument& document, const billing::Document& invoice, qreal top) const
{
    if (!writeBody(document, invoice, top, false)) {
        document.clear();
        writeBody(document, invoice, top, true);
    }
}

// False where the VAT breakdown, written as paragraphs, does not stand as its table would.
bool TInvoicePainter::writeBody(QTextDocument& document, const billing::Document& invoice, qreal top,
                                bool breakdownAsTable) const
{
    prepareDocument(document, m_device, m_device->height() - footerHeight(invoice));
    // Every page keeps room at its top for the line that names the invoice on pages after the first.
    QTextFrameFormat root = document.rootFrame()->frameFormat();
    const qreal reserved = documentPixels(continuationHeight());
    root.setTopMargin(reserved);
    document.rootFrame()->setFrameFormat(root);
    QTextCursor cursor(&document);
    // One layout at the end instead of one after every insertion, which grows with the square of the
    // lines.
    cursor.beginEditBlock();
    addTitle(document, invoice, std::max<qreal>(0, documentPixels(top) - reserved));
    addLinesTable(document, invoice);
    addAmount(document, invoice);
    const Breakdown vat = breakdown(invoice);
    QTextBlock lastRow;
    if (!breakdownAsTable)
        lastRow = addBreakdownRows(document, vat);
    if (!lastRow.isValid())
        addBreakdownTable(document, vat);
    addNotes(document, invoice);
    if (invoice.paid)
        addPaidStamp(document);
    if (hasText(invoice.bankDetails) || hasText(invoice.iban))
        addBankDetails(document, invoice);
    const bool spaced = !lastRow.isValid() || spaceBelowBreakdown(lastRow);
    cursor.endEditBlock();
    return spaced && (!lastRow.isValid() || breakdownOnItsPage(document, vat, lastRow));
}

void TInvoicePainter::addTitle(QTextDocument& document, const billing::Document& invoice,
                               qreal spaceAbove) const
{
    // The first page's body begins below its head, which paint() draws in its fixed places (a frame's
    // margin holds the place: a block's top margin is dropped at the top of a page).
    const bool creditNote = invoice.type == billing::DocumentType::CreditNote;
    QTextFrameFormat spacer;
    spacer.setTopMargin(spaceAbove);
    Paragraphs title(atEnd(document).insertFrame(spacer)->firstCursorPosition());
    title.add(creditNote ? tr("Credit note") : tr("Invoice"), charFormat(18, true));
    if (!invoice.issued && !invoice.lines.empty())
        title.add(tr("Draft: not issued"), charFormat(11, true, QColor(0xa0, 0x20, 0x20)));
    if (creditNote)
        title.add(tr("Correction of invoice %1 dated %2")
                      .arg(invoice.correctedNumber, PaperDate(invoice.correctedDate, m_locale)),
                  charFormat(10));
}

// The lines; the header row repeats at the top of every page the table runs over. The columns of
// figures are as wide as their widest text, the product takes the rest.
void TInvoicePainter::addLinesTable(QTextDocument& document, const billing::Document& invoice) const
{
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat strong = charFormat(10, true);
    const QStringList titles = {tr("Product"), tr("Quantity"), tr("Price"), tr("Total")};
    QStringList quantities{titles[1]}, prices{titles[2]}, totals{titles[3]};
    for (const billing::Line& line : invoice.lines) {
        quantities << m_locale.toString(line.quantity);
        prices << billing::formatPrice(line.unitPrice, m_locale, billing::Grouping::Locale);
        totals << money(line.net);
    }
    const qreal padding = points(3);
    const auto figures = [&](const QStringList& texts, qreal share) {
        return figureColumn(texts, {normal, strong}, padding, share);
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
    QTextTable* table = atEnd(document).insertTable(int(invoice.lines.size()) + 1, 4, tableFormat);
    QTextCharFormat shaded;
    shaded.setBackground(QColor(0xe8, 0xe8, 0xe8));
    for (int column = 0; column < 4; ++column) {
        QTextTableCell c = table->cellAt(0, column);
        if (column == 0)
            Paragraphs(c.firstCursorPosition()).add(titles[column], strong);
        else
            addNumber(c, titles[column], strong);
        c.setFormat(shaded);
    }
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    for (std::size_t i = 0; i < invoice.lines.size(); ++i) {
        const billing::Line& line = invoice.lines[i];
        const int row = int(i) + 1;
        // The line's VAT under its product, so that the described columns stay as they are.
        Paragraphs product(table->cellAt(row, 0).firstCursorPosition());
        product.add(line.productName, normal);
        product.add(tr("VAT %1 (%2)")
                        .arg(billing::formatRate(line.rate, m_locale), billing::categoryCode(line.category)),
                    small);
        addNumber(table->cellAt(row, 1), quantities[row], normal);
        addNumber(table->cellAt(row, 2), prices[row], normal);
        addNumber(table->cellAt(row, 3), totals[row], normal);
    }
}

void TInvoicePainter::addAmount(QTextDocument& document, const billing::Document& invoice) const
{
    Paragraphs foot(atEnd(document));
    foot.add(tr("Amount: %1").arg(money(invoice.totals.lines)), charFormat(12, true), Number, points(8));
    QTextBlockFormat format = foot.cursor().blockFormat();
    format.setNonBreakableLines(true);
    foot.cursor().setBlockFormat(format);
}

// The VAT breakdown: one row per category and rate, then the totals in the invoice's currency. Its
// columns are those of a table without rules: the category at the left, the figures right-aligned, each
// column of figures as wide as its widest text and at least a fifth of the page.
TInvoicePainter::Breakdown TInvoicePainter::breakdown(const billing::Document& invoice) const
{
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat strong = charFormat(10, true);
    const QTextCharFormat big = charFormat(12, true);
    const billing::Totals& sums = invoice.totals;
    Breakdown b;
    b.rows.push_back({{tr("VAT category"), tr("Net"), tr("VAT rate"), tr("VAT")}, strong});
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        b.rows.push_back({{billing::categoryName(group.category), money(group.taxable),
                           billing::formatRate(group.rate, m_locale), money(group.tax)},
                          normal});
    }
    b.rows.push_back({{tr("Total net"), money(sums.net), QString(), invoice.currency}, normal});
    b.rows.push_back({{tr("Total VAT"), QString(), QString(), money(sums.vat)}, normal});
    b.rows.push_back(
        {{tr("Total gross (%1)").arg(invoice.currency), QString(), QString(), money(sums.gross)}, big});
    for (int column = 1; column < 4; ++column) {
        QStringList texts;
        for (const Breakdown::Row& row : b.rows)
            texts << row.cells[column];
        b.columns << figureColumn(texts, {normal, strong, big}, breakdownPadding(), 0.2);
    }
    return b;
}

void TInvoicePainter::addBreakdownTable(QTextDocument& document, const Breakdown& b) const
{
    QTextTableFormat format = plainTable();
    format.setTopMargin(breakdownMargin());
    format.setCellPadding(breakdownPadding());
    format.setColumnWidthConstraints(QList<QTextLength>{QTextLength(QTextLength::VariableLength, 0)} +
                                     b.columns);
    QTextTable* table = atEnd(document).insertTable(int(b.rows.size()), 4, format);
    for (int row = 0; row < int(b.rows.size()); ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString& text = b.rows[row].cells[column];
            if (column > 0 && text.isEmpty())
                continue;
            const QTextTableCell c = table->cellAt(row, column);
            if (column == 0)
                Paragraphs(c.firstCursorPosition()).add(text, b.rows[row].format);
            else
                addNumber(c, text, b.rows[row].format);
        }
    }
}

// The same rows as paragraphs, each cell's text at a tab: far cheaper to lay out and draw than a table.
// The last row; none, with nothing written, where a category's name would not fit beside the figures on
// one line.
QTextBlock TInvoicePainter::addBreakdownRows(QTextDocument& document, const Breakdown& b) const
{
    const qreal padding = breakdownPadding();
    // The right edges of the columns' texts, in the document's pixels.
    QList<qreal> edges;
    qreal right = documentPixels(m_device->width());
    for (qsizetype column = b.columns.size() - 1; column >= 0; --column) {
        edges.prepend(right - padding);
        right -= b.columns[column].rawValue();
    }
    for (const Breakdown::Row& row : b.rows) {
        if (documentPixels(textWidth(row.format.font(), row.cells[0])) * 1.02 + 2 > right - 2 * padding)
            return {};
    }
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    format.setNonBreakableLines(true);
    // A block's side margin is in the device's units, its tabs in the document's pixels.
    format.setLeftMargin(padding / documentPixels(1));
    QTextCursor cursor = atEnd(document);
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        const Breakdown::Row& row = b.rows[i];
        // A tab for each figure the row has: an empty cell is no stop.
        QString text = row.cells[0];
        QList<QTextOption::Tab> tabs;
        for (int column = 1; column < 4; ++column) {
            if (row.cells[column].isEmpty())
                continue;
            text += QLatin1Char('\t') + row.cells[column];
            tabs << QTextOption::Tab(edges[column - 1] - padding, QTextOption::RightTab);
        }
        format.setTabPositions(tabs);
        // A row's padding above and below it, the table's margin above the first.
        format.setTopMargin(i == 0 ? breakdownMargin() + padding : 2 * padding);
        cursor.insertBlock(format, row.format);
        cursor.insertText(db::visibleDirectionControls(text), row.format);
        cursor.block().layout()->setCacheEnabled(true);
    }
    return cursor.block();
}

// Below a table's last row, what follows keeps the row's padding as well as its own space above. False
// where a frame follows, which takes no space from a paragraph above it.
bool TInvoicePainter::spaceBelowBreakdown(const QTextBlock& lastRow) const
{
    const QTextBlock next = lastRow.next();
    if (!next.isValid())
        return true;
    if (QTextCursor(next).currentFrame() != lastRow.document()->rootFrame())
        return false;
    QTextBlockFormat format = lastRow.blockFormat();
    format.setBottomMargin(breakdownPadding() + next.blockFormat().topMargin());
    QTextCursor(lastRow).setBlockFormat(format);
    return true;
}

// Whether the breakdown's rows stand on the page of the amount above them and clear of its foot: a table
// breaks its rows over pages otherwise than paragraphs.
bool TInvoicePainter::breakdownOnItsPage(const QTextDocument& document, const Breakdown& b,
                                         const QTextBlock& lastRow) const
{
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    const QTextBlock amount = document.findBlockByNumber(lastRow.blockNumber() - int(b.rows.size()));
    const qreal pageHeight = document.pageSize().height();
    const qreal above = layout->blockBoundingRect(amount).bottom();
    const qreal below = layout->blockBoundingRect(lastRow).bottom() + mm(5);
    return std::floor(above / pageHeight) == std::floor(below / pageHeight);
}

// A column of figures as wide as its widest text, and at least its share of the page's width.
QTextLength TInvoicePainter::figureColumn(const QStringList& texts, const QList<QTextCharFormat>& formats,
                                          qreal padding, qreal share) const
{
    return QTextLength(QTextLength::FixedLength, std::max(columnWidth(texts, formats, padding),
                                                          documentPixels(m_device->width()) * share));
}

// The exemption reasons, the payment terms and the day of payment.
void TInvoicePainter::addNotes(QTextDocument& document, const billing::Document& invoice) const
{
    const QTextCharFormat normal = charFormat(10);
    Paragraphs notes(atEnd(document), false);
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        if (hasText(group.exemptionReason))
            notes.add(group.exemptionReason, normal, Qt::AlignLeading, points(6));
    }
    // a credit note's terms say what becomes of its amount, as its electronic form does
    if (hasText(invoice.paymentTerms))
        notes.add(invoice.paymentTerms, normal, Qt::AlignLeading, points(6));
    if (invoice.paid && invoice.paidDate.isValid())
        notes.add(tr("Paid on %1").arg(PaperDate(invoice.paidDate, m_locale)), normal, Qt::AlignLeading,
                  points(6));
}

// A stamp at the right: a framed word in green.
void TInvoicePainter::addPaidStamp(QTextDocument& document) const
{
    QTextTableFormat format = plainTable();
    format.setWidth(QTextLength());
    format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    format.setBorder(points(1.5));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QColor(0x1d, 0x7a, 0x2e));
    format.setCellPadding(points(4));
    format.setTopMargin(points(8));
    QTextTable* stamp = atEnd(document).insertTable(1, 1, format);
    Paragraphs(stamp->cellAt(0, 0).firstCursorPosition())
        .add(tr("Paid"), charFormat(16, true, QColor(0x1d, 0x7a, 0x2e)), Qt::AlignHCenter);
}

namespace {

// As banks print it, for a reader who copies it: groups of four, the last one shorter.
QString ibanInGroups(const QString& iban)
{
    QString plain = iban;
    plain.remove(u' ');
    QString grouped;
    for (qsizetype i = 0; i < plain.size(); i += 4) {
        if (i > 0)
            grouped += u' ';
        grouped += plain.mid(i, 4);
    }
    return grouped;
}

} // namespace

void TInvoicePainter::addBankDetails(QTextDocument& document, const billing::Document& invoice) const
{
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    Paragraphs bank(atEnd(document), false);
    bank.add(tr("Bank details"), charFormat(9, true, QColor(0x55, 0x55, 0x55)), Qt::AlignLeading, points(18));
    bank.addLines(invoice.bankDetails, small);
    if (hasText(invoice.iban))
        bank.add(tr("IBAN: %1").arg(ibanInGroups(invoice.iban)), small);
    if (hasText(invoice.bic))
        bank.add(tr("BIC: %1").arg(invoice.bic), small);
}
