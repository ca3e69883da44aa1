#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace db {

// A piece of database work away on a worker, as the thread that waits for it sees it.
class Wait
{
public:
    virtual ~Wait() = default;
    virtual bool finished() const = 0;
    // Blocks up to ms milliseconds (< 0: without end); true once the work has ended.
    virtual bool waitFor(int ms) = 0;
    // Asks the server to stop the statement: the work fails with isc_cancelled (see isCancellation).
    virtual void cancel() = 0;
    // Cuts the link to the server: the work fails as on a lost connection.
    virtual void giveUp() = 0;
    // Called once the work has ended, on the worker's thread (at once when it already has): the
    // waiting thread's event loop learns of it without polling.
    virtual void whenFinished(std::function<void()> notify) = 0;
};

// How the threads that hand work away wait for it. It returns once wait.finished(). Without one,
// the waiting thread blocks until the work has ended. The window layer installs one that keeps the
// windows painting; it is called on the thread that handed the work away.
using Waiter = std::function<void(Wait& wait)>;
void setWaiter(Waiter waiter);

// While one lives, the work this thread hands away is waited for without the waiter: the thread
// blocks instead of handling its events. The destructors of what a window owns (its lists, its
// transactions) take one: an event handled in the middle of a destructor may delete the very object
// being destroyed, or another that it is destroying. A window is freed only while no wait runs, so
// the worker is idle then and the block lasts one call.
class BlockingWaits
{
public:
    BlockingWaits();
    ~BlockingWaits();
    BlockingWaits(const BlockingWaits&) = delete;
    BlockingWaits& operator=(const BlockingWaits&) = delete;
};

// The one thread that makes the calls on one attachment: work is done there one piece at a time, in
// the order it was handed in, while the thread that handed it in waits through the waiter. Work
// handed in from the worker's own thread (work inside work) runs at once.
class Worker
{
public:
    enum class Stop
    {
        Cancel, // the running statement fails with isc_cancelled
        Abort   // the client's side of the link is closed
    };
    // stop is called from a waiting thread while a piece of work runs on the worker.
    explicit Worker(std::function<void(Stop)> stop);
    ~Worker(); // waits for the piece of work that runs, drops those not started
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs the work on the worker and returns what it returned; its exception is thrown here.
    template <typename F> auto call(F&& work) -> std::invoke_result_t<F&>
    {
        using Result = std::invoke_result_t<F&>;
        if constexpr (std::is_void_v<Result>) {
            run(std::function<void()>(std::ref(work)));
        } else {
            std::optional<Result> result;
            run([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }
    void run(const std::function<void()>& work);
    // Work that a cancel does not take back before it began: an end the server must hear of (a detach).
    // Giving up still cuts it once it runs.
    void runToEnd(const std::function<void()>& work);

    bool isBusy() const; // a piece of work is running or waiting to run
    bool onWorkerThread() const;

private:
    struct Job;
    class JobWait;
    // Marks the job ended, under the lock; what to notify is called once the lock is let go.
    static std::function<void()> finish(Job& job);
    void hand(const std::function<void()>& work, bool keep);
    void loop();
    void stopJob(const std::shared_ptr<Job>& job, Stop how);

    std::function<void(Stop)> m_stop;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::shared_ptr<Job> m_running;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace db
