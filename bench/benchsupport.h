// What the benchmarks share: the SYSDBA password, the database made through isql-fb, the data module
// connected as the program connects it, memory readings, medians, and the plain client-library program
// the window is measured against.

#pragma once

#include "dbaccess/handle.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <firebird/Interface.h>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QAbstractScrollArea;
class QAbstractItemView;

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

// ---- times: wall clock beside the client's CPU, median and spread

// The CPU time of this process, all its threads, in ms. The server is a process of its own: on a path
// that waits for the server the wall time hides what the client itself spends.
double cpuMs();

struct Cost
{
    double wall; // ms
    double cpu;  // ms of this process's CPU
};

// Starts at construction; elapsed() is what has been spent since.
class Stopwatch
{
public:
    Stopwatch();
    Cost elapsed() const;

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

// The costs of the rounds of one thing measured.
struct Series
{
    std::vector<double> wall, cpu;
    void add(const Cost& cost);
    double medianWall() const { return median(wall); }
    double medianCpu() const { return median(cpu); }
};

// "median ms (min–max)" of the values.
QString spread(const std::vector<double>& values);
// A line: label, wall median and spread, CPU median and spread.
void printSeries(const char* label, const Series& series);
// A ratio line beginning with RATIO: the medians of both, of the wall time and of the CPU.
void printRatio(const char* label, const Series& measured, const Series& reference, const char* goal);
double ratio(double x, double y);

// Calls each step in turn, round after round, its first step a different one each round, so that
// every one of them meets the same load on the machine and none always follows the same other.
void alternate(int rounds, const std::vector<std::function<void()>>& steps);

// Runs the event loop until done() holds (looked at every millisecond); gives up after the seconds.
void waitUntil(const std::function<bool()>& done, const QString& what, int seconds = 300);

// Watches the whole program for the first paint of the viewport of a scroll area (an item view, a text
// box) named areaName, once ready(area) holds for it, and notes when that paint has finished: the time
// the user sees the rows or the text.
class FirstPaint : public QObject
{
public:
    FirstPaint(const QString& areaName, std::function<bool(QAbstractScrollArea*)> ready);
    ~FirstPaint() override;
    // From now on a paint counts; the time is taken on the stopwatch.
    void arm(const Stopwatch* clock);
    bool done() const { return m_done; }
    Cost cost() const { return m_cost; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_areaName;
    std::function<bool(QAbstractScrollArea*)> m_ready;
    const Stopwatch* m_clock = nullptr;
    bool m_done = false;
    bool m_delivering = false;
    Cost m_cost{};
};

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

    // As fetch(), the rows kept, with a value for each parameter: a text, an integer or a QDateTime.
    long long fetchWith(const QByteArray& sql, const std::vector<QVariant>& args, long long maxRows,
                        const std::function<void(const Rows&)>& atRows);

    // The first column of the statement's first row, an integer.
    long long selectCount(const QByteArray& sql);

    // From now on every fetch runs in one read-only read-committed transaction, started here and
    // ended with the session, as the program's read transaction lives as long as its attachment.
    void keepReadTransaction();

    // Runs the statement in a read-only snapshot transaction of its own, as an export reads, and
    // hands every row's message to onRow. Returns the number of rows.
    long long fetchEach(const QByteArray& sql, const std::function<void(const unsigned char*)>& onRow);

    // While a fetch runs (atRows, onRow), of a row's message: a blob column's text, read through the
    // fetch's transaction (empty for NULL); a text column as it came (UTF-8) and as a QString; a
    // number column as a double.
    QByteArray blobText(const unsigned char* row, unsigned column);
    std::string_view utf8(const unsigned char* row, unsigned column);
    QString text(const unsigned char* row, unsigned column);
    double number(const unsigned char* row, unsigned column);

private:
    QString message(const Firebird::FbException& e) const;
    Firebird::ITransaction* startRead();
    Firebird::ITransaction* startSnapshot();
    void bindParameter(Firebird::IMessageMetadata* in, unsigned char* input, unsigned i,
                       const QVariant& value);
    long long run(const QByteArray& sql, const std::vector<QVariant>& args, long long maxRows, bool snapshot,
                  const std::function<void(const unsigned char*)>& onRow, const std::function<void()>& atEnd);

    Firebird::IMaster* m_master = nullptr;
    db::Handle<Firebird::IStatus> m_status;
    std::unique_ptr<Firebird::ThrowStatusWrapper> m_wrapper;
    db::Handle<Firebird::IProvider> m_provider;
    db::Handle<Firebird::IAttachment> m_attachment;
    db::Handle<Firebird::IMessageMetadata> m_meta; // of the statement being fetched
    db::Handle<Firebird::ITransaction> m_kept;     // see keepReadTransaction()
    Firebird::ITransaction* m_current = nullptr;   // the fetch's transaction
};

} // namespace bench
