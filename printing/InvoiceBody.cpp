// The invoice's body, which runs over as many pages as it needs: the title, the table of lines, the
// amount and the VAT breakdown, the notes, the stamp of a paid invoice and the bank details.

#include "printing/InvoicePainter.h"

#include "billing/moneytext.h"
#include "printing/PaperText.h"

#include <QPagedPaintDevice>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

using namespace paper;

void TInvoicePainter::layoutBody(QTextDocument& document, const billing::Document& invoice, qreal top) const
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
    addVatBreakdown(document, invoice);
    addNotes(document, invoice);
    if (invoice.paid)
        addPaidStamp(document);
    if (hasText(invoice.bankDetails) || hasText(invoice.iban))
        addBankDetails(document, invoice);
    cursor.endEditBlock();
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
        cell(row, 1, quantities[row], normal, Number);
        cell(row, 2, prices[row], normal, Number);
        cell(row, 3, totals[row], normal, Number);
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

// The VAT breakdown: one row per category and rate, then the totals in the invoice's currency.
void TInvoicePainter::addVatBreakdown(QTextDocument& document, const billing::Document& invoice) const
{
    const QTextCharFormat normal = charFormat(10);
    const QTextCharFormat strong = charFormat(10, true);
    const billing::Totals& sums = invoice.totals;
    const QStringList titles = {tr("VAT category"), tr("Net"), tr("VAT rate"), tr("VAT")};
    QStringList nets{titles[1], money(sums.net)}, rates{titles[2]},
        taxes{titles[3], invoice.currency, money(sums.vat), money(sums.gross)};
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        nets << money(group.taxable);
        rates << billing::formatRate(group.rate, m_locale);
        taxes << money(group.tax);
    }
    const QTextCharFormat big = charFormat(12, true);
    const qreal padding = points(2);
    const auto column = [&](const QStringList& texts, qreal share) {
        return figureColumn(texts, {normal, strong, big}, padding, share);
    };
    QTextTableFormat format = plainTable();
    format.setTopMargin(points(8));
    format.setCellPadding(padding);
    format.setColumnWidthConstraints({QTextLength(QTextLength::VariableLength, 0), column(nets, 0.2),
                                      column(rates, 0.2), column(taxes, 0.2)});
    QTextTable* breakdown = atEnd(document).insertTable(int(invoice.breakdown.size()) + 4, 4, format);
    const auto cell = [breakdown](int row, int column, const QString& text, const QTextCharFormat& format) {
        const QTextTableCell c = breakdown->cellAt(row, column);
        Paragraphs(c.firstCursorPosition()).add(text, format, column == 0 ? Qt::AlignLeading : Number);
        if (column > 0)
            noBreaks(c);
    };
    for (int column = 0; column < 4; ++column)
        cell(0, column, titles[column], strong);
    int row = 1;
    for (const billing::VatSubtotal& group : invoice.breakdown) {
        cell(row, 0, billing::categoryName(group.category), normal);
        cell(row, 1, money(group.taxable), normal);
        cell(row, 2, billing::formatRate(group.rate, m_locale), normal);
        cell(row, 3, money(group.tax), normal);
        ++row;
    }
    cell(row, 0, tr("Total net"), normal);
    cell(row, 1, money(sums.net), normal);
    cell(row, 3, invoice.currency, normal);
    ++row;
    cell(row, 0, tr("Total VAT"), normal);
    cell(row, 3, money(sums.vat), normal);
    ++row;
    cell(row, 0, tr("Total gross (%1)").arg(invoice.currency), big);
    cell(row, 3, money(sums.gross), big);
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
    if (invoice.type != billing::DocumentType::CreditNote && hasText(invoice.paymentTerms))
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

void TInvoicePainter::addBankDetails(QTextDocument& document, const billing::Document& invoice) const
{
    const QTextCharFormat small = charFormat(9, false, QColor(0x33, 0x33, 0x33));
    Paragraphs bank(atEnd(document), false);
    bank.add(tr("Bank details"), charFormat(9, true, QColor(0x55, 0x55, 0x55)), Qt::AlignLeading, points(18));
    bank.addLines(invoice.bankDetails, small);
    if (hasText(invoice.iban))
        bank.add(tr("IBAN: %1").arg(invoice.iban), small);
    if (hasText(invoice.bic))
        bank.add(tr("BIC: %1").arg(invoice.bic), small);
}
