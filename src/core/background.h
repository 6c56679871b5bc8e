// Work for a thread of its own whose result goes back to an object's thread: the front ends
// use it for anything that may take a while (a probe, a walk through a folder, a question
// to yt-dlp) so that their own thread never waits for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace mezzanine {

// The owner of such threads. Its end waits for the threads still under way (their owner
// asks them to stop first), at most `grace`: a thread that waits on a disk or a mount that
// no longer answers is the kernel's, and is left to end with the program.
class BackgroundTasks {
public:
    explicit BackgroundTasks(std::chrono::milliseconds grace = std::chrono::seconds(10)) : grace_(grace) {}
    ~BackgroundTasks() { wait_for_all(grace_); }
    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // Runs `work` on a new thread and hands what it returns to `done`, on `receiver`'s
    // thread; dropped when the receiver has gone by then.
    template <typename Work, typename Done>
    void run(QObject* receiver, Work work, Done done)
    {
        using Result = decltype(work());
        auto result = std::make_shared<std::optional<Result>>();
        {
            std::lock_guard lock(state_->mutex);
            ++state_->running;
        }
        QThread* thread = QThread::create([result, state = state_, work = std::move(work)]() mutable {
            result->emplace(work());
            std::lock_guard lock(state->mutex);
            --state->running;
            state->changed.notify_all();
        });
        QObject::connect(thread, &QThread::finished, receiver, [result, done = std::move(done)]() mutable {
            if (*result)
                done(std::move(**result));
        });
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
    }

    // True when no thread is under way any more, after at most `limit`.
    bool wait_for_all(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, limit, [this] { return state_->running == 0; });
    }

    int running() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->running;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    const std::chrono::milliseconds grace_;
};

}  // namespace mezzanine
