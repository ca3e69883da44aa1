// What the benchmarks share: the SYSDBA password, the database made through isql-fb, the data module
// connected as the program connects it, memory readings, medians, and the plain client-library program
// the window is measured against.

#pragma once

#include "dbaccess/handle.h"

#include <QString>
#include <firebird/Interface.h>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;

namespace db {
class Query;
}

namespace bench {

// The million-product catalog's file: the first argument, else the one the benchmarks share.
QString catalogPath(int argc, char** argv);
// The database at path through the local server.
QString serverUrl(const QString& path);
// The client library linked beside the benchmark.
QString clientLibrary();

// Prints the message after the program's name and ends the run.
[[noreturn]] void fail(const QString& message);

// From ISC_PASSWORD, else from the server's own password file (readable by root).
QString sysdbaPassword();

// Makes the folder and lets everyone write in it: the server runs as its own user.
void makeServerWritable(const QString& directory);

// isql-fb gets the script on its standard input and the password in its environment, so no secret
// shows in a process list.
void runIsql(const QString& script, const QString& password);

// A file of the source tree, as text.
QString readSource(const QString& relativePath);

// Writes config.ini beside the program for the database at path, answers the login dialog as SYSDBA
// and creates the data module, which connects as the program does. The returned name is the config
// file's, for removing it at the end.
QString connectDataModule(const QString& path, const QString& password);

// Asks the server something trivial: waits until it has finished with a closed cursor's read-ahead.
void settle();

struct Memory
{
    long long heap; // bytes handed out by malloc
    long long rss;  // resident bytes
};

long long heapNow();
Memory memoryNow();
// A line of /proc/self/status in KiB, such as the resident size ("VmRSS:") or its peak since the last
// resetPeak() ("VmHWM:").
long long statusKib(const char* key);
void resetPeak();

double median(std::vector<double> values);
double fastest(const std::vector<double>& values);
QString kib(long long bytes);

struct FirstRows
{
    double step;    // the step itself
    double shown;   // until the grid's viewport had painted the step's first rows: what the user sees
    double painted; // until the whole grid was painted
};

// Times a step that (re)reads the query behind the grid, such as opening a list or filtering it. The
// grid paints the new rows itself as its model resets; a grab() after the step paints them where it did
// not, and the whole grid anyway. "Shown" is taken when the viewport's first paint of the new rows has
// finished.
FirstRows timeFirstRows(QAbstractItemView* grid, db::Query* query, const std::function<void()>& step);

// ---- the plain client-library program

// One attachment as SYSDBA through the client library at libraryPath; its calls are the library's own,
// with its throwing status wrapper, and it owns its interfaces as the layer does (db::Handle).
class RawSession
{
public:
    RawSession(const QString& libraryPath, const QString& url, const QString& password);
    ~RawSession();
    RawSession(const RawSession&) = delete;
    RawSession& operator=(const RawSession&) = delete;

    using Rows = std::vector<std::vector<unsigned char>>;

    // Prepares and opens the statement in a read-only read-committed transaction, every text parameter
    // set to text, and fetches up to maxRows rows, keeping them as a list would (a blob as its id, not
    // its content) when keep is set; atRows runs while they are held, before the cursor is closed.
    // Returns the number of rows fetched.
    long long fetch(const QByteArray& sql, const QString& text, long long maxRows,
                    const std::function<void(const Rows&)>& atRows = {}, bool keep = false);

    // The first column of the statement's first row, an integer.
    long long selectCount(const QByteArray& sql);

private:
    QString message(const Firebird::FbException& e) const;

    Firebird::IMaster* m_master = nullptr;
    db::Handle<Firebird::IStatus> m_status;
    std::unique_ptr<Firebird::ThrowStatusWrapper> m_wrapper;
    db::Handle<Firebird::IProvider> m_provider;
    db::Handle<Firebird::IAttachment> m_attachment;
    db::Handle<Firebird::IMessageMetadata> m_meta; // of the statement being fetched
};

} // namespace bench
