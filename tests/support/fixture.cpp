/*
 * Gives each test program a Firebird database of its own and the means to fill, read and reset it.
 * The first call of database() prepares the folder, clears leftovers of ended runs, builds the
 * database through isql-fb, makes sure that the shared test account can log in, and registers the
 * drop for the program's end. Later calls return the same object. Its methods work as SYSDBA over
 * short-lived connections or isql-fb, while connectionParams() and connect() use the test account
 * and its role. Setup that cannot go on ends the program through qFatal; failures while statements
 * run over a connection reach the test as exceptions.
 */
#include "fixture.h"

#include "dbaccess/client.h"
#include "dbaccess/command.h"
#include "dbaccess/connection.h"
#include "dbaccess/error.h"
#include "dbaccess/handle.h"
#include "dbaccess/status.h"
#include "dbaccess/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <functional>

#include <firebird/Interface.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qbtest {

namespace {

// Holds the databases and the lock file for the test account, so prepareTestDirectory has to run
// before either is created.
const QString TestDirectory = QStringLiteral("/tmp/quillbrook-tests");
const QString SysdbaPasswordFile = QStringLiteral("/etc/firebird/3.0/SYSDBA.password");
// The test account's password, made once per machine by scripts/test and readable by root only.
const QString TestPasswordFile = QStringLiteral("/var/lib/quillbrook-tests/test-user.password");

// Looks in QB_SYSDBA_PASSWORD, then ISC_PASSWORD, then the server's password file. A variable that
// is set but empty counts as not set. With no source left the program ends, so callers need not
// check the result.
QString sysdbaPassword()
{
    for (const char* variable : {"QB_SYSDBA_PASSWORD", "ISC_PASSWORD"}) {
        const QByteArray fromEnvironment = qgetenv(variable);
        if (!fromEnvironment.isEmpty())
            return QString::fromUtf8(fromEnvironment);
    }
    QFile file(SysdbaPasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("qbtest: cannot read %s (set QB_SYSDBA_PASSWORD to the SYSDBA password instead)",
               qPrintable(SysdbaPasswordFile));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("ISC_PASSWORD="))) {
            QString value = line.mid(int(qstrlen("ISC_PASSWORD=")));
            // Strips one pair of matching quotes: 'abc' becomes abc, while 'abc" stays as it is.
            // The size check keeps a value that is a single quote character from counting as both
            // ends of a pair.
            if (value.size() >= 2 &&
                (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
                value.endsWith(value.front()))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    qFatal("qbtest: no ISC_PASSWORD line in %s", qPrintable(SysdbaPasswordFile));
    return {};
}

// As scripts/test does, for a root who runs the test programs without it: the first of several
// programs started side by side to link its file in place wins, the others read that one.
void makeTestPassword()
{
    const QFileInfo info(TestPasswordFile);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // An existing folder is fine, since a program started alongside may have made it a moment ago.
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        qFatal("qbtest: cannot create %s: %s", folder.constData(), strerror(errno));
    const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QByteArray password; // 24 characters: the login box takes 31
    for (int i = 0; i < 24; ++i)
        password += alphabet[int(QRandomGenerator::system()->bounded(alphabet.size()))];
    const QByteArray target = QFile::encodeName(TestPasswordFile);
    // The process id in the draft's name keeps programs that run side by side from writing into
    // each other's draft.
    const QByteArray draft = target + '.' + QByteArray::number(getpid());
    // The mode is given at creation, so the file is limited to its owner before the password is in
    // it. O_EXCL makes the open fail when the draft already exists instead of reusing it.
    const int fd = ::open(draft.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ::write(fd, password.constData(), size_t(password.size())) != password.size())
        qFatal("qbtest: cannot write %s: %s", draft.constData(), strerror(errno));
    ::close(fd);
    // A hard link appears under its final name with the whole content and, unlike a rename, does
    // not replace an existing file. With EEXIST another program was first; its password stands and
    // the one made here is dropped.
    if (link(draft.constData(), target.constData()) != 0 && errno != EEXIST)
        qFatal("qbtest: cannot create %s: %s", target.constData(), strerror(errno));
    // Removes only the draft's name; if the link succeeded, the content lives on under the
    // target's name.
    unlink(draft.constData());
}

QString testPassword()
{
    // The variable wins over the file and is taken exactly as given, whereas the file's content is
    // trimmed, so a newline at its end does no harm.
    const QString fromEnvironment = qEnvironmentVariable("QB_TEST_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Only root makes the file. Anyone else goes on to the open below and gets the message that
    // says how to provide a password. After makeTestPassword the file is read again, because
    // another program's password may have won.
    if (geteuid() == 0 && !QFileInfo::exists(TestPasswordFile))
        makeTestPassword();
    QFile file(TestPasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("qbtest: cannot read %s: run scripts/test once, or set QB_TEST_PASSWORD",
               qPrintable(TestPasswordFile));
    const QString password = QString::fromUtf8(file.readAll()).trimmed();
    if (password.isEmpty())
        qFatal("qbtest: %s is empty", qPrintable(TestPasswordFile));
    return password;
}

// The databases lie in a folder of their own that only its owner and the server's group may enter;
// the server creates the files there as its own user.
void prepareTestDirectory()
{
    // Can be called on each run: it creates the folder if needed, checks it, and changes group and
    // mode only when they differ from what is wanted.
    if (!QDir().mkpath(TestDirectory))
        qFatal("qbtest: cannot create %s", qPrintable(TestDirectory));
    const QByteArray path = QFile::encodeName(TestDirectory);
    // lstat does not follow a symbolic link, so a link in the folder's place is refused even when
    // it points to a folder.
    struct stat info = {};
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        qFatal("qbtest: %s is no folder", path.constData());
    const group* server = getgrnam("firebird");
    if (!server)
        qFatal("qbtest: the server's group firebird does not exist: is firebird3.0-server installed?");
    // This is mode 2770: full access for owner and group, none for others. The set-group-id bit
    // makes new files in the folder take its group rather than that of the process creating them.
    const mode_t wanted = S_ISGID | S_IRWXU | S_IRWXG;
    // Leaving here when all is in order lets a user who does not own the folder run the tests,
    // since the ownership check and the changes below are then not needed. The mask 07777 compares
    // the special bits too.
    if (info.st_gid == server->gr_gid && (info.st_mode & 07777) == wanted)
        return;
    if (info.st_uid != geteuid() && geteuid() != 0)
        qFatal("qbtest: %s belongs to another user", path.constData());
    // The owner argument -1 leaves the owner as it is; only the group changes.
    if (chown(path.constData(), uid_t(-1), server->gr_gid) != 0 || chmod(path.constData(), wanted) != 0)
        qFatal("qbtest: cannot give %s to the group firebird (scripts/test prepares it): %s",
               path.constData(), strerror(errno));
}

QString programName()
{
    // Before the application object exists the name comes from the link /proc/self/exe, so the
    // function does not depend on when it is called.
    const QString file = QCoreApplication::instance()
                             ? QCoreApplication::applicationFilePath()
                             : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QString name = QFileInfo(file).fileName();
    // The name becomes part of a path, a wildcard and a regular expression. Other characters turn
    // into underscores: "my test.bin" gives "my_test_bin".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("test") : name;
}

// Databases left behind by earlier runs of this program; a file whose process still runs is in use.
void removeStaleDatabases(const QString& program)
{
    QDir dir(TestDirectory);
    // The wildcard in the listing is too wide on its own: for a program "forms" it also finds
    // "forms-print-12.fdb" of a program "forms-print". The pattern allows nothing but digits
    // between the hyphen and the ending.
    const QRegularExpression pattern(
        QStringLiteral("^%1-(\\d+)\\.fdb$").arg(QRegularExpression::escape(program)));
    for (const QString& file : dir.entryList({program + QStringLiteral("-*.fdb")}, QDir::Files)) {
        const auto match = pattern.match(file);
        if (!match.hasMatch())
            continue;
        const pid_t pid = pid_t(match.captured(1).toLongLong());
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH means that it is
        // gone; a refusal such as EPERM means that it runs under another user, so the file stays.
        // A file with this program's own process id must come from an earlier process that had the
        // same number.
        if (pid == getpid() || (::kill(pid, 0) != 0 && errno == ESRCH))
            dir.remove(file);
    }
}

// Runs isql-fb as SYSDBA with the script on its standard input, so no secret shows in a process list.
void runIsql(const QStringList& arguments, const QByteArray& script, const char* what,
             const QStringList& secrets = {})
{
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    // isql-fb takes name and password from the environment, which keeps them out of its arguments.
    env.insert(QStringLiteral("ISC_PASSWORD"), sysdbaPassword());
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // With -bail isql-fb stops at the first failing statement and reports it in its exit code, on
    // which the check at the end relies.
    isql.start(QStringLiteral("isql-fb"),
               QStringList{QStringLiteral("-q"), QStringLiteral("-bail")} + arguments);
    if (!isql.waitForStarted())
        qFatal("qbtest: cannot start isql-fb (%s): is firebird3.0-utils installed?",
               qPrintable(isql.errorString()));
    isql.write(script);
    // The end of input is what makes isql-fb finish. Without it the wait below, which has no time
    // limit, would not return.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    QString output = QString::fromUtf8(isql.readAll());
    // An error message can quote the failing statement, so the given secrets are masked before the
    // output gets into the test log.
    for (const QString& secret : secrets)
        output.replace(secret, QStringLiteral("***"));
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        qFatal("qbtest: %s failed:\n%s", what, qPrintable(output));
}

void runIsql(const QStringList& arguments, const QString& script, const char* what,
             const QStringList& secrets = {})
{
    runIsql(arguments, script.toUtf8(), what, secrets);
}

QStringList paramsFor(const QString& path, const QString& user, const QString& password, const QString& role)
{
    QStringList params{QStringLiteral("DriverID=FB"), QStringLiteral("Protocol=TCPIP"),
                       QStringLiteral("Server=localhost"), QStringLiteral("Database=") + path,
                       QStringLiteral("CharacterSet=UTF8")};
    // SYSDBA connects without a role, so an empty role leaves the entry out altogether.
    if (!role.isEmpty())
        params << QStringLiteral("RoleName=") + role;
    params << QStringLiteral("User_Name=") + user << QStringLiteral("Password=") + password;
    return params;
}

// The caller owns the open connection and closes it by letting it go. Library and parameters have
// to be set before open() uses them.
std::unique_ptr<db::Connection> openConnection(const QStringList& params)
{
    auto connection = std::make_unique<db::Connection>();
    connection->setClientLibrary(clientLibraryPath());
    connection->setParams(params);
    connection->open();
    return connection;
}

std::unique_ptr<db::Connection> sysdbaConnection(const TestDatabase& database)
{
    return openConnection(paramsFor(database.path, QStringLiteral("SYSDBA"), sysdbaPassword(), {}));
}

// A plain reader over the client library, so that tests can look at any result without declaring fields.
class RowReader
{
public:
    // Keeps references only: connection and transaction must outlive the reader, and the
    // transaction must have been started before read().
    RowReader(db::Connection& connection, db::Transaction& transaction)
        : m_connection(connection), m_transaction(transaction), m_status(connection.client())
    {
    }

    // Prepares one statement and takes one of three paths: no output columns, a single output row,
    // or a cursor. Values are copied out of the message buffer after each fetch, as the next fetch
    // overwrites it.
    QList<QVariantList> read(const QString& sql)
    {
        Firebird::IAttachment* attachment = m_connection.attachment();
        Firebird::ITransaction* transaction = m_transaction.handle();
        const QByteArray text = sql.toUtf8();
        db::Handle<Firebird::IStatement> statement(
            attachment->prepare(&m_status, transaction, 0, text.constData(), SQL_DIALECT_V6,
                                Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        m_metadata.reset(statement->getOutputMetadata(&m_status));
        const unsigned count = m_metadata->getCount(&m_status);
        QList<QVariantList> rows;
        // Without output columns there is nothing to fetch; the statement is still executed and
        // the caller gets an empty list.
        if (count == 0) {
            statement->execute(&m_status, transaction, nullptr, nullptr, nullptr, nullptr);
            return rows;
        }
        std::vector<unsigned char> buffer(m_metadata->getMessageLength(&m_status));
        const unsigned type = statement->getType(&m_status);
        if (type != isc_info_sql_stmt_select && type != isc_info_sql_stmt_select_for_upd) {
            // INSERT ... RETURNING, EXECUTE PROCEDURE with outputs: one row at most.
            statement->execute(&m_status, transaction, nullptr, nullptr, m_metadata.get(), buffer.data());
            rows << row(buffer.data(), count);
            return rows;
        }
        db::Handle<Firebird::IResultSet> cursor(
            statement->openCursor(&m_status, transaction, nullptr, nullptr, m_metadata.get(), 0));
        // Any result other than RESULT_OK ends the loop, the normal one being that no more rows
        // are there.
        while (cursor->fetchNext(&m_status, buffer.data()) == Firebird::IStatus::RESULT_OK)
            rows << row(buffer.data(), count);
        // The cursor is closed before the statement it came from is freed.
        cursor.end([&](Firebird::IResultSet* c) { c->close(&m_status); });
        statement.end([&](Firebird::IStatement* s) { s->free(&m_status); });
        return rows;
    }

private:
    QVariantList row(const unsigned char* buffer, unsigned count)
    {
        QVariantList values;
        for (unsigned i = 0; i < count; ++i)
            values << column(buffer, i);
        return values;
    }

    QVariant column(const unsigned char* buffer, unsigned i)
    {
        // The lowest bit of the type code only says that the column may be null. Clearing it lets
        // one case serve both forms, for example 449 and 448 for SQL_VARYING.
        const unsigned type = m_metadata->getType(&m_status, i) & ~1u;
        const unsigned char* data = buffer + m_metadata->getOffset(&m_status, i);
        const auto* isNull = reinterpret_cast<const short*>(buffer + m_metadata->getNullOffset(&m_status, i));
        const int scale = m_metadata->getScale(&m_status, i);
        const unsigned length = m_metadata->getLength(&m_status, i);
        // The null flag lies apart from the data in the buffer and is checked before decoding,
        // since the data of a null column means nothing. SQL NULL becomes an invalid QVariant.
        if (*isNull)
            return {};
        Firebird::IUtil* util = m_connection.client()->util();
        // Firebird stores NUMERIC and DECIMAL as integers with a negative scale. 12345 with scale
        // -2 is divided by ten twice and gives 123.45 as a double; with scale 0 the value stays an
        // integer, so the type a test sees depends on the column.
        auto scaled = [scale](auto value) -> QVariant {
            if (scale >= 0)
                return QVariant::fromValue(value);
            double result = double(value);
            for (int s = scale; s < 0; ++s)
                result /= 10.0;
            return result;
        };
        switch (type) {
        case SQL_TEXT: {
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(length));
            // CHAR values arrive padded with blanks to the full length of the column. Blanks at
            // the end that belong to the value cannot be told apart and go as well.
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            return text;
        }
        case SQL_VARYING: {
            // A VARCHAR starts with its length in bytes as a two-byte number, and the text follows
            // at offset 2. The declared length of the column is only the upper limit.
            const auto size = *reinterpret_cast<const unsigned short*>(data);
            return QString::fromUtf8(reinterpret_cast<const char*>(data + 2), int(size));
        }
        case SQL_SHORT:
            return scaled(int(*reinterpret_cast<const short*>(data)));
        case SQL_LONG:
            return scaled(int(*reinterpret_cast<const ISC_LONG*>(data)));
        case SQL_INT64:
            return scaled(qlonglong(*reinterpret_cast<const ISC_INT64*>(data)));
        case SQL_FLOAT:
            return double(*reinterpret_cast<const float*>(data));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return *reinterpret_cast<const double*>(data);
        case SQL_BOOLEAN:
            return bool(*data);
        case SQL_TYPE_DATE:
            return date(util, *reinterpret_cast<const ISC_DATE*>(data));
        case SQL_TYPE_TIME:
            return time(util, *reinterpret_cast<const ISC_TIME*>(data));
        case SQL_TIMESTAMP: {
            const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(data);
            // The column carries no time zone. Marking the value as UTC keeps date and time as
            // stored, whatever zone the machine is set to.
            return QDateTime(date(util, ts->timestamp_date), time(util, ts->timestamp_time), Qt::UTC);
        }
        case SQL_BLOB:
            // The buffer holds only the blob's id; the content is fetched separately and returned
            // as UTF-8 text, whatever the blob's subtype.
            return blob(*reinterpret_cast<const ISC_QUAD*>(data));
        default:
            throw db::Error(QStringLiteral("qbtest: column type %1 is not readable here").arg(type));
        }
    }

    static QDate date(Firebird::IUtil* util, ISC_DATE value)
    {
        unsigned year = 0, month = 0, day = 0;
        util->decodeDate(value, &year, &month, &day);
        return QDate(int(year), int(month), int(day));
    }

    static QTime time(Firebird::IUtil* util, ISC_TIME value)
    {
        unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
        util->decodeTime(value, &hours, &minutes, &seconds, &fractions);
        // Firebird counts fractions in ten-thousandths of a second and QTime in milliseconds, so
        // 1239 becomes 123 and the last digit is cut off.
        return QTime(int(hours), int(minutes), int(seconds), int(fractions / 10));
    }

    QString blob(ISC_QUAD id)
    {
        db::Handle<Firebird::IBlob> blob(
            m_connection.attachment()->openBlob(&m_status, m_transaction.handle(), &id, 0, nullptr));
        QByteArray content;
        char segment[16384];
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(&m_status, sizeof segment, segment, &got);
            // RESULT_SEGMENT means that the segment is longer than the buffer and its rest comes
            // with the next call. A segment of 40000 bytes arrives as 16384, 16384 and 7232 bytes,
            // and all three are appended.
            if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
                break;
            content.append(segment, int(got));
        }
        blob.end([&](Firebird::IBlob* b) { b->close(&m_status); });
        return QString::fromUtf8(content);
    }

    db::Connection& m_connection;
    db::Transaction& m_transaction;
    db::Status m_status;
    // Set by read() for its statement and used by column() to find type, offset and scale, so one
    // reader handles one statement at a time.
    db::Handle<Firebird::IMessageMetadata> m_metadata;
};

// Through isql-fb, so that the program's own first use of the client library stays its first.
bool canLogIn(const TestDatabase& database)
{
    // The database must exist already. Any failure of isql-fb counts as a failed login, a server
    // that does not answer included.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), database.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), database.password);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"),
                                           QStringLiteral("inet://localhost/") + database.path});
    if (!isql.waitForStarted())
        qFatal("qbtest: cannot start isql-fb (%s)", qPrintable(isql.errorString()));
    isql.write("SELECT 1 FROM rdb$database;\n");
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
}

// The order matters: the folder has to be ready before files are removed or created in it, and the
// login check needs a database to attach to, so the account comes last.
TestDatabase createDatabase()
{
    TestDatabase database;
    // The name goes unquoted into GRANT and CREATE USER, where SQL turns it into upper case; the
    // login then uses the same spelling.
    database.user = qEnvironmentVariable("QB_TEST_USER", QStringLiteral("QBTEST")).toUpper();
    database.password = testPassword();
    database.role = QStringLiteral("QUILLBROOK");

    prepareTestDirectory();
    const QString program = programName();
    removeStaleDatabases(program);
    // For example /tmp/quillbrook-tests/forms-4711.fdb. removeStaleDatabases reads the process id
    // back from this name, so both must keep the same form.
    database.path = QStringLiteral("%1/%2-%3.fdb").arg(TestDirectory, program).arg(getpid());
    QFile::remove(database.path);

    const QString url = QStringLiteral("inet://localhost/") + database.path;
    const QString schema = QStringLiteral(QB_SOURCE_DIR "/database/schema.sql");
    // No database is given as an argument because CREATE DATABASE also attaches to the new one,
    // and the schema runs there. The GRANT follows the schema because the role has to exist by
    // then.
    runIsql({},
            QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET UTF8;\n"
                           "INPUT %2;\n"
                           "GRANT %3 TO USER %4;\n"
                           "COMMIT;\n")
                .arg(sqlLiteral(url), sqlLiteral(schema), database.role, database.user),
            "creating the test database (is the Firebird server running?)");

    // The account is server-wide and shared by every run on the machine: it is created, or its
    // password set, only when a login with the password fails, one program at a time.
    if (!canLogIn(database)) {
        QLockFile lock(TestDirectory + QStringLiteral("/test-user.lock"));
        if (!lock.lock())
            qFatal("qbtest: cannot lock %s/test-user.lock", qPrintable(TestDirectory));
        // Asked again under the lock: while this program waited, another one may have set the
        // account up, and then nothing is left to do.
        if (!canLogIn(database))
            runIsql({url},
                    QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2;\nCOMMIT;\n")
                        .arg(database.user, sqlLiteral(database.password)),
                    "creating the test user", {database.password});
    }
    return database;
}

// The client library of the running program, noted while the application object is whole.
QString g_clientLibrary;

// Drops the program's database on the server when the program ends (after failed tests as well).
// An attachment still open keeps it: the next run of the program removes it then.
void dropDatabase()
{
    // The object exists by now, since this routine is registered only after it was made, so the
    // call does not create a database.
    const TestDatabase& database = qbtest::database();
    try {
        std::shared_ptr<db::Client> client = db::Client::load(g_clientLibrary);
        db::Status status(client.get());
        db::Handle<Firebird::IXpbBuilder> dpb(
            client->util()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_password, sysdbaPassword().toUtf8().constData());
        const QByteArray url = (QStringLiteral("inet://localhost/") + database.path).toUtf8();
        db::Handle<Firebird::IAttachment> attachment(client->provider()->attachDatabase(
            &status, url.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status)));
        attachment.end([&](Firebird::IAttachment* a) { a->dropDatabase(&status); });
    } catch (const std::exception& e) {
        qWarning("qbtest: the test database %s stays: %s", qPrintable(database.path), e.what());
    }
}

} // namespace

// These are the test account's parameters with the role, so the code under test connects with the
// rights of an ordinary user and not as SYSDBA.
QStringList TestDatabase::connectionParams() const
{
    return paramsFor(path, user, password, role);
}

std::unique_ptr<db::Connection> TestDatabase::connect() const
{
    return openConnection(connectionParams());
}

void TestDatabase::exec(const QString& sql) const
{
    // The temporary connection lives until the end of this statement, so execute() has committed
    // before it closes.
    execute(sysdbaConnection(*this).get(), sql);
}

namespace {

// The triggers that keep issued documents as they were sent, against every writer.
const char* const KeptAsIssued[] = {"invoice_kept_as_issued", "invoice_line_kept_as_issued",
                                    "invoice_vat_kept_as_issued", "invoice_party_kept_as_issued"};

// Runs `write` with those triggers switched off, as the database's owner can switch them off, and
// switches them on again whatever happened.
void withoutIssuedProtection(db::Connection* connection, const std::function<void()>& write)
{
    // Each ALTER TRIGGER is committed by itself in execute(), so the change is in force before the
    // write begins. It holds for the whole database, not just for this connection.
    auto setActive = [connection](bool active) {
        for (const char* trigger : KeptAsIssued)
            execute(connection, QStringLiteral("ALTER TRIGGER %1 %2")
                                    .arg(QLatin1String(trigger),
                                         active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")));
    };
    setActive(false);
    try {
        write();
    } catch (...) {
        // The triggers go back on before the exception travels further, so a failed write does not
        // leave issued documents open to change for the tests that follow.
        setActive(true);
        throw;
    }
    setActive(true);
}

} // namespace

void TestDatabase::execOverIssued(const QString& sql) const
{
    auto connection = sysdbaConnection(*this);
    withoutIssuedProtection(connection.get(), [&] { execute(connection.get(), sql); });
}

// Gives the first column of the first row. No row and a NULL in that column both come back as an
// invalid QVariant, so a test that must tell them apart needs selectRows.
QVariant TestDatabase::selectValue(const QString& sql) const
{
    const QList<QVariantList> rows = selectRows(sql);
    if (rows.isEmpty() || rows.front().isEmpty())
        return {};
    return rows.front().front();
}

QList<QVariantList> TestDatabase::selectRows(const QString& sql) const
{
    auto connection = sysdbaConnection(*this);
    db::Transaction transaction;
    transaction.setConnection(connection.get());
    transaction.start();
    QList<QVariantList> rows;
    {
        // The inner block ends the reader, and with it the metadata it holds, before the
        // transaction is committed.
        RowReader reader(*connection, transaction);
        rows = reader.read(sql);
    }
    // The commit makes statements such as INSERT ... RETURNING last. When reading throws, it is
    // not reached.
    transaction.commit();
    return rows;
}

void TestDatabase::createUser(const QString& name, const QByteArray& password) const
{
    QByteArray quoted = password;
    // Quotes are doubled on the raw bytes, so O'Hara goes into the script as O''Hara. The password
    // passes as given, with no conversion to or from QString.
    quoted.replace('\'', "''");
    const QByteArray script = "CREATE OR ALTER USER " + name.toUtf8() + " PASSWORD '" + quoted +
                              "';\nGRANT " + role.toUtf8() + " TO USER " + name.toUtf8() + ";\nCOMMIT;\n";
    runIsql({QStringLiteral("inet://localhost/") + path}, script, "creating a user");
}

void TestDatabase::dropUser(const QString& name) const
{
    // Accounts belong to the server and not to the database, so dropping the database at the end
    // does not remove them.
    runIsql({QStringLiteral("inet://localhost/") + path},
            QStringLiteral("DROP USER %1;\nCOMMIT;\n").arg(name), "dropping a user");
}

void TestDatabase::reset() const
{
    auto connection = sysdbaConnection(*this);
    withoutIssuedProtection(connection.get(), [&] {
        // Credit notes before the invoices they correct, which they refer to.
        execute(connection.get(),
                QStringLiteral("DELETE FROM invoice WHERE corrected_invoice_id IS NOT NULL"));
        // Each DELETE is a transaction of its own. If one fails, the tables before it stay empty
        // and the exception reaches the test after the triggers are on again.
        for (const char* table : {"invoice_line", "invoice", "product", "customer", "company"})
            execute(connection.get(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    });
}

void TestDatabase::loadDemoData() const
{
    // The script comes from the file named after -i, so standard input stays empty. It runs as
    // SYSDBA with the triggers for issued documents in force.
    runIsql({QStringLiteral("-i"), QStringLiteral(QB_SOURCE_DIR "/database/demo.sql"),
             QStringLiteral("inet://localhost/") + path},
            QByteArray(), "loading the demo data");
}

// Runs one statement in a transaction of its own and binds the values by parameter name. When the
// statement throws, the commit is skipped.
void execute(db::Connection* connection, const QString& sql, const QVariantMap& values)
{
    db::Transaction transaction;
    transaction.setConnection(connection);
    transaction.start();
    db::Command command;
    command.setConnection(connection);
    command.setTransaction(&transaction);
    command.setSql({sql});
    for (auto it = values.begin(); it != values.end(); ++it)
        command.setParam(it.key(), it.value());
    command.execute();
    transaction.commit();
}

TestDatabase& database()
{
    // Made on the first call and kept until the program ends. The application object must exist by
    // then, because the path of the client library is derived from its folder.
    static TestDatabase instance = [] {
        TestDatabase made = createDatabase();
        g_clientLibrary = clientLibraryPath();
        // Qt calls the routine when the application object is destroyed. It is registered after
        // creation has succeeded, so there is a database to drop.
        qAddPostRoutine(dropDatabase);
        return made;
    }();
    return instance;
}

QString sqlLiteral(const QString& text)
{
    QString quoted = text;
    // Doubling is how SQL writes a quote inside a literal: it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void writeConfigIni(const QString& text)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("qbtest: cannot write %s", qPrintable(file.fileName()));
    // The test user's password is in it: the program refuses such a file that others can read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Comes after setPermissions, so the file is already limited to its owner when the password
    // goes in.
    file.write(text.toUtf8());
}

void removeConfigIni()
{
    // The result is ignored: a file that is not there is as good as one removed.
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/config.ini"));
}

QString clientLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fbclient/libfbclient.so");
}

} // namespace qbtest
