#include "benchsupport.h"

#include "dbaccess/command.h"
#include "dbaccess/query.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

namespace bench {

QString catalogPath(int argc, char** argv)
{
    return argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()
                    : QStringLiteral("/tmp/quillbrook-bench/goods-1m.fdb");
}

QString serverUrl(const QString& path)
{
    return QStringLiteral("inet://localhost/") + path;
}

QString clientLibrary()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fbclient/libfbclient.so");
}

void fail(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(message));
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

void makeServerWritable(const QString& directory)
{
    QDir().mkpath(directory);
    QFile::setPermissions(directory,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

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

QString readSource(const QString& relativePath)
{
    QFile f(QStringLiteral(QB_SOURCE_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

namespace {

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
        // Typed, the box's characters are its own: the box overwrites them once the server has them,
        // and a shared copy would leave the caller's password overwritten as well.
        edtPassword->setText(QString(password.constData(), password.size()));
        ok->click();
    });
    timer->start();
}

} // namespace

QString connectDataModule(const QString& path, const QString& password)
{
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
    return config.fileName();
}

void settle()
{
    db::selectRow(dmMain->FDConnection, dmMain->trRead, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

long long heapNow()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

Memory memoryNow()
{
    const long long heap = heapNow();
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return {heap, resident * sysconf(_SC_PAGESIZE)};
}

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

QString kib(long long bytes)
{
    return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KiB");
}

namespace {

class FirstPaint : public QObject
{
public:
    FirstPaint(QAbstractItemView* grid, db::Query* query, const QElapsedTimer& clock)
        : m_grid(grid), m_clock(clock)
    {
        // Rows painted before the query's new ones came are not what is measured.
        connect(query, &db::Query::aboutToReset, this, [this] { m_armed = true; });
        grid->viewport()->installEventFilter(this);
    }
    double ms() const { return m_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_armed || m_ms >= 0 || m_delivering || !m_grid->model() ||
            m_grid->model()->rowCount() == 0)
            return false;
        // The paint is delivered from here, inside the painter the paint system set up for it, so that
        // the time is taken once the rows are drawn.
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        m_ms = m_clock.nsecsElapsed() / 1e6;
        return true;
    }

private:
    QAbstractItemView* m_grid;
    const QElapsedTimer& m_clock;
    double m_ms = -1;
    bool m_armed = false;
    bool m_delivering = false;
};

} // namespace

FirstRows timeFirstRows(QAbstractItemView* grid, db::Query* query, const std::function<void()>& step)
{
    QElapsedTimer clock;
    FirstPaint firstPaint(grid, query, clock);
    clock.start();
    step();
    const double stepped = clock.nsecsElapsed() / 1e6;
    grid->grab();
    const double painted = clock.nsecsElapsed() / 1e6;
    if (firstPaint.ms() < 0)
        fail(QStringLiteral("the grid painted no new rows"));
    return {stepped, firstPaint.ms(), painted};
}

// ---- the plain client-library program

RawSession::RawSession(const QString& libraryPath, const QString& url, const QString& password)
{
    void* handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        fail(QString::fromLocal8Bit(dlerror()));
    using GetMaster = Firebird::IMaster* (*)();
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
    if (!getMaster)
        fail(QStringLiteral("%1 has no fb_get_master_interface").arg(libraryPath));
    m_master = getMaster();
    m_status.reset(m_master->getStatus());
    m_wrapper = std::make_unique<Firebird::ThrowStatusWrapper>(m_status.get());
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    try {
        db::Handle<Firebird::IXpbBuilder> dpb(
            m_master->getUtilInterface()->getXpbBuilder(w, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(w, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(w, isc_dpb_password, password.toUtf8().constData());
        dpb->insertString(w, isc_dpb_lc_ctype, "UTF8");
        m_provider.reset(m_master->getDispatcher());
        m_attachment.reset(m_provider->attachDatabase(w, url.toUtf8().constData(), dpb->getBufferLength(w),
                                                      dpb->getBuffer(w)));
    } catch (const Firebird::FbException& e) {
        fail(message(e));
    }
}

RawSession::~RawSession()
{
    try {
        m_attachment.end([&](Firebird::IAttachment* a) { a->detach(m_wrapper.get()); });
    } catch (const Firebird::FbException&) {
    }
}

QString RawSession::message(const Firebird::FbException& e) const
{
    char text[1024];
    m_master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    return QString::fromUtf8(text);
}

long long RawSession::fetch(const QByteArray& sql, const QString& text, long long maxRows,
                            const std::function<void(const Rows&)>& atRows, bool keep)
{
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    long long fetched = 0;
    Rows held;
    try {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                     isc_tpb_rec_version, isc_tpb_nowait};
        db::Handle<Firebird::ITransaction> transaction(m_attachment->startTransaction(w, sizeof tpb, tpb));
        db::Handle<Firebird::IStatement> statement(
            m_attachment->prepare(w, transaction.get(), 0, sql.constData(), SQL_DIALECT_V6,
                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        db::Handle<Firebird::IMessageMetadata> in(statement->getInputMetadata(w));
        const unsigned parameters = in->getCount(w);
        std::vector<unsigned char> input(in->getMessageLength(w));
        const QByteArray utf8 = text.toUtf8();
        for (unsigned i = 0; i < parameters; ++i) {
            if ((in->getType(w, i) & ~1u) != SQL_VARYING)
                fail(QStringLiteral("parameter %1 is not a text").arg(i));
            const auto length = static_cast<unsigned short>(utf8.size());
            std::memcpy(&input[in->getOffset(w, i)], &length, sizeof length);
            std::memcpy(&input[in->getOffset(w, i) + sizeof length], utf8.constData(), size_t(utf8.size()));
            const short notNull = 0;
            std::memcpy(&input[in->getNullOffset(w, i)], &notNull, sizeof notNull);
        }
        m_meta.reset(statement->getOutputMetadata(w));
        std::vector<unsigned char> buffer(m_meta->getMessageLength(w));
        db::Handle<Firebird::IResultSet> cursor(
            statement->openCursor(w, transaction.get(), parameters ? in.get() : nullptr,
                                  parameters ? input.data() : nullptr, m_meta.get(), 0));
        while (fetched < maxRows && cursor->fetchNext(w, buffer.data()) == Firebird::IStatus::RESULT_OK) {
            ++fetched;
            if (keep)
                held.push_back(buffer);
        }
        if (atRows)
            atRows(held);
        cursor.end([&](Firebird::IResultSet* c) { c->close(w); });
        m_meta.reset();
        statement.end([&](Firebird::IStatement* s) { s->free(w); });
        transaction.end([&](Firebird::ITransaction* t) { t->commit(w); });
    } catch (const Firebird::FbException& e) {
        fail(message(e));
    }
    return fetched;
}

long long RawSession::selectCount(const QByteArray& sql)
{
    long long value = -1;
    fetch(
        sql, QString(), 1,
        [&](const Rows& rows) {
            if (rows.empty())
                return;
            Firebird::ThrowStatusWrapper* w = m_wrapper.get();
            const unsigned type = m_meta->getType(w, 0) & ~1u;
            const unsigned char* p = &rows[0][m_meta->getOffset(w, 0)];
            value = type == SQL_INT64 ? *reinterpret_cast<const ISC_INT64*>(p)
                                      : *reinterpret_cast<const ISC_LONG*>(p);
        },
        true);
    return value;
}

} // namespace bench
