// Opens the goods list on a catalog of a million products and compares it with a plain client-library
// program that fetches the first 50 rows of the same statement, both measured in the same run.

#include "benchsupport.h"
#include "catalogs/Goods.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/dbgrid.h"
#include "startup/dMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QWindow>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int ProductCount = 1000000;
constexpr int Rounds = 21;

const char* const GoodsStatement = "SELECT\n"
                                   "    product_id,\n"
                                   "    name,\n"
                                   "    price,\n"
                                   "    description\n"
                                   "FROM\n"
                                   "    product\n"
                                   "ORDER BY name, product_id";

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

    // (a) the plain program: one attachment, then prepare, open and fetch the first 50 rows.
    RawSession session(library, url, password);
    session.fetch(GoodsStatement, QString(), 50, {}, true); // warms the server's cache
    std::vector<double> rawTimes;
    Memory rawGrown{};
    for (int round = 0; round < Rounds; ++round) {
        const Memory before = memoryNow();
        QElapsedTimer timer;
        timer.start();
        const long long rows = session.fetch(
            GoodsStatement, QString(), 50,
            [&](const RawSession::Rows&) {
                rawTimes.push_back(timer.nsecsElapsed() / 1e6);
                const Memory after = memoryNow();
                if (round == Rounds - 1)
                    rawGrown = {after.heap - before.heap, after.rss - before.rss};
            },
            true);
        if (rows != 50)
            fail(QStringLiteral("the plain program fetched %1 rows").arg(rows));
    }

    // (b) the window: the data module connected as the program does, then the goods window's list
    // opened as its activation opens it, with the grid painted.
    const QString config = connectDataModule(path, password);
    // A closed cursor on a million rows keeps the server busy for a moment (it streams the rest of
    // the fetch batch and reads ahead). The plain program waits for that in its commit; each round
    // here waits for it too, so no round pays for the one before.

    std::vector<double> openTimes, listTimes, windowTimes, shownTimes;
    Memory listGrown{}, windowGrown{};
    int shownRows = 0, fetchedRows = 0;
    for (int round = 0; round < Rounds; ++round) {
        const Memory before = memoryNow();
        QElapsedTimer timer;
        timer.start();
        auto* form = new TGoodsForm(nullptr);
        form->show();
        // As in the program, the window is on screen when its activation opens the list. Getting it
        // there activates it, which opens the list already: that one is closed, to be opened measured.
        while (!form->windowHandle() || !form->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        const double built = timer.nsecsElapsed() / 1e6;
        // The same text again drops the prepared statement too: the measured open prepares it anew, as
        // the plain program does in every round.
        form->qryGoods->setSql(form->qryGoods->sql());
        settle();
        const Memory beforeList = memoryNow();
        const FirstRows first =
            timeFirstRows(form->DBGrid, form->qryGoods, [&] { form->FormActivate(form); });
        const double listed = first.painted;
        const Memory after = memoryNow();
        openTimes.push_back(first.step);
        shownTimes.push_back(first.shown);
        listTimes.push_back(listed);
        windowTimes.push_back(built + listed);
        if (round == Rounds - 1) {
            listGrown = {after.heap - beforeList.heap, after.rss - beforeList.rss};
            windowGrown = {after.heap - before.heap, after.rss - before.rss};
            shownRows = form->DBGrid->rowAt(form->DBGrid->viewport()->height() - 1) + 1;
            fetchedRows = form->qryGoods->recordCount();
        }
        delete form;
        settle();
    }
    // The same list query alone, without window, model or pane: what the database layer itself costs;
    // then the first row's description, which the window's pane shows at once.
    std::vector<double> queryTimes, blobTimes;
    Memory queryGrown{}, blobGrown{};
    std::vector<db::FieldDef> defs;
    QStringList sql;
    int description = -1;
    {
        TGoodsForm fields(nullptr);
        for (int i = 0; i < fields.qryGoods->fieldCount(); ++i)
            defs.push_back(fields.qryGoods->fieldDef(i));
        sql = fields.qryGoods->sql();
        description = fields.qryGoods->fieldIndex(QStringLiteral("DESCRIPTION"));
    }
    {
        for (int round = 0; round < Rounds; ++round) {
            db::Query query(nullptr, QStringLiteral("qryGoodsAlone"));
            query.setConnection(dmMain->FDConnection);
            query.setTransaction(dmMain->trRead);
            query.setSql(sql);
            query.setFields(defs);
            const Memory before = memoryNow();
            QElapsedTimer timer;
            timer.start();
            query.open();
            queryTimes.push_back(timer.nsecsElapsed() / 1e6);
            const Memory opened = memoryNow();
            timer.restart();
            query.value(0, description);
            blobTimes.push_back(timer.nsecsElapsed() / 1e6);
            const Memory read = memoryNow();
            if (round == Rounds - 1) {
                queryGrown = {opened.heap - before.heap, opened.rss - before.rss};
                blobGrown = {read.heap - opened.heap, read.rss - opened.rss};
            }
            query.close();
            settle();
        }
    }
    // The whole list fetched, as scrolling to its end does: the time against the plain program fetching
    // every row of the same statement (without keeping them), and the heap the window holds per row.
    constexpr int FetchAllRounds = 3;
    std::vector<double> rawAllTimes, allTimes, aloneAllTimes;
    double bytesPerRow = 0;
    int allRows = 0;
    for (int round = 0; round < FetchAllRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const long long rows = session.fetch(GoodsStatement, QString(), ProductCount + 1);
        rawAllTimes.push_back(timer.nsecsElapsed() / 1e6);
        if (rows != ProductCount)
            fail(QStringLiteral("the plain program fetched %1 rows").arg(rows));

        auto* form = new TGoodsForm(nullptr);
        form->show();
        const Memory before = memoryNow();
        timer.restart();
        form->FormActivate(form);
        form->qryGoods->fetchAll();
        allTimes.push_back(timer.nsecsElapsed() / 1e6);
        form->DBGrid->grab();
        const Memory after = memoryNow();
        allRows = form->qryGoods->recordCount();
        bytesPerRow = double(after.heap - before.heap) / qMax(1, allRows);
        delete form;
        settle();

        db::Query query(nullptr, QStringLiteral("qryGoodsAlone"));
        query.setConnection(dmMain->FDConnection);
        query.setTransaction(dmMain->trRead);
        query.setSql(sql);
        query.setFields(defs);
        timer.restart();
        query.open();
        query.fetchAll();
        aloneAllTimes.push_back(timer.nsecsElapsed() / 1e6);
        query.close();
        settle();
    }

    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config);

    const double a = median(rawTimes), b = median(listTimes), q = median(queryTimes);
    const auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
    std::printf("catalog: %d products in %s; times: median of %d rounds; memory: the last round\n",
                ProductCount, qPrintable(path), Rounds);
    std::printf("(a) client library, first 50 rows:    %8.2f ms  heap +%s  RSS +%s\n", a,
                qPrintable(kib(rawGrown.heap)), qPrintable(kib(rawGrown.rss)));
    std::printf(
        "(b) goods list opened, grid painted:  %8.2f ms  heap +%s  RSS +%s  (%d rows fetched, %s shown)\n", b,
        qPrintable(kib(listGrown.heap)), qPrintable(kib(listGrown.rss)), fetchedRows,
        shownRows > 0 ? qPrintable(QString::number(shownRows)) : "all");
    std::printf("    of which the activation (open):   %8.2f ms\n", median(openTimes));
    std::printf("    with the window built and shown:  %8.2f ms  heap +%s  RSS +%s\n", median(windowTimes),
                qPrintable(kib(windowGrown.heap)), qPrintable(kib(windowGrown.rss)));
    std::printf("(q) a db::Query alone, opened:        %8.2f ms  heap +%s  RSS +%s\n", q,
                qPrintable(kib(queryGrown.heap)), qPrintable(kib(queryGrown.rss)));
    std::printf("    then its first row's description: %8.2f ms  heap +%s  (waits for the rest of the\n"
                "                                                 server's first fetch batch)\n",
                median(blobTimes), qPrintable(kib(blobGrown.heap)));
    // The fastest of the fetch-all rounds: on a shared machine the slow ones measure the neighbours.
    const double shown = median(shownTimes), rawAll = fastest(rawAllTimes), all = fastest(allTimes),
                 aloneAll = fastest(aloneAllTimes);
    std::printf("    first rows shown (grid painted):  %8.2f ms\n", shown);
    std::printf("(f) client library, all %d rows: %8.0f ms; the goods list fetching them all: %8.0f ms;\n"
                "    a db::Query alone fetching them all: %8.0f ms (fastest of %d rounds)\n",
                ProductCount, rawAll, all, aloneAll, FetchAllRounds);
    std::printf("    heap held by the window per row with all %d rows fetched: %.1f bytes\n", allRows,
                bytesPerRow);
    std::printf("RATIO first rows shown (b)/(a): %.1fx (target <= 2x)\n", ratio(shown, a));
    std::printf("RATIO bytes per row: %.1f (target < 100)\n", bytesPerRow);
    std::printf("RATIO fetch-all throughput (goods list)/(client library): %.2fx (target >= 0.9x)\n",
                ratio(rawAll, all));
    std::printf("RATIO time (b)/(a): %.1fx   RATIO heap (b)/(a): %.1fx\n", ratio(b, a),
                ratio(double(listGrown.heap), double(rawGrown.heap)));
    std::printf("RATIO time (q)/(a): %.1fx   RATIO heap (q)/(a): %.1fx\n", ratio(q, a),
                ratio(double(queryGrown.heap), double(rawGrown.heap)));
    return 0;
}
