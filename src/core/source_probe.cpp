#include "source_probe.h"

#include "background.h"
#include "job.h"

#include <chrono>
#include <optional>

namespace mezzanine {

ProbeQueue::ProbeQueue(int at_once, QObject* parent) : QObject(parent), at_once_(std::max(1, at_once)) {}

ProbeQueue::~ProbeQueue() { stop_->request_stop(); }

void ProbeQueue::add(const QString& path)
{
    if (known_.contains(path)) {
        // Asked again (the source was listed again): what was found belongs to the file, and
        // is told again while the file is unchanged; a file that changed is probed again.
        const auto found = results_.constFind(path);
        if (found == results_.cend())
            return;  // under way: it is told when it ends
        if (*found && !still_valid(**found, path)) {
            results_.remove(path);
            waiting_ << path;
            start_next();
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                const auto again = results_.constFind(path);
                if (again == results_.cend())
                    return;
                if (*again)
                    emit probed(path, (*again)->probe);
                else
                    emit not_probed(path);
            },
            Qt::QueuedConnection);
        return;
    }
    known_.insert(path);
    waiting_ << path;
    start_next();
}

const MediaProbe* ProbeQueue::result(const QString& path) const
{
    const auto found = results_.constFind(path);
    return found == results_.cend() || !*found ? nullptr : &(*found)->probe;
}

QHash<QString, EarlierProbe> ProbeQueue::found() const
{
    QHash<QString, EarlierProbe> probes;
    for (auto it = results_.cbegin(); it != results_.cend(); ++it) {
        if (*it)
            probes.insert(it.key(), **it);
    }
    return probes;
}

bool ProbeQueue::pending(const QString& path) const { return known_.contains(path) && !results_.contains(path); }

void ProbeQueue::start_next()
{
    while (running_ < at_once_ && !waiting_.isEmpty()) {
        const QString path = waiting_.takeFirst();
        ++running_;
        tasks_.run(
            this,
            [path, stop = stop_]() -> std::optional<EarlierProbe> {
                if (stop->stop_requested() || source_problem(path))
                    return std::nullopt;
                // The file's size and time before the probe: a change during it shows later.
                const EarlierProbe before = remembered(MediaProbe{}, path);
                // Quietly: what goes wrong here is told when the source is converted.
                const ProbeResult result = probe_media(path, stop.get(), std::chrono::seconds(10), /*quiet=*/true);
                if (!result.probe || !chosen_video_stream(*result.probe))
                    return std::nullopt;
                return EarlierProbe{*result.probe, before.size, before.modified};
            },
            [this, path](std::optional<EarlierProbe> probe) {
                --running_;
                if (probe) {
                    results_.insert(path, std::make_shared<EarlierProbe>(*probe));
                    emit probed(path, probe->probe);
                } else {
                    results_.insert(path, nullptr);
                    emit not_probed(path);
                }
                start_next();
            });
    }
}

}  // namespace mezzanine
