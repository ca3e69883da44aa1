/*
 * Supports timing the program's windows against a plain client-library session on the same
 * database. The preparation helpers find the password, run isql-fb and log the data module in, and
 * end the process through fail() when they detect an error, so callers get no error codes from
 * them. Stopwatch readings collect in Series, which are reduced to medians, spreads and ratios,
 * while FirstPaint supplies the moment when rows become visible. RawSession sends its fetches
 * through run(), which sets the metadata and transaction that the column readers depend on; those
 * readers therefore work only inside its callbacks.
 */
#include "benchsupport.h"

#include "dbaccess/command.h"
#include "startup/dMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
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
#include <ctime>
#include <dlfcn.h>
#include <limits>
#include <malloc.h>
#include <unistd.h>

namespace bench {

// A relative argument is resolved against the benchmark's working directory, since the server
// opening the file has one of its own.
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

// std::exit() does not unwind the stack, so destructors of the callers' local objects do not run.
void fail(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(message));
    std::exit(1);
}

QString sysdbaPassword()
{
    const QString fromEnvironment = qEnvironmentVariable("ISC_PASSWORD");
    // A variable that is set but empty counts as missing, and the file is tried.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("set ISC_PASSWORD to the SYSDBA password (cannot read %1)").arg(file.fileName()));
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The 13 characters of the key are dropped, then the double quotes, then the blanks at
        // both ends; blanks just inside the quotes go too.
        if (line.startsWith("ISC_PASSWORD="))
            return QString::fromUtf8(line.mid(13)).remove(QLatin1Char('"')).trimmed();
    }
    fail(QStringLiteral("no ISC_PASSWORD line in %1").arg(file.fileName()));
}

void makeServerWritable(const QString& directory)
{
    QDir().mkpath(directory);
    // Set separately because the umask limits what mkpath() grants. Only the last folder of the
    // path is opened up, not parents created on the way.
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
    // Errors arrive in the same stream as normal output, so the failure message below shows both
    // in order.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // -bail stops at the first failing statement with a non-zero exit code; without it a half-run
    // script could pass the check below.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail")});
    if (!isql.waitForStarted())
        fail(QStringLiteral("cannot start isql-fb: %1").arg(isql.errorString()));
    isql.write(script.toUtf8());
    // Closing the input tells isql-fb that the script is over. Without it the wait below, which
    // has no time limit, might never end.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    const QString output = QString::fromUtf8(isql.readAll());
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("isql-fb failed:\n%1").arg(output));
}

QString readSource(const QString& relativePath)
{
    // The root of the source tree is compiled in, so the working directory does not matter.
    QFile f(QStringLiteral(QB_SOURCE_DIR "/") + relativePath);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

namespace {

// Answers the login dialog of the data module with the given credentials.
void answerLogin(const QString& user, const QString& password)
{
    // Polling is needed because the dialog does not exist yet: it opens while the data module is
    // being constructed, and that constructor holds the caller until the login is answered.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, user, password] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto* edtUser = dialog->findChild<QLineEdit*>(QStringLiteral("edtUser"));
        auto* edtPassword = dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"));
        auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("BitBtn1"));
        // Some other modal window lacks these three controls; it is left alone and the next tick
        // looks again.
        if (!edtUser || !edtPassword || !ok)
            return;
        // Stopped before the click, which may run an event loop of its own where another tick
        // would answer a second time. deleteLater() is used because the timer is still emitting
        // its signal.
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
    // The order matters from here on: the file is written and closed before the data module reads
    // it, and the login answer is armed before the constructor that opens the dialog.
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
    // Large blocks are mapped separately and counted in hblkhd, not in uordblks; without the sum a
    // big row buffer would go unnoticed.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

Memory memoryNow()
{
    // Read before fopen(), whose own buffer would otherwise be counted.
    const long long heap = heapNow();
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // The second field of statm counts pages: 1000 resident pages of 4096 bytes give 4096000
    // bytes. It stays 0 if the file cannot be read.
    return {heap, resident * sysconf(_SC_PAGESIZE)};
}

long long statusKib(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The key includes its colon. For "VmRSS:", the line "VmRSS:   5120 kB" loses 6
        // characters, is trimmed to "5120 kB" and yields 5120. A key that is not found gives -1.
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes Linux lower the recorded peak to the present resident size. If the file
    // cannot be opened, the peak still covers the whole life of the process.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Takes a copy because it sorts. The list must not be empty. With an even count the upper of the
// two middle values is returned: 1, 2, 3, 4 gives index 2, which is 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double fastest(const std::vector<double>& values)
{
    // Needs at least one value, since the iterator is dereferenced unchecked.
    return *std::min_element(values.begin(), values.end());
}

QString kib(long long bytes)
{
    // Rounded to whole units: 10000 bytes are 9.77 and print as 10 KiB.
    return QString::number(bytes / 1024.0, 'f', 0) + QStringLiteral(" KiB");
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds are both brought to ms: 2 s and 500000000 ns give 2500.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Stopwatch::Stopwatch() : m_cpu(cpuMs())
{
    m_wall.start();
}

Cost Stopwatch::elapsed() const
{
    // Nothing is reset, so repeated readings all count from construction.
    return {double(m_wall.nsecsElapsed()) / 1e6, cpuMs() - m_cpu};
}

void Series::add(const Cost& cost)
{
    // Both lists grow together, so the same index in each belongs to the same round.
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
}

QString spread(const std::vector<double>& values)
{
    // median() and the dereferenced extremes below need a value, so an empty list is answered
    // here. The values 3, 1, 2 print as 2.00 ms (1.00-3.00), the median padded to 8 characters.
    if (values.empty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 ms (%2-%3)")
        .arg(median(values), 8, 'f', 2)
        .arg(*low, 0, 'f', 2)
        .arg(*high, 0, 'f', 2);
}

void printSeries(const char* label, const Series& series)
{
    std::printf("%-46s wall %s  cpu %s\n", label, qPrintable(spread(series.wall)),
                qPrintable(spread(series.cpu)));
}

double ratio(double x, double y)
{
    // A reference of zero gives 0 instead of a division by zero.
    return y > 0 ? x / y : 0.0;
}

// Both series need at least one round, because the medians do. Measured 30 ms against 20 ms prints
// 1.50x, so a figure above 1 means slower than the reference.
void printRatio(const char* label, const Series& measured, const Series& reference, const char* goal)
{
    std::printf("RATIO %s: wall %.2fx, cpu %.2fx (%s)\n", label,
                ratio(measured.medianWall(), reference.medianWall()),
                ratio(measured.medianCpu(), reference.medianCpu()), goal);
}

void alternate(int rounds, const std::vector<std::function<void()>>& steps)
{
    const size_t n = steps.size();
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < n; ++i)
            steps[(size_t(round) + i) % n]();
    }
}

void waitUntil(const std::function<bool()>& done, const QString& what, int seconds)
{
    // The event loop sleeps between events (a timer wakes it every millisecond to look): no spinning
    // that the CPU figures would count. Events are processed at the caller's level, so that windows
    // closed meanwhile are deleted as the program's own event loop deletes them.
    QTimer poll;
    poll.setInterval(1);
    poll.start();
    QElapsedTimer waited;
    waited.start();
    // The condition is tested first, so one that already holds returns without processing an
    // event. The time limit is checked only between events and cannot interrupt a long handler.
    while (!done()) {
        if (waited.elapsed() > seconds * 1000LL)
            fail(QStringLiteral("gave up waiting for %1").arg(what));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents() does not carry out deferred deletions, so they are asked for by type;
        // the null receiver means those of every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

FirstPaint::FirstPaint(const QString& areaName, std::function<bool(QAbstractScrollArea*)> ready)
    : m_areaName(areaName), m_ready(std::move(ready))
{
    // A filter on the application object sees the events of the widgets without knowing them
    // beforehand, so it can be installed before the window exists.
    qApp->installEventFilter(this);
}

FirstPaint::~FirstPaint()
{
    qApp->removeEventFilter(this);
}

void FirstPaint::arm(const Stopwatch* clock)
{
    // Only the pointer is kept: the stopwatch must live until the paint has been noted. Arming
    // again clears the earlier result.
    m_clock = clock;
    m_done = false;
}

bool FirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested first because every event passes through here. m_delivering lets
    // the paint sent below pass, since it comes through this same filter again and would otherwise
    // recurse.
    if (event->type() != QEvent::Paint || !m_clock || m_done || m_delivering || !watched->isWidgetType())
        return false;
    auto* area = qobject_cast<QAbstractScrollArea*>(watched->parent());
    if (!area || area->viewport() != watched || area->objectName() != m_areaName || !m_ready(area))
        return false;
    // The paint is delivered from here, inside the painter the paint system set up for it, so that the
    // time is taken once the rows are drawn.
    m_delivering = true;
    QCoreApplication::sendEvent(watched, event);
    m_delivering = false;
    m_cost = m_clock->elapsed();
    m_done = true;
    // Dropped as soon as the time is taken, so that the caller's stopwatch may go.
    m_clock = nullptr;
    // The widget has already had the event; returning false would deliver it a second time.
    return true;
}

// ---- the plain client-library program

RawSession::RawSession(const QString& libraryPath, const QString& url, const QString& password)
{
    // Loaded at run time, its symbols kept out of the global lookup. It stays loaded, as the
    // interfaces released by the destructor run its code.
    void* handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        fail(QString::fromLocal8Bit(dlerror()));
    using GetMaster = Firebird::IMaster* (*)();
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(handle, "fb_get_master_interface"));
    if (!getMaster)
        fail(QStringLiteral("%1 has no fb_get_master_interface").arg(libraryPath));
    m_master = getMaster();
    m_status.reset(m_master->getStatus());
    // The wrapper turns an error status into an FbException, which is why the calls below are not
    // checked one by one. It refers to m_status, which is declared before it and so outlives it.
    m_wrapper = std::make_unique<Firebird::ThrowStatusWrapper>(m_status.get());
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    try {
        db::Handle<Firebird::IXpbBuilder> dpb(
            m_master->getUtilInterface()->getXpbBuilder(w, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(w, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(w, isc_dpb_password, password.toUtf8().constData());
        // Makes the server exchange text as UTF-8, which bindParameter() and text() rely on.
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
    // The kept transaction ends first, because an attachment is not detached while a transaction
    // is open. Errors are swallowed: a destructor must not throw.
    try {
        m_kept.end([&](Firebird::ITransaction* t) { t->commit(m_wrapper.get()); });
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

// A list of one argument makes run() bind that text to every parameter. Without keep, atRows still
// runs but receives an empty list.
long long RawSession::fetch(const QByteArray& sql, const QString& text, long long maxRows,
                            const std::function<void(const Rows&)>& atRows, bool keep)
{
    Rows held;
    const auto onRow = [&](const unsigned char* row) {
        if (keep)
            held.emplace_back(row, row + m_meta->getMessageLength(m_wrapper.get()));
    };
    return run(sql, {text}, maxRows, false, onRow, [&] {
        if (atRows)
            atRows(held);
    });
}

long long RawSession::fetchWith(const QByteArray& sql, const std::vector<QVariant>& args, long long maxRows,
                                const std::function<void(const Rows&)>& atRows)
{
    Rows held;
    const auto onRow = [&](const unsigned char* row) {
        held.emplace_back(row, row + m_meta->getMessageLength(m_wrapper.get()));
    };
    // One value is needed per parameter, in statement order; a list of exactly one is applied to
    // all of them.
    return run(sql, args, maxRows, false, onRow, [&] {
        if (atRows)
            atRows(held);
    });
}

long long RawSession::fetchEach(const QByteArray& sql, const std::function<void(const unsigned char*)>& onRow)
{
    // The row passed to onRow is valid only during that call. A parameter in the statement would
    // be bound to the empty text.
    return run(sql, {QString()}, std::numeric_limits<long long>::max(), true, onRow, {});
}

void RawSession::bindParameter(Firebird::IMessageMetadata* in, unsigned char* input, unsigned i,
                               const QVariant& value)
{
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    unsigned char* p = input + in->getOffset(w, i);
    // An indicator of 0 means that a value is present, so NULL is not bound: an invalid QVariant
    // becomes an empty text or a 0.
    const short notNull = 0;
    std::memcpy(input + in->getNullOffset(w, i), &notNull, sizeof notNull);
    // The lowest bit of a type code only says that the column is nullable; masked, 449 and 448 are
    // both SQL_VARYING.
    switch (in->getType(w, i) & ~1u) {
    case SQL_VARYING: {
        const QByteArray utf8 = value.toString().toUtf8();
        // The message holds a two-byte length, then the bytes. Text beyond the declared byte
        // length is cut to stay inside the field: 25 bytes for a field of 20 store 20.
        const auto length =
            static_cast<unsigned short>(std::min<qsizetype>(utf8.size(), in->getLength(w, i)));
        std::memcpy(p, &length, sizeof length);
        std::memcpy(p + sizeof length, utf8.constData(), length);
        break;
    }
    case SQL_SHORT: {
        const auto v = static_cast<short>(value.toInt());
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case SQL_LONG: {
        const auto v = static_cast<ISC_LONG>(value.toInt());
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case SQL_INT64: {
        const auto v = static_cast<ISC_INT64>(value.toLongLong());
        std::memcpy(p, &v, sizeof v);
        break;
    }
    case SQL_TIMESTAMP: {
        const QDateTime stamp = value.toDateTime();
        const QDate d = stamp.date();
        const QTime t = stamp.time();
        Firebird::IUtil* util = m_master->getUtilInterface();
        // The time part counts in ten-thousandths of a second, hence the factor 10: 250 ms become
        // 2500.
        ISC_TIMESTAMP v{util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())),
                        util->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                         unsigned(t.msec()) * 10)};
        std::memcpy(p, &v, sizeof v);
        break;
    }
    default:
        fail(QStringLiteral("parameter %1 is of a type the plain program does not bind").arg(i));
    }
}

// Each fetch passes through here: transaction, prepare, bind, open, rows, atEnd, then closing in
// reverse order. A callback must not start another fetch on this session, as that would replace
// m_meta and m_current under the running one.
long long RawSession::run(const QByteArray& sql, const std::vector<QVariant>& args, long long maxRows,
                          bool snapshot, const std::function<void(const unsigned char*)>& onRow,
                          const std::function<void()>& atEnd)
{
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    long long fetched = 0;
    try {
        db::Handle<Firebird::ITransaction> own;
        // A snapshot gets its own transaction even when a read transaction is kept; an ordinary
        // fetch starts one only when none is kept.
        if (snapshot || !m_kept)
            own.reset(snapshot ? startSnapshot() : startRead());
        m_current = own ? own.get() : m_kept.get();
        Firebird::ITransaction* transaction = m_current;
        db::Handle<Firebird::IStatement> statement(
            m_attachment->prepare(w, transaction, 0, sql.constData(), SQL_DIALECT_V6,
                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        db::Handle<Firebird::IMessageMetadata> in(statement->getInputMetadata(w));
        const unsigned parameters = in->getCount(w);
        std::vector<unsigned char> input(in->getMessageLength(w));
        // A list of one serves every parameter; otherwise at() throws if there are fewer values
        // than parameters.
        for (unsigned i = 0; i < parameters; ++i)
            bindParameter(in.get(), input.data(), i, args.size() == 1 ? args.front() : args.at(i));
        m_meta.reset(statement->getOutputMetadata(w));
        std::vector<unsigned char> buffer(m_meta->getMessageLength(w));
        db::Handle<Firebird::IResultSet> cursor(
            statement->openCursor(w, transaction, parameters ? in.get() : nullptr,
                                  parameters ? input.data() : nullptr, m_meta.get(), 0));
        // The count is tested first, so no row beyond maxRows is requested. With maxRows 0 the
        // cursor is opened and nothing is fetched.
        while (fetched < maxRows && cursor->fetchNext(w, buffer.data()) == Firebird::IStatus::RESULT_OK) {
            ++fetched;
            if (onRow)
                onRow(buffer.data());
        }
        // Runs while the cursor, metadata and transaction are still alive, so atRows can read
        // columns and blobs.
        if (atEnd)
            atEnd();
        cursor.end([&](Firebird::IResultSet* c) { c->close(w); });
        m_meta.reset();
        statement.end([&](Firebird::IStatement* s) { s->free(w); });
        m_current = nullptr;
        // Only a transaction started here is committed; the kept one remains open for the next
        // fetch.
        if (own)
            own.end([&](Firebird::ITransaction* t) { t->commit(w); });
    } catch (const Firebird::FbException& e) {
        fail(message(e));
    }
    return fetched;
}

Firebird::ITransaction* RawSession::startSnapshot()
{
    // Concurrency isolation shows the database as it stood when the transaction began, so a long
    // read is consistent. The caller takes over the returned interface.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    return m_attachment->startTransaction(m_wrapper.get(), sizeof tpb, tpb);
}

Firebird::ITransaction* RawSession::startRead()
{
    // Each statement sees what is committed by then. With rec_version a row that someone is
    // changing is read in its last committed version instead of raising a conflict.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait};
    return m_attachment->startTransaction(m_wrapper.get(), sizeof tpb, tpb);
}

void RawSession::keepReadTransaction()
{
    try {
        // A second call keeps the transaction already running.
        if (!m_kept)
            m_kept.reset(startRead());
    } catch (const Firebird::FbException& e) {
        fail(message(e));
    }
}

QByteArray RawSession::blobText(const unsigned char* data, unsigned column)
{
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    QByteArray text;
    try {
        if (*reinterpret_cast<const short*>(data + m_meta->getNullOffset(w, column)))
            return text;
        // The row holds only the blob's id; the content is fetched through the transaction that
        // read the row.
        ISC_QUAD id = *reinterpret_cast<const ISC_QUAD*>(data + m_meta->getOffset(w, column));
        db::Handle<Firebird::IBlob> blob(m_attachment->openBlob(w, m_current, &id, 0, nullptr));
        char buffer[16384];
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(w, sizeof buffer, buffer, &got);
            // RESULT_SEGMENT means that the segment is longer than the buffer and its rest comes
            // with the next call, so these bytes count as well. A segment of 40000 bytes arrives
            // as 16384, 16384 and 7232.
            if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
                break;
            text.append(buffer, int(got));
        }
        blob.end([&](Firebird::IBlob* b) { b->close(w); });
    } catch (const Firebird::FbException& e) {
        fail(message(e));
    }
    return text;
}

std::string_view RawSession::utf8(const unsigned char* data, unsigned column)
{
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    // NULL gives an empty view, the same as an empty text. A non-empty view points into the row
    // itself and must not outlive it.
    if (*reinterpret_cast<const short*>(data + m_meta->getNullOffset(w, column)))
        return {};
    const unsigned char* p = data + m_meta->getOffset(w, column);
    // A varying text starts after its two-byte length. A fixed one has no length, so the view
    // spans the declared size, padding included.
    if ((m_meta->getType(w, column) & ~1u) == SQL_VARYING)
        return {reinterpret_cast<const char*>(p + 2), *reinterpret_cast<const unsigned short*>(p)};
    return {reinterpret_cast<const char*>(p), m_meta->getLength(w, column)};
}

QString RawSession::text(const unsigned char* data, unsigned column)
{
    const std::string_view bytes = utf8(data, column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

double RawSession::number(const unsigned char* data, unsigned column)
{
    Firebird::ThrowStatusWrapper* w = m_wrapper.get();
    const unsigned char* p = data + m_meta->getOffset(w, column);
    double scale = 1;
    // The scale is a negative power of ten: -2 makes the factor 0.01, so a stored 12345 is
    // returned as 123.45. Floating types carry their own point and skip it.
    for (int s = m_meta->getScale(w, column); s < 0; ++s)
        scale /= 10;
    switch (m_meta->getType(w, column) & ~1u) {
    case SQL_DOUBLE:
        return *reinterpret_cast<const double*>(p);
    case SQL_FLOAT:
        return *reinterpret_cast<const float*>(p);
    case SQL_INT64:
        return double(*reinterpret_cast<const ISC_INT64*>(p)) * scale;
    case SQL_LONG:
        return double(*reinterpret_cast<const ISC_LONG*>(p)) * scale;
    case SQL_SHORT:
        return double(*reinterpret_cast<const short*>(p)) * scale;
    default:
        fail(QStringLiteral("column %1 is no number").arg(column));
    }
}

long long RawSession::selectCount(const QByteArray& sql)
{
    // Stays -1 when the statement returns no row.
    long long value = -1;
    fetch(
        sql, QString(), 1,
        [&](const Rows& rows) {
            if (rows.empty())
                return;
            Firebird::ThrowStatusWrapper* w = m_wrapper.get();
            const unsigned type = m_meta->getType(w, 0) & ~1u;
            const unsigned char* p = &rows[0][m_meta->getOffset(w, 0)];
            // Read inside the callback, because run() drops the metadata afterwards. The column
            // must be a BIGINT or an INTEGER.
            value = type == SQL_INT64 ? *reinterpret_cast<const ISC_INT64*>(p)
                                      : *reinterpret_cast<const ISC_LONG*>(p);
        },
        true);
    return value;
}

} // namespace bench
