// Probes local sources for a front end that wants to tell something of them before or
// while a job runs (the window's rows and quality hint): a few at a time, on threads of
// its own. Nothing here ever makes the caller's thread wait, not even a probe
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

    // Queued once; a path probed already is not probed again while the file is unchanged,
    // and what was found is told again.
    void add(const QString& path);
    // What a probe found, when it found a video stream.
    const MediaProbe* result(const QString& path) const;
    // Why a probe found none ("'x.mp4' is empty."), in one line; empty while none failed.
    QString problem(const QString& path) const;
    // Every probe that found a video stream, with the file's size and time then.
    QHash<QString, EarlierProbe> found() const;
    bool pending(const QString& path) const;

signals:
    // Only when the probe answered with a video stream.
    void probed(const QString& path, const mezzanine::MediaProbe& probe);
    // The probe ended without one (not a video, not readable, or no answer in time), for
    // this reason.
    void not_probed(const QString& path, const QString& cause);

private:
    void start_next();

    const int at_once_;
    int running_ = 0;
    QStringList waiting_;
    // What each finished probe found, with the file's size and time then: a probe with no
    // video stream has a cause.
    struct Found {
        EarlierProbe earlier;
        QString cause;
    };
    void tell(const QString& path, const Found& found);
    QHash<QString, Found> results_;
    QSet<QString> known_;
    std::shared_ptr<StopToken> stop_ = std::make_shared<StopToken>();
    BackgroundTasks tasks_;  // last: it goes first, once the stop was asked
};

}  // namespace mezzanine
