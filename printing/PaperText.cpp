#include "printing/PaperText.h"

#include "dbaccess/text.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextDocument>
#include <QTextLayout>
#include <map>
#include <tuple>

namespace paper {

qreal points(qreal pt)
{
    return pt * 96.0 / 72.0;
}

// Latin, Greek and Cyrillic from DejaVu Sans, Japanese and Chinese from Noto Sans CJK; Qt takes each
// character from the first family that has it and embeds the glyphs used in the PDF.
QFont printFont(qreal pointSize, bool bold)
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

QTextCharFormat charFormat(qreal pointSize, bool bold, const QColor& color)
{
    // An invoice's few formats, made once for every invoice printed.
    thread_local std::map<std::tuple<qreal, bool, QRgb>, QTextCharFormat> made;
    const auto key = std::make_tuple(pointSize, bold, color.rgba());
    if (const auto known = made.find(key); known != made.end())
        return known->second;
    QTextCharFormat format;
    format.setFont(printFont(pointSize, bold));
    // Black text takes the pen the painting gives every text; a colour of its own would change the pen
    // for each of its runs and back.
    if (color != Qt::black)
        format.setForeground(color);
    made.emplace(key, format);
    return format;
}

Paragraphs::Paragraphs(QTextCursor cursor, bool intoCurrentBlock)
    : m_cursor(cursor), m_first(intoCurrentBlock)
{
    // The document is laid out once the paragraphs are written, not after each of them.
    m_cursor.beginEditBlock();
}

Paragraphs::~Paragraphs()
{
    m_cursor.endEditBlock();
}

void Paragraphs::add(const QString& text, const QTextCharFormat& format, Qt::Alignment alignment,
                     qreal spaceBefore)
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
    // Direction controls stored in a name would reorder the printed line: printed as codes instead.
    m_cursor.insertText(db::visibleDirectionControls(text), format);
    // The glyphs shaped for the layout are kept for painting, which otherwise shapes every line again.
    m_cursor.block().layout()->setCacheEnabled(true);
}

void Paragraphs::addLines(const QString& text, const QTextCharFormat& format, Qt::Alignment alignment)
{
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.trimmed().isEmpty())
            add(line, format, alignment);
    }
}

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
    // The settings before the layout exists: each one given to an existing layout lays the document out.
    document.setDocumentMargin(0);
    document.setDefaultFont(printFont(10));
    QTextOption option = document.defaultTextOption();
    // A name without a blank in it still breaks at the cell's edge instead of running over it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPageSize(QSizeF(device->width(), pageHeight));
    document.documentLayout()->setPaintDevice(device);
}

QTextCursor atEnd(QTextDocument& document)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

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

void addNumber(const QTextTableCell& cell, const QString& text, const QTextCharFormat& format)
{
    QTextCursor cursor = cell.firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(Number);
    block.setTopMargin(0);
    block.setNonBreakableLines(true);
    cursor.setBlockFormat(block);
    cursor.setCharFormat(format);
    cursor.insertText(text, format);
    cursor.block().layout()->setCacheEnabled(true);
}

} // namespace paper
