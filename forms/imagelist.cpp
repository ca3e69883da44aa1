/*
 * Draws the toolbar, printing and folder pictures in code and hands them out as icons by index. A
 * request to an image list is checked against the number of pictures of its kind, then served from
 * a store shared by the lists of the whole application. The first valid request for a kind fills
 * its part of the store: the kind's drawing functions run on a transparent pixmap at three pixel
 * ratios, and later requests only copy the finished icons. The drawing functions keep no state of
 * their own; they paint in layers, so the order of calls inside them decides what covers what.
 */
#include "forms/imagelist.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <cmath>
#include <map>
#include <vector>

namespace ui {

namespace {

// Every picture is drawn on a 24 x 24 grid of logical pixels; the painter scales it to the pixmap's
// device pixel ratio, so each size is drawn anew rather than stretched.

void outlinedPath(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& line,
                  qreal width = 1.2)
{
    // Pen and brush stay set on the painter afterwards, so a caller that goes on drawing by itself
    // inherits this fill and line until it sets its own.
    p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

void drawAdd(QPainter& p)
{
    QPainterPath plus;
    plus.addRoundedRect(QRectF(9, 3, 6, 18), 1.5, 1.5);
    plus.addRoundedRect(QRectF(3, 9, 18, 6), 1.5, 1.5);
    // The two bars overlap in the square from 9 to 15. Under the default odd-even rule that square
    // would become a hole; with the winding rule simplified() merges both bars into one shape, and
    // no outline crosses the middle.
    plus.setFillRule(Qt::WindingFill);
    outlinedPath(p, plus.simplified(), QColor(0x3c, 0xa8, 0x3c), QColor(0x1d, 0x5e, 0x1d));
}

void drawEdit(QPainter& p)
{
    p.save();
    // With the origin in the middle of the grid the pencil can be described upright and turned as
    // a whole. The turn is clockwise because y grows downwards: the point at (0, 11) lands near
    // (4.2, 19.8), at the bottom left.
    p.translate(12, 12);
    p.rotate(45);
    // Body, eraser band and sharpened tip of a pencil lying from top right to bottom left.
    QPainterPath body;
    body.addRect(QRectF(-3, -9, 6, 13));
    outlinedPath(p, body, QColor(0xf2, 0xc1, 0x2e), QColor(0x7a, 0x5a, 0x10));
    QPainterPath eraser;
    eraser.addRoundedRect(QRectF(-3, -12, 6, 3.5), 1, 1);
    outlinedPath(p, eraser, QColor(0xe8, 0x8a, 0x9a), QColor(0x7a, 0x3a, 0x44));
    QPainterPath tip;
    tip.moveTo(-3, 4);
    tip.lineTo(3, 4);
    tip.lineTo(0, 11);
    tip.closeSubpath();
    outlinedPath(p, tip, QColor(0xf3, 0xd9, 0xb1), QColor(0x7a, 0x5a, 0x10));
    QPainterPath lead;
    // The tip narrows from a half width of 3 at y = 4 to 0 at y = 11, so at 8.5 it is about 1.07
    // wide on each side. The lead's 1.1 therefore just covers the wood down to the point.
    lead.moveTo(-1.1, 8.5);
    lead.lineTo(1.1, 8.5);
    lead.lineTo(0, 11);
    lead.closeSubpath();
    outlinedPath(p, lead, QColor(0x33, 0x33, 0x33), QColor(0x33, 0x33, 0x33), 0.6);
    p.restore();
}

void drawDelete(QPainter& p)
{
    QPainterPath bar;
    bar.addRoundedRect(QRectF(-2.8, -10, 5.6, 20), 1.5, 1.5);
    // The paths are turned here, not the painter, so that both bars can be united and outlined
    // once. A QTransform applies the last added step first: the bar turns about its own centre and
    // is then moved to (12, 12).
    QTransform a;
    a.translate(12, 12);
    a.rotate(45);
    QTransform b;
    b.translate(12, 12);
    b.rotate(-45);
    QPainterPath cross = a.map(bar).united(b.map(bar));
    outlinedPath(p, cross, QColor(0xd9, 0x3a, 0x2b), QColor(0x7d, 0x17, 0x0e));
}

// A thick arc from startDeg sweeping sweepDeg (counter-clockwise positive) with an arrow head at its end.
void arcArrow(QPainter& p, qreal startDeg, qreal sweepDeg, const QColor& fill, const QColor& line)
{
    const QPointF c(12, 12);
    const qreal outer = 9, inner = 5.5;
    QPainterPath path;
    path.arcMoveTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), startDeg);
    path.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), startDeg, sweepDeg);
    // Worked through for a start of 100 and a sweep of 140: the arc ends at 240 degrees, radial is
    // (-0.5, 0.87), tangent is (0.87, 0.5), and the head's point lies near (12.7, 20.8), past the
    // arc's end in the direction of travel.
    const qreal end = (startDeg + sweepDeg) * M_PI / 180.0;
    const qreal mid = (outer + inner) / 2;
    // Qt counts arc angles counter-clockwise while y grows downwards, hence the negated sine.
    const QPointF radial(std::cos(end), -std::sin(end));
    const qreal dir = sweepDeg > 0 ? 1 : -1;
    const QPointF tangent(-std::sin(end) * dir, -std::cos(end) * dir);
    // The head's base reaches 2.2 beyond the band on both sides, from radius 11.2 down to 3.3,
    // which makes it wider than the band of 3.5.
    path.lineTo(c + radial * (outer + 2.2));
    path.lineTo(c + radial * mid + tangent * 5);
    path.lineTo(c + radial * (inner - 2.2));
    // The inner arc is run backwards from the end to the start, so that the path goes round the
    // band once and closing it draws the blunt tail.
    path.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), startDeg + sweepDeg, -sweepDeg);
    path.closeSubpath();
    outlinedPath(p, path, fill, line, 1.0);
}

void drawRefresh(QPainter& p)
{
    // The second arrow is the first turned by 180 degrees. Each sweep of 140 leaves a gap of 40
    // degrees before the other arrow's tail, and the head needs about 35 of them; a longer sweep
    // would make the arrows run into each other.
    arcArrow(p, 100, 140, QColor(0x3a, 0x7d, 0xd9), QColor(0x1a, 0x3f, 0x78));
    arcArrow(p, 280, 140, QColor(0x3a, 0x7d, 0xd9), QColor(0x1a, 0x3f, 0x78));
}

void drawClose(QPainter& p)
{
    // A door frame, the door standing open, and an arrow leading out.
    QPainterPath frame;
    frame.addRect(QRectF(3, 2.5, 11, 19));
    outlinedPath(p, frame, QColor(0x3b, 0x3b, 0x3b), QColor(0x22, 0x22, 0x22));
    QPainterPath door;
    // The door shares its left edge with the frame, while its free edge sits 2.5 lower at the top
    // and 1.5 lower at the bottom, which makes it look swung towards the viewer.
    door.moveTo(3, 2.5);
    door.lineTo(10, 5);
    door.lineTo(10, 23);
    door.lineTo(3, 21.5);
    door.closeSubpath();
    outlinedPath(p, door, QColor(0xb0, 0x72, 0x3a), QColor(0x5c, 0x35, 0x12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xd2, 0x4b));
    p.drawEllipse(QPointF(8.5, 13.5), 0.9, 0.9);
    QPainterPath arrow;
    arrow.moveTo(12.5, 10.5);
    arrow.lineTo(17, 10.5);
    arrow.lineTo(17, 7);
    arrow.lineTo(22.5, 12.5);
    arrow.lineTo(17, 18);
    arrow.lineTo(17, 14.5);
    arrow.lineTo(12.5, 14.5);
    arrow.closeSubpath();
    outlinedPath(p, arrow, QColor(0x3c, 0xa8, 0x3c), QColor(0x1d, 0x5e, 0x1d), 1.0);
}

void drawPay(QPainter& p)
{
    // A banknote with a coin lying on it.
    QPainterPath note;
    note.addRoundedRect(QRectF(1.5, 5, 17, 10), 1.2, 1.2);
    outlinedPath(p, note, QColor(0x8f, 0xc9, 0x7a), QColor(0x2f, 0x6b, 0x24));
    p.setPen(QPen(QColor(0x2f, 0x6b, 0x24), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 10), 2.6, 2.6);
    QPainterPath coin;
    coin.addEllipse(QPointF(15.5, 15.5), 7, 7);
    outlinedPath(p, coin, QColor(0xf2, 0xc1, 0x2e), QColor(0x8a, 0x63, 0x0c));
    p.setPen(QPen(QColor(0x8a, 0x63, 0x0c), 1));
    // The brush is still the coin's gold, so this ring is filled with the same colour and only its
    // line shows.
    p.drawEllipse(QPointF(15.5, 15.5), 4.8, 4.8);
    p.setPen(QPen(QColor(0x8a, 0x63, 0x0c), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15.5, 12.5), QPointF(15.5, 18.5));
}

void drawFolder(QPainter& p)
{
    // Drawn on the same 24 grid, scaled to 16 by the caller.
    QPainterPath back;
    back.moveTo(2, 5);
    back.lineTo(9, 5);
    back.lineTo(11, 7.5);
    back.lineTo(21.5, 7.5);
    back.lineTo(21.5, 20);
    back.lineTo(2, 20);
    back.closeSubpath();
    outlinedPath(p, back, QColor(0xe0, 0xa8, 0x2e), QColor(0x8a, 0x5d, 0x0c));
    QPainterPath front;
    // The front shares its bottom edge with the back and leans to the right at the top, leaving a
    // strip of the back visible above it.
    front.moveTo(2, 20);
    front.lineTo(4.5, 10.5);
    front.lineTo(23, 10.5);
    front.lineTo(21.5, 20);
    front.closeSubpath();
    outlinedPath(p, front, QColor(0xf7, 0xd0, 0x5c), QColor(0x8a, 0x5d, 0x0c));
}

void drawPrint(QPainter& p)
{
    // A sheet coming out of a printer.
    QPainterPath sheetIn;
    // Back to front: the body hides the lower end of this sheet, and the outgoing sheet is painted
    // over the body.
    sheetIn.addRect(QRectF(6, 2, 12, 8));
    outlinedPath(p, sheetIn, Qt::white, QColor(0x55, 0x55, 0x55), 1.0);
    QPainterPath body;
    body.addRoundedRect(QRectF(1.5, 8.5, 21, 9.5), 1.8, 1.8);
    outlinedPath(p, body, QColor(0x8a, 0x93, 0x9e), QColor(0x3b, 0x41, 0x48));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3c, 0xa8, 0x3c));
    p.drawEllipse(QPointF(19, 11.5), 1.1, 1.1);
    QPainterPath sheetOut;
    sheetOut.addRect(QRectF(5.5, 14, 13, 8.5));
    outlinedPath(p, sheetOut, Qt::white, QColor(0x55, 0x55, 0x55), 1.0);
    p.setPen(QPen(QColor(0x3a, 0x7d, 0xd9), 1.1));
    p.drawLine(QPointF(7.5, 17), QPointF(16.5, 17));
    p.drawLine(QPointF(7.5, 19.5), QPointF(14, 19.5));
}

// A page with a folded corner and lines of text, its top left corner at (x, y).
void drawPage(QPainter& p, qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath page;
    page.moveTo(x, y);
    page.lineTo(x + w - 4.5, y);
    page.lineTo(x + w, y + 4.5);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    outlinedPath(p, page, Qt::white, QColor(0x55, 0x55, 0x55), 1.0);
    QPainterPath corner;
    corner.moveTo(x + w - 4.5, y);
    corner.lineTo(x + w - 4.5, y + 4.5);
    // The fold is left open: filling closes it by itself, and its slanting edge has already been
    // drawn by the page's outline.
    corner.lineTo(x + w, y + 4.5);
    outlinedPath(p, corner, QColor(0xdd, 0xdd, 0xdd), QColor(0x55, 0x55, 0x55), 1.0);
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
    // The lowest 8 units stay free of text lines. For y = 1.5 and h = 21 the lines lie at 5.5, 8,
    // 10.5 and 13; the next, at 15.5, is past the limit of 14.5.
    for (qreal line = y + 4; line < y + h - 8; line += 2.5)
        p.drawLine(QPointF(x + 2, line), QPointF(x + w - 6, line));
}

// The red band across the lower part of a page that marks a PDF file.
void drawPdfBand(QPainter& p, qreal x, qreal y, qreal w)
{
    QPainterPath band;
    band.addRoundedRect(QRectF(x, y, w, 7), 1.2, 1.2);
    outlinedPath(p, band, QColor(0xd9, 0x3a, 0x2b), QColor(0x7d, 0x17, 0x0e), 1.0);
    // "PDF" in three blocky letters, drawn as lines so that no font is needed.
    p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const qreal top = y + 1.5, bottom = y + 5.5, mid = y + 3.5;
    // Three letters 3 wide with two gaps of 2 make 13, centred in the band. With x = 2 and w = 20
    // they start at 5.5, 10.5 and 15.5.
    qreal l = x + (w - 13) / 2;
    QPainterPath letters;
    letters.moveTo(l, bottom);
    letters.lineTo(l, top);
    letters.lineTo(l + 3, top);
    letters.lineTo(l + 3, mid);
    letters.lineTo(l, mid);
    l += 5;
    letters.moveTo(l, top);
    letters.lineTo(l, bottom);
    letters.lineTo(l + 2, bottom);
    letters.lineTo(l + 3, mid);
    letters.lineTo(l + 2, top);
    letters.closeSubpath();
    l += 5;
    letters.moveTo(l + 3, top);
    letters.lineTo(l, top);
    letters.lineTo(l, bottom);
    letters.moveTo(l, mid);
    letters.lineTo(l + 2.5, mid);
    p.drawPath(letters);
}

void drawPdf(QPainter& p)
{
    drawPage(p, 4, 1.5, 16, 21);
    drawPdfBand(p, 2, 13.5, 20);
}

void drawRangePdf(QPainter& p)
{
    // The rearmost page comes first; each following one lies 3 further left and 2.5 lower, and the
    // band goes on last, across the front page.
    drawPage(p, 8, 0.5, 14, 18);
    drawPage(p, 5, 3, 14, 18);
    drawPage(p, 2, 5.5, 14, 18);
    drawPdfBand(p, 1, 15.5, 17);
}

void drawCreditNote(QPainter& p)
{
    // A page with a red minus: the invoice taken back.
    drawPage(p, 4, 1.5, 16, 21);
    QPainterPath badge;
    badge.addEllipse(QPointF(15.5, 17), 6, 6);
    outlinedPath(p, badge, QColor(0xd9, 0x3a, 0x2b), QColor(0x7d, 0x17, 0x0e), 1.0);
    // The flat cap keeps the stroke at exactly 7 units, centred on the badge at 15.5.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(12, 17), QPointF(19, 17));
}

// The blue band that marks an electronic invoice: angle brackets around a slash, as XML is written.
void drawXmlBand(QPainter& p, qreal x, qreal y, qreal w)
{
    QPainterPath band;
    band.addRoundedRect(QRectF(x, y, w, 7), 1.2, 1.2);
    outlinedPath(p, band, QColor(0x2f, 0x6f, 0xc9), QColor(0x14, 0x3a, 0x73), 1.0);
    p.setPen(QPen(Qt::white, 1.1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    const qreal top = y + 1.5, bottom = y + 5.5, mid = y + 3.5, c = x + w / 2;
    QPainterPath marks;
    marks.moveTo(c - 3, top);
    marks.lineTo(c - 5.5, mid);
    marks.lineTo(c - 3, bottom);
    marks.moveTo(c + 1, top);
    marks.lineTo(c - 1, bottom);
    marks.moveTo(c + 3, top);
    marks.lineTo(c + 5.5, mid);
    marks.lineTo(c + 3, bottom);
    p.drawPath(marks);
}

void drawEInvoice(QPainter& p)
{
    drawPage(p, 4, 1.5, 16, 21);
    drawXmlBand(p, 2, 13.5, 20);
}

void drawRangeEInvoice(QPainter& p)
{
    drawPage(p, 8, 0.5, 14, 18);
    drawPage(p, 5, 3, 14, 18);
    drawPage(p, 2, 5.5, 14, 18);
    drawXmlBand(p, 1, 15.5, 17);
}

using Painter = void (*)(QPainter&);
// The position in these tables is the index passed to ImageList::icon(), and count() follows their
// length. Inserting or reordering entries changes the picture behind existing indexes; appending
// does not.
constexpr Painter commandPainters[] = {drawAdd, drawEdit, drawDelete, drawRefresh, drawClose, drawPay};
constexpr Painter printingPainters[] = {drawPrint,      drawPdf,      drawRangePdf,
                                        drawCreditNote, drawEInvoice, drawRangeEInvoice};

QIcon makeIcon(Painter draw, int side)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        // Side 16 at ratio 3 gives 48 x 48 device pixels that still count as 16 x 16 logical ones,
        // so the scale below depends on the side alone: 16 / 24 fits the grid to it.
        QPixmap pixmap(int(side * ratio), int(side * ratio));
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(side / 24.0, side / 24.0);
        draw(p);
        // Painting has to be finished before the icon takes its copy of the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The pictures of each kind, drawn once for the whole run and let go with the application. The style
// caches what it paints of an icon under the icon's pixmaps: pictures drawn anew for every window
// would each leave their copies in that cache.
class IconStore : public QObject
{
public:
    using QObject::QObject;
    // Keyed by the kind; each vector has the order of the kind's table and is empty until its
    // first use.
    std::map<int, std::vector<QIcon>> icons;
};

std::vector<QIcon>& storedIcons(ImageList::Kind kind)
{
    // The application owns the store, and the QPointer turns null when it is destroyed, so a later
    // application object would get a new store. There is no locking: this belongs on the GUI
    // thread, like the pixmaps themselves.
    static QPointer<IconStore> store;
    if (!store)
        store = new IconStore(QCoreApplication::instance());
    // A kind asked for the first time gets an empty vector here. References into a std::map stay
    // valid when other kinds are added.
    return store->icons[int(kind)];
}

} // namespace

ImageList::ImageList(QObject* parent, const QString& name, Kind kind) : QObject(parent), m_kind(kind)
{
    setObjectName(name);
}

int ImageList::count() const
{
    switch (m_kind) {
    case Commands:
        return int(std::size(commandPainters));
    case Printing:
        return int(std::size(printingPainters));
    case Folder:
        break;
    }
    return 1;
}

QSize ImageList::size() const
{
    // These sizes have to agree with the sides passed to makeIcon() in icon().
    return m_kind == Folder ? QSize(16, 16) : QSize(24, 24);
}

QIcon ImageList::icon(int index) const
{
    // An index out of range gives a null icon and draws nothing; for Printing, with six pictures,
    // that starts at 6.
    if (index < 0 || index >= count())
        return {};
    std::vector<QIcon>& icons = storedIcons(m_kind);
    // The whole kind is drawn at once, so that index and position match from then on: six commands
    // at three ratios make 18 pixmaps.
    if (icons.empty()) {
        for (int i = 0; i < count(); ++i) {
            switch (m_kind) {
            case Commands:
                icons.push_back(makeIcon(commandPainters[i], 24));
                break;
            case Printing:
                icons.push_back(makeIcon(printingPainters[i], 24));
                break;
            case Folder:
                icons.push_back(makeIcon(drawFolder, 16));
                break;
            }
        }
    }
    // The copy shares its pixmaps with the stored icon, which lets all lists of a kind use the
    // same cache entries.
    return icons[size_t(index)];
}

} // namespace ui
