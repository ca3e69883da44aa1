#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace db {
class Connection;
}

namespace qbtest {

// A fresh database on the running server, made once per test program from database/schema.sql and
// owned by SYSDBA. The test user (user, password) holds the program's role. Fails the program with
// a clear message when the server or the tools are missing.
struct TestDatabase
{
    QString path; // the file on the server
    QString user;
    QString password;
    QString role;

    // The parameters the program itself would read from config.ini for this database and the test user.
    QStringList connectionParams() const;
    // Another user: a second, open connection as the test user with the role.
    std::unique_ptr<db::Connection> connect() const;

    // The following run as SYSDBA, each on a connection of its own, committed before they return,
    // so that tests can arrange and inspect any state, also what the role may not do.
    void exec(const QString& sql) const;
    // The same with the triggers that keep issued documents switched off meanwhile, as the database's
    // owner can: what another program might have left in a database before them.
    void execOverIssued(const QString& sql) const;
    QVariant selectValue(const QString& sql) const; // the first row's first value; null when no row
    // Values: int (SMALLINT, INTEGER), qlonglong (BIGINT), double (DOUBLE, scaled numbers), QString
    // (text, fixed-length text without trailing blanks, text blobs), QDateTime in Qt::UTC (TIMESTAMP),
    // QDate, QTime, bool; null as QVariant().
    QList<QVariantList> selectRows(const QString& sql) const;
    // A server account of its own (created, or its password set) holding the role in this database,
    // and its removal. The password travels only as bytes, never as a QString of this process.
    void createUser(const QString& name, const QByteArray& password) const;
    void dropUser(const QString& name) const;
    void reset() const;        // deletes every row of the tables
    void loadDemoData() const; // runs database/demo.sql
};

TestDatabase& database();

// Runs one statement with named parameters in a write transaction of its own on the connection.
void execute(db::Connection* connection, const QString& sql, const QVariantMap& values = {});

// The text as an SQL string literal, its quotes doubled.
QString sqlLiteral(const QString& text);

// config.ini beside the running test executable.
void writeConfigIni(const QString& text);
void removeConfigIni();

// <directory of the executable>/fbclient/libfbclient.so
QString clientLibraryPath();

} // namespace qbtest
