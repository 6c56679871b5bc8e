// Probes one source on a thread of its own, for a front end that wants to tell something
// of it before any job runs (the window's quality hint). Nothing it starts outlives it.
#pragma once

#include "probe.h"
#include "tool_runner.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace mezzanine {

class SourceProbe : public QObject {
    Q_OBJECT
public:
    explicit SourceProbe(QString path, QObject* parent = nullptr);
    // Stops the probe and waits for it.
    ~SourceProbe() override;

    void start();
    const QString& path() const { return path_; }

signals:
    // Only when the probe answered with a video stream.
    void probed(const QString& path, const mezzanine::MediaProbe& probe);

private:
    const QString path_;
    StopToken stop_;
    std::unique_ptr<QThread> thread_;
};

}  // namespace mezzanine
