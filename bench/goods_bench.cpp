// Opens the goods list on a catalog of a million products and compares it with a plain client-library
// program that fetches the first 50 rows of the same statement, both measured in the same run.

#include "catalogs/Goods.h"
#include "dbaccess/command.h"
#include "dbaccess/handle.h"
#include "dbaccess/query.h"
#include "forms/application.h"
#include "forms/dbgrid.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <functional>
#include <malloc.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ProductCount = 1000000;
constexpr int Rounds = 21;

const char* const GoodsStatement = "SELECT\n"
                                   "    product_id,\n"
                                   "    name,\n"
                                   "    price,\n"
                                   "    description\n"
                                   "FROM\n"
                                   "    product\n"
                                   "ORDER BY name";

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "goods_bench: %s\n", qPrintable(message));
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

struct Memory
{
    long long heap; // bytes handed out by malloc
    long long rss;  // resident bytes
};

Memory memoryNow()
{
    const struct mallinfo2 info = mallinfo2();
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return {static_cast<long long>(info.uordblks + info.hblkhd), resident * sysconf(_SC_PAGESIZE)};
}

struct Sample
{
    double ms;
    Memory grown;
};

// ---- the plain client-library program

class RawClient
{
public:
    explicit RawClient(const QString& libraryPath)
    {
        m_handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            fail(QString::fromLocal8Bit(dlerror()));
        using GetMaster = Firebird::IMaster* (*)();
        auto getMaster = reinterpret_cast<GetMaster>(dlsym(m_handle, "fb_get_master_interface"));
        if (!getMaster)
            fail(QStringLiteral("%1 has no fb_get_master_interface").arg(libraryPath));
        m_master = getMaster();
    }
    Firebird::IMaster* master() const { return m_master; }

private:
    void* m_handle = nullptr;
    Firebird::IMaster* m_master = nullptr;
};

// The plain program owns its interfaces as the layer does (db::Handle); its calls are the client
// library's own, with the library's throwing status wrapper.
class RawSession
{
public:
    RawSession(Firebird::IMaster* master, const QString& url, const QString& user, const QString& password)
        : m_master(master), m_status(master->getStatus()), m_wrapper(m_status.get())
    {
        try {
            Firebird::IUtil* util = master->getUtilInterface();
            db::Handle<Firebird::IXpbBuilder> dpb(
                util->getXpbBuilder(&m_wrapper, Firebird::IXpbBuilder::DPB, nullptr, 0));
            dpb->insertString(&m_wrapper, isc_dpb_user_name, user.toUtf8().constData());
            dpb->insertString(&m_wrapper, isc_dpb_password, password.toUtf8().constData());
            dpb->insertString(&m_wrapper, isc_dpb_lc_ctype, "UTF8");
            m_provider.reset(master->getDispatcher());
            m_attachment.reset(m_provider->attachDatabase(&m_wrapper, url.toUtf8().constData(),
                                                          dpb->getBufferLength(&m_wrapper),
                                                          dpb->getBuffer(&m_wrapper)));
        } catch (const Firebird::FbException& e) {
            fail(message(e));
        }
    }
    ~RawSession()
    {
        try {
            m_attachment.end([&](Firebird::IAttachment* a) { a->detach(&m_wrapper); });
        } catch (const Firebird::FbException&) {
        }
    }

    QString message(const Firebird::FbException& e) const
    {
        char text[1024];
        m_master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        return QString::fromUtf8(text);
    }

    // Runs the statement in a read-only read-committed transaction and fetches up to maxRows rows,
    // keeping them as a list would (a blob as its id, not its content) unless told not to; atRows runs
    // while they are held.
    using Rows = std::vector<std::vector<unsigned char>>;
    int fetchFirstRows(const char* sql, int maxRows, const std::function<void(const Rows&)>& atRows = {},
                       bool keep = true)
    {
        int fetched = 0;
        Rows held;
        try {
            const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                         isc_tpb_rec_version, isc_tpb_nowait};
            db::Handle<Firebird::ITransaction> transaction(
                m_attachment->startTransaction(&m_wrapper, sizeof tpb, tpb));
            db::Handle<Firebird::IStatement> statement(
                m_attachment->prepare(&m_wrapper, transaction.get(), 0, sql, SQL_DIALECT_V6,
                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA));
            m_meta.reset(statement->getOutputMetadata(&m_wrapper));
            std::vector<unsigned char> buffer(m_meta->getMessageLength(&m_wrapper));
            db::Handle<Firebird::IResultSet> cursor(
                statement->openCursor(&m_wrapper, transaction.get(), nullptr, nullptr, m_meta.get(), 0));
            while (fetched < maxRows &&
                   cursor->fetchNext(&m_wrapper, buffer.data()) == Firebird::IStatus::RESULT_OK) {
                ++fetched;
                if (keep)
                    held.push_back(buffer);
            }
            if (atRows)
                atRows(held);
            cursor.end([&](Firebird::IResultSet* c) { c->close(&m_wrapper); });
            m_meta.reset();
            statement.end([&](Firebird::IStatement* s) { s->free(&m_wrapper); });
            transaction.end([&](Firebird::ITransaction* t) { t->commit(&m_wrapper); });
        } catch (const Firebird::FbException& e) {
            fail(message(e));
        }
        return fetched;
    }

    long long selectCount(const char* sql)
    {
        long long value = -1;
        fetchFirstRows(sql, 1, [&](const Rows& rows) {
            if (rows.empty())
                return;
            const unsigned type = m_meta->getType(&m_wrapper, 0) & ~1u;
            const unsigned char* p = &rows[0][m_meta->getOffset(&m_wrapper, 0)];
            value = type == SQL_INT64 ? *reinterpret_cast<const ISC_INT64*>(p)
                                      : *reinterpret_cast<const ISC_LONG*>(p);
        });
        return value;
    }

private:
    Firebird::IMaster* m_master;
    db::Handle<Firebird::IStatus> m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
    db::Handle<Firebird::IProvider> m_provider;
    db::Handle<Firebird::IAttachment> m_attachment;
    db::Handle<Firebird::IMessageMetadata> m_meta; // of the statement being fetched
};

// ---- the database

// isql-fb gets the script on its standard input and the password in its environment, so no secret
// shows in a process list.
void runIsql(const QString& script, const QString& password)
{
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    if (!isql.waitForStarted())
        fail(QStringLiteral("cannot start isql-fb: %1").arg(isql.errorString()));
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const QString output = QString::fromUtf8(isql.readAll());
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("isql-fb failed:\n%1").arg(output));
}

void createDatabase(const QString& path, const QString& password)
{
    QFile::remove(path);
    QFile schema(QStringLiteral(QB_SOURCE_DIR "/database/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(schema.fileName()));
    QString script = QStringLiteral("CREATE DATABASE 'localhost:%1' DEFAULT CHARACTER SET UTF8;\n").arg(path);
    script += QString::fromUtf8(schema.readAll());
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

// ---- the window

// Answers the login dialog of the data module with the given credentials.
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

// Notes when the grid's viewport first paints rows: the moment the user sees the first rows.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* viewport, const db::Query* query, const QElapsedTimer& clock)
        : m_query(query), m_clock(clock)
    {
        viewport->installEventFilter(this);
    }
    double ms() const { return m_ms; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_ms < 0 && m_query->recordCount() > 0)
            m_ms = m_clock.nsecsElapsed() / 1e6;
        return false;
    }

private:
    const db::Query* m_query;
    const QElapsedTimer& m_clock;
    double m_ms = -1;
};

double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString kib(long long bytes)
{
    return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KiB");
}

} // namespace

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::Application::setTitle(QStringLiteral("Quillbrook"));
    const QString path = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()
                                  : QStringLiteral("/tmp/quillbrook-bench/goods-1m.fdb");
    // The server runs as its own user: the directory must be writable for it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString password = sysdbaPassword();
    const QString url = QStringLiteral("inet://localhost/") + path;
    const QString library =
        QCoreApplication::applicationDirPath() + QStringLiteral("/fbclient/libfbclient.so");

    RawClient raw(library);
    bool reuse = false;
    if (QFile::exists(path)) {
        RawSession probe(raw.master(), url, QStringLiteral("SYSDBA"), password);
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
    RawSession session(raw.master(), url, QStringLiteral("SYSDBA"), password);
    session.fetchFirstRows(GoodsStatement, 50); // warms the server's cache
    std::vector<double> rawTimes;
    Memory rawGrown{};
    for (int round = 0; round < Rounds; ++round) {
        const Memory before = memoryNow();
        QElapsedTimer timer;
        timer.start();
        const int rows = session.fetchFirstRows(GoodsStatement, 50, [&](const RawSession::Rows&) {
            rawTimes.push_back(timer.nsecsElapsed() / 1e6);
            const Memory after = memoryNow();
            if (round == Rounds - 1)
                rawGrown = {after.heap - before.heap, after.rss - before.rss};
        });
        if (rows != 50)
            fail(QStringLiteral("the plain program fetched %1 rows").arg(rows));
    }

    // (b) the window: the data module connected as the program does, then the goods window's list
    // opened as its activation opens it, with the grid painted.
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
    // A closed cursor on a million rows keeps the server busy for a moment (it streams the rest of
    // the fetch batch and reads ahead). The plain program waits for that in its commit; each round
    // here waits for it too, so no round pays for the one before.
    const auto settle = [] {
        db::selectRow(dmMain->FDConnection, dmMain->trRead, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    };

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
        QElapsedTimer listTimer;
        FirstPaint firstPaint(form->DBGrid->viewport(), form->qryGoods, listTimer);
        listTimer.start();
        form->FormActivate(form);
        openTimes.push_back(listTimer.nsecsElapsed() / 1e6);
        form->DBGrid->grab(); // the grid paints its first rows
        const double listed = listTimer.nsecsElapsed() / 1e6;
        const Memory after = memoryNow();
        shownTimes.push_back(firstPaint.ms());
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
        const int rows = session.fetchFirstRows(GoodsStatement, ProductCount + 1, {}, false);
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
    QFile::remove(config.fileName());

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
