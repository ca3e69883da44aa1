#include "status.h"

#include "client.h"

#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace db {

namespace {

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
        case isc_arg_number:
            if (!entries.empty())
                entries.back().texts << QString::number(*p);
            ++p;
            break;
        default: // an operating system's code
            ++p;
            break;
        }
    }
    return entries;
}

// An exception raised by the database's code arrives as "exception <number>", then its name, then
// its message (formatted when it has parameters, whose values follow it), then where it was raised.
void takeException(DatabaseError& error, const std::vector<StatusEntry>& entries)
{
    if (entries.size() < 3 || entries[0].code != isc_except || entries[1].code != isc_random ||
        entries[1].texts.isEmpty() ||
        (entries[2].code != isc_random && entries[2].code != isc_formatted_exception) ||
        entries[2].texts.isEmpty())
        return;
    error.setException(entries[1].texts.first(), entries[2].texts.first(), entries[2].texts.mid(1));
}

} // namespace

Status::Status(Client* client)
    : Handle<Firebird::IStatus>(client->master()->getStatus()), BaseStatusWrapper<Status>(get()),
      m_client(client)
{
}

void Status::checkException(Status* status)
{
    if (status->dirty && (status->getState() & Firebird::IStatus::STATE_ERRORS))
        throw status->error();
}

DatabaseError Status::error() const
{
    char buffer[4096];
    unsigned length = m_client->util()->formatStatus(buffer, sizeof buffer - 1, status);
    buffer[qMin<unsigned>(length, sizeof buffer - 1)] = 0;
    const QString message = QString::fromUtf8(buffer).trimmed();
    const intptr_t* vector = status->getErrors();
    const long code = (vector && vector[0] == isc_arg_gds) ? long(vector[1]) : 0;
    std::vector<long> codes;
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        // Each argument is a kind and a value; only the interpreted string takes two values.
        if (p[0] == isc_arg_gds)
            codes.push_back(long(p[1]));
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    DatabaseError error(message, code, m_client->sqlState(vector));
    const std::vector<StatusEntry> entries = entriesOf(vector);
    for (const StatusEntry& entry : entries)
        error.addArguments(long(entry.code), entry.texts);
    takeException(error, entries);
    error.setCodes(codes);
    return error;
}

} // namespace db
