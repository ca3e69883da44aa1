// The goods catalog's search and export on a million products, each against a plain client-library
// program running the same statement in the same run: the first 50 rows of a search by a name's
// beginning and of a search by inner text, and the export of the whole list against fetching all its
// rows. Uses the database that goods_bench creates; it changes nothing in it.

#include "catalogs/Goods.h"
#include "dbaccess/command.h"
#include "dbaccess/params.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/dbgrid.h"
#include "forms/csvexport.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rounds = 11;

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "find_bench: %s\n", qPrintable(message));
    std::exit(1);
}

QString sysdbaPassword()
{
    const QString fromEnvironment = qEnvironmentVariable("ISC_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("set ISC_PASSWORD to the SYSDBA password (cannot read %1)").arg(file.fileName()));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("ISC_PASSWORD="))
            return QString::fromUtf8(line.mid(13)).remove(QLatin1Char('"')).trimmed();
    }
    fail(QStringLiteral("no ISC_PASSWORD line in %1").arg(file.fileName()));
}

long long heapNow()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// The resident size now and its peak since the last resetPeak(), from /proc/self/status.
long long statusKib(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// ---- the plain client-library program

class RawSession
{
public:
    RawSession(const QString& library, const QString& url, const QString& password)
    {
        void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            fail(QString::fromLocal8Bit(dlerror()));
        using GetMaster = Firebird::IMaster* (*)();
        auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
        if (!getMaster)
            fail(QStringLiteral("%1 has no fb_get_master_interface").arg(library));
        m_master = getMaster();
        m_status = m_master->getStatus();
        m_wrapper = std::make_unique<Firebird::ThrowStatusWrapper>(m_status);
        try {
            Firebird::IXpbBuilder* dpb = m_master->getUtilInterface()->getXpbBuilder(
                m_wrapper.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
            dpb->insertString(m_wrapper.get(), isc_dpb_user_name, "SYSDBA");
            dpb->insertString(m_wrapper.get(), isc_dpb_password, password.toUtf8().constData());
            dpb->insertString(m_wrapper.get(), isc_dpb_lc_ctype, "UTF8");
            m_provider = m_master->getDispatcher();
            m_attachment = m_provider->attachDatabase(m_wrapper.get(), url.toUtf8().constData(),
                                                      dpb->getBufferLength(m_wrapper.get()),
                                                      dpb->getBuffer(m_wrapper.get()));
            dpb->dispose();
        } catch (const Firebird::FbException& e) {
            fail(message(e));
        }
    }
    ~RawSession()
    {
        try {
            if (m_attachment)
                m_attachment->detach(m_wrapper.get());
        } catch (const Firebird::FbException&) {
        }
        if (m_provider)
            m_provider->release();
        m_status->dispose();
    }

    QString message(const Firebird::FbException& e) const
    {
        char text[1024];
        m_master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        return QString::fromUtf8(text);
    }

    // Prepares and opens the statement in a read-only read-committed transaction, every text
    // parameter set to text, and fetches up to maxRows rows, keeping none but the last; atRows runs
    // before the cursor is closed. Returns the number of rows fetched.
    long long fetch(const QByteArray& sql, const QString& text, long long maxRows,
                    const std::function<void()>& atRows = {})
    {
        Firebird::ThrowStatusWrapper* w = m_wrapper.get();
        Firebird::ITransaction* transaction = nullptr;
        long long rows = 0;
        try {
            const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                         isc_tpb_rec_version, isc_tpb_nowait};
            transaction = m_attachment->startTransaction(w, sizeof tpb, tpb);
            Firebird::IStatement* statement =
                m_attachment->prepare(w, transaction, 0, sql.constData(), SQL_DIALECT_V6,
                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            Firebird::IMessageMetadata* in = statement->getInputMetadata(w);
            std::vector<unsigned char> input(in->getMessageLength(w));
            const QByteArray utf8 = text.toUtf8();
            for (unsigned i = 0; i < in->getCount(w); ++i) {
                if ((in->getType(w, i) & ~1u) != SQL_VARYING)
                    fail(QStringLiteral("parameter %1 is not a text").arg(i));
                const auto length = static_cast<unsigned short>(utf8.size());
                std::memcpy(&input[in->getOffset(w, i)], &length, sizeof length);
                std::memcpy(&input[in->getOffset(w, i) + sizeof length], utf8.constData(),
                            size_t(utf8.size()));
                const short notNull = 0;
                std::memcpy(&input[in->getNullOffset(w, i)], &notNull, sizeof notNull);
            }
            Firebird::IMessageMetadata* out = statement->getOutputMetadata(w);
            std::vector<unsigned char> buffer(out->getMessageLength(w));
            Firebird::IResultSet* cursor =
                statement->openCursor(w, transaction, in->getCount(w) ? in : nullptr,
                                      in->getCount(w) ? input.data() : nullptr, out, 0);
            while (rows < maxRows && cursor->fetchNext(w, buffer.data()) == Firebird::IStatus::RESULT_OK)
                ++rows;
            if (atRows)
                atRows();
            cursor->close(w);
            out->release();
            in->release();
            statement->free(w);
            transaction->commit(w);
        } catch (const Firebird::FbException& e) {
            if (transaction)
                transaction->release();
            fail(message(e));
        }
        return rows;
    }

private:
    Firebird::IMaster* m_master = nullptr;
    Firebird::IStatus* m_status = nullptr;
    std::unique_ptr<Firebird::ThrowStatusWrapper> m_wrapper;
    Firebird::IProvider* m_provider = nullptr;
    Firebird::IAttachment* m_attachment = nullptr;
};

void answerLogin(const QString& user, const QString& password)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, user, password] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto* edtUser = dialog->findChild<QLineEdit*>(QStringLiteral("edtUser"));
        auto* edtPassword = dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"));
        if (!edtUser || !edtPassword || !ok)
            return;
        timer->stop();
        timer->deleteLater();
        edtUser->setText(user);
        edtPassword->setText(password);
        ok->click();
    });
    timer->start();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const QString path = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()
                                  : QStringLiteral("/tmp/quillbrook-bench/goods-1m.fdb");
    if (!QFile::exists(path))
        fail(QStringLiteral("%1 is missing: goods_bench creates it").arg(path));
    const QString password = sysdbaPassword();
    const QString url = QStringLiteral("inet://localhost/") + path;
    const QString library =
        QCoreApplication::applicationDirPath() + QStringLiteral("/fbclient/libfbclient.so");

    QFile config(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write %1").arg(config.fileName()));
    config.write(QStringLiteral("[connection]\nDriverID=FB\nProtocol=TCPIP\nServer=localhost\nDatabase=%1\n"
                                "CharacterSet=UTF8\nUser_Name=SYSDBA\n")
                     .arg(path)
                     .toUtf8());
    config.close();
    answerLogin(QStringLiteral("SYSDBA"), password);
    dmMain = new TdmMain(nullptr);
    if (dmMain->Terminated())
        fail(QStringLiteral("the data module did not connect"));
    const auto settle = [] {
        db::selectRow(dmMain->FDConnection, dmMain->trRead, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    };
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
            raw.fetch(statement, search.text, 50, [&] { rawTimes.push_back(timer.nsecsElapsed() / 1e6); });

            timer.restart();
            form->FindRecords(search.text);
            filterTimes.push_back(timer.nsecsElapsed() / 1e6);
            form->DBGrid->grab(); // the grid paints the first matching rows
            windowTimes.push_back(timer.nsecsElapsed() / 1e6);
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
        std::printf("    of which the list's re-read:     %8.2f ms\n", median(filterTimes));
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
    QFile::remove(config.fileName());

    return 0;
}
