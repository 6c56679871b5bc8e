#include "room.h"

#include "claim.h"
#include "host_lock.h"
#include "naming.h"
#include "translations.h"
#include "utils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mezzanine {
namespace {

// A line: "host boot pid start run bytes renewed" (renewed: seconds since the epoch by the
// writer's clock). A run on this host is asked directly; one on another counts while this
// process has seen its renewal change within heartbeat_stale(), on its own clock: the value
// itself is never compared with this host's time.
bool line_lives(const QString& ledger, const QStringList& fields)
{
    const auto run = RunIdentity::from_text(fields.mid(0, 4).join(QLatin1Char(' ')));
    if (!run)
        return false;
    if (run->on_this_host())
        return process_lives(*run);
    return heartbeat_of(ledger + QLatin1Char(' ') + fields.mid(0, 5).join(QLatin1Char(' ')), fields.value(6)).silence
           < heartbeat_stale();
}

std::atomic<int> runs{0};

// The whole file, read until the file system says it ends: the size this host has cached of a
// shared file may be of an earlier version (another host's lines written since).
QByteArray read_to_end(int fd)
{
    QByteArray content;
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            return content;
        content.append(buffer, length);
    }
}

}  // namespace

RoomLedger::RoomLedger(const QString& dir)
    : path_(join_path(dir.isEmpty() ? QStringLiteral(".") : dir, QStringLiteral(".mezzanine-room"))),
      self_(QStringLiteral("%1 %2").arg(this_run().text()).arg(++runs))
{
}

RoomLedger::~RoomLedger() { set_mine(0); }

qint64 RoomLedger::others() { return update(std::nullopt); }

void RoomLedger::set_mine(qint64 bytes) { update(bytes); }

bool RoomLedger::reserve(qint64 bytes, const std::function<bool(qint64 others)>& fits)
{
    bool reserved = false;
    update(bytes, [&](qint64 others) { return reserved = fits(others); });
    return reserved;
}

int RoomLedger::open_locked(bool shared, const std::function<bool()>& none_to_read)
{
    const QByteArray path = QFile::encodeName(path_);
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        if (none_to_read())
            return -1;
        // Never followed through a link, and never waited on: a FIFO or a device at the name
        // would hold the run before it ever said why.
        const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
        // On such a share, read past this host's cache: another host's lines are written
        // through its own (a FUSE file system that takes no O_DIRECT is read as it is).
        fd = shared ? ::open(path.constData(), flags | O_DIRECT, 0600) : -1;
        if (fd < 0)
            fd = ::open(path.constData(), flags, 0600);
        if (fd < 0) {
            const int error = errno;
            problem_ = Words::tr("The room ledger '%1' cannot be opened: %2.")
                           .arg(path_, error == ELOOP ? Words::tr("it is a symbolic link") : system_error_text(error));
            return -1;
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode)) {
            ::close(fd);
            problem_ = Words::tr("The room ledger '%1' is not a regular file.").arg(path_);
            return -1;
        }
        problem_.clear();
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A share's client caches the file's size (sshfs for 20 s), which ends a read there;
        // setting the mode it has makes it ask the server anew.
        if (shared)
            ::fchmod(fd, opened.st_mode & 07777);
        if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev) {
            ::close(fd);
            fd = -1;
        }
    }
    return fd;
}

qint64 RoomLedger::update(std::optional<qint64> mine, const std::function<bool(qint64 others)>& decide)
{
    const QByteArray path = QFile::encodeName(path_);
    // Where flock holds on this host alone (a FUSE share), a lock file beside the ledger holds
    // the check and the take for every host; and no ledger is taken for missing there before
    // it was opened, since this host may remember it missing while another has made it.
    const bool shared = flock_stays_on_this_host(QFileInfo(path_).path());
    const auto none_to_read = [&] { return !shared && (!mine || *mine == 0) && !QFileInfo::exists(path_); };
    if (none_to_read())
        return 0;
    std::unique_ptr<HostLock> across_hosts;
    if (shared) {
        QString problem;
        across_hosts = HostLock::take(path_ + QStringLiteral(".lock"), waiting_, &problem);
        if (!across_hosts) {
            problem_ = problem;
            return 0;
        }
    }
    const int fd = open_locked(shared, none_to_read);
    if (fd < 0)
        return 0;
    qint64 others = 0;
    QFile file;
    if (file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        QStringList kept;
        std::optional<QString> own;
        bool changed = false;
        const QStringList lines = QString::fromUtf8(read_to_end(fd)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() != 7 || !line_lives(path_, fields)) {
                changed = true;
            } else if (fields.mid(0, 5).join(QLatin1Char(' ')) == self_) {
                own = line;
            } else {
                others += fields[5].toLongLong();
                kept << line;
            }
        }
        // The others are known now, under the lock: a reservation that fits is written before
        // any other run can read the ledger.
        const bool setting = mine.has_value() && (!decide || decide(others));
        const qint64 bytes = mine.value_or(0);
        if (own && !setting)
            kept << *own;
        changed = changed || setting;
        if (setting && bytes > 0) {
            kept << QStringLiteral("%1 %2 %3").arg(self_).arg(bytes).arg(QDateTime::currentSecsSinceEpoch());
            changed = true;
        }
        if (kept.isEmpty() && !shared) {
            // The last run to leave takes the file with it; on a share it stays, empty, since
            // another host may hold on to the name it remembers.
            ::unlink(path.constData());
        } else if (changed) {
            const QByteArray text = kept.isEmpty() ? QByteArray() : (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
            file.seek(0);
            file.write(text);
            file.resize(text.size());
            file.flush();
        }
        file.close();
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return others;
}

}  // namespace mezzanine
