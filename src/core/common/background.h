// Work whose result goes back to an object's thread: the front ends use it for anything that
// may take a while (a probe, a walk through a folder, a question to yt-dlp) so that their
// own thread never waits for it.
#pragma once

#include "worker_pool.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>

namespace mezzanine {

// The owner of such work: a few threads of its own, named after it. Its end drops what has
// not started and waits for what runs (its owner asks that to stop first), at most `grace`:
// a thread that waits on a disk or a mount that no longer answers is the kernel's, no one
// can join it, and it is left to end with the program; what it finds is never delivered.
class BackgroundTasks {
public:
    explicit BackgroundTasks(QString name, int threads = 2, std::chrono::milliseconds grace = std::chrono::seconds(10))
        : pool_(std::make_unique<WorkerPool>(std::move(name), threads)), grace_(grace)
    {
    }
    ~BackgroundTasks()
    {
        if (!WorkerPool::leave_after(std::move(pool_), QDeadlineTimer(grace_))) {
            std::lock_guard lock(delivery_->mutex);
            delivery_->receiver_gone = true;
        }
    }
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Runs `work` on one of the threads and hands what it returns to `done`, on
    // `receiver`'s thread. The receiver is the owner of this, or lives longer.
    template <typename Work, typename Done>
    void run(QObject* receiver, Work work, Done done)
    {
        pool_->post([delivery = delivery_, receiver, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            std::lock_guard lock(delivery->mutex);
            if (delivery->receiver_gone)
                return;
            QMetaObject::invokeMethod(
                receiver, [result = std::move(result), done = std::move(done)]() mutable { done(std::move(result)); },
                Qt::QueuedConnection);
        });
    }

    // True when no work is under way any more, after at most `limit`.
    bool wait_for_all(std::chrono::milliseconds limit) { return pool_->wait_idle(QDeadlineTimer(limit)); }

private:
    // Shared with the work: a thread left behind at the end must not call into an owner
    // that has gone.
    struct Delivery {
        std::mutex mutex;
        bool receiver_gone = false;
    };
    std::shared_ptr<Delivery> delivery_ = std::make_shared<Delivery>();
    std::unique_ptr<WorkerPool> pool_;
    const std::chrono::milliseconds grace_;
};

}  // namespace mezzanine
