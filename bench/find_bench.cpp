// The goods window's search and export on a million products, each against a plain client-library
// program doing the same database work in the same run, round by round in turns: a search by a name's
// beginning and by inner text, typed into the find box and applied with Enter, until the grid has painted
// the first matching rows, against the same statement's first 50 rows and the first row's description
// read in a read transaction kept as the program keeps its own; and the export of the whole list to CSV
// through the window's Export command, against a plain writer (the same statement read in a snapshot
// transaction of its own, as the export reads, and the same CSV written with plain file writes), wall
// time and this process's CPU. Uses the database that goods_bench creates; it changes nothing in it.

#include "benchsupport.h"
#include "catalogs/Goods.h"
#include "dbaccess/params.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/csvexport.h"
#include "forms/findbox.h"
#include "goodswindow.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

constexpr int Rounds = 11;
constexpr int ExportRounds = 3;
constexpr int FirstRowsCount = 50;
constexpr unsigned NameColumn = 1, PriceColumn = 2, DescriptionColumn = 3;

QAbstractItemView* goodsGrid(QAbstractScrollArea* area)
{
    auto* view = qobject_cast<QAbstractItemView*>(area);
    return view && inGoodsWindow(view) && view->model() ? view : nullptr;
}

void press(QWidget* box, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &up);
}

// The plain writer's CSV field: the program's file format (RFC 4180, with the quote in front of what
// a spreadsheet would run as a formula).
void appendText(std::string& out, std::string_view text)
{
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    const bool quote = formula || text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quote) {
        out.append(text);
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

QByteArray digest(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Answers the next export file dialog with the file name and starts the stopwatch as it is confirmed.
void answerExportDialog(const QString& fileName, std::unique_ptr<Stopwatch>& clock)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fileName, &clock] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("ExportDialog"))
            return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            fail(QStringLiteral("no name box in the export dialog"));
        timer->stop();
        timer->deleteLater();
        name->setText(fileName);
        clock = std::make_unique<Stopwatch>();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer->start();
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const CatalogProgram program = startOnCatalog(argc, argv);

    // A paint counts once the first row shows the search's text (matching), or no longer shows it.
    QString wanted;
    bool matching = false;
    FirstPaint painted(QStringLiteral("DBGrid"), [&](QAbstractScrollArea* area) {
        QAbstractItemView* view = goodsGrid(area);
        return view && view->model()->rowCount() > 0 && firstRowShows(view, wanted) == matching;
    });
    {
        wanted = QStringLiteral("\x01");
        Stopwatch clock;
        painted.arm(&clock);
        MainForm->miGoods->trigger();
        waitUntil([&] { return painted.done(); }, QStringLiteral("the goods list"));
    }
    TGoodsForm* goods = goodsWindow();
    auto* box = goods->findChild<ui::FindBox*>(QStringLiteral("edtFind"));
    auto* listQuery = goods->findChild<db::Query*>(QStringLiteral("qryGoods"));
    if (!box || !listQuery)
        fail(QStringLiteral("the goods window has no edtFind or qryGoods"));
    const QByteArray list = listQuery->sql().join(u'\n').toUtf8();
    box->setFocus(Qt::ShortcutFocusReason);

    RawSession raw(program.library, program.url, program.password);
    raw.keepReadTransaction();

    struct Search
    {
        const char* what;
        QString text;
        QString shows; // what the first matching row shows
    };
    const Search searches[] = {{"beginning", QStringLiteral("item 05"), QStringLiteral("Item 05")},
                               {"inner text", QStringLiteral(" 4242"), QStringLiteral(" 4242")}};
    std::printf("catalog: %s; median (min-max) of %d rounds, taken in turns; wall time and this process's "
                "CPU (the server's is its own)\n",
                qPrintable(program.path), Rounds);
    for (const Search& search : searches) {
        QByteArray statement;
        // The text typed, then Enter, which applies it at once; then back to the whole list with Esc.
        const auto windowRound = [&](Series& into) {
            box->setText(search.text);
            wanted = search.shows;
            matching = true;
            Stopwatch clock;
            painted.arm(&clock);
            press(box, Qt::Key_Return);
            waitUntil([&] { return painted.done(); }, QStringLiteral("the matching rows"));
            into.add(painted.cost());
            if (statement.isEmpty()) {
                db::Params positional;
                statement = positional.parse(listQuery->sql().join(u'\n')).toUtf8();
            }
            matching = false;
            Stopwatch back;
            painted.arm(&back);
            press(box, Qt::Key_Escape);
            press(box, Qt::Key_Return);
            waitUntil([&] { return painted.done(); }, QStringLiteral("the whole list again"));
            settle();
        };
        const auto rawRound = [&](Series& into) {
            Stopwatch clock;
            Cost cost{};
            raw.fetch(
                statement, search.text, FirstRowsCount,
                [&](const RawSession::Rows& held) {
                    if (!held.empty())
                        raw.blobText(held[0].data(), DescriptionColumn);
                    cost = clock.elapsed();
                },
                true);
            into.add(cost);
            raw.selectCount("SELECT 1 FROM RDB$DATABASE");
        };
        Series unused, windowTimes, rawTimes;
        windowRound(unused); // warms the server's cache and gives the statement
        rawRound(unused);
        alternate(Rounds, {[&] { windowRound(windowTimes); }, [&] { rawRound(rawTimes); }});
        std::printf("search by %s \"%s\":\n", search.what, qPrintable(search.text));
        printSeries("(a) client library, 50 rows + description", rawTimes);
        printSeries("(b) goods window, Enter to matching rows", windowTimes);
        const QString label = QStringLiteral("search %1 (b)/(a)").arg(QLatin1String(search.what));
        printRatio(qPrintable(label), windowTimes, rawTimes, "what the window adds to the statement");
    }

    // The export of the whole list through the window's command against the plain writer, in turns.
    QTemporaryDir dir;
    const QString programFile = dir.filePath(QStringLiteral("goods.csv"));
    const QString plainFile = dir.filePath(QStringLiteral("plain.csv"));
    QByteArray header;
    long long rows = -1;
    ui::setExportProgressDelay(0); // the progress dialog's event loop lets the sampler below run
    long long heapGrowth = 0, rssGrowth = 0, rssBefore = 0;
    const auto exportRound = [&](Series* into) {
        QFile::remove(programFile);
        std::unique_ptr<Stopwatch> clock;
        const long long heapBefore = heapNow();
        long long heapPeak = heapBefore;
        QTimer sampler;
        sampler.setInterval(20);
        QObject::connect(&sampler, &QTimer::timeout, [&] { heapPeak = std::max(heapPeak, heapNow()); });
        sampler.start();
        rssBefore = statusKib("VmRSS:");
        resetPeak();
        answerExportDialog(programFile, clock);
        MainForm->miExport->trigger();
        waitUntil([&] { return clock && QFileInfo::exists(programFile); }, QStringLiteral("the export"), 600);
        const Cost cost = clock->elapsed();
        sampler.stop();
        heapGrowth = std::max(heapGrowth, std::max(heapPeak, heapNow()) - heapBefore);
        rssGrowth = std::max(rssGrowth, statusKib("VmHWM:") - rssBefore);
        if (into)
            into->add(cost);
        if (header.isEmpty()) {
            QFile f(programFile);
            if (!f.open(QIODevice::ReadOnly))
                fail(QStringLiteral("the export wrote no file"));
            header = f.readLine();
        }
        settle();
    };
    const auto plainRound = [&](Series* into) {
        QFile::remove(plainFile);
        Stopwatch clock;
        const int fd = ::open(QFile::encodeName(plainFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            fail(QStringLiteral("cannot write %1").arg(plainFile));
        std::string out(header.constData(), size_t(header.size()));
        const auto flush = [&] {
            if (::write(fd, out.data(), out.size()) != ssize_t(out.size()))
                fail(QStringLiteral("cannot write %1").arg(plainFile));
            out.clear();
        };
        char number[64];
        const long long fetched = raw.fetchEach(list, [&](const unsigned char* row) {
            appendText(out, raw.utf8(row, NameColumn));
            out += ',';
            std::snprintf(number, sizeof number, "%.2f", raw.number(row, PriceColumn));
            out += number;
            out += "\r\n";
            if (out.size() >= 65536)
                flush();
        });
        flush();
        ::close(fd);
        if (into)
            into->add(clock.elapsed());
        if (rows >= 0 && fetched != rows)
            fail(QStringLiteral("the list changed while measuring"));
        rows = fetched;
        raw.selectCount("SELECT 1 FROM RDB$DATABASE");
    };
    Series exports, plains;
    exportRound(nullptr); // gives the file's header line
    plainRound(nullptr);
    alternate(ExportRounds, {[&] { exportRound(&exports); }, [&] { plainRound(&plains); }});
    const bool same = digest(programFile) == digest(plainFile);
    std::printf("export of all %lld rows to CSV (%lld bytes; the plain writer's file %s):\n", rows,
                qlonglong(QFileInfo(programFile).size()), same ? "is the same, byte for byte" : "DIFFERS");
    printSeries("(a) plain writer: client library + file", plains);
    printSeries("(b) goods window's Export to CSV", exports);
    std::printf("export memory: heap peak +%.1f MiB, resident peak +%.1f MiB over the %.1f MiB before\n",
                heapGrowth / 1048576.0, rssGrowth / 1024.0, rssBefore / 1024.0);
    printRatio("export (b)/(a)", exports, plains, "goal <= 1.2x on cpu");
    std::printf("RATIO export peak memory growth: heap %.1f MiB, resident %.1f MiB (limit 20 MiB)\n",
                heapGrowth / 1048576.0, rssGrowth / 1024.0);

    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(program.config);
    return 0;
}
