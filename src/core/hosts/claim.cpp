#include "claim.h"

#include "file_names.h"
#include "naming.h"
#include "utils.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mezzanine {
namespace {

QString read_small(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096));
}

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat).
QString start_time_of(qint64 pid)
{
    const QString text = read_small(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name, in parentheses, may hold spaces: count from its end.
    const qsizetype end = text.lastIndexOf(QLatin1Char(')'));
    if (end < 0)
        return QString();
    const QStringList fields = text.mid(end + 2).split(QLatin1Char(' '));
    return fields.size() > 19 ? fields[19] : QString();
}

// What identifies a source wherever the shared folder is mounted: its name, size and time
// of change. A name whose bytes are not UTF-8 is written as "x:" and its bytes in hex, so
// that two such names that differ only in those bytes stay apart.
QString source_key(const QString& source)
{
    const QFileInfo info(openable_path(source));
    const QString name = source.section(QLatin1Char('/'), -1);
    return QStringLiteral("%1 %2 %3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(holds_raw_bytes(name) ? QStringLiteral("x:") + QString::fromLatin1(bytes_of_name(name).toHex()) : name);
}

struct Claimed {
    std::optional<RunIdentity> run;
    QString source;
    struct stat seen {};
};

std::optional<Claimed> read_claim(const QString& path)
{
    Claimed claimed;
    if (::lstat(QFile::encodeName(path).constData(), &claimed.seen) != 0)
        return std::nullopt;
    // Never waited on: what stands at the name and is no claim (a FIFO, a folder) names no run,
    // and goes as a claim that stays silent does.
    const QStringList lines = QString::fromUtf8(read_state_file(path, 4096).value_or(QByteArray())).split(QLatin1Char('\n'));
    claimed.run = RunIdentity::from_text(lines.value(0));
    claimed.source = lines.value(1);
    return claimed;
}

}  // namespace

bool claim_may_live(const QString& output)
{
    const std::optional<Claimed> claimed = read_claim(claim_path_of(output));
    if (!claimed)
        return false;
    return !claimed->run || !claimed->run->on_this_host() || process_lives(*claimed->run);
}

namespace {

// A claim's sign of life: its time of change as the file system keeps it (set by the
// holder's renewal, whatever the clocks say), with its size.
QString sign_of(const struct stat& seen)
{
    return QStringLiteral("%1.%2 %3").arg(seen.st_mtim.tv_sec).arg(seen.st_mtim.tv_nsec).arg(seen.st_size);
}

struct Seen {
    QString sign;
    bool changed = false;
    QElapsedTimer since;
};
std::mutex heartbeats_mutex;
QHash<QString, Seen> heartbeats;
std::atomic<qint64> stale_ms{std::chrono::milliseconds(HEARTBEAT_STALE).count()};

// Another host's claim on the same source, watched as this process sees it: until it shows
// a sign of life, stays silent for heartbeat_stale(), or goes (taken or removed meanwhile).
struct Verdict {
    enum class Kind { Lives, Silent, Gone } kind = Kind::Lives;
    std::chrono::milliseconds silence{0};
};
Verdict watch_claim(const QString& path, const Claimed& claimed, const std::function<bool()>& stopped)
{
    const QString what = path + QLatin1Char(' ') + (claimed.run ? claimed.run->text() : QString());
    const std::chrono::milliseconds step = std::clamp(heartbeat_stale() / 20, std::chrono::milliseconds(10),
                                                      std::chrono::milliseconds(500));
    for (;;) {
        struct stat now {};
        if (::lstat(QFile::encodeName(path).constData(), &now) != 0 || now.st_ino != claimed.seen.st_ino
            || now.st_dev != claimed.seen.st_dev)
            return {Verdict::Kind::Gone, {}};
        const Heartbeat beat = heartbeat_of(what, sign_of(now));
        if (beat.silence >= heartbeat_stale())
            return {Verdict::Kind::Silent, beat.silence};
        if (beat.changed || (stopped && stopped()))
            return {Verdict::Kind::Lives, beat.silence};
        std::this_thread::sleep_for(step);
    }
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Writes `text` under a name of this run's own, then links it to `path`: the claim appears
// whole or not at all, and never replaces one there (link() refuses, on NFS too). Where
// there are no hard links, it is made at `path` by an exclusive create.
enum class Made { Made, Exists, Failed };
Made make_claim(const QString& path, const QString& text)
{
    const QString temporary = path + QStringLiteral(".%1-%2").arg(QSysInfo::machineHostName()).arg(::getpid());
    const QByteArray name = QFile::encodeName(temporary);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Made::Failed;
    const QByteArray bytes = text.toUtf8();
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    Made made = Made::Failed;
    bool linkless = false;
    if (written) {
        if (::link(name.constData(), QFile::encodeName(path).constData()) == 0)
            made = Made::Made;
        else if (errno == EEXIST)
            made = Made::Exists;
        else
            linkless = errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK;
    }
    ::unlink(name.constData());
    if (linkless) {
        // No hard links (FAT, some FUSE shares): made where it stands by an exclusive create,
        // which still never takes a claim that is there; read while it is being written, it
        // names no run yet and is watched as one that stays silent is.
        const int made_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made_fd < 0)
            return errno == EEXIST ? Made::Exists : Made::Failed;
        const bool whole = ::write(made_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(made_fd);
        if (!whole) {
            ::unlink(QFile::encodeName(path).constData());
            return Made::Failed;
        }
        return Made::Made;
    }
    return made;
}

}  // namespace

QString RunIdentity::text() const { return QStringLiteral("%1 %2 %3 %4").arg(host, boot_id).arg(pid).arg(start_time); }

std::optional<RunIdentity> RunIdentity::from_text(const QString& text)
{
    const QStringList words = text.trimmed().split(QLatin1Char(' '));
    if (words.size() != 4)
        return std::nullopt;
    RunIdentity run;
    bool ok = false;
    run.host = words[0];
    run.boot_id = words[1];
    run.pid = words[2].toLongLong(&ok);
    run.start_time = words[3];
    if (!ok || run.pid <= 0 || run.host.isEmpty())
        return std::nullopt;
    return run;
}

bool RunIdentity::on_this_host() const
{
    const RunIdentity self = this_run();
    return host == self.host && boot_id == self.boot_id;
}

RunIdentity this_run()
{
    RunIdentity run;
    run.host = QSysInfo::machineHostName();
    if (run.host.isEmpty())
        run.host = QStringLiteral("localhost");
    run.host.replace(QLatin1Char(' '), QLatin1Char('_'));
    run.boot_id = read_small(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    if (run.boot_id.isEmpty())
        run.boot_id = QStringLiteral("-");
    run.pid = ::getpid();
    run.start_time = start_time_of(run.pid);
    return run;
}

bool process_lives(const RunIdentity& run)
{
    if (::kill(static_cast<pid_t>(run.pid), 0) != 0 && errno != EPERM)
        return false;
    return start_time_of(run.pid) == run.start_time;
}

Heartbeat heartbeat_of(const QString& what, const QString& sign)
{
    std::lock_guard lock(heartbeats_mutex);
    auto seen = heartbeats.find(what);
    if (seen == heartbeats.end()) {
        seen = heartbeats.insert(what, Seen{sign, false, {}});
        seen->since.start();
        return {};
    }
    if (seen->sign != sign) {
        seen->sign = sign;
        seen->changed = true;
        seen->since.restart();
        return {true, std::chrono::milliseconds(0)};
    }
    return {seen->changed, std::chrono::milliseconds(seen->since.elapsed())};
}

std::chrono::milliseconds heartbeat_stale() { return std::chrono::milliseconds(stale_ms.load()); }

void set_heartbeat_stale(std::chrono::milliseconds stale) { stale_ms.store(stale.count()); }

QString claim_path_of(const QString& output)
{
    const QFileInfo info(output);
    return join_path(info.path(), QLatin1Char('.') + info.fileName() + QStringLiteral(".claim"));
}

std::variant<std::unique_ptr<OutputClaim>, OutputClaim::Holder> OutputClaim::take(const QString& output, const QString& source,
                                                                                 const std::function<bool()>& stopped,
                                                                                 const std::function<void(const RunIdentity&)>& watching)
{
    const QString path = claim_path_of(output);
    const QString key = source_key(source);
    const QString text = this_run().text() + QLatin1Char('\n') + key + QLatin1Char('\n');
    QString taken_over_from;
    std::chrono::milliseconds silence{0};
    for (int tries = 0; tries < 5; ++tries) {
        switch (make_claim(path, text)) {
        case Made::Made: {
            std::unique_ptr<OutputClaim> claim(new OutputClaim(path, text));
            claim->taken_over_from_ = taken_over_from;
            claim->silent_for_ = std::chrono::duration_cast<std::chrono::seconds>(silence);
            return claim;
        }
        case Made::Failed:
            return std::unique_ptr<OutputClaim>();
        case Made::Exists:
            break;
        }
        const auto claimed = read_claim(path);
        if (!claimed)
            continue;  // gone meanwhile
        const bool same_source = claimed->source == key;
        if (claimed->run && claimed->run->on_this_host()) {
            if (process_lives(*claimed->run))
                return same_source ? std::variant<std::unique_ptr<OutputClaim>, Holder>(Holder{*claimed->run, path})
                                   : std::unique_ptr<OutputClaim>();
        } else {
            // Another source of the same name, whatever becomes of its claim, is numbered.
            if (claimed->run && !same_source)
                return std::unique_ptr<OutputClaim>();
            // Another host's claim (or one with no run in it: being written, or broken), heard
            // of until it shows it lives or has stayed silent a minute of this host's own.
            if (watching && claimed->run)
                watching(*claimed->run);
            const Verdict verdict = watch_claim(path, *claimed, stopped);
            if (verdict.kind == Verdict::Kind::Gone)
                continue;
            if (verdict.kind == Verdict::Kind::Lives) {
                if (claimed->run)
                    return Holder{*claimed->run, path};
                return std::unique_ptr<OutputClaim>();
            }
            taken_over_from = claimed->run ? claimed->run->host : QString();
            silence = verdict.silence;
        }
        // Its run is gone: taken away, only while it is still the file that was read.
        struct stat now {};
        if (::lstat(QFile::encodeName(path).constData(), &now) == 0 && same_file(now, claimed->seen))
            ::unlink(QFile::encodeName(path).constData());
    }
    return std::unique_ptr<OutputClaim>();
}

OutputClaim::~OutputClaim()
{
    if (QString::fromUtf8(read_state_file(path_, 4096).value_or(QByteArray())) == text_)
        ::unlink(QFile::encodeName(path_).constData());
}

void OutputClaim::renew()
{
    // Only its own claim: one taken over after this run was thought gone is left alone.
    if (QString::fromUtf8(read_state_file(path_, 4096).value_or(QByteArray())) == text_)
        ::utimensat(AT_FDCWD, QFile::encodeName(path_).constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

}  // namespace mezzanine
