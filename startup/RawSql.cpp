/*
 * Opens a database and reads single numbers from it through Firebird's object interface. Both
 * functions hold what they get from the library in db::Handle and pass a db::Status to its calls.
 * SelectInt works inside the caller's transaction and neither commits nor ends it.
 */
#include "RawSql.h"

#include "dbaccess/client.h"
#include "dbaccess/status.h"

#include <QByteArray>
#include <QFile>

db::Handle<Firebird::IAttachment> AttachDatabase(db::Client* client, const QString& database,
                                                 const QString& user, const QString& password)
{
    db::Status status(client);
    db::Handle<Firebird::IXpbBuilder> dpb(
        client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
    // An empty name or password is left out of the parameter block rather than sent as an empty
    // string.
    if (!user.isEmpty())
        dpb->insertString(&status, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty()) {
        QByteArray secret = password.toUtf8();
        dpb->insertString(&status, isc_dpb_password, secret.constData());
        // Overwrites this function's UTF-8 copy once the builder has taken the password; the
        // caller's string is not touched.
        secret.fill('\0');
    }
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    const QByteArray target = QFile::encodeName(database);
    return db::Handle<Firebird::IAttachment>(client->provider()->attachDatabase(
        &status, target.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status)));
}

std::optional<int> SelectInt(db::Status& status, Firebird::IAttachment* attachment,
                             Firebird::ITransaction* transaction, const char* sql)
{
    db::Handle<Firebird::IStatement> statement(attachment->prepare(
        &status, transaction, 0, sql, SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    db::Handle<Firebird::IMessageMetadata> metadata(statement->getOutputMetadata(&status));
    // The message holds the column's value and its null flag, at the offsets the metadata gives.
    QByteArray buffer(int(metadata->getMessageLength(&status)), '\0');
    db::Handle<Firebird::IResultSet> cursor(
        statement->openCursor(&status, transaction, nullptr, nullptr, metadata.get(), 0));
    std::optional<int> value;
    if (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
        const auto* nullFlag =
            reinterpret_cast<const short*>(buffer.constData() + metadata->getNullOffset(&status, 0));
        // A flag other than zero means null. The value is read as an int, so the query must give a
        // 32-bit INTEGER as its first column.
        if (!*nullFlag)
            value = *reinterpret_cast<const int*>(buffer.constData() + metadata->getOffset(&status, 0));
    }
    cursor.end([&](Firebird::IResultSet* c) { c->close(&status); });
    return value;
}
