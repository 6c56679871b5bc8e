/*
 * Reports the video files that appear in a folder tree once they have stopped changing. Files come
 * from inotify notices, or from repeated walks where notices cannot be had; both ways meet in
 * look_at, which takes a file at once or parks it in pending_ until check_pending finds its stamp
 * unchanged after the settle time. file_arriving, file_ready and file_gone tell the owner how a
 * file stands, and folder_lost ends the watch. Walks share only watched_, under its mutex, with
 * the rest of the object. Connect the signals before calling start, which can emit at once.
 */
#include "folder_watch.h"

#include "file_names.h"
#include "naming.h"
#include "utils.h"
#include "translations.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mezzanine {

namespace {

// A folder's notice: a file closed after writing or moved in, a folder made, moved in or
// moved away, and the folder itself going. An unmount is always told.
constexpr uint32_t WATCHED_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF
                                    | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Partial downloads and copies (".part", ".crdownload", ".tmp", ".ytdl", "~") end in no
// video's name; a sync tool's temporary copies (".syncthing.…") are hidden. yt-dlp's pieces
// of one video ("talk.f137.mp4", "talk.f251.webm") and its merge ("talk.temp.mp4") do end in
// one, and are gone once "talk.mp4" is there.
bool takes_name(const QString& name)
{
    // The piece mark must stand directly before the last extension: "talk.f137.mp4" is passed
    // over, "talk.f137.final.mp4" is not.
    static const QRegularExpression pieces(QStringLiteral("\\.(f[0-9]+|temp)\\.[^.]+$"));
    return !name.startsWith(QLatin1Char('.')) && VIDEO_EXTENSIONS.contains(QFileInfo(name).suffix().toLower())
           && !is_own_output_name(name) && !pieces.match(name).hasMatch();
}

// A folder made under such a name is not walked when its notice comes. Renaming it to a plain name
// brings IN_MOVED_TO, and it is walked then.
bool takes_folder(const QString& name)
{
    return !name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1String("_UNPACK_"));
}

qint64 nanoseconds(const timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

}  // namespace

bool sends_no_notices(const QString& file_system_type)
{
    // inotify tells only of changes made through this machine's kernel, so what another machine
    // writes to a network mount would go unseen. The type is compared whole and in lower case:
    // "NFS4" matches, a bare "fuse" does not.
    static const QStringList network{
        QStringLiteral("nfs"),  QStringLiteral("nfs4"), QStringLiteral("cifs"),      QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("9p"),  QStringLiteral("afs"),       QStringLiteral("ceph"),
        QStringLiteral("glusterfs"), QStringLiteral("lustre"), QStringLiteral("davfs"), QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.rclone"), QStringLiteral("fuse.s3fs"), QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.davfs2"), QStringLiteral("fuse.glusterfs"), QStringLiteral("fuse.ceph-fuse")};
    return network.contains(file_system_type.toLower());
}

FolderWatch::FolderWatch(QString folder, FolderWatchOptions options, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), options_(std::move(options))
{
    pending_timer_ = new QTimer(this);
    pending_timer_->setSingleShot(true);
    connect(pending_timer_, &QTimer::timeout, this, &FolderWatch::check_pending);
}

// The notifier has no parent, so it is deleted by hand, and before the descriptor it listens on
// can be closed by ~Watched.
FolderWatch::~FolderWatch() { delete notifier_; }

FolderWatch::Watched::~Watched()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::optional<FolderWatch::Stamp> FolderWatch::stamp_of(const QString& path)
{
    struct stat info {};
    // stat follows links, so a link carries the device and inode of its target. That is how
    // look_at and take recognise one file under two names.
    if (::stat(bytes_of_name(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Stamp{qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), info.st_dev, info.st_ino};
}

void FolderWatch::start()
{
    struct stat root {};
    if (::stat(bytes_of_name(folder_).constData(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        lose(Words::tr("The folder '%1' does not exist.").arg(folder_));
        return;
    }
    // Kept for scan, which tells an unmounted folder from an empty one by the device.
    device_ = root.st_dev;
    const QString type = QString::fromUtf8(QStorageInfo(openable_path(folder_)).fileSystemType());
    const QString every = QString::number(std::max<qint64>(options_.settle.count(), 1) / 1000.0);
    if (options_.scan) {
        start_scanning({});
    } else if (sends_no_notices(type)) {
        start_scanning(Words::tr("'%1' is on a %2 mount, which tells nothing of changes: it is scanned every %3 s.")
                           .arg(folder_, type, every));
    } else {
        // The descriptor is the watched folders' from the start: they close it.
        const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The root is watched here, ahead of the walk, because read_notices needs its watch number
        // to tell the loss of the whole folder from that of a subfolder.
        root_watch_ = descriptor < 0 ? -1 : ::inotify_add_watch(descriptor, bytes_of_name(folder_).constData(), WATCHED_EVENTS);
        // Saved before the lock and the insert, either of which could overwrite errno.
        const int error = errno;
        {
            std::lock_guard lock(watched_->mutex);
            watched_->descriptor = descriptor;
            if (root_watch_ >= 0)
                watched_->folders.insert(root_watch_, folder_);
        }
        if (root_watch_ < 0) {
            start_scanning(Words::tr("No change notices for '%1' (%2): it is scanned every %3 s.")
                               .arg(folder_, QString::fromLatin1(::strerrordesc_np(error)), every));
        } else {
            notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read);
            connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::read_notices);
        }
    }
    walk(folder_, !scanning_);
}

void FolderWatch::start_scanning(const QString& why)
{
    if (!why.isEmpty())
        emit said({Level::Warning, why});
    scanning_ = true;
    // The notifier goes before its descriptor is closed. A walk still under way then finds the
    // descriptor at -1 under the mutex and adds no more watches.
    delete std::exchange(notifier_, nullptr);
    {
        std::lock_guard lock(watched_->mutex);
        watched_->folders.clear();
        if (watched_->descriptor >= 0)
            ::close(std::exchange(watched_->descriptor, -1));
    }
    if (!scan_timer_) {
        scan_timer_ = new QTimer(this);
        connect(scan_timer_, &QTimer::timeout, this, &FolderWatch::scan);
        // The floor of 200 ms keeps a tiny settle time from walking the tree without pause: 50 ms
        // scans every 200 ms, 5000 ms every 5 s.
        scan_timer_->start(std::max<qint64>(options_.settle.count(), 200));
    }
}

void FolderWatch::walk(const QString& dir, bool trust_age)
{
    struct Walked {
        FolderWalk found;
        bool out_of_watches = false;
    };
    const bool scanning = scanning_;
    // The walking part gets copies and the mutex-guarded watched_, and touches no other member.
    // The second function handles the result and may use the object's state.
    walks_.run(
        this,
        [dir, left_out = options_.left_out, watched = watched_, scanning] {
            Walked walked;
            // Each folder is watched before it is read: a file that arrives while the walk
            // goes on is either read or told.
            walked.found = walk_video_folder(dir, left_out, [&](const QString& folder) {
                if (scanning)
                    return;
                std::lock_guard lock(watched->mutex);
                if (watched->descriptor < 0)
                    return;
                const int watch = ::inotify_add_watch(watched->descriptor, bytes_of_name(folder).constData(), WATCHED_EVENTS);
                if (watch >= 0)
                    watched->folders.insert(watch, folder);
                else if (errno == ENOSPC)
                    walked.out_of_watches = true;
            });
            return walked;
        },
        [this, trust_age, scanning](const Walked& walked) {
            // This is the mode in which the walk began. One started under notices that ends after
            // the switch to scanning leaves the flag of a running scan alone.
            if (scanning)
                scan_running_ = false;
            if (lost_)
                return;
            for (const QString& problem : walked.found.problems) {
                // A scan meets the same unreadable folder at every round; remembering the text
                // reports it once.
                if (!told_.problems.contains(problem)) {
                    told_.problems.insert(problem);
                    emit said({Level::Error, problem});
                }
            }
            for (const QString& file : walked.found.files) {
                if (takes_name(QFileInfo(file).fileName()))
                    look_at(file, trust_age);
            }
            // One folder without a watch would leave a gap, so the whole tree changes over to
            // scanning. Watches already added are given up with the descriptor.
            if (walked.out_of_watches && !scanning_)
                start_scanning(Words::tr("The system allows no more change notices (fs.inotify.max_user_watches): "
                                              "'%1' is scanned every %2 s.")
                                   .arg(folder_, QString::number(options_.settle.count() / 1000.0)));
        });
}

// A name made for a file that is whole already: a hard link (as download and media managers
// import) or a symbolic one; neither is ever written, so no close after writing comes. A new
// file being written is told when it is closed.
static bool made_whole(const QString& path)
{
    struct stat info {};
    if (::lstat(bytes_of_name(path).constData(), &info) != 0)
        return false;
    return S_ISLNK(info.st_mode) || (S_ISREG(info.st_mode) && info.st_nlink > 1);
}

bool FolderWatch::leads_outside(const QString& path)
{
    struct stat link {};
    // lstat looks at the link itself, where stat would show its target. Only the last part of the
    // path is tested here, and a plain file is never outside.
    if (options_.follow_links || ::lstat(bytes_of_name(path).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return false;
    const QString target = canonical_path(path);
    const QString root = canonical_path(folder_);
    // The slash keeps a neighbour with a longer name out: with the root "/in", "/in/a.mp4" is
    // inside and "/incoming/a.mp4" is not. An empty target is left to look_at's own stat.
    if (target.isEmpty() || target.startsWith(root + QLatin1Char('/')))
        return false;
    const QString said = Words::tr("'%1' is a link to '%2', outside the watched folder: passed over (--follow-links takes "
                                   "such links).")
                             .arg(escape_control_characters(path), escape_control_characters(target));
    if (!told_.problems.contains(said)) {
        told_.problems.insert(said);
        emit this->said({Level::Warning, said});
    }
    return true;
}

void FolderWatch::look_at(const QString& path, bool trust_age)
{
    if (leads_outside(path)) {
        drop(path);
        return;
    }
    const std::optional<Stamp> stamp = stamp_of(path);
    if (!stamp) {
        drop(path);
        return;
    }
    // Repeated walks come across files already reported, and an equal stamp ends the matter here.
    // A file written anew has another stamp and goes through settling again.
    if (const auto taken = taken_.stamps.constFind({stamp->device, stamp->inode}); taken != taken_.stamps.cend() && *taken == *stamp) {
        pass_over_other_name(path, *stamp);
        return;
    }
    // The later of the two times counts, since a copy can carry over an old modification time
    // while the system sets the change time. With a settle time of 10 s, a file modified last year
    // but changed 3 s ago has an age of 3 s and waits.
    const qint64 age_ns = QDateTime::currentMSecsSinceEpoch() * 1'000'000 - std::max(stamp->modified_ns, stamp->changed_ns);
    if (trust_age && age_ns >= qint64(options_.settle.count()) * 1'000'000) {
        take(path, *stamp);
        return;
    }
    // An unchanged file keeps its running deadline. Restarting it at each scan, which comes about
    // as often as the settle time, could put the file off again and again.
    if (const auto waiting = pending_.constFind(path); waiting != pending_.cend() && waiting->stamp == *stamp)
        return;
    pending_.insert(path, Pending{*stamp, QDeadlineTimer(options_.settle)});
    schedule_check();
    tell_arriving(path);
}

void FolderWatch::take(const QString& path, const Stamp& stamp)
{
    // The same file under a second name (a link to a file in the tree) is converted once.
    if (const auto taken = taken_.stamps.constFind({stamp.device, stamp.inode}); taken != taken_.stamps.cend() && *taken == stamp) {
        pass_over_other_name(path, stamp);
        return;
    }
    pending_.remove(path);
    told_.arriving.remove(path);
    // Recorded before the signal, so a slot that leads back to this file finds it taken. A newer
    // stamp for the same inode replaces the older one.
    taken_.stamps.insert({stamp.device, stamp.inode}, stamp);
    taken_.names.insert({stamp.device, stamp.inode}, path);
    emit file_ready(path);
}

void FolderWatch::pass_over_other_name(const QString& path, const Stamp& stamp)
{
    // Another name may already have been announced as arriving; drop takes that back with
    // file_gone before the note is given.
    drop(path);
    const QString first = taken_.names.value({stamp.device, stamp.inode});
    if (first.isEmpty() || first == path || told_.other_names.contains(path))
        return;
    told_.other_names.insert(path);
    emit said({Level::Note, Words::tr("'%1' is another name of '%2' (a link to the same file), which is converted once: "
                                      "passed over.")
                                .arg(escape_control_characters(path), escape_control_characters(first))});
}

void FolderWatch::tell_arriving(const QString& path)
{
    if (told_.arriving.contains(path))
        return;
    told_.arriving.insert(path);
    emit file_arriving(path);
}

void FolderWatch::drop(const QString& path)
{
    pending_.remove(path);
    // file_gone goes out only for a path that was announced, so the owner does not hear of the end
    // of a file it never knew.
    if (told_.arriving.remove(path))
        emit file_gone(path);
}

void FolderWatch::check_pending()
{
    if (lost_)
        return;
    QStringList ready;
    QStringList gone;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!it->due.hasExpired()) {
            ++it;
            continue;
        }
        // The file is looked at again only when its time is up. With a settle time of 10 s, a file
        // noticed at 0 s and written to at 7 s differs at 10 s and gets a new deadline at 20 s.
        const std::optional<Stamp> now = stamp_of(it.key());
        if (!now) {
            gone << it.key();
            ++it;
        } else if (*now == it->stamp) {
            ready << it.key();
            ++it;
        } else {
            *it = Pending{*now, QDeadlineTimer(options_.settle)};
            ++it;
        }
    }
    // Those settled in the same moment go in name order, as the first walk's did.
    std::sort(ready.begin(), ready.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    // take and drop remove entries from pending_, so they run on the collected lists after the
    // loop rather than inside it.
    for (const QString& path : ready)
        take(path, pending_.value(path).stamp);
    schedule_check();
    for (const QString& path : std::as_const(gone))
        drop(path);
}

void FolderWatch::schedule_check()
{
    if (pending_.isEmpty()) {
        pending_timer_->stop();
        return;
    }
    // One timer serves all waiting files and is set to the nearest deadline: with 4 s and 9 s left
    // it fires after 4 s, then is set again for the other.
    qint64 soonest = std::numeric_limits<qint64>::max();
    for (const Pending& waiting : std::as_const(pending_))
        soonest = std::min(soonest, waiting.due.remainingTime());
    pending_timer_->start(int(std::clamp<qint64>(soonest, 0, std::numeric_limits<int>::max())));
}

void FolderWatch::read_notices()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // Only this thread changes the descriptor.
        const ssize_t length = ::read(watched_->descriptor, buffer, sizeof buffer);
        // The descriptor does not block, so read fails once the queue is empty, and that is the
        // usual way out of the loop.
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length, as len counts the padded name behind the fixed part.
            // Stepping on before the tests lets each continue reach the next record.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Notices were lost: what is there is looked at again.
                walk(folder_, false);
                continue;
            }
            if (event->wd == root_watch_ && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
                lose(event->mask & IN_UNMOUNT ? Words::tr("The folder '%1' was unmounted.").arg(folder_)
                     : event->mask & IN_MOVE_SELF ? Words::tr("The folder '%1' was moved away.").arg(folder_)
                                                  : Words::tr("The folder '%1' was removed.").arg(folder_));
                return;
            }
            QString dir;
            {
                std::lock_guard lock(watched_->mutex);
                if (event->mask & IN_IGNORED) {
                    // The kernel has ended this watch, so its number must no longer lead to a
                    // path.
                    watched_->folders.remove(event->wd);
                    continue;
                }
                // Copied under the lock, which is released before look_at or walk runs, as a
                // walk's watching part takes the same mutex.
                dir = watched_->folders.value(event->wd);
            }
            if (dir.isEmpty() || event->len == 0)
                continue;
            const QString name = name_from_bytes(QByteArray(event->name));
            const QString path = join_path(dir, name);
            if (event->mask & IN_ISDIR) {
                // A folder moved away takes its watches along; moved within the tree, it is
                // walked again under its new name.
                if (event->mask & IN_MOVED_FROM)
                    forget_folder(path);
                // A folder can be filled before its watch exists, so it is walked rather than
                // waited on. Ages count here: old files in a folder moved in are taken without
                // settling.
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && takes_folder(name))
                    walk(path, true);
            } else if ((event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) && takes_name(name)) {
                look_at(path, false);
            } else if ((event->mask & IN_CREATE) && takes_name(name) && made_whole(path)) {
                look_at(path, false);
            } else if ((event->mask & IN_CREATE) && takes_name(name) && !leads_outside(path)) {
                // Being written: told at once; looked at when it is closed.
                tell_arriving(path);
            } else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) && told_.arriving.contains(path)) {
                drop(path);
            }
        }
    }
}

void FolderWatch::forget_folder(const QString& path)
{
    std::lock_guard lock(watched_->mutex);
    for (auto it = watched_->folders.begin(); it != watched_->folders.end();) {
        // Watches follow a folder when it moves, so its old path would be put before new names.
        // The slash spares neighbours: forgetting "/in/a" keeps "/in/ab".
        if (it.value() == path || it.value().startsWith(path + QLatin1Char('/'))) {
            ::inotify_rm_watch(watched_->descriptor, it.key());
            it = watched_->folders.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatch::scan()
{
    // A walk can outlast the timer's interval; that round is then skipped, so scans do not pile
    // up.
    if (scan_running_ || lost_)
        return;
    // A mount that went away leaves its empty mount point, on another device.
    struct stat root {};
    if (::stat(bytes_of_name(folder_).constData(), &root) != 0 || !S_ISDIR(root.st_mode)) {
        lose(Words::tr("The folder '%1' was removed.").arg(folder_));
        return;
    }
    if (root.st_dev != device_) {
        lose(Words::tr("The folder '%1' was unmounted.").arg(folder_));
        return;
    }
    scan_running_ = true;
    walk(folder_, false);
}

void FolderWatch::lose(const QString& cause)
{
    if (lost_)
        return;
    // Set first, so that a walk ending later, a further scan or a second cause does nothing. The
    // signal comes last, when timers and waiting files are already cleared; files announced as
    // arriving get no file_gone.
    lost_ = true;
    pending_.clear();
    told_.arriving.clear();
    pending_timer_->stop();
    if (scan_timer_)
        scan_timer_->stop();
    delete std::exchange(notifier_, nullptr);
    emit folder_lost(cause);
}

}  // namespace mezzanine
