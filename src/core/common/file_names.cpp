/*
 * Converts file names between raw bytes and text without losing bytes that are not UTF-8, and
 * gives such files a path that Qt and child processes can open. The conversions and the two
 * escaped forms all rest on the same test for a kept byte, and names without one take a short way
 * out. openable_path fills a process-wide table of descriptors, which with_paths_shown reads to
 * put the real names back; one mutex guards it for both.
 */
#include "file_names.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mezzanine {
namespace {

// The low eight bits of a code are the byte itself: 0xdc80 stands for 0x80, 0xdcff for 0xff. Bytes
// below 0x80 are ASCII and never need keeping.
constexpr char16_t KEPT_FIRST = 0xdc80;
constexpr char16_t KEPT_LAST = 0xdcff;

// How many bytes the UTF-8 character at `at` takes: 0 where none starts there (a stray
// continuation byte, a cut or an overlong sequence, an encoded surrogate, past U+10FFFF).
qsizetype utf8_length(const QByteArray& bytes, qsizetype at)
{
    // Past the end this reads 0, which is no continuation byte, so a sequence cut off by the end
    // of the name fails the test below.
    const auto byte = [&](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : quint8(0); };
    const quint8 lead = byte(at);
    if (lead < 0x80)
        return 1;
    const qsizetype length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
    }
    // Without the 0xed case, the bytes ed b2 80 would decode to U+DC80 and be mistaken for a kept
    // byte 0x80.
    const quint8 second = byte(at + 1);
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0) || (lead == 0xf0 && second < 0x90)
        || (lead == 0xf4 && second >= 0x90))
        return 0;
    return length;
}

// A kept byte: a lone low surrogate of the kept range (one that follows a high surrogate is
// the second half of a character).
bool kept_byte_at(const QString& text, qsizetype i)
{
    // U+1F480 is stored as d83d dc80, and its second half lies in the kept range; the look at the
    // unit before tells it from a kept byte.
    const char16_t code = text.at(i).unicode();
    return code >= KEPT_FIRST && code <= KEPT_LAST && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

QString with_kept_bytes_as(const QString& name, QLatin1StringView form, bool upper)
{
    if (!holds_raw_bytes(name))
        return name;
    QString text;
    text.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (kept_byte_at(name, i)) {
            const QString digits = QString::number(name.at(i).unicode() & 0xff, 16);
            text += form + (upper ? digits.toUpper() : digits).rightJustified(2, QLatin1Char('0'));
        } else {
            text += name.at(i);
        }
    }
    return text;
}

// An open file and its identity when opened; a descriptor of -1 means none is held.
struct Held {
    int descriptor = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex held_mutex;
// Keyed by the name's raw bytes; entries are not removed.
QHash<QByteArray, Held> held;

}  // namespace

QString name_from_bytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = utf8_length(bytes, i);
        if (length > 0) {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            // Byte 0xe9 becomes 0xdc80 - 0x80 + 0xe9 = 0xdce9. Only one byte is passed over, since
            // the next may start a valid character.
            text += QChar(char16_t(KEPT_FIRST - 0x80 + quint8(bytes[i])));
            ++i;
        }
    }
    return text;
}

QByteArray bytes_of_name(const QString& name)
{
    if (!holds_raw_bytes(name))
        return name.toUtf8();
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0;  // where the text not yet added begins
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (kept_byte_at(name, i)) {
            // Kept bytes are cut out before encoding because toUtf8() cannot encode a lone
            // surrogate. Encoding whole runs keeps surrogate pairs together.
            bytes += QStringView(name).mid(run, i - run).toUtf8();
            bytes += char(name.at(i).unicode() & 0xff);
            run = i + 1;
        }
    }
    bytes += QStringView(name).mid(run).toUtf8();
    return bytes;
}

bool holds_raw_bytes(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (kept_byte_at(name, i))
            return true;
    }
    return false;
}

QString openable_path(const QString& path)
{
    if (!holds_raw_bytes(path))
        return path;
    const QByteArray bytes = bytes_of_name(path);
    const QString own = QStringLiteral("/proc/%1/fd/").arg(::getpid());
    std::lock_guard lock(held_mutex);
    Held& file = held[bytes];
    struct stat now {};
    // Entries under fd are numbers, so "none" can never exist there.
    if (::stat(bytes.constData(), &now) != 0) {
        // Nothing stands at the name: neither does anything at the path given for it.
        return own + QStringLiteral("none");
    }
    // While the descriptor is open its inode number cannot be reused, so an equal device and inode
    // mean the same file.
    if (file.descriptor < 0 || file.device != now.st_dev || file.inode != now.st_ino) {
        if (file.descriptor >= 0)
            ::close(file.descriptor);
        // O_PATH needs no read permission on the file itself. Children do not inherit the
        // descriptor; they reach it through this process's /proc folder, which is why the path
        // holds the pid and not "self".
        file.descriptor = ::open(bytes.constData(), O_PATH | O_CLOEXEC);
        struct stat opened {};
        if (file.descriptor < 0 || ::fstat(file.descriptor, &opened) != 0)
            return own + QStringLiteral("none");
        // Taken from the opened file, since the name may have changed hands after the stat above.
        file.device = opened.st_dev;
        file.inode = opened.st_ino;
    }
    return own + QString::number(file.descriptor);
}

QString with_paths_shown(const QString& text)
{
    const QString own = QStringLiteral("/proc/%1/fd/").arg(::getpid());
    if (!text.contains(own))
        return text;
    QString shown = text;
    std::lock_guard lock(held_mutex);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it->descriptor < 0)
            continue;
        // "/proc/{pid}/fd/12" and not the start of "/proc/{pid}/fd/123".
        const QRegularExpression stand_in(QRegularExpression::escape(own + QString::number(it->descriptor)) + QStringLiteral("(?!\\d)"));
        // Kept bytes come back as surrogates, so the result still needs readable_name before it is
        // printed.
        shown.replace(stand_in, name_from_bytes(it.key()));
    }
    return shown;
}

QString absolute_name(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    // Links are not followed: from /home/u, "x/../a.mov" gives /home/u/a.mov even if x is a link
    // or missing.
    return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + path);
}

QString canonical_path(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // realpath allocates the result, so it must be freed once copied.
    char* resolved = ::realpath(bytes_of_name(path).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString canonical = name_from_bytes(QByteArray(resolved));
    std::free(resolved);
    return canonical;
}

QString readable_name(const QString& name) { return with_kept_bytes_as(name, QLatin1StringView("\\x"), false); }

QString writable_name(const QString& name) { return with_kept_bytes_as(name, QLatin1StringView("%"), true); }

}  // namespace mezzanine
