/*
 * Runs handed-in work on a single thread, started on first use, and brings its outcome back to the
 * thread that waits. Both run and runToEnd go through hand, which queues a Job and waits for it
 * with a JobWait; loop takes jobs from the front and keeps an exception in the job for hand to
 * rethrow. The queue, the running job and each job's end change under m_mutex. Notify callbacks
 * are called with it released, because they may ask the worker or the wait something that locks it
 * again.
 */
#include "worker.h"

#include "cancellation.h"

#include <vector>

namespace db {

namespace {
Waiter& installedWaiter()
{
    static Waiter waiter;
    return waiter;
}
// A count rather than a flag, so that nested BlockingWaits end only with the outermost; each
// thread has its own.
thread_local int blockingWaits = 0;
} // namespace

void setWaiter(Waiter waiter)
{
    installedWaiter() = std::move(waiter);
}

BlockingWaits::BlockingWaits()
{
    ++blockingWaits;
}

BlockingWaits::~BlockingWaits()
{
    --blockingWaits;
}

// Shared by the queue, the worker and the waiting thread, so the condition variable outlives
// whichever of them lets go first.
struct Worker::Job
{
    std::function<void()> work;
    bool keep = false; // not taken back by a cancel before it began
    std::exception_ptr failure;
    bool done = false;
    std::condition_variable ended;
    std::function<void()> notify;
};

class Worker::JobWait : public Wait
{
public:
    JobWait(Worker& worker, std::shared_ptr<Job> job) : m_worker(worker), m_job(std::move(job)) {}

    bool finished() const override
    {
        std::lock_guard lock(m_worker.m_mutex);
        return m_job->done;
    }
    bool waitFor(int ms) override
    {
        std::unique_lock lock(m_worker.m_mutex);
        if (ms < 0)
            m_job->ended.wait(lock, [this] { return m_job->done; });
        else
            m_job->ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_job->done; });
        return m_job->done;
    }
    void whenFinished(std::function<void()> notify) override
    {
        {
            std::lock_guard lock(m_worker.m_mutex);
            // Tested and stored under the lock that finish runs under, so the callback is either
            // left for finish to hand out or called here, never missed between the two.
            if (!m_job->done) {
                m_job->notify = std::move(notify);
                return;
            }
        }
        notify();
    }
    void cancel() override { m_worker.stopJob(m_job, Stop::Cancel); }
    void giveUp() override { m_worker.stopJob(m_job, Stop::Abort); }

private:
    Worker& m_worker;
    std::shared_ptr<Job> m_job;
};

std::function<void()> Worker::finish(Job& job)
{
    // The failure must be set before this, since hand reads it as soon as it has seen done.
    job.done = true;
    job.ended.notify_all();
    return std::exchange(job.notify, {});
}

Worker::Worker(std::function<void(Stop)> stop) : m_stop(std::move(stop)) {}

Worker::~Worker()
{
    std::vector<std::function<void()>> notifications;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        for (const std::shared_ptr<Job>& job : m_queue) {
            // Work not begun ends as cancelled, even work from runToEnd, so that the threads
            // waiting for it wake with an exception.
            job->failure = std::make_exception_ptr(cancelledError());
            notifications.push_back(finish(*job));
        }
        m_queue.clear();
    }
    for (const std::function<void()>& notify : notifications) {
        if (notify)
            notify();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool Worker::onWorkerThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

bool Worker::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return m_running || !m_queue.empty();
}

void Worker::run(const std::function<void()>& work)
{
    hand(work, false);
}

void Worker::runToEnd(const std::function<void()>& work)
{
    hand(work, true);
}

void Worker::hand(const std::function<void()>& work, bool keep)
{
    // Queued work would wait for the very piece that is handing it in, and neither would end.
    if (onWorkerThread()) {
        work();
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = work;
    job->keep = keep;
    {
        std::lock_guard lock(m_mutex);
        // Started under the lock, so two threads handing in the first work cannot both start it.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        m_queue.push_back(job);
    }
    m_wake.notify_one();
    JobWait wait(*this, job);
    if (installedWaiter() && blockingWaits == 0)
        installedWaiter()(wait);
    // The work may refer to locals of the caller, as in call, so they must live until it has
    // ended.
    wait.waitFor(-1); // also when the waiter returned early
    if (job->failure)
        std::rethrow_exception(job->failure);
}

void Worker::stopJob(const std::shared_ptr<Job>& job, Stop how)
{
    std::unique_lock lock(m_mutex);
    if (job->done)
        return;
    if (job != m_running) {
        // Not begun: it never reaches the server. A lost link fails what follows on its own.
        if (how == Stop::Cancel && !job->keep) {
            std::erase(m_queue, job);
            job->failure = std::make_exception_ptr(cancelledError());
            const std::function<void()> notify = finish(*job);
            lock.unlock();
            if (notify)
                notify();
        }
        return;
    }
    // Under the lock, so that the stop cannot reach a later piece of work instead.
    m_stop(how);
}

void Worker::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        // Reached with an empty queue only when quitting, since the wait otherwise needs a job.
        if (m_queue.empty())
            return;
        m_running = m_queue.front();
        m_queue.pop_front();
        // Released while the work runs, so that other threads can queue work, poll or stop this
        // piece.
        lock.unlock();
        std::exception_ptr failure;
        try {
            m_running->work();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_running->failure = failure;
        const std::function<void()> notify = finish(*m_running);
        // Cleared before the callback, so that isBusy no longer counts this job when the waiting
        // thread hears of its end.
        m_running.reset();
        if (notify) {
            lock.unlock();
            notify();
            lock.lock();
        }
    }
}

} // namespace db
