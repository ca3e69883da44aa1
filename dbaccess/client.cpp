/*
 * Loads the Firebird client library at run time and looks up its entry points by name, so the
 * program needs no link to it. The master interface found there is the source of the other
 * interfaces. Each path is loaded once and its object shared; a failed load is not remembered, so
 * the next call tries again.
 */
#include "client.h"

#include "databaseerror.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QHash>
#include <dlfcn.h>

namespace db {

namespace {
using GetMaster = Firebird::IMaster* (*)();
}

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
    // RTLD_NOW makes a library with unresolved functions fail here, with a message, and not at
    // some later call.
    client->m_handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!client->m_handle) {
        // Reading dlerror also clears it, so the text is taken once and kept.
        const char* reason = dlerror();
        throw DatabaseError(
            QCoreApplication::translate("db", "Cannot load the Firebird client library \"%1\": %2")
                .arg(path, reason ? QString::fromLocal8Bit(reason)
                                  : QCoreApplication::translate("db", "unknown error")));
    }
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(client->m_handle, "fb_get_master_interface"));
    if (!getMaster || !(client->m_master = getMaster())) {
        throw DatabaseError(
            QCoreApplication::translate(
                "db", "The file \"%1\" is not a Firebird client library: it has no fb_get_master_interface")
                .arg(path));
    }
    // This entry point is optional: without it sqlState returns an empty text.
    client->m_fbSqlState =
        reinterpret_cast<void (*)(char*, const intptr_t*)>(dlsym(client->m_handle, "fb_sqlstate"));
    loaded.insert(path, client);
    return client;
}

Client::~Client() = default; // m_handle is deliberately never closed, see load().

Firebird::IUtil* Client::util() const
{
    return m_master->getUtilInterface();
}

Firebird::IProvider* Client::provider() const
{
    // The handle keeps the provider for later calls; callers borrow the pointer and must not
    // release it.
    if (!m_provider)
        m_provider.reset(m_master->getDispatcher());
    return m_provider.get();
}

QString Client::sqlState(const intptr_t* statusVector) const
{
    if (!m_fbSqlState || !statusVector)
        return {};
    // An SQLSTATE has five characters, such as 42000, and the sixth byte holds the closing zero.
    char state[6] = {};
    m_fbSqlState(state, statusVector);
    return QString::fromLatin1(state, int(qstrnlen(state, 5)));
}

} // namespace db
