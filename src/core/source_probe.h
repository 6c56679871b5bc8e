// Probes local sources for a front end that wants to tell something of them before or
// while a job runs (the window's rows and quality hint): a few at a time, each on a
// thread of its own. Nothing here ever makes the caller's thread wait, not even a probe
// of a file on a mount that no longer answers.
#pragma once

#include "background.h"
#include "probe.h"
#include "tool_runner.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace mezzanine {

class ProbeQueue : public QObject {
    Q_OBJECT
public:
    explicit ProbeQueue(int at_once = 2, QObject* parent = nullptr);
    // The running probes are asked to stop, and their threads waited for.
    ~ProbeQueue() override;

    // Queued once; a path probed already is not probed again.
    void add(const QString& path);
    // What a probe found, when it found a video stream.
    const MediaProbe* result(const QString& path) const;
    // Every probe that found a video stream, with the file's size and time then.
    QHash<QString, EarlierProbe> found() const;
    bool pending(const QString& path) const;

signals:
    // Only when the probe answered with a video stream.
    void probed(const QString& path, const mezzanine::MediaProbe& probe);
    // The probe ended without one (not a video, not readable, or no answer in time).
    void not_probed(const QString& path);

private:
    void start_next();

    const int at_once_;
    int running_ = 0;
    QStringList waiting_;
    QHash<QString, std::shared_ptr<EarlierProbe>> results_;  // null: probed, no video found
    QSet<QString> known_;
    std::shared_ptr<StopToken> stop_ = std::make_shared<StopToken>();
    BackgroundTasks tasks_;  // last: it goes first, once the stop was asked
};

}  // namespace mezzanine
