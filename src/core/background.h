// Work for a thread of its own whose result goes back to an object's thread: the front ends
// use it for anything that may take a while (a probe, a walk through a folder, a question
// to yt-dlp) so that their own thread never waits for it.
#pragma once

#include <QObject>
#include <QThread>

#include <memory>
#include <optional>
#include <utility>

namespace mezzanine {

// Runs `work` on a new thread and hands what it returns to `done`, on `receiver`'s thread.
// Nobody waits for the thread: when the receiver has gone by the time the work ends, the
// result is dropped, and the thread ends on its own.
template <typename Work, typename Done>
void run_in_background(QObject* receiver, Work work, Done done)
{
    using Result = decltype(work());
    auto result = std::make_shared<std::optional<Result>>();
    QThread* thread = QThread::create([result, work = std::move(work)]() mutable { result->emplace(work()); });
    QObject::connect(thread, &QThread::finished, receiver, [result, done = std::move(done)]() mutable {
        if (*result)
            done(std::move(**result));
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

}  // namespace mezzanine
