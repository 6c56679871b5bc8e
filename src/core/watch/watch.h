// A watch folder: a job that stays open, fed with each complete video file a FolderWatch
// finds in the folder and below it, its tree kept below the output folder. What converted
// is known from its output (the job passes over what is there), what failed from the
// watch's memory (WatchState), so that a restart does neither again. Trouble with the
// output folder (missing, full) pauses the watch until it is mended.
#pragma once

#include "folder_watch.h"
#include "job.h"
#include "watch_state.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;

namespace mezzanine {

struct WatchOptions {
    FolderWatchOptions folder;
    // Where the memory of failures is kept: state_directory() when empty.
    QString state_dir;
    // The part of each source to convert; the whole when not given.
    SourceRange range;
    // How often a paused watch looks at its output folder again.
    std::chrono::milliseconds recheck{5000};
};

class Watch : public QObject {
    Q_OBJECT
public:
    // `job` holds the options of every conversion; its output folder must exist.
    Watch(QString folder, JobOptions job, WatchOptions options, QObject* parent = nullptr);
    ~Watch() override;

    // Reads the memory, starts the job and the watch. Connect to job() first.
    void start();
    // Stops the running conversion (its file is kept as incomplete) and ends the watch; after
    // a signal that its tools may have received too, see Job::stop_after_signal.
    void stop(bool after_signal = false);
    Job* job() const { return job_.get(); }
    const QString& folder() const { return folder_; }
    bool paused() const { return paused_; }

signals:
    // What the watch itself has to tell: that it waits, pauses or goes on, a source not tried
    // again, the folder gone.
    void said(const mezzanine::Message& message);
    // The watch has ended, and its job too: `lost` when the folder went away.
    void ended(bool lost);
    // A source's way has ended (the job's item_finished), as the watch leaves it: a source
    // converted again has its earlier output's name.
    void source_finished(int index, const mezzanine::Outcome& outcome);

private:
    void arrived(const QString& path);
    void send(const QString& path);
    void finished_one(int index, const Outcome& finished);
    // A source converted again: its earlier output takes its ".incomplete" name and the new
    // one (written beside it) the earlier one's; said in a line. The problem, if any.
    std::optional<QString> replace_earlier(const QString& path, const QString& earlier, Outcome& outcome);
    void pause(const QString& why);
    // Whether nothing at all can be written there now: the folder missing, or its disk full to
    // the reserve. Only then does the watch pause; an arrival too big for the room there is
    // is set aside instead.
    bool full_for_every_arrival() const;
    // What was set aside is sent again once the free space grew (a later arrival or the
    // room timer looks).
    void retry_set_aside();
    void look_again();
    void lose(const QString& cause);

    const QString folder_;
    const WatchOptions options_;
    JobOptions job_options_;
    std::unique_ptr<Job> job_;
    FolderWatch* watch_ = nullptr;
    QTimer* recheck_timer_ = nullptr;
    QTimer* room_timer_ = nullptr;
    WatchState state_;
    QHash<int, QString> running_;  // by the job's index
    // What each source sent to the job was then, and the earlier output it replaces.
    struct Sent {
        WatchState::Stamp stamp;
        QString replacing;
    };
    QHash<int, Sent> sent_;
    QStringList held_;             // waiting for the output folder
    QHash<QString, qint64> set_aside_;  // too big for the room there was: the free space then
    bool paused_ = false;
    bool lost_ = false;
    qint64 free_when_paused_ = 0;
};

}  // namespace mezzanine
