// Typing into the goods window's find box on a catalog of a million products, as a user types: ten
// characters of a name's inner text, one every 120 ms. Measures the longest time the event loop went
// without running (a timer due every 2 ms notes the largest gap between its runs) from the first key
// until the matching rows are painted, and the time from the last key to the first matching rows
// painted, against the plain client-library program running the same statement with the same text in a
// read transaction kept as the program keeps its own, round by round in turns. Uses the database that
// goods_bench creates; it changes nothing in it.

#include "benchsupport.h"
#include "catalogs/Goods.h"
#include "dbaccess/params.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/findbox.h"
#include "goodswindow.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int Rounds = 7;
constexpr int KeyIntervalMs = 120;
constexpr int TickMs = 2;
constexpr int FirstRowsCount = 50;
constexpr unsigned DescriptionColumn = 3;
// Inside the name "Item 0562321 424242" (product 424242 of goods_bench's catalog): no name begins so,
// and the search for it reads the whole table.
const QString Typed = QStringLiteral("0562321 42");

// The largest gap between two runs of a timer due every TickMs: how long the event loop went without
// running.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(TickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = m_clock.nsecsElapsed() / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.nsecsElapsed() / 1e6 - m_last);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

void press(QWidget* box, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &up);
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const CatalogProgram program = startOnCatalog(argc, argv);

    FirstPaint listPainted(QStringLiteral("DBGrid"), [](QAbstractScrollArea* area) {
        auto* view = qobject_cast<QAbstractItemView*>(area);
        return view && inGoodsWindow(view) && view->model() && view->model()->rowCount() > 0 &&
               !firstRowShows(view, Typed);
    });
    FirstPaint matchPainted(QStringLiteral("DBGrid"), [](QAbstractScrollArea* area) {
        auto* view = qobject_cast<QAbstractItemView*>(area);
        return view && inGoodsWindow(view) && view->model() && firstRowShows(view, Typed);
    });
    {
        Stopwatch clock;
        listPainted.arm(&clock);
        MainForm->miGoods->trigger();
        waitUntil([&] { return listPainted.done(); }, QStringLiteral("the goods list"));
    }
    QPointer<TGoodsForm> goods = goodsWindow();
    auto* box = goods->findChild<ui::FindBox*>(QStringLiteral("edtFind"));
    auto* listQuery = goods->findChild<db::Query*>(QStringLiteral("qryGoods"));
    if (!box || !listQuery)
        fail(QStringLiteral("the goods window has no edtFind or qryGoods"));
    box->setFocus(Qt::ShortcutFocusReason);

    StallMeter stalls;
    Series typed, raw;
    std::vector<double> longestStalls, cpuWhileTyping;
    QByteArray statement;
    QString shownText;
    // One round: the ten keys at their times; the time runs from the moment the last key is pressed,
    // whether or not the window has taken it by then.
    const auto typeRound = [&] {
        QElapsedTimer typing;
        const double cpuAtStart = cpuMs();
        Stopwatch* lastKey = nullptr;
        double lastKeyTaken = 0; // ms after the first key's time
        int next = 0;
        QTimer keys;
        keys.setTimerType(Qt::PreciseTimer);
        keys.setSingleShot(true);
        QObject::connect(&keys, &QTimer::timeout, [&] {
            // Keys whose time has come while the window was busy come one after the other, as from a
            // keyboard's queue.
            while (next < Typed.size() && typing.elapsed() >= next * KeyIntervalMs) {
                if (next == Typed.size() - 1) {
                    lastKey = new Stopwatch;
                    lastKeyTaken = typing.nsecsElapsed() / 1e6;
                    matchPainted.arm(lastKey);
                }
                const QChar ch = Typed.at(next);
                press(box, ch.toUpper().unicode(), QString(ch));
                ++next;
            }
            if (next < Typed.size())
                keys.start(int(std::max<qint64>(0, next * KeyIntervalMs - typing.elapsed())));
        });
        stalls.start();
        typing.start();
        keys.start(0);
        waitUntil([&] { return next == Typed.size() && matchPainted.done(); },
                  QStringLiteral("the matching rows"));
        // The key's own time, not when the window took it.
        const Cost sinceLastKey = matchPainted.cost();
        const double lastKeyDelay = lastKeyTaken - (Typed.size() - 1) * KeyIntervalMs;
        longestStalls.push_back(stalls.stop());
        cpuWhileTyping.push_back(cpuMs() - cpuAtStart);
        typed.add({sinceLastKey.wall + lastKeyDelay, sinceLastKey.cpu});
        delete lastKey;
        shownText = box->text();
        if (statement.isEmpty()) {
            db::Params positional;
            statement = positional.parse(listQuery->sql().join(u'\n')).toUtf8();
        }
        // Back to the whole list, as Esc in the box gives it.
        Stopwatch clock;
        listPainted.arm(&clock);
        press(box, Qt::Key_Escape, QString());
        waitUntil([&] { return listPainted.done(); }, QStringLiteral("the whole list again"));
        settle();
    };
    RawSession session(program.library, program.url, program.password);
    session.keepReadTransaction();
    const auto rawRound = [&] {
        if (statement.isEmpty())
            return;
        Stopwatch clock;
        Cost cost{};
        const long long rows = session.fetch(
            statement, Typed, FirstRowsCount,
            [&](const RawSession::Rows& held) {
                if (!held.empty())
                    session.blobText(held[0].data(), DescriptionColumn);
                cost = clock.elapsed();
            },
            true);
        if (rows == 0)
            fail(QStringLiteral("the plain program found no rows"));
        raw.add(cost);
        session.selectCount("SELECT 1 FROM RDB$DATABASE");
    };
    // The first round of each only warms the server's cache and gives the statement.
    typeRound();
    rawRound();
    typed = {};
    raw = {};
    longestStalls.clear();
    cpuWhileTyping.clear();
    alternate(Rounds, {typeRound, rawRound});

    std::printf("catalog: %s; \"%s\" typed at %d ms a key, inner text; median (min-max) of %d rounds, taken "
                "in turns with the plain program\n",
                qPrintable(program.path), qPrintable(Typed), KeyIntervalMs, Rounds);
    std::printf("the box showed \"%s\" at the end of the last round\n", qPrintable(shownText));
    std::printf("%-46s %s\n", "longest stall of the event loop while typing",
                qPrintable(spread(longestStalls)));
    std::printf("%-46s %s\n", "client CPU from the first key to the rows",
                qPrintable(spread(cpuWhileTyping)));
    printSeries("(a) client library, same statement, 50 rows", raw);
    printSeries("(b) last key to the first matching rows", typed);
    std::printf("    of which the box's pause after the last key: %d ms\n", ui::FindBox::PauseMs);
    std::printf("RATIO longest stall while typing: %.1f ms (goal <= 50 ms)\n", median(longestStalls));
    std::printf("RATIO last key to matching rows (b)/(a): %.2fx (goal <= 1.2x); without the pause: %.2fx\n",
                ratio(typed.medianWall(), raw.medianWall()),
                ratio(typed.medianWall() - ui::FindBox::PauseMs, raw.medianWall()));

    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(program.config);
    return 0;
}
