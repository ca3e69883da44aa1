#pragma once

#include "billing/document.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QTextBlock>
#include <QTextCharFormat>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

// The page of the user's locale: Letter where the locale's territory uses it, A4 everywhere else.
QPageLayout InvoicePageLayout(const QLocale& locale = QLocale());

// The documents of one print or export, in the order they are printed.
using TPrintJob = std::vector<billing::Document>;

// A date on paper: the locale's short form with a four-digit year.
QString PaperDate(const QDate& date, const QLocale& locale);

// Puts invoices on the pages of a paged device (a PDF writer or a printer) with a painter active on
// it: each invoice from a new page, the recipient in the window of an envelope and the logo at the top
// right of its first page, the invoice's number and page at the top of every further page, its lines'
// table header repeated on every page it runs over, and "Page i of n" at the foot of every page of an
// invoice of more than one page.
class TInvoicePainter
{
    Q_DECLARE_TR_FUNCTIONS(TInvoicePainter)
public:
    TInvoicePainter(QPagedPaintDevice* device, QPainter* painter, const QLocale& locale = QLocale());
    ~TInvoicePainter();

    // Lays out and paints one invoice; a new page is started first unless nothing was painted yet.
    void paint(const billing::Document& invoice);
    // The whole job; after each invoice the callback may end the painting by returning false
    // (the number of invoices painted so far is passed). False when the callback ended it.
    bool paint(const TPrintJob& job, const std::function<bool(int painted)>& next = {});

    int pagesPainted() const { return m_pages; }

    // The invoice as laid out for this device: the document whose pages paint() draws.
    void layout(QTextDocument& document, const billing::Document& invoice) const;
    QString money(billing::Amount value) const;

private:
    // The first page's head in its fixed places (device units from the top left of the printable
    // area), and where the body may begin below it.
    struct Head
    {
        std::shared_ptr<QTextDocument> band, returnLine, recipient; // shared by the invoices of a range
        std::unique_ptr<QTextDocument> info;
        QPointF bandAt, returnAt, recipientAt, infoAt;
        QImage logo;
        QRectF logoRect;
        qreal bottom = 0;
    };
    // The places of the first page, in millimetres from the sheet's top left corner. On A4 the address
    // field of DIN 5008 form B; on Letter the window of a US #10 envelope (4 1/2" x 1 1/8", 7/8" from
    // the left), which a letter folded in three shows with its top 2" below the sheet's top.
    struct Sheet
    {
        QRectF window;
        qreal returnZone; // the window's upper part, which holds the return line above the recipient
        qreal infoLeft;   // the invoice's details at the right, beside the window
        qreal infoTop;
        QSizeF logo; // the box the logo is fitted into, at the top right
    };
    static Sheet sheetFor(const QPageLayout& layout);

    // The head's parts (InvoiceHead.cpp).
    Head head(const billing::Document& invoice) const;
    std::unique_ptr<QTextDocument> headBlock(qreal width) const;
    std::shared_ptr<QTextDocument> laidOutBlock(QStringList key, qreal width,
                                                const std::function<void(QTextDocument&)>& build) const;
    void placeLetterhead(Head& h, const billing::Document& invoice, const Sheet& sheet) const;
    void placeWindow(Head& h, const billing::Document& invoice, const Sheet& sheet) const;
    void placeDetails(Head& h, const billing::Document& invoice, const Sheet& sheet) const;
    void drawHead(const Head& head);

    // The body's parts, in the order they follow each other (InvoiceBody.cpp).
    void layoutBody(QTextDocument& document, const billing::Document& invoice, qreal top) const;
    bool writeBody(QTextDocument& document, const billing::Document& invoice, qreal top,
                   bool breakdownAsTable) const;
    void addTitle(QTextDocument& document, const billing::Document& invoice, qreal spaceAbove) const;
    void addLinesTable(QTextDocument& document, const billing::Document& invoice) const;
    void addAmount(QTextDocument& document, const billing::Document& invoice) const;
    // The VAT breakdown's rows, each with its four cells' texts, and its columns of figures.
    struct Breakdown
    {
        struct Row
        {
            QStringList cells;
            QTextCharFormat format;
        };
        std::vector<Row> rows;
        QList<QTextLength> columns;
    };
    Breakdown breakdown(const billing::Document& invoice) const;
    void addBreakdownTable(QTextDocument& document, const Breakdown& breakdown) const;
    QTextBlock addBreakdownRows(QTextDocument& document, const Breakdown& breakdown) const;
    bool spaceBelowBreakdown(const QTextBlock& lastRow) const;
    bool breakdownOnItsPage(const QTextDocument& document, const Breakdown& breakdown,
                            const QTextBlock& lastRow) const;
    void addNotes(QTextDocument& document, const billing::Document& invoice) const;
    void addPaidStamp(QTextDocument& document) const;
    void addBankDetails(QTextDocument& document, const billing::Document& invoice) const;
    QTextLength figureColumn(const QStringList& texts, const QList<QTextCharFormat>& formats, qreal padding,
                             qreal share) const;

    void drawContinuation(const billing::Document& invoice, int page, int pageCount);
    qreal continuationHeight() const;
    void drawFooter(const billing::Document& invoice, int page, int pageCount);
    qreal footerHeight(const billing::Document& invoice) const;
    const QTextDocument& footerDocument(const QString& footerText) const;
    qreal columnWidth(const QStringList& texts, const QList<QTextCharFormat>& formats, qreal padding) const;
    qreal textWidth(const QFont& font, const QString& text) const;
    QImage logoImage(const QByteArray& file, const QSize& size) const;

    qreal mm(qreal millimetres) const;
    qreal documentPixels(qreal deviceUnits) const;
    // A place given in millimetres from the sheet's top left corner.
    QPointF onSheet(qreal left, qreal top) const;

    QPagedPaintDevice* m_device;
    QPainter* m_painter;
    QLocale m_locale;
    int m_pages = 0;
    // The last logo read: a range of invoices reads it once.
    mutable QByteArray m_logoFile;
    mutable QImage m_logo;
    // The last footer laid out: the same on every page of a range.
    mutable QString m_footerText;
    mutable std::unique_ptr<QTextDocument> m_footer;
    // The body of the invoice being painted: one document for a range, emptied for each invoice.
    std::unique_ptr<QTextDocument> m_body;
    // The widths of the texts measured so far, by their font.
    struct Measured
    {
        QFontMetricsF metrics;
        QHash<QString, qreal> widths;
    };
    mutable std::map<QFont, Measured> m_measured;
    // The head's blocks laid out for earlier invoices of the range, by their texts and width.
    mutable std::map<QString, std::shared_ptr<QTextDocument>> m_blocks;
};
