#include "source_probe.h"

#include "background.h"
#include "job.h"
#include "translations.h"

#include <chrono>
#include <optional>

namespace mezzanine {

ProbeQueue::ProbeQueue(int at_once, QObject* parent)
    : QObject(parent), at_once_(std::max(1, at_once)), tasks_(QStringLiteral("probe"), at_once_)
{
}

ProbeQueue::~ProbeQueue() { stop_->request_stop(); }

void ProbeQueue::add(const QString& path)
{
    if (known_.contains(path)) {
        // Asked again (the source was listed again): what was found belongs to the file, and
        // is told again while the file is unchanged; a file that changed is probed again.
        const auto found = results_.constFind(path);
        if (found == results_.cend())
            return;  // under way: it is told when it ends
        if (!still_valid(found->earlier, path)) {
            results_.remove(path);
            waiting_ << path;
            start_next();
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                const auto again = results_.constFind(path);
                if (again != results_.cend())
                    tell(path, *again);
            },
            Qt::QueuedConnection);
        return;
    }
    known_.insert(path);
    waiting_ << path;
    start_next();
}

void ProbeQueue::tell(const QString& path, const Found& found)
{
    if (found.cause.isEmpty())
        emit probed(path, found.earlier.probe);
    else
        emit not_probed(path, found.cause);
}

const MediaProbe* ProbeQueue::result(const QString& path) const
{
    const auto found = results_.constFind(path);
    return found == results_.cend() || !found->cause.isEmpty() ? nullptr : &found->earlier.probe;
}

QString ProbeQueue::problem(const QString& path) const { return results_.value(path).cause; }

QHash<QString, EarlierProbe> ProbeQueue::found() const
{
    QHash<QString, EarlierProbe> probes;
    for (auto it = results_.cbegin(); it != results_.cend(); ++it) {
        if (it->cause.isEmpty())
            probes.insert(it.key(), it->earlier);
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
            [path, stop = stop_]() -> std::optional<Found> {
                if (stop->stop_requested())
                    return std::nullopt;
                // The file's size and time before the probe: a change during it shows later.
                Found found{remembered(MediaProbe{}, path), QString()};
                const auto one_line = [](const QString& text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); };
                if (const auto problem = source_problem(path, stop.get())) {
                    found.cause = one_line(*problem);
                    return found;
                }
                // Quietly: the job says it again, in its own words, when the source's turn comes.
                const ProbeResult result = probe_media(path, stop.get(), std::chrono::seconds(10));
                if (result.status == ToolStatus::Stopped)
                    return std::nullopt;
                if (!result.probe)
                    found.cause = one_line(result.cause);
                else if (!chosen_video_stream(*result.probe))
                    found.cause = no_video_cause(*result.probe, path);
                else
                    found.earlier.probe = *result.probe;
                return found;
            },
            [this, path](std::optional<Found> found) {
                --running_;
                if (found) {
                    results_.insert(path, *found);
                    tell(path, *found);
                } else {
                    // Stopped: nothing is known of the file, and a later add asks again.
                    known_.remove(path);
                }
                start_next();
            });
    }
}

}  // namespace mezzanine
