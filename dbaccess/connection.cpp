#include "connection.h"

#include "busy.h"
#include "cancellation.h"
#include "client.h"
#include "databaseerror.h"
#include "status.h"
#include "transaction.h"
#include "worker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace db {

namespace {
// The key of a "key=value" line (a line without "=" is all key).
QString keyOf(const QString& line)
{
    return line.left(line.indexOf(u'=')).trimmed();
}

qsizetype lineOf(const QStringList& lines, const QString& key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (keyOf(lines[i]).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isPasswordKey(const QString& key)
{
    return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// The seconds a login waits for the server to answer when none are set.
constexpr int DefaultConnectTimeout = 15;

int connectTimeoutOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return DefaultConnectTimeout;
    bool ok = false;
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 0 || seconds > 3600)
        throw DatabaseError(QCoreApplication::translate(
            "db", "The connection parameter ConnectTimeout must be a number of seconds from 0 to 3600"));
    return seconds;
}

// The database parameter block, built here rather than by the client library's builder, so that the
// password in it can be overwritten once the server has it.
class ParameterBlock
{
public:
    // Room for every item at its longest, so the bytes are never moved and leave no copy behind.
    ParameterBlock()
    {
        m_bytes.reserve(4096);
        m_bytes.push_back(isc_dpb_version1);
    }
    ~ParameterBlock() { wipe(m_bytes.data(), m_bytes.size()); }
    ParameterBlock(const ParameterBlock&) = delete;
    ParameterBlock& operator=(const ParameterBlock&) = delete;

    // A block keeps a text's length in one byte: a longer text is refused, never cut.
    void addText(unsigned char tag, const QString& key, const QByteArray& bytes)
    {
        if (bytes.size() > 255)
            throw DatabaseError(QCoreApplication::translate(
                                    "db", "The connection parameter %1 is too long: at most 255 bytes")
                                    .arg(key));
        m_bytes.push_back(tag);
        m_bytes.push_back(static_cast<unsigned char>(bytes.size()));
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    void addNumber(unsigned char tag, quint32 value)
    {
        m_bytes.push_back(tag);
        m_bytes.push_back(4);
        for (int shift = 0; shift < 32; shift += 8) // little-endian, as the client library reads it
            m_bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
    const unsigned char* data() const { return m_bytes.data(); }
    unsigned size() const { return unsigned(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};

// The client library's connect waits as long as the operating system does (about two minutes) for a
// server whose packets are dropped. So the server is knocked on first, each of its addresses in
// turn, for at most the timeout in all; a refusal is left to the client library to report. A stop
// asked meanwhile ends the knocking as a cancel.
void waitForServer(Client* client, const QString& server, const QString& port, int seconds,
                   const std::atomic<bool>& stopped)
{
    if (seconds == 0)
        return;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    const QByteArray host = server.toUtf8();
    const QByteArray service = port.isEmpty() ? QByteArray("3050") : port.toUtf8();
    if (getaddrinfo(host.constData(), service.constData(), &hints, &addresses) != 0)
        return;
    const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    bool timedOut = false;
    for (addrinfo* a = addresses; a && !deadline.hasExpired(); a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        bool answered = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!answered && errno == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            int ready = 0;
            do
                ready = poll(&waiting, 1, int(qMin<qint64>(deadline.remainingTime(), 50)));
            while ((ready == 0 && !deadline.hasExpired() && !stopped) || (ready < 0 && errno == EINTR));
            if (stopped) {
                ::close(fd);
                freeaddrinfo(addresses);
                throw cancelledError();
            }
            int error = 0;
            socklen_t length = sizeof error;
            if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0)
                answered = error == 0;
            timedOut = ready == 0;
        }
        ::close(fd);
        if (answered) {
            freeaddrinfo(addresses);
            return;
        }
    }
    freeaddrinfo(addresses);
    if (!timedOut)
        return;
    // The message the client library gives when the operating system's own wait ends.
    Status status(client);
    const intptr_t vector[] = {isc_arg_gds, isc_network_error,   isc_arg_string, intptr_t(host.constData()),
                               isc_arg_gds, isc_net_connect_err, isc_arg_unix,   ETIMEDOUT,
                               isc_arg_end};
    status.setErrors(vector);
    Status::checkException(&status);
}
} // namespace

Connection::Connection(QObject* parent, const QString& name)
    : QObject(parent), m_worker(std::make_unique<Worker>(
                           [this](Worker::Stop how) { stopOperation(how == Worker::Stop::Abort); }))
{
    setObjectName(name);
}

Connection::~Connection()
{
    const BlockingWaits blocking;
    close();
    for (Transaction* t : m_transactions)
        t->m_connection = nullptr;
}

void Connection::setClientLibrary(const QString& path)
{
    m_clientLibrary = path;
}

QStringList Connection::params() const
{
    QStringList lines = m_params;
    const qsizetype i = lineOf(lines, QStringLiteral("Password"));
    if (i >= 0)
        lines[i] += m_password.text();
    return lines;
}

void Connection::setParams(const QStringList& lines)
{
    m_params = lines;
    m_password.clear();
    const qsizetype i = lineOf(m_params, QStringLiteral("Password"));
    if (i >= 0) {
        const qsizetype eq = m_params[i].indexOf(u'=');
        if (eq >= 0)
            m_password.set(QStringView(m_params[i]).mid(eq + 1).toString());
        m_params[i] = keyOf(m_params[i]) + u'=';
    }
}

QString Connection::param(const QString& key) const
{
    if (isPasswordKey(key))
        return m_password.text();
    qsizetype i = lineOf(m_params, key);
    if (i < 0)
        return {};
    qsizetype eq = m_params[i].indexOf(u'=');
    return eq < 0 ? QString() : m_params[i].mid(eq + 1);
}

void Connection::setParam(const QString& key, const QString& value)
{
    if (isPasswordKey(key)) {
        m_password.set(value);
        if (lineOf(m_params, key) < 0)
            m_params.append(key + u'=');
        return;
    }
    qsizetype i = lineOf(m_params, key);
    if (i < 0)
        m_params.append(key + u'=' + value);
    else
        m_params[i] = keyOf(m_params[i]) + u'=' + value;
}

QString Connection::connectionString() const
{
    QString database = param(QStringLiteral("Database"));
    QString protocol = param(QStringLiteral("Protocol")).trimmed();
    QString server = param(QStringLiteral("Server")).trimmed();
    QString port = param(QStringLiteral("Port")).trimmed();
    if (protocol.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0 || server.isEmpty())
        return database;
    if (!protocol.isEmpty() && protocol.compare(QLatin1String("TCPIP"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(
            QCoreApplication::translate("db", "Unknown Protocol \"%1\": use TCPIP or Local").arg(protocol));
    QString host = server.contains(u':') ? u'[' + server + u']' : server;
    return QStringLiteral("inet://") + host + (port.isEmpty() ? QString() : u':' + port) + u'/' + database;
}

void Connection::open()
{
    if (isOpen())
        return;
    if (m_params.isEmpty())
        throw DatabaseError(QCoreApplication::translate(
            "db", "The connection has no parameters: DriverID and Database are needed"));
    QString driver = param(QStringLiteral("DriverID")).trimmed();
    if (driver.isEmpty())
        throw DatabaseError(
            QCoreApplication::translate("db", "The connection parameters give no DriverID (FB is needed)"));
    if (driver.compare(QLatin1String("FB"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(
            QCoreApplication::translate("db", "Unknown DriverID \"%1\": only FB (Firebird) is supported")
                .arg(driver));
    QString target = connectionString();
    if (param(QStringLiteral("Database")).trimmed().isEmpty())
        throw DatabaseError(QCoreApplication::translate("db", "The connection parameters give no Database"));

    const int timeout = connectTimeoutOf(param(QStringLiteral("ConnectTimeout")));

    m_client = Client::load(m_clientLibrary.isEmpty() ? QStringLiteral("libfbclient.so.2") : m_clientLibrary);
    BusyScope busy;
    ParameterBlock dpb;
    // Every text of the layer travels as UTF-8, so that is the default character set.
    QString charset = param(QStringLiteral("CharacterSet")).trimmed();
    dpb.addText(isc_dpb_lc_ctype, QStringLiteral("CharacterSet"),
                (charset.isEmpty() ? QStringLiteral("UTF8") : charset).toUtf8());
    QString user = param(QStringLiteral("User_Name"));
    if (!user.isEmpty())
        dpb.addText(isc_dpb_user_name, QStringLiteral("User_Name"), user.toUtf8());
    if (!m_password.isEmpty()) {
        QByteArray password = m_password.utf8();
        try {
            dpb.addText(isc_dpb_password, QStringLiteral("Password"), password);
        } catch (...) {
            wipe(password);
            throw;
        }
        wipe(password);
    }
    QString role = param(QStringLiteral("RoleName")).trimmed();
    if (!role.isEmpty())
        dpb.addText(isc_dpb_sql_role_name, QStringLiteral("RoleName"), role.toUtf8());
    if (timeout > 0)
        dpb.addNumber(isc_dpb_connect_timeout, quint32(timeout));
    const QString server = param(QStringLiteral("Server")).trimmed();
    const QString port = param(QStringLiteral("Port")).trimmed();
    const bool remote = target.startsWith(QLatin1String("inet://"));
    const QByteArray file = target.toUtf8();
    Client* client = m_client.get();
    m_openStopped = false;
    Firebird::IAttachment* attached = m_worker->call([&]() -> Firebird::IAttachment* {
        if (remote)
            waitForServer(client, server, port, timeout, m_openStopped);
        Status status(client);
        Handle<Firebird::IAttachment> attachment(
            client->provider()->attachDatabase(&status, file.constData(), dpb.size(), dpb.data()));
        {
            std::lock_guard lock(m_stopLock);
            if (!m_openStopped) {
                m_stoppable = attachment.get();
                m_stopClient = client;
                return attachment.release();
            }
        }
        // Stopped while the server was being reached: the user no longer waits for this login.
        try {
            attachment.end([&](Firebird::IAttachment* a) { a->detach(&status); });
        } catch (const DatabaseError&) {
            // The handle releases it.
        }
        throw cancelledError();
    });
    m_attachment.reset(attached);
    m_lost = false;
}

void Connection::close()
{
    if (!m_attachment)
        return;
    emit aboutToClose();
    for (Transaction* t : m_transactions)
        t->rollbackSilently();
    detachOnWorker();
}

void Connection::drop()
{
    if (!m_attachment)
        return;
    m_lost = true;
    // The server may keep the socket of an attachment it ended without ever answering on it again:
    // close the client's side first, so that every call below fails at once instead of waiting.
    stopOperation(true);
    emit aboutToDrop();
    // Each release below fails; the client's handles are freed all the same.
    for (Transaction* t : m_transactions)
        t->rollbackSilently();
    detachOnWorker();
}

void Connection::detachOnWorker()
{
    {
        // From here on no stop reaches the attachment; one that runs now ends before the detach begins.
        std::lock_guard lock(m_stopLock);
        m_stoppable = nullptr;
    }
    Handle<Firebird::IAttachment> ending = std::move(m_attachment);
    Client* client = m_client.get();
    try {
        m_worker->runToEnd([&] {
            Status status(client);
            ending.end([&](Firebird::IAttachment* a) { a->detach(&status); });
        });
    } catch (const DatabaseError&) {
        // The attachment is dropped in any case; the handle releases it.
    }
}

void Connection::stopOperation(bool abort)
{
    std::lock_guard lock(m_stopLock);
    m_openStopped = true;
    if (!m_stoppable)
        return;
    Status status(m_stopClient);
    try {
        m_stoppable->cancelOperation(&status, abort ? fb_cancel_abort : fb_cancel_raise);
    } catch (const DatabaseError&) {
        // Nothing runs any more, or the link is already gone: the call ends on its own.
    }
}

void Connection::throwNotOpen(const QString& prefix) const
{
    if (m_lost) {
        DatabaseError e(prefix + QCoreApplication::translate("db", "The connection to the database was lost"),
                        isc_att_shutdown);
        e.setCodes({isc_att_shutdown});
        throw e;
    }
    throw Error(prefix + QCoreApplication::translate("db", "Connection is not open"));
}

void Connection::attach(Transaction* t)
{
    m_transactions.push_back(t);
}

void Connection::detach(Transaction* t)
{
    m_transactions.erase(std::remove(m_transactions.begin(), m_transactions.end(), t), m_transactions.end());
}

} // namespace db
