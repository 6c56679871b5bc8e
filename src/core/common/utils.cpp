/*
 * Turns paths, error numbers, texts and ffmpeg's progress lines into what messages and callers
 * need, and opens state files and private folders. read_state_file and open_state_file_to_append
 * both go through open_regular, which checks the file and leaves the reason for a failure in
 * errno. ProgressParser keeps its values from one line to the next; the other functions hold no
 * state between calls.
 */
#include "utils.h"

#include "file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

namespace mezzanine {

QString media_path_argument(const QString& path)
{
    // A name whose bytes are not UTF-8 is handed over as a descriptor of this process's own.
    return QStringLiteral("file:") + openable_path(absolute_name(path.isEmpty() ? QStringLiteral(".") : path));
}

QString system_error_text(int error)
{
    // GNU's strerror_r: std::strerror may share one buffer among threads, and the job's
    // workers say why a file failed. The text is in `buffer` or in the system's own tables.
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

QString without_final_line_break(const QString& text)
{
    return text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text;
}

QString escape_control_characters(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : readable_name(text)) {
        // The numbered escapes cover the remaining C0 controls, DEL and the C1 range, so two hex
        // digits are enough: 0x1b becomes \x1b. A backslash already in the text is left as it is.
        const char16_t code = c.unicode();
        if (code == u'\n')
            escaped += QLatin1String("\\n");
        else if (code == u'\t')
            escaped += QLatin1String("\\t");
        else if (code == u'\r')
            escaped += QLatin1String("\\r");
        else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0))
            escaped += QStringLiteral("\\x%1").arg(int(code), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString last_lines(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    // The final line break belongs to the last line; it does not start an empty one.
    qsizetype line_start = text.endsWith(QLatin1Char('\n')) ? text.size() - 1 : text.size();
    // Each round steps back over one line break. For "a\nb\nc\n" and a count of 2, line_start goes
    // from 5 to 3 to 1, and the text after index 1 is "b\nc\n". The check for line_start > 0
    // matters because lastIndexOf takes a start of -1 as the last character.
    for (int i = 0; i < count; ++i) {
        const qsizetype line_break = line_start > 0 ? text.lastIndexOf(QLatin1Char('\n'), line_start - 1) : -1;
        if (line_break < 0)
            return text;
        line_start = line_break;
    }
    return text.mid(line_start + 1);
}

std::optional<QString> read_text_file(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QString text = QString::fromLocal8Bit(file.readAll());
    // readAll has no failure value of its own, so a read that broke off shows only here.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The pairs go first: with the single "\r" replaced before them, each "\r\n" would become two
    // line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

namespace {

// Opens `path` without following a link or waiting on it; a descriptor of a regular file, or
// -1 with `problem` said (and errno ENOENT kept where there is nothing at the name).
int open_regular(const QString& path, int flags, QString* problem)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO with no one at its other end, and
    // O_NOFOLLOW makes a link at the last part of the path fail with ELOOP. The mode 0600 counts
    // only when `flags` holds O_CREAT.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Kept aside because building the message may change errno, which read_state_file looks at
        // afterwards.
        const int error = errno;
        if (problem)
            *problem = error == ELOOP ? QStringLiteral("'%1' is a symbolic link").arg(path)
                                      : QStringLiteral("'%1': %2").arg(path, system_error_text(error));
        errno = error;
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        if (problem)
            *problem = QStringLiteral("'%1' is not a regular file").arg(path);
        errno = EINVAL;
        return -1;
    }
    // Read and written as a file is, from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::optional<QByteArray> read_state_file(const QString& path, qint64 most, QString* problem)
{
    const int fd = open_regular(path, O_RDONLY, problem);
    if (fd < 0) {
        if (errno == ENOENT && problem)
            problem->clear();
        return std::nullopt;
    }
    QFile file;
    std::optional<QByteArray> content;
    // From a successful open on, the QFile closes `fd`, on the early returns too; when the open
    // fails, `fd` is still this function's to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (problem)
            *problem = QStringLiteral("'%1': %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > most) {
        if (problem)
            *problem = QStringLiteral("'%1' is larger than %2 bytes").arg(path).arg(most);
        return std::nullopt;
    }
    // Read with the limit again, since the file may have grown after its size was taken.
    content = file.read(most);
    return content;
}

int open_state_file_to_append(const QString& path, QString* problem)
{
    return open_regular(path, O_WRONLY | O_APPEND | O_CREAT, problem);
}

std::optional<double> parse_out_time_ms(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    QByteArray value = line.mid(equals + 1);
    const qsizetype second = value.indexOf('=');
    if (second >= 0)
        value.truncate(second);
    bool ok = false;
    const qlonglong microseconds = value.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<double>(microseconds) / 1'000'000.0;
}

double progress_fraction(double position, double duration)
{
    // Written as a negation so that a NaN duration gives 0 as well, like a zero or negative one.
    if (!(duration > 0))
        return 0.0;
    return std::clamp(position / duration, 0.0, 1.0);
}

QString format_clock(double seconds)
{
    // Rounded before it is split, so that 59.6 gives "1:00" and not "0:60"; negative times show as
    // "0:00".
    const qint64 total = std::max<qint64>(0, std::llround(seconds));
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 secs = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

bool ProgressParser::take_line(const QByteArray& line)
{
    if (line.startsWith("out_time_ms=")) {
        // "N/A" before the first output changes nothing.
        if (const auto seconds = parse_out_time_ms(line))
            out_time_ = seconds;
    } else if (line.startsWith("speed=")) {
        QByteArray text = line.mid(6).trimmed();
        if (text.endsWith('x'))
            text.chop(1);
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Unlike the time, a speed that is no number ("N/A") clears the one from before.
        speed_ = ok ? std::optional<double>(value) : std::nullopt;
    } else if (line.startsWith("progress=")) {
        ended_ = line.mid(9).trimmed() == "end";
        return true;
    }
    return false;
}

bool make_private_dir(const QString& dir)
{
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // Filled by walking up from the folder to the first one that exists, each missing one put in
    // front, so that parents are made before children: with /a there, /a/b/c gives /a/b, then
    // /a/b/c.
    QStringList missing;
    for (QString at = path; !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (at == QFileInfo(at).path())
            break;
    }
    for (const QString& each : missing) {
        if (::mkdir(QFile::encodeName(each).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // One made by an earlier version, readable by all, becomes private too.
    return QFileInfo(path).isDir() && ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

}  // namespace mezzanine
