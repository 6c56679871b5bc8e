// A folder watched for footage: the video files in it and below it now, and each one that
// arrives later, handed on once it is complete. Complete means closed after writing (or moved
// in) and then unchanged, in size and in time of change, for the settle time; on a file system
// that sends no change notices (a network mount) a scan every settle time finds the same.
// What a walk through a folder passes over is passed over here too: hidden entries (a sync
// tool's temporary copies), names that are not a video's (".part", ".crdownload", "~"), this
// program's outputs and work files, "_UNPACK_…" folders and the output folder inside.
#pragma once

#include "background.h"
#include "report.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace mezzanine {

struct FolderWatchOptions {
    std::chrono::milliseconds settle{5000};
    // Scans every settle time instead of waiting for notices (chosen by itself on a network
    // mount, or when the system allows no more notices).
    bool scan = false;
    // Folders never looked into: the output folder, when it lies inside.
    QStringList left_out;
    // A symbolic link to a file outside the watched tree is taken too. Without it such a link
    // is passed over: whoever may drop files into the folder would otherwise have any video
    // this user can read copied into the output folder.
    bool follow_links = false;
};

// The file systems that tell nothing of changes made elsewhere (NFS, SMB, FUSE mounts, …).
bool sends_no_notices(const QString& file_system_type);

class FolderWatch : public QObject {
    Q_OBJECT
public:
    FolderWatch(QString folder, FolderWatchOptions options, QObject* parent = nullptr);
    ~FolderWatch() override;

    // Looks at what is there and starts waiting. What is complete already comes first, in
    // name order.
    void start();
    const QString& folder() const { return folder_; }
    bool scanning() const { return scanning_; }

signals:
    // A complete video file, once; again only after it changed (a file renamed itself counts
    // as changed, one in a renamed folder does not).
    void file_ready(const QString& path);
    // A video file seen that is not complete yet (being written, or not settled): its
    // file_ready follows once it is, or file_gone when it went first.
    void file_arriving(const QString& path);
    void file_gone(const QString& path);
    // What the watch should tell: a folder it cannot read, a name it cannot take, that it
    // scans instead of waiting for notices.
    void said(const mezzanine::Message& message);
    // The folder was removed, moved away or unmounted; nothing more comes.
    void folder_lost(const QString& cause);

private:
    // What a file is at one moment; a change to the file changes it.
    struct Stamp {
        qint64 size = -1;
        qint64 modified_ns = 0;
        qint64 changed_ns = 0;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    void tell_arriving(const QString& path);
    // No longer waited for: told as gone when it was told as arriving.
    void drop(const QString& path);
    struct Pending {
        Stamp stamp;
        QDeadlineTimer due;
    };
    static std::optional<Stamp> stamp_of(const QString& path);

    // Walks `dir` off this thread (adding a notice for each folder first, unless scanning);
    // its files are looked at when it is done. `trust_age`: a file unchanged for the settle
    // time by its own time of change is taken at once.
    void walk(const QString& dir, bool trust_age);
    void look_at(const QString& path, bool trust_age);
    // Where a link at `path` leads when that lies outside the watched tree (and links are
    // not followed); said once.
    bool leads_outside(const QString& path);
    void take(const QString& path, const Stamp& stamp);
    void check_pending();
    void schedule_check();
    void read_notices();
    void forget_folder(const QString& path);
    void start_scanning(const QString& why);
    void scan();
    void lose(const QString& cause);

    const QString folder_;
    const FolderWatchOptions options_;
    bool scanning_ = false;
    bool lost_ = false;
    bool scan_running_ = false;
    dev_t device_ = 0;
    int root_watch_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* pending_timer_ = nullptr;
    QTimer* scan_timer_ = nullptr;
    // The notices' descriptor and each folder watched, by its notice; the walks' thread adds
    // to them, and a walk still under way at the end keeps the descriptor open until it ends.
    struct Watched {
        std::mutex mutex;
        int descriptor = -1;
        QHash<int, QString> folders;
        ~Watched();
    };
    std::shared_ptr<Watched> watched_ = std::make_shared<Watched>();
    QHash<QString, Pending> pending_;
    // What was handed on, by the file itself: a folder renamed within the tree brings nothing
    // new; the name each was taken under.
    struct Taken {
        QHash<QPair<dev_t, ino_t>, Stamp> stamps;
        QHash<QPair<dev_t, ino_t>, QString> names;
    };
    Taken taken_;
    // What was told once: files as arriving (not yet as ready or gone), the other names of
    // files taken, problems.
    struct Told {
        QSet<QString> arriving;
        QSet<QString> other_names;
        QSet<QString> problems;
    };
    Told told_;
    // Another name of a file taken already (a hard link): passed over, and said once.
    void pass_over_other_name(const QString& path, const Stamp& stamp);
    BackgroundTasks walks_{QStringLiteral("watch"), 1};
};

}  // namespace mezzanine
