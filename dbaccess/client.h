#pragma once

#include "handle.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace db {

// The Firebird client library, loaded at run time from a path. Loading happens at the first use;
// a missing or unusable file is a db::DatabaseError with a clear message then.
class Client
{
public:
    static std::shared_ptr<Client> load(const QString& path); // shared per path, loaded once
    ~Client();

    Firebird::IMaster* master() const { return m_master; }
    Firebird::IUtil* util() const;
    Firebird::IProvider* provider() const;
    QString sqlState(const intptr_t* statusVector) const; // empty when the library cannot tell

private:
    Client() = default;
    void* m_handle = nullptr;
    Firebird::IMaster* m_master = nullptr;
    mutable Handle<Firebird::IProvider> m_provider; // made at the first use
    void (*m_fbSqlState)(char*, const intptr_t*) = nullptr;
};

} // namespace db
