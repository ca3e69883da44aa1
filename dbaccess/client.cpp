#include "client.h"

#include "fb.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <dlfcn.h>

namespace db {

namespace {
using GetMaster = Firebird::IMaster* (*)();

// One error code of a status vector with the texts that go with it.
struct StatusEntry
{
    intptr_t code;
    QStringList texts;
};

std::vector<StatusEntry> entriesOf(const intptr_t* vector)
{
    std::vector<StatusEntry> entries;
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        const intptr_t type = *p++;
        switch (type) {
        case isc_arg_gds:
        case isc_arg_warning:
            entries.push_back({*p++, {}});
            break;
        case isc_arg_cstring: {
            const auto length = *p++;
            const char* text = reinterpret_cast<const char*>(*p++);
            if (!entries.empty())
                entries.back().texts << QString::fromUtf8(text, qsizetype(length));
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state:
            if (!entries.empty())
                entries.back().texts << QString::fromUtf8(reinterpret_cast<const char*>(*p));
            ++p;
            break;
        default: // a number or an operating system's code
            ++p;
            break;
        }
    }
    return entries;
}

// An exception raised by the database's code arrives as "exception <number>", then its name, then
// its message (formatted when it has parameters), then where it was raised.
void takeException(DatabaseError& error, const intptr_t* vector)
{
    const std::vector<StatusEntry> entries = entriesOf(vector);
    if (entries.size() < 3 || entries[0].code != isc_except || entries[1].code != isc_random ||
        entries[1].texts.isEmpty() ||
        (entries[2].code != isc_random && entries[2].code != isc_formatted_exception) ||
        entries[2].texts.isEmpty())
        return;
    error.setException(entries[1].texts.first(), entries[2].texts.first());
}
} // namespace

std::shared_ptr<Client> Client::load(const QString& path)
{
    // A client library stays loaded for the whole run: unloading it under live handles is unsafe.
    // Never destroyed: the library's own exit handlers may run before static destructors.
    static auto& loaded = *new QHash<QString, std::shared_ptr<Client>>;
    auto it = loaded.constFind(path);
    if (it != loaded.constEnd())
        return *it;

    std::shared_ptr<Client> client(new Client);
    QByteArray file = path.toLocal8Bit();
    client->m_handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!client->m_handle) {
        const char* reason = dlerror();
        throw DatabaseError(
            QCoreApplication::translate("db", "Cannot load the Firebird client library \"%1\": %2")
                .arg(path, QString::fromLocal8Bit(reason ? reason : "unknown error")));
    }
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(client->m_handle, "fb_get_master_interface"));
    if (!getMaster || !(client->m_master = getMaster())) {
        throw DatabaseError(
            QCoreApplication::translate(
                "db", "The file \"%1\" is not a Firebird client library: it has no fb_get_master_interface")
                .arg(path));
    }
    client->m_fbSqlState =
        reinterpret_cast<void (*)(char*, const intptr_t*)>(dlsym(client->m_handle, "fb_sqlstate"));
    loaded.insert(path, client);
    return client;
}

Client::~Client()
{
    if (m_provider)
        m_provider->release();
    // m_handle is deliberately never closed, see load().
}

Firebird::IUtil* Client::util() const
{
    return m_master->getUtilInterface();
}

Firebird::IProvider* Client::provider() const
{
    if (!m_provider)
        const_cast<Client*>(this)->m_provider = m_master->getDispatcher();
    return m_provider;
}

QString Client::sqlState(const intptr_t* statusVector) const
{
    if (!m_fbSqlState || !statusVector)
        return {};
    char state[6] = {};
    m_fbSqlState(state, statusVector);
    return QString::fromLatin1(state, int(qstrnlen(state, 5)));
}

Status::Status(Client* client)
    : m_client(client), m_status(client->master()->getStatus()), m_wrapper(m_status)
{
}

Status::~Status()
{
    m_status->dispose();
}

DatabaseError Status::error()
{
    char buffer[4096];
    unsigned length = m_client->util()->formatStatus(buffer, sizeof buffer - 1, &m_wrapper);
    buffer[qMin<unsigned>(length, sizeof buffer - 1)] = 0;
    QString message = QString::fromUtf8(buffer).trimmed();
    const intptr_t* vector = m_wrapper.getErrors();
    long code = (vector && vector[0] == isc_arg_gds) ? long(vector[1]) : 0;
    std::vector<long> codes;
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        // Each argument is a kind and a value; only the interpreted string takes two values.
        if (p[0] == isc_arg_gds)
            codes.push_back(long(p[1]));
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    QString state = m_client->sqlState(vector);
    DatabaseError error(message, code, state);
    takeException(error, vector);
    m_wrapper.init();
    error.setCodes(codes);
    return error;
}

void Status::check()
{
    if (failed())
        throw error();
}

} // namespace db
