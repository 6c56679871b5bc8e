#include "room.h"

#include "naming.h"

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

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat), so
// that a line of a dead process whose number was given again is known for what it is.
QString start_time_of(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray text = stat.readAll();
    // The command name, in parentheses, may hold spaces: count from its end.
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0)
        return QString();
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

bool run_lives(const QStringList& fields)
{
    bool ok = false;
    const qint64 pid = fields.value(0).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    return start_time_of(pid) == fields.value(1);
}

std::atomic<int> runs{0};

}  // namespace

RoomLedger::RoomLedger(const QString& dir)
    : path_(join_path(dir.isEmpty() ? QStringLiteral(".") : dir, QStringLiteral(".mezzanine-room"))),
      self_(QStringLiteral("%1 %2 %3").arg(::getpid()).arg(start_time_of(::getpid())).arg(++runs))
{
}

RoomLedger::~RoomLedger() { set_mine(0); }

qint64 RoomLedger::others() { return update(std::nullopt); }

void RoomLedger::set_mine(qint64 bytes) { update(bytes); }

qint64 RoomLedger::update(std::optional<qint64> mine)
{
    const QByteArray path = QFile::encodeName(path_);
    // Opened and locked; a file that was taken out of the folder meanwhile (by the last run
    // to leave it) is opened again.
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        if ((!mine || *mine == 0) && !QFileInfo::exists(path_))
            return 0;
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return 0;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino
            || opened.st_dev != named.st_dev) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return 0;
    qint64 others = 0;
    QFile file;
    if (file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        QStringList kept;
        bool changed = false;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() != 4 || !run_lives(fields)) {
                changed = true;
                continue;
            }
            if (fields.mid(0, 3).join(QLatin1Char(' ')) == self_) {
                if (!mine)
                    kept << line;
                changed = changed || mine.has_value();
                continue;
            }
            others += fields[3].toLongLong();
            kept << line;
        }
        if (mine && *mine > 0) {
            kept << QStringLiteral("%1 %2").arg(self_).arg(*mine);
            changed = true;
        }
        if (kept.isEmpty()) {
            // The last run to leave takes the file with it.
            ::unlink(path.constData());
        } else if (changed) {
            const QByteArray text = (kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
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
