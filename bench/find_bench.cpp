// The goods catalog's search and export on a million products, each against a plain client-library
// program running the same statement in the same run: the first 50 rows of a search by a name's
// beginning and of a search by inner text, and the export of the whole list against fetching all its
// rows. Uses the database that goods_bench creates; it changes nothing in it.

#include "benchsupport.h"
#include "catalogs/Goods.h"
#include "dbaccess/command.h"
#include "dbaccess/params.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/csvexport.h"
#include "forms/dbgrid.h"
#include "startup/dMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace bench;

constexpr int Rounds = 11;

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const QString path = catalogPath(argc, argv);
    if (!QFile::exists(path))
        fail(QStringLiteral("%1 is missing: goods_bench creates it").arg(path));
    const QString password = sysdbaPassword();
    const QString url = serverUrl(path);
    const QString library = clientLibrary();

    const QString config = connectDataModule(path, password);
    if (db::selectRow(dmMain->FDConnection, dmMain->trRead,
                      QStringLiteral(
                          "SELECT COUNT(*) FROM rdb$indices WHERE rdb$index_name = 'IDX_PRODUCT_NAME_UPPER'"))
            .at(0)
            .toInt() != 1)
        fail(QStringLiteral(
            "the database lacks the search's index: run database/upgrade-name-search.sql on it"));

    RawSession raw(library, url, password);
    auto* form = new TGoodsForm(nullptr);
    form->resize(560, 388);
    form->show();
    form->FormActivate(form);
    form->DBGrid->grab();

    struct Search
    {
        const char* what;
        QString text;
    };
    const Search searches[] = {{"beginning", QStringLiteral("item 05")},
                               {"inner text", QStringLiteral(" 4242")}};
    std::printf("catalog: %s; searches: median of %d rounds, each from the whole list\n", qPrintable(path),
                Rounds);
    for (const Search& search : searches) {
        form->FindRecords(search.text);
        // The same text, its named parameters as the client library takes them.
        db::Params positional;
        const QByteArray statement = positional.parse(form->qryGoods->sql().join(u'\n')).toUtf8();
        const int matching = form->qryGoods->recordCount();
        form->FindRecords(QString());
        settle();
        raw.fetch(statement, search.text, 50); // warms the server's cache
        std::vector<double> rawTimes, windowTimes, filterTimes;
        for (int round = 0; round < Rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            raw.fetch(statement, search.text, 50,
                      [&](const RawSession::Rows&) { rawTimes.push_back(timer.nsecsElapsed() / 1e6); });

            const FirstRows first =
                timeFirstRows(form->DBGrid, form->qryGoods, [&] { form->FindRecords(search.text); });
            filterTimes.push_back(first.step);
            windowTimes.push_back(first.shown);
            form->FindRecords(QString());
            // As between two keystrokes: the event loop lets the replaced cursors go.
            QCoreApplication::processEvents();
            settle();
        }
        // The list query alone, without window, grid or pane.
        std::vector<double> queryTimes;
        {
            db::Query query(nullptr, QStringLiteral("qryGoodsAlone"));
            query.setConnection(dmMain->FDConnection);
            query.setTransaction(dmMain->trRead);
            std::vector<db::FieldDef> defs;
            for (int i = 0; i < form->qryGoods->fieldCount(); ++i)
                defs.push_back(form->qryGoods->fieldDef(i));
            const QStringList listSql = form->qryGoods->sql();
            query.setSql(listSql);
            query.setFields(defs);
            query.open();
            form->FindRecords(search.text);
            const QStringList findSql = form->qryGoods->sql();
            form->FindRecords(QString());
            for (int round = 0; round < Rounds; ++round) {
                QElapsedTimer t;
                t.start();
                query.requery(findSql, {{QStringLiteral("FIND"), search.text}});
                queryTimes.push_back(t.nsecsElapsed() / 1e6);
                query.requery(listSql);
                QCoreApplication::processEvents();
                settle();
            }
        }
        std::printf("    a db::Query alone, re-read:      %8.2f ms\n", median(queryTimes));
        const double a = median(rawTimes), b = median(windowTimes);
        std::printf(
            "search by %-10s \"%s\": client library %8.2f ms, goods window %8.2f ms (%d rows fetched)\n",
            search.what, qPrintable(search.text), a, b, matching);
        std::printf("    the search as a whole:           %8.2f ms\n", median(filterTimes));
        std::printf("RATIO search %s time window/client: %.2fx\n", search.what, a > 0 ? b / a : 0.0);
    }

    // The export of the whole list against the plain program fetching every row of the same statement,
    // taken in turns so that both meet the same load on the machine.
    const QByteArray list = form->qryGoods->sql().join(u'\n').toUtf8();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.csv"));
    ui::setExportProgressDelay(0); // the progress dialog's event loop lets the sampler below run
    std::vector<double> rawSeconds, exportSeconds;
    long long all = -1, heapGrowth = 0, rssGrowth = 0, rssBefore = 0;
    qint64 bytes = 0;
    QElapsedTimer timer;
    for (int round = 0; round < 2; ++round) {
        timer.start();
        const long long rows = raw.fetch(list, QString(), LLONG_MAX);
        rawSeconds.push_back(timer.nsecsElapsed() / 1e9);
        if (all >= 0 && rows != all)
            fail(QStringLiteral("the list changed while measuring"));
        all = rows;

        const long long heapBefore = heapNow();
        long long heapPeak = heapBefore;
        QTimer sampler;
        sampler.setInterval(20);
        QObject::connect(&sampler, &QTimer::timeout, [&] { heapPeak = std::max(heapPeak, heapNow()); });
        sampler.start();
        rssBefore = statusKib("VmRSS:");
        resetPeak();
        timer.restart();
        if (!form->ExportToFile(file))
            fail(QStringLiteral("the export failed"));
        exportSeconds.push_back(timer.nsecsElapsed() / 1e9);
        sampler.stop();
        heapPeak = std::max(heapPeak, heapNow());
        heapGrowth = std::max(heapGrowth, heapPeak - heapBefore);
        rssGrowth = std::max(rssGrowth, statusKib("VmHWM:") - rssBefore);
        bytes = QFileInfo(file).size();
        QFile::remove(file);
    }
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return sum / double(v.size());
    };
    const double rawRate = all / mean(rawSeconds), exportRate = all / mean(exportSeconds);
    std::printf("client library, all %lld rows: %.2f s, %.2f s (%.0f rows/s)\n", all, rawSeconds[0],
                rawSeconds[1], rawRate);
    std::printf("export to CSV (%lld bytes):     %.2f s, %.2f s (%.0f rows/s)\n", qlonglong(bytes),
                exportSeconds[0], exportSeconds[1], exportRate);
    std::printf("export memory: heap peak +%.1f MiB, resident peak +%.1f MiB over the %.1f MiB before\n",
                heapGrowth / 1048576.0, rssGrowth / 1024.0, rssBefore / 1024.0);
    std::printf("RATIO export throughput export/client: %.2fx\n", exportRate / rawRate);
    std::printf("RATIO export peak memory growth: heap %.1f MiB, resident %.1f MiB (limit 20 MiB)\n",
                heapGrowth / 1048576.0, rssGrowth / 1024.0);

    delete form;
    delete dmMain;
    dmMain = nullptr;
    QFile::remove(config);

    return 0;
}
