#pragma once

// The building blocks of a printed invoice's text: its fonts, paragraphs and tables.

#include <QFont>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTable>

class QPaintDevice;
class QTextDocument;

namespace paper {

// Fixed lengths of a text document (padding, borders, margins) are pixels at 96 dots per inch, which
// the layout scales to the device; these helpers speak in points and millimetres instead.
qreal points(qreal pt);

QFont printFont(qreal pointSize, bool bold = false);
QTextCharFormat charFormat(qreal pointSize, bool bold = false, const QColor& color = Qt::black);

// Writes paragraphs at a cursor: the first one into the block the cursor stands in (a table cell's
// or the document's first), each further one into a block of its own.
class Paragraphs
{
public:
    explicit Paragraphs(QTextCursor cursor, bool intoCurrentBlock = true);
    ~Paragraphs();
    Paragraphs(const Paragraphs&) = delete;
    Paragraphs& operator=(const Paragraphs&) = delete;

    void add(const QString& text, const QTextCharFormat& format, Qt::Alignment alignment = Qt::AlignLeading,
             qreal spaceBefore = 0);
    // A text of several lines as one paragraph per line; blank lines are left out.
    void addLines(const QString& text, const QTextCharFormat& format,
                  Qt::Alignment alignment = Qt::AlignLeading);

    QTextCursor& cursor() { return m_cursor; }

private:
    QTextCursor m_cursor;
    bool m_first;
};

QTextTableFormat plainTable();
void prepareDocument(QTextDocument& document, QPaintDevice* device, qreal pageHeight);
// A cursor at the document's end, where the next part of the invoice goes.
QTextCursor atEnd(QTextDocument& document);

inline const Qt::Alignment Number = Qt::AlignRight | Qt::AlignAbsolute;

bool hasText(const QString& text);
// The parts that have text, joined into one line.
QString oneLine(const QStringList& parts);
// A number's cell: its text right-aligned, never broken inside.
void addNumber(const QTextTableCell& cell, const QString& text, const QTextCharFormat& format);

} // namespace paper
