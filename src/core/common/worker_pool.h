// A bounded set of named threads that run tasks from one queue, in the order they were
// posted. Each thread is started when a task finds none idle, up to the pool's size, and
// lives until the pool ends: a tool started from it (whose death signal follows the thread
// that started it) never loses its parent half-way. The pool's end takes no new task, drops
// the ones not started and joins every thread.
#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace mezzanine {

class WorkerPool {
public:
    // Its threads are called "name 1", "name 2"… (the name a debugger and `top -H` show).
    WorkerPool(QString name, int size);
    // Closes and joins, however long that takes; see leave_after.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int size() const { return size_; }
    // Queued behind the tasks posted before it; refused (false) once the pool is closing.
    bool post(std::function<void()> task);
    // Runs every task at the same time, the first on the calling thread and the others on
    // the pool's, and returns when all of them have ended. Tasks that wait for each other
    // need a thread each: the pool must have that many free.
    void run_together(std::vector<std::function<void()>> tasks);
    // True once no task is queued or running, before the deadline.
    bool wait_idle(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Takes no new task, drops the queued ones not started, and joins the threads once the
    // running tasks have ended; false when the deadline came first (the threads run on, and
    // a later close waits again).
    bool close(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // For a pool whose tasks may hang in the kernel (a file on a mount that no longer
    // answers): closes, waiting at most until the deadline. A thread no one can join then
    // is left, with the pool's own state, to end with the program; the pool is released,
    // and true is returned only when it was joined whole.
    static bool leave_after(std::unique_ptr<WorkerPool> pool, QDeadlineTimer deadline);

private:
    void start_thread();  // with the state's lock held
    struct State;
    const QString name_;
    const int size_;
    std::shared_ptr<State> state_;
    std::vector<std::unique_ptr<QThread>> threads_;
};

}  // namespace mezzanine
