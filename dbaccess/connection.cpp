#include "connection.h"

#include "busy.h"
#include "client.h"
#include "databaseerror.h"
#include "status.h"
#include "transaction.h"

#include <QCoreApplication>
#include <algorithm>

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
} // namespace

Connection::Connection(QObject* parent, const QString& name) : QObject(parent)
{
    setObjectName(name);
}

Connection::~Connection()
{
    close();
    for (Transaction* t : m_transactions)
        t->m_connection = nullptr;
}

void Connection::setClientLibrary(const QString& path)
{
    m_clientLibrary = path;
}

void Connection::setParams(const QStringList& lines)
{
    m_params = lines;
}

QString Connection::param(const QString& key) const
{
    qsizetype i = lineOf(m_params, key);
    if (i < 0)
        return {};
    qsizetype eq = m_params[i].indexOf(u'=');
    return eq < 0 ? QString() : m_params[i].mid(eq + 1);
}

void Connection::setParam(const QString& key, const QString& value)
{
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

    m_client = Client::load(m_clientLibrary.isEmpty() ? QStringLiteral("libfbclient.so.2") : m_clientLibrary);
    BusyScope busy;
    Status status(m_client.get());
    Handle<Firebird::IXpbBuilder> dpb(
        m_client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // A parameter block keeps a text's length in one byte: a longer text is refused, never cut.
    auto add = [&](unsigned char tag, const QString& key, const QString& value) {
        QByteArray bytes = value.toUtf8();
        if (bytes.size() > 255)
            throw DatabaseError(QCoreApplication::translate(
                                    "db", "The connection parameter %1 is too long: at most 255 bytes")
                                    .arg(key));
        dpb->insertString(&status, tag, bytes.constData());
    };
    // Every text of the layer travels as UTF-8, so that is the default character set.
    QString charset = param(QStringLiteral("CharacterSet")).trimmed();
    add(isc_dpb_lc_ctype, QStringLiteral("CharacterSet"),
        charset.isEmpty() ? QStringLiteral("UTF8") : charset);
    QString user = param(QStringLiteral("User_Name"));
    if (!user.isEmpty())
        add(isc_dpb_user_name, QStringLiteral("User_Name"), user);
    QString password = param(QStringLiteral("Password"));
    if (!password.isEmpty())
        add(isc_dpb_password, QStringLiteral("Password"), password);
    QString role = param(QStringLiteral("RoleName")).trimmed();
    if (!role.isEmpty())
        add(isc_dpb_sql_role_name, QStringLiteral("RoleName"), role);
    QByteArray file = target.toUtf8();
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char* buffer = dpb->getBuffer(&status);
    m_attachment.reset(m_client->provider()->attachDatabase(&status, file.constData(), length, buffer));
    m_lost = false;
}

void Connection::close()
{
    if (!m_attachment)
        return;
    emit aboutToClose();
    for (Transaction* t : m_transactions)
        t->rollbackSilently();
    Status status(m_client.get());
    try {
        m_attachment.end([&](Firebird::IAttachment* a) { a->detach(&status); });
    } catch (const DatabaseError&) {
        // The attachment is dropped in any case; the handle releases it.
    }
    m_attachment.reset();
}

void Connection::drop()
{
    if (!m_attachment)
        return;
    m_lost = true;
    // The server may keep the socket of an attachment it ended without ever answering on it again:
    // close the client's side first, so that every call below fails at once instead of waiting.
    Status status(m_client.get());
    try {
        m_attachment->cancelOperation(&status, fb_cancel_abort);
    } catch (const DatabaseError&) {
        // Expected: the attachment is dead.
    }
    emit aboutToDrop();
    // Each release below fails; the client's handles are freed all the same.
    for (Transaction* t : m_transactions)
        t->rollbackSilently();
    try {
        m_attachment.end([&](Firebird::IAttachment* a) { a->detach(&status); });
    } catch (const DatabaseError&) {
        // Expected as well; the handle releases the attachment.
    }
    m_attachment.reset();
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
