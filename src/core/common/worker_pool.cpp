#include "worker_pool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QThread>

#include <condition_variable>
#include <deque>
#include <latch>
#include <mutex>

namespace mezzanine {

struct WorkerPool::State {
    std::mutex mutex;
    std::condition_variable queued;  // a task came, or the pool closes
    std::condition_variable idle;    // nothing queued and nothing running
    std::deque<std::function<void()>> tasks;
    int waiting = 0;  // threads with nothing to do
    int busy = 0;     // tasks running
    bool closing = false;
};

WorkerPool::WorkerPool(QString name, int size)
    : name_(std::move(name)), size_(std::max(1, size)), state_(std::make_shared<State>())
{
}

WorkerPool::~WorkerPool() { close(); }

void WorkerPool::start_thread()
{
    std::unique_ptr<QThread> thread(QThread::create([state = state_] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            ++state->waiting;
            state->queued.wait(lock, [&] { return !state->tasks.empty() || state->closing; });
            --state->waiting;
            if (state->tasks.empty())
                return;
            std::function<void()> task = std::move(state->tasks.front());
            state->tasks.pop_front();
            ++state->busy;
            lock.unlock();
            task();
            task = nullptr;  // what it holds goes on this thread, before the pool is told
            lock.lock();
            if (--state->busy == 0 && state->tasks.empty())
                state->idle.notify_all();
        }
    }));
    thread->setObjectName(QStringLiteral("%1 %2").arg(name_).arg(threads_.size() + 1));
    thread->start();
    threads_.push_back(std::move(thread));
}

bool WorkerPool::post(std::function<void()> task)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closing)
            return false;
        state_->tasks.push_back(std::move(task));
        // A thread that has just taken a task still counts as waiting until it wakes: more
        // tasks than waiting threads is what asks for another.
        if (int(state_->tasks.size()) > state_->waiting && int(threads_.size()) < size_)
            start_thread();
    }
    state_->queued.notify_one();
    return true;
}

void WorkerPool::run_together(std::vector<std::function<void()>> tasks)
{
    if (tasks.empty())
        return;
    std::latch ended(std::ptrdiff_t(tasks.size() - 1));
    // Counted down when the task's function goes: after it ran, or unrun, when it was
    // refused or dropped by a closing pool.
    struct CountDown {
        explicit CountDown(std::latch& latch) : latch(latch) {}
        CountDown(const CountDown&) = delete;
        ~CountDown() { latch.count_down(); }
        std::latch& latch;
    };
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        auto done = std::make_shared<CountDown>(ended);
        post([done = std::move(done), task = std::move(tasks[i])] { task(); });
    }
    tasks.front()();
    ended.wait();
}

bool WorkerPool::wait_idle(QDeadlineTimer deadline)
{
    std::unique_lock lock(state_->mutex);
    const auto done = [&] { return state_->tasks.empty() && state_->busy == 0; };
    if (deadline.isForever()) {
        state_->idle.wait(lock, done);
        return true;
    }
    return state_->idle.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), done);
}

bool WorkerPool::close(QDeadlineTimer deadline)
{
    std::deque<std::function<void()>> unstarted;
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
        unstarted.swap(state_->tasks);
        if (state_->busy == 0)
            state_->idle.notify_all();
    }
    state_->queued.notify_all();
    unstarted.clear();
    // No thread is added once the pool closes: the list is read without the lock.
    for (const auto& thread : threads_) {
        if (!thread->wait(deadline))
            return false;
    }
    threads_.clear();
    return true;
}

bool WorkerPool::leave_after(std::unique_ptr<WorkerPool> pool, QDeadlineTimer deadline)
{
    if (!pool || pool->close(deadline))
        return true;
    // Its threads hold the queue they wait on; the QThreads must not be destroyed while
    // they run, so the pool is let go as it is.
    WorkerPool* const left = pool.release();
#if defined(__SANITIZE_ADDRESS__)
    // Kept on purpose, and what it holds with it: LeakSanitizer is told so.
    __lsan_ignore_object(left);
#else
    (void)left;
#endif
    return false;
}

}  // namespace mezzanine
