// Writes the range PDF of 1,000 invoices of 5 lines each and compares it with a plain QPdfWriter program
// that draws exactly the texts and rules the program's invoice painter draws (taken down once from the
// painter itself), with no layout of its own, both measured in the same run, in turns. Prints wall time
// and CPU, median and spread, per invoice and file size, and their ratios.

#include "benchsupport.h"
#include "billing/moneytext.h"
#include "billing/reader.h"
#include "dbaccess/connection.h"
#include "dbaccess/datetime.h"
#include "printing/InvoicePainter.h"
#include "printing/InvoicePdf.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextItem>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

// The database script, the check after the first read and the per-invoice figures all take this
// number. The script dates the invoices 90 minutes apart from 2015-08-01, so number 1000 falls
// 62.5 days later, on 2 October at noon, inside the range main reads. A much larger count would
// run past the end of that range and fail the check.
constexpr int InvoiceCount = 1000;
// The script also passes each line number as the second argument of sp_add_invoice_line and
// inserts products 1 to 5 to go with it, so a higher count needs more products there.
constexpr int LinesPerInvoice = 5;
constexpr int Rounds = 7;

// A database of its own, opened by the embedded engine: the benchmark needs no server and no password.
void createDatabase(const QString& path)
{
    // The two-argument arg() fills %1 and %2 in one pass; each later arg() fills the lowest number
    // left, so %3 becomes InvoiceCount and %4 LinesPerInvoice. SET TERM is needed because the
    // block's own statements end in semicolons. RETURNING_VALUES writes back into i, so the lines,
    // the payment and the next step all use the number the procedure returns.
    const QString script =
        QStringLiteral(
            "CREATE DATABASE '%1' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
            "INPUT '%2/database/schema.sql';\n"
            "INSERT INTO company (company_id, name, address, phone, email, tax_number, "
            "bank_details, footer) VALUES (1, 'Quillbrook Trading Co.', '27 Linden Lane' || "
            "ASCII_CHAR(10) || 'Oxford OX1 2JD', '+44 1865 555 0198', 'accounts@quillbrook.example', "
            "'VAT GB 123 4567 89', 'Northbank plc, account 41926538', 'Thank you for your business.');\n"
            "INSERT INTO customer (customer_id, name, address, zipcode) VALUES (1, 'Nordlicht Feinkost "
            "GmbH', 'Große Bergstraße 7' || ASCII_CHAR(10) || 'Hamburg', '22767');\n"
            "INSERT INTO product (product_id, name, price) VALUES (1, 'Assam tea, 250 g', 6.4);\n"
            "INSERT INTO product (product_id, name, price) VALUES (2, 'Мёд гречишный, 500 г', 7.25);\n"
            "INSERT INTO product (product_id, name, price) VALUES (3, 'Ελαιόλαδο, 1 l', 12.5);\n"
            "INSERT INTO product (product_id, name, price) VALUES (4, '抹茶 Matcha, 30 g', 14);\n"
            "INSERT INTO product (product_id, name, price) VALUES (5, 'Electric kettle', 34.99);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS\n"
            "DECLARE VARIABLE i INTEGER = 1;\n"
            "DECLARE VARIABLE p INTEGER;\n"
            "BEGIN\n"
            "  WHILE (i <= %3) DO BEGIN\n"
            "    EXECUTE PROCEDURE sp_add_invoice(:i, 1, DATEADD(:i * 90 MINUTE TO TIMESTAMP "
            "'2015-08-01 00:00:00')) RETURNING_VALUES :i;\n"
            "    p = 1;\n"
            "    WHILE (p <= %4) DO BEGIN\n"
            "      EXECUTE PROCEDURE sp_add_invoice_line(:i, :p, MOD(:i + :p, 9) + 1);\n"
            "      p = p + 1;\n"
            "    END\n"
            "    IF (MOD(:i, 3) = 0) THEN EXECUTE PROCEDURE sp_pay_for_inovice(:i);\n"
            "    i = i + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n")
            .arg(path, QStringLiteral(QB_SOURCE_DIR))
            .arg(InvoiceCount)
            .arg(LinesPerInvoice);
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Firebird's tools take a default user and password from these two variables. Without them the
    // login rests on the script alone, which names SYSDBA and no password.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    isql.setProcessEnvironment(env);
    // Error messages join the normal output, so the readAll() below can put them in the failure
    // text.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql stops at the first failing statement and reports it in its exit code, which
    // is what the check below relies on.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    if (!isql.waitForStarted())
        fail(QStringLiteral("isql-fb does not start"));
    isql.write(script.toUtf8());
    // The end of input is what makes isql finish; the wait below has no time limit and would
    // otherwise never return.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    if (isql.exitCode() != 0)
        fail(QStringLiteral("creating the database failed: ") + QString::fromUtf8(isql.readAll()));
}

// What the program's invoice painter draws, taken down call by call: every text run and every rule (lines,
// rectangles, paths, polygons) and picture with the painter's transform, pen, brush and font at that
// moment, and the page breaks. Items the page's clip leaves out entirely are not taken down: the PDF
// engine does not draw them either.
struct Drawn
{
    enum Kind
    {
        Text,
        Lines,
        Rects,
        Path,
        Polygon,
        Polyline,
        Pixmap,
        Image,
        NewPage
    } kind = Text;
    // The transform, pen and brush are filled for every kind except NewPage, which leaves them at
    // their defaults. The fields after them are filled only for the kinds that use them.
    QTransform transform;
    QPen pen;
    QBrush brush;
    QFont font;
    QPointF point;
    QString text;
    QList<QLineF> lines;
    QList<QRectF> rects;
    QPainterPath path;
    QPolygonF polygon;
    Qt::FillRule fill = Qt::OddEvenFill;
    // The target is in the painter's coordinates, the source in the picture's own.
    QRectF target, source;
    QPixmap pixmap;
    QImage image;
};

// QPainter reports state changes through updateState() and then calls a draw method, which stamps
// the remembered state on a new item. AllFeatures keeps QPainter from emulating features the
// engine lacks, so that calls are not turned into other primitives on the way.
class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(std::vector<Drawn>* items) : QPaintEngine(AllFeatures), m_items(items) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    // Only the flagged parts have changed since the last call; the others keep their remembered
    // values. The font is not followed here because each text item brings its own, and the clip is
    // asked of the painter when needed.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Measuring against the paint device gives the size at the writer's resolution: a 10 pt
        // font is about 83 units high at 600 dpi, but only about 13 at 96 dpi, which would
        // misjudge what the clip leaves out. The bounds are relative to the baseline start, hence
        // the shift by p.
        const QFontMetricsF metrics(item.font(), paintDevice());
        if (!visible(metrics.boundingRect(item.text()).translated(p)))
            return;
        Drawn d = drawn(Drawn::Text);
        d.point = p;
        d.text = item.text();
        d.font = item.font();
        m_items->push_back(std::move(d));
    }
    void drawLines(const QLineF* lines, int count) override
    {
        Drawn d = drawn(Drawn::Lines);
        for (int i = 0; i < count; ++i) {
            // A horizontal or vertical line spans a rectangle without area, which intersects
            // nothing. The margin gives it one: (0,50)-(100,50) becomes (-1,49)-(101,51).
            // Normalizing comes first, since a line drawn right to left has a negative width that
            // the margin would shrink.
            if (visible(QRectF(lines[i].p1(), lines[i].p2()).normalized().adjusted(-1, -1, 1, 1)))
                d.lines.push_back(lines[i]);
        }
        if (!d.lines.isEmpty())
            m_items->push_back(std::move(d));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        Drawn d = drawn(Drawn::Rects);
        for (int i = 0; i < count; ++i) {
            if (visible(rects[i].adjusted(-1, -1, 1, 1)))
                d.rects.push_back(rects[i]);
        }
        if (!d.rects.isEmpty())
            m_items->push_back(std::move(d));
    }
    void drawPath(const QPainterPath& path) override
    {
        if (!visible(path.boundingRect().adjusted(-1, -1, 1, 1)))
            return;
        Drawn d = drawn(Drawn::Path);
        d.path = path;
        m_items->push_back(std::move(d));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // The points are copied because the caller's array need not outlive the call.
        QPolygonF polygon(QList<QPointF>(points, points + count));
        if (!visible(polygon.boundingRect().adjusted(-1, -1, 1, 1)))
            return;
        Drawn d = drawn(mode == PolylineMode ? Drawn::Polyline : Drawn::Polygon);
        d.polygon = std::move(polygon);
        // ConvexMode falls under odd-even too; for a convex polygon both rules fill the same area.
        d.fill = mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
        m_items->push_back(std::move(d));
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        if (!visible(r))
            return;
        Drawn d = drawn(Drawn::Pixmap);
        d.target = r;
        d.source = sr;
        d.pixmap = pm;
        m_items->push_back(std::move(d));
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (!visible(r))
            return;
        Drawn d = drawn(Drawn::Image);
        d.target = r;
        d.source = sr;
        d.image = image;
        m_items->push_back(std::move(d));
    }

private:
    Drawn drawn(Drawn::Kind kind) const
    {
        Drawn d;
        d.kind = kind;
        d.transform = m_transform;
        d.pen = m_pen;
        d.brush = m_brush;
        return d;
    }
    // Whether the rectangle, in the painter's coordinates, meets the clip.
    bool visible(const QRectF& rect) const
    {
        // Without clipping, clipBoundingRect() is empty and would reject everything, so
        // hasClipping() is asked first. The test uses the clip's bounding rectangle and keeps an
        // item whole as soon as it touches it.
        const QPainter* p = painter();
        return !p || !p->hasClipping() || p->clipBoundingRect().intersects(rect);
    }

    // Not owned: the list belongs to the caller and must outlive the engine.
    std::vector<Drawn>* m_items;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
};

// A PDF writer's page, metrics and page breaks, its painting taken down instead of written.
class RecordingWriter : public QPdfWriter
{
public:
    // The writer and its engine append to the same list, so page breaks stand in order among the
    // drawing calls.
    RecordingWriter(QIODevice* sink, std::vector<Drawn>* items)
        : QPdfWriter(sink), m_items(items), m_engine(items)
    {
    }
    // The base class is not called: the break is only noted, and true tells the painter's code
    // that it can go on drawing.
    bool newPage() override
    {
        Drawn pageBreak;
        pageBreak.kind = Drawn::NewPage;
        m_items->push_back(std::move(pageBreak));
        return true;
    }

protected:
    // QPainter asks the device for its engine when it begins, so this override diverts the drawing
    // while page size and resolution still come from QPdfWriter.
    QPaintEngine* paintEngine() const override { return &m_engine; }

private:
    std::vector<Drawn>* m_items;
    // Mutable because paintEngine() is const but must hand out a pointer to a modifiable engine.
    mutable RecordingEngine m_engine;
};

// Everything the invoice painter draws for the job, as it draws it into the range PDF.
std::vector<Drawn> recordJob(const TPrintJob& job)
{
    std::vector<Drawn> items;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    RecordingWriter writer(&sink, &items);
    writer.setPageLayout(InvoicePageLayout());
    // The same layout and resolution as in writePlain(): the recorded coordinates are device
    // units, 600 to the inch, and would come out at half size on a 1200 dpi writer.
    writer.setResolution(600);
    QPainter painter(&writer);
    TInvoicePainter(&writer, &painter).paint(job);
    painter.end();
    return items;
}

// The reference: a plain QPdfWriter program drawing the same texts and rules with the plain QPainter
// calls, each in the transform, pen, brush and font it was drawn in: none of the program's layout.
void writePlain(const QString& fileName, const std::vector<Drawn>& items)
{
    QPdfWriter writer(fileName);
    writer.setPageLayout(InvoicePageLayout());
    writer.setResolution(600);
    // Declared after the writer, so it is destroyed first and ends the document before the
    // function returns; the measured time thus includes finishing the file.
    QPainter painter(&writer);
    for (const Drawn& d : items) {
        if (d.kind == Drawn::NewPage) {
            writer.newPage();
            continue;
        }
        // Replaces the previous transform instead of adding to it, as each item holds the complete
        // one.
        painter.setTransform(d.transform);
        painter.setPen(d.pen);
        painter.setBrush(d.brush);
        switch (d.kind) {
        case Drawn::Text:
            painter.setFont(d.font);
            // The recorded point is the start of the baseline, which is also what this overload of
            // drawText() expects.
            painter.drawText(d.point, d.text);
            break;
        case Drawn::Lines:
            painter.drawLines(d.lines);
            break;
        case Drawn::Rects:
            painter.drawRects(d.rects);
            break;
        case Drawn::Path:
            painter.drawPath(d.path);
            break;
        case Drawn::Polygon:
            painter.drawPolygon(d.polygon, d.fill);
            break;
        case Drawn::Polyline:
            painter.drawPolyline(d.polygon);
            break;
        case Drawn::Pixmap:
            painter.drawPixmap(d.target, d.pixmap, d.source);
            break;
        case Drawn::Image:
            painter.drawImage(d.target, d.image, d.source);
            break;
        case Drawn::NewPage:
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // The embedded engine's lock files beside the database: /tmp/firebird belongs to the server's group.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    // Fonts and text drawing need the application object, so it exists before anything is recorded
    // or written.
    QApplication app(argc, argv);

    const QString path = dir.filePath(QStringLiteral("invoices.fdb"));
    std::printf("creating %d invoices of %d lines in %s...\n", InvoiceCount, LinesPerInvoice,
                qPrintable(path));
    // isql inherits FIREBIRD_LOCK set above through the environment it is given, and must finish
    // before the connection opens the file.
    createDatabase(path);
    db::Connection connection;
    connection.setClientLibrary(clientLibrary());
    connection.setParams({QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=Local"),
                          QStringLiteral("Database=") + path, QStringLiteral("CharacterSet=UTF8"),
                          QStringLiteral("User_Name=SYSDBA")});
    connection.open();
    const db::SqlTimestamp begin{2015, 7, 1, 0, 0, 0, 0};
    const db::SqlTimestamp end{2015, 12, 31, 23, 59, 59, 999};

    TPrintJob job;
    Series reads, ours, plains, ones;
    const QString oursFile = dir.filePath(QStringLiteral("range.pdf"));
    const QString plainFile = dir.filePath(QStringLiteral("plain.pdf"));
    const QString oneFile = dir.filePath(QStringLiteral("one.pdf"));
    // This read is not timed. It supplies the job for the recording and lets the count be checked
    // before any measuring.
    job = billing::readDocuments(&connection, begin, end);
    if (job.size() != InvoiceCount)
        fail(QStringLiteral("the range holds %1 invoices").arg(job.size()));
    // Recorded once, outside the clocks, so the reference pays only for drawing and writing.
    const std::vector<Drawn> drawn = recordJob(job);
    // Pages start at 1 because the first page comes without a NewPage item. A Lines or Rects item
    // adds as many rules as it holds, a path or polygon adds one: an item of three lines counts 3.
    long long texts = 0, rules = 0, pages = 1, pictures = 0;
    for (const Drawn& d : drawn) {
        texts += d.kind == Drawn::Text;
        rules += d.kind == Drawn::Lines ? d.lines.size() : d.kind == Drawn::Rects ? d.rects.size() : 0;
        rules += d.kind == Drawn::Path || d.kind == Drawn::Polygon || d.kind == Drawn::Polyline;
        pictures += d.kind == Drawn::Pixmap || d.kind == Drawn::Image;
        pages += d.kind == Drawn::NewPage;
    }
    const auto measure = [](Series& series, const std::function<void()>& work) {
        Stopwatch clock;
        work();
        series.add(clock.elapsed());
    };
    // The first work reads the job anew and the second writes the one last read, so reading stays
    // out of (a). The fourth times its own read together with the writing.
    alternate(Rounds,
              {[&] { measure(reads, [&] { job = billing::readDocuments(&connection, begin, end); }); },
               [&] { measure(ours, [&] { TInvoicePdf::Save(oursFile, job); }); },
               [&] { measure(plains, [&] { writePlain(plainFile, drawn); }); },
               [&] {
                   measure(ones, [&] {
                       const TPrintJob single{*billing::readDocument(&connection, job.front().id)};
                       TInvoicePdf::Save(oneFile, single);
                   });
               }});
    connection.close();

    // Every round writes to the same file names, so these are the sizes from the last one.
    const double oursSize = double(QFileInfo(oursFile).size()),
                 plainSize = double(QFileInfo(plainFile).size());
    std::printf("%d invoices of %d lines; median (min-max) of %d rounds, taken in turns\n", InvoiceCount,
                LinesPerInvoice, Rounds);
    std::printf("the program's painter draws, on %lld pages: %lld texts, %lld rules, %lld pictures "
                "(%.1f texts and %.1f rules per invoice); the reference draws the same\n",
                pages, texts, rules, pictures, double(texts) / InvoiceCount, double(rules) / InvoiceCount);
    printSeries("reading the range (five statements)", reads);
    printSeries("(a) range PDF, laid out and written", ours);
    printSeries("(r) plain QPdfWriter, same texts and rules", plains);
    printSeries("one invoice, read and written", ones);
    std::printf("per invoice: (a) %.2f ms, %.1f KiB; (r) %.2f ms, %.1f KiB\n",
                ours.medianWall() / InvoiceCount, oursSize / 1024.0 / InvoiceCount,
                plains.medianWall() / InvoiceCount, plainSize / 1024.0 / InvoiceCount);
    printRatio("range PDF (a)/(r)", ours, plains, "goal <= 2.5x");
    std::printf("RATIO size (a)/(r): %.2fx\n", ratio(oursSize, plainSize));
    return 0;
}
