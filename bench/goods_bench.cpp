// Opens the goods window from the main window's menu on a catalog of a million products, as a user
// does, until its grid has painted the first rows, and compares it, round by round in turns, with the
// plain client-library program doing the same database work (the list's statement, its first 50 rows
// and the first row's description, in a read transaction kept as the program keeps its own) and with a
// plain Qt program showing the two visible columns of those rows in a QTableView: the window's own cost.
// Warm (one attachment for all rounds) and cold (each round on a fresh attachment).

#include "benchsupport.h"
#include "catalogs/Goods.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/dbgrid.h"
#include "goodswindow.h"
#include "mainwindow/Main.h"
#include "startup/dMain.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int ProductCount = 1000000;
constexpr int Rounds = 21;
constexpr int ColdRounds = 7;
constexpr int FirstRowsCount = 50;
constexpr unsigned NameColumn = 1, PriceColumn = 2, DescriptionColumn = 3;

// ---- the database

void createDatabase(const QString& path, const QString& password)
{
    QFile::remove(path);
    QString script = QStringLiteral("CREATE DATABASE 'localhost:%1' DEFAULT CHARACTER SET UTF8;\n").arg(path);
    script += readSource(QStringLiteral("database/schema.sql"));
    // The products are made inside the server; names in an order unlike the keys', every fourth
    // product with a description.
    script +=
        QStringLiteral(
            "\nSET TERM ^ ;\n"
            "EXECUTE BLOCK AS\n"
            "DECLARE i INTEGER = 0;\n"
            "BEGIN\n"
            "  WHILE (i < %1) DO\n"
            "  BEGIN\n"
            "    INSERT INTO product (name, price, description)\n"
            "    VALUES ('Item ' || LPAD(MOD(CAST(:i AS BIGINT) * 7919, 1000003), 7, '0') || ' ' || :i,\n"
            "            (MOD(:i, 10000) + 1) / 100.0e0,\n"
            "            IIF(MOD(:i, 4) = 0, 'Description of item ' || :i, NULL));\n"
            "    i = i + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n")
            .arg(ProductCount);
    runIsql(script, password);
}

// The plain Qt program's model: the two columns the goods window shows.
class TwoColumns : public QAbstractTableModel
{
public:
    void setRows(std::vector<std::pair<QString, QString>> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const auto& row = m_rows[size_t(index.row())];
        return index.column() == 0 ? row.first : row.second;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        return section == 0 ? QStringLiteral("Name") : QStringLiteral("Price");
    }

private:
    std::vector<std::pair<QString, QString>> m_rows;
};

void showMainWindow()
{
    MainForm = new TMainForm();
    MainForm->show();
    waitUntil([] { return MainForm->windowHandle() && MainForm->windowHandle()->isExposed(); },
              QStringLiteral("the main window"));
}

// Lets the event loop finish what the last step left (statements freed later) and waits until the
// server has finished with the program's closed cursors, so that no round pays for the one before.
void quiet()
{
    QElapsedTimer idle;
    idle.start();
    waitUntil([&] { return idle.elapsed() >= 30; }, QStringLiteral("a quiet moment"));
    if (dmMain)
        settle();
}

// Closes the goods window as its Close command does and waits until it is gone.
void closeGoods()
{
    QPointer<TGoodsForm> goods = goodsWindow();
    if (!goods)
        return;
    goods->actExit->trigger();
    waitUntil([&] { return goods.isNull(); }, QStringLiteral("the goods window to close"));
    quiet();
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const QString path = catalogPath(argc, argv);
    makeServerWritable(QFileInfo(path).absolutePath());
    const QString password = sysdbaPassword();
    const QString url = serverUrl(path);
    const QString library = clientLibrary();

    bool reuse = false;
    if (QFile::exists(path)) {
        RawSession probe(library, url, password);
        reuse = probe.selectCount("SELECT COUNT(*) FROM product") == ProductCount;
    }
    if (!reuse) {
        std::printf("creating %s with %d products...\n", qPrintable(path), ProductCount);
        std::fflush(stdout);
        QElapsedTimer made;
        made.start();
        createDatabase(path, password);
        std::printf("created in %.1f s\n", made.elapsed() / 1000.0);
    }

    QString config = connectDataModule(path, password);
    showMainWindow();
    FirstPaint goodsPainted(QStringLiteral("DBGrid"), [](QAbstractScrollArea* area) {
        auto* view = qobject_cast<QAbstractItemView*>(area);
        return view && inGoodsWindow(view) && view->model() && view->model()->rowCount() > 0;
    });
    FirstPaint descriptionPainted(QStringLiteral("DBMemo1"), [](QAbstractScrollArea* area) {
        auto* box = qobject_cast<QPlainTextEdit*>(area);
        return box && inGoodsWindow(box) && !box->toPlainText().isEmpty();
    });
    FirstPaint plainPainted(QStringLiteral("PlainGrid"), [](QAbstractScrollArea* area) {
        auto* view = qobject_cast<QAbstractItemView*>(area);
        return view && view->model() && view->model()->rowCount() > 0;
    });

    // The user's path: the menu item, the window built and its list opened, the first rows painted and
    // the first row's description read and painted in its pane.
    struct Opened
    {
        Cost rows;     // the grid's first paint with rows
        Cost complete; // the rows and the description both painted
    };
    const auto openFromMenu = [&] {
        Stopwatch clock;
        goodsPainted.arm(&clock);
        descriptionPainted.arm(&clock);
        MainForm->miGoods->trigger();
        waitUntil([&] { return goodsPainted.done() && descriptionPainted.done(); },
                  QStringLiteral("the goods window's first rows and description"));
        const Cost rows = goodsPainted.cost(), text = descriptionPainted.cost();
        return Opened{rows, text.wall > rows.wall ? text : rows};
    };
    // Once, unmeasured: warms the server's cache, and gives the statement the window runs.
    openFromMenu();
    auto* listQuery = goodsWindow()->findChild<db::Query*>(QStringLiteral("qryGoods"));
    if (!listQuery)
        fail(QStringLiteral("the goods window has no qryGoods"));
    const QByteArray statement = listQuery->sql().join(u'\n').toUtf8();
    closeGoods();

    // The plain program's database work: the window's own statement and reads.
    const auto rawWork = [&](RawSession& raw, const Stopwatch& clock, Cost& cost,
                             const std::function<void(const RawSession::Rows&)>& then) {
        const long long rows = raw.fetch(
            statement, QString(), FirstRowsCount,
            [&](const RawSession::Rows& held) {
                if (!held.empty())
                    raw.blobText(held[0].data(), DescriptionColumn);
                if (then)
                    then(held);
                cost = clock.elapsed();
            },
            true);
        if (rows != FirstRowsCount)
            fail(QStringLiteral("the plain program fetched %1 rows").arg(rows));
    };
    const auto rawRound = [&](RawSession& raw) {
        Stopwatch clock;
        Cost cost{};
        rawWork(raw, clock, cost, {});
        raw.selectCount("SELECT 1 FROM RDB$DATABASE"); // the server done with the cursor's read-ahead
        return cost;
    };
    const auto plainQtRound = [&](RawSession& raw) {
        Stopwatch clock;
        auto* window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QTableView(window);
        view->setObjectName(QStringLiteral("PlainGrid"));
        auto* model = new TwoColumns;
        model->setParent(view);
        view->setModel(model);
        layout->addWidget(view);
        window->resize(560, 388);
        window->show();
        plainPainted.arm(&clock);
        Cost fetched{};
        rawWork(raw, clock, fetched, [&](const RawSession::Rows& held) {
            std::vector<std::pair<QString, QString>> rows;
            rows.reserve(held.size());
            for (int i = 0; i < int(held.size()); ++i)
                rows.emplace_back(raw.text(held[size_t(i)].data(), NameColumn),
                                  QString::number(raw.number(held[size_t(i)].data(), PriceColumn), 'f', 2));
            model->setRows(std::move(rows));
        });
        waitUntil([&] { return plainPainted.done(); }, QStringLiteral("the plain Qt program's rows"));
        const Cost cost = plainPainted.cost();
        delete window;
        raw.selectCount("SELECT 1 FROM RDB$DATABASE");
        return cost;
    };
    const auto menuRound = [&](Series& rows, Series& complete) {
        const Opened opened = openFromMenu();
        rows.add(opened.rows);
        complete.add(opened.complete);
        closeGoods();
    };

    // Warm: one attachment each, kept over all rounds, as a user opens the window again later.
    Series rawWarm, plainWarm, menuWarm, menuWarmRows;
    {
        RawSession raw(library, url, password);
        raw.keepReadTransaction();
        rawRound(raw);
        alternate(Rounds, {[&] { rawWarm.add(rawRound(raw)); }, [&] { plainWarm.add(plainQtRound(raw)); },
                           [&] { menuRound(menuWarmRows, menuWarm); }});
    }
    // Cold: each round on an attachment just made (not measured), as the first window after logging in.
    Series rawCold, plainCold, menuCold, menuColdRows;
    alternate(ColdRounds, {[&] {
                               RawSession raw(library, url, password);
                               raw.keepReadTransaction();
                               rawCold.add(rawRound(raw));
                           },
                           [&] {
                               RawSession raw(library, url, password);
                               raw.keepReadTransaction();
                               plainCold.add(plainQtRound(raw));
                           },
                           [&] {
                               delete MainForm;
                               delete dmMain;
                               dmMain = nullptr;
                               QFile::remove(config);
                               config = connectDataModule(path, password);
                               showMainWindow();
                               settle();
                               menuRound(menuColdRows, menuCold);
                           }});

    // The heap the window holds per row with the whole list fetched, as scrolling to its end does, and
    // the fetch-all time against the plain program fetching every row of the same statement.
    constexpr int FetchAllRounds = 3;
    std::vector<double> rawAllTimes, allTimes;
    double bytesPerRow = 0;
    int allRows = 0;
    {
        RawSession raw(library, url, password);
        raw.keepReadTransaction();
        for (int round = 0; round < FetchAllRounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const long long rows = raw.fetch(statement, QString(), ProductCount + 1);
            rawAllTimes.push_back(timer.nsecsElapsed() / 1e6);
            if (rows != ProductCount)
                fail(QStringLiteral("the plain program fetched %1 rows").arg(rows));

            const long long before = heapNow();
            timer.restart();
            openFromMenu();
            auto* query = goodsWindow()->findChild<db::Query*>(QStringLiteral("qryGoods"));
            query->fetchAll();
            allTimes.push_back(timer.nsecsElapsed() / 1e6);
            goodsWindow()->findChild<QAbstractItemView*>(QStringLiteral("DBGrid"))->grab();
            allRows = query->recordCount();
            bytesPerRow = double(heapNow() - before) / qMax(1, allRows);
            closeGoods();
        }
    }

    delete MainForm;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config);

    std::printf(
        "catalog: %d products in %s; median (min-max) of %d warm and %d cold rounds, taken in turns;\n"
        "wall time and this process's CPU (the server's is its own)\n",
        ProductCount, qPrintable(path), Rounds, ColdRounds);
    std::printf("warm attachment:\n");
    printSeries("(a) client library, first 50 rows + description", rawWarm);
    printSeries("(c) plain Qt program, two columns painted", plainWarm);
    printSeries("(b) goods from the menu, rows + description", menuWarm);
    printSeries("    of which the grid's first rows painted", menuWarmRows);
    std::printf("cold attachment:\n");
    printSeries("(a) client library, first 50 rows + description", rawCold);
    printSeries("(c) plain Qt program, two columns painted", plainCold);
    printSeries("(b) goods from the menu, rows + description", menuCold);
    printSeries("    of which the grid's first rows painted", menuColdRows);
    const auto own = [](const Series& plain, const Series& raw) {
        return plain.medianWall() - raw.medianWall();
    };
    std::printf("the plain window's own cost (c)-(a): warm %.2f ms, cold %.2f ms\n", own(plainWarm, rawWarm),
                own(plainCold, rawCold));
    // (c) is the client library's work plus the plain window's own cost, measured as one.
    printRatio("first rows from the menu warm (b)/(c)", menuWarm, plainWarm, "goal <= 1.5x on wall");
    printRatio("first rows from the menu cold (b)/(c)", menuCold, plainCold, "goal <= 1.5x on wall");
    printRatio("first rows from the menu warm (b)/(a)", menuWarm, rawWarm,
               "against the client library alone");
    printRatio("first rows from the menu cold (b)/(a)", menuCold, rawCold,
               "against the client library alone");
    printRatio("grid's first rows painted warm /(c)", menuWarmRows, plainWarm, "before the description");
    printRatio("grid's first rows painted cold /(c)", menuColdRows, plainCold, "before the description");
    const double rawAll = fastest(rawAllTimes), all = fastest(allTimes);
    std::printf("(f) client library, all %d rows: %8.0f ms; the goods window opened and fetching them all: "
                "%8.0f ms (fastest of %d rounds)\n",
                ProductCount, rawAll, all, FetchAllRounds);
    std::printf("    heap held by the window per row with all %d rows fetched: %.1f bytes\n", allRows,
                bytesPerRow);
    std::printf("RATIO bytes per row: %.1f (target < 100)\n", bytesPerRow);
    std::printf("RATIO fetch-all throughput (goods window)/(client library): %.2fx (target >= 0.9x)\n",
                ratio(rawAll, all));
    return 0;
}
