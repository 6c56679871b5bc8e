#include "host_lock.h"

#include "translations.h"
#include "utils.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace mezzanine {
namespace {

constexpr long FUSE_MAGIC = 0x65735546;

enum class Read { Text, Gone, NotAFile };

// What a lock file says; never followed through a link nor waited on.
Read read_lock(const QByteArray& path, QByteArray& text)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Read::Gone : Read::NotAFile;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Read::NotAFile;
    }
    char buffer[512];
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    text = QByteArray(buffer, int(std::max<ssize_t>(length, 0)));
    return Read::Text;
}

// Whether the holder named by `text` is gone: on this host its process ended; on another (or
// a file with no run in it yet, being written) it stayed unchanged for heartbeat_stale().
bool holder_gone(const QByteArray& path, const QByteArray& text, std::optional<RunIdentity>& holder)
{
    const QString line = QString::fromUtf8(text).trimmed();
    holder = RunIdentity::from_text(line.section(QLatin1Char(' '), 0, 3));
    if (holder && holder->on_this_host())
        return !process_lives(*holder);
    return heartbeat_of(QStringLiteral("lock ") + QFile::decodeName(path), line).silence >= heartbeat_stale();
}

}  // namespace

bool flock_stays_on_this_host(const QString& dir)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(dir.isEmpty() ? QStringLiteral(".") : dir).constData(), &info) == 0
           && long(info.f_type) == FUSE_MAGIC;
}

std::unique_ptr<HostLock> HostLock::take(const QString& path, const std::function<void(const RunIdentity&)>& waiting,
                                         QString* problem)
{
    const QByteArray name = QFile::encodeName(path);
    // Each taking is told apart from the last, so that a run taking the lock again and again
    // is seen to change.
    const QByteArray text = (this_run().text() + QLatin1Char(' ')
                             + QString::number(QRandomGenerator::global()->generate64(), 16) + QLatin1Char('\n'))
                                .toUtf8();
    bool told = false;
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (::close(fd) == 0 && written)
                return std::unique_ptr<HostLock>(new HostLock(name, text));
            ::unlink(name.constData());
            if (problem)
                *problem = Words::tr("The lock '%1' cannot be written.").arg(path);
            return nullptr;
        }
        if (errno != EEXIST) {
            if (problem)
                *problem = Words::tr("The lock '%1' cannot be made: %2.").arg(path, system_error_text(errno));
            return nullptr;
        }
        QByteArray held;
        const Read read = read_lock(name, held);
        if (read == Read::Gone)
            continue;  // released meanwhile, or only remembered by this host's cache
        if (read == Read::NotAFile) {
            if (problem)
                *problem = Words::tr("The lock '%1' is not a regular file.").arg(path);
            return nullptr;
        }
        std::optional<RunIdentity> holder;
        if (holder_gone(name, held, holder)) {
            // Taken out only while it still says what was judged gone.
            QByteArray again;
            if (read_lock(name, again) == Read::Text && again == held)
                ::unlink(name.constData());
            continue;
        }
        if (!told && waiting && holder) {
            told = true;
            waiting(*holder);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
}

HostLock::~HostLock()
{
    QByteArray now;
    if (read_lock(path_, now) == Read::Text && now == text_)
        ::unlink(path_.constData());
}

}  // namespace mezzanine
