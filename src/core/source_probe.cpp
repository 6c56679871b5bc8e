#include "source_probe.h"

#include "console.h"
#include "job.h"

#include <QThread>

namespace mezzanine {

SourceProbe::SourceProbe(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SourceProbe::~SourceProbe()
{
    stop_.request_stop();
    if (thread_)
        thread_->wait();
}

void SourceProbe::start()
{
    if (thread_)
        return;
    thread_.reset(QThread::create([this] {
        if (source_problem(path_))
            return;
        // Quietly: what goes wrong here is told when the source is converted.
        const ProbeResult result = probe_media(path_, &stop_, std::chrono::seconds(10), /*quiet=*/true);
        if (result.probe && chosen_video_stream(*result.probe))
            emit probed(path_, *result.probe);
    }));
    thread_->start();
}

}  // namespace mezzanine
