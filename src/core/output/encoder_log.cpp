#include "encoder_log.h"

#include "config.h"
#include "naming.h"
#include "utils.h"
#include "translations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace mezzanine {

// The encoder log's last ten lines, stripped, as the failure's details; said too.
QStringList report_ffmpeg_failure(const ToolOutcome& outcome, const QString& log_path, const Report& report)
{
    say(report, Level::Detail, Words::tr("Error during FFmpeg conversion: ") + outcome.description);
    QString error;
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path, &error);
    if (!log) {
        if (!log_path.isEmpty())
            say(report, Level::Detail, Words::tr("Could not read FFmpeg log file: ") + error);
        return {};
    }
    if (log->trimmed().isEmpty())
        return {};
    say(report, Level::Detail, Words::tr("Check %1 for details.").arg(log_path));
    QStringList tail;
    const QStringList lines = last_lines(*log, 10).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The piece after a final line break is not a line.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        tail << lines[i].trimmed();
    }
    say(report, Level::Detail, Words::tr("Last 10 lines of FFmpeg log:"));
    for (const QString& line : tail)
        say(report, Level::Detail, line);
    return tail;
}

// The lines of an encoder log in which the decoder says it could not read the picture.
QStringList decoder_errors(const QString& log_path)
{
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log)
        return {};
    static const QRegularExpression trouble(
        QStringLiteral("Error while decoding|decode_slice_header error|non-existing PPS|no frame!|error while decoding MB|"
                       "Error submitting packet to decoder|Decoder .* not found|Unsupported .*(profile|bit depth|format)|"
                       "Could not find codec parameters|Invalid data found when processing input"));
    QStringList lines;
    for (const QString& line : log->split(QLatin1Char('\n'))) {
        if (trouble.match(line).hasMatch() && !lines.contains(line.trimmed()))
            lines << line.trimmed();
    }
    return lines.mid(0, 10);
}

namespace {

// A line of ffmpeg's that tells an error.
const QRegularExpression& error_words()
{
    static const QRegularExpression error(
        QStringLiteral("No such file or directory|Permission denied|Input/output error|Invalid argument|"
                       "Operation not permitted|Is a directory|Read-only file system|Too many open files|"
                       "[Ee]rror|Invalid data|[Ff]ailed|not found|[Uu]nable to|[Cc]annot|[Cc]ould not"));
    return error;
}

}  // namespace

QString ffmpeg_error_line(const QString& log_path)
{
    const QRegularExpression& error = error_words();
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log)
        return {};
    static const QRegularExpression context(QStringLiteral(R"(^\[[^\]]* @ 0x[0-9a-f]+\]\s*)"));
    const QStringList lines = log->split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        // Its own last words say only that it failed.
        if (line.isEmpty() || line == QLatin1String("Conversion failed!") || line.startsWith(QLatin1String("frame=")))
            continue;
        if (error.match(line).hasMatch()) {
            QString said = QString(line).remove(context);
            while (said.endsWith(QLatin1Char('.')))
                said.chop(1);
            return said;
        }
    }
    return {};
}

bool ended_on_signal(const QString& log_path)
{
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log)
        return false;
    // Its last words.
    const QString tail = log->trimmed();
    const QString last = tail.mid(tail.lastIndexOf(QLatin1Char('\n')) + 1).trimmed();
    return last.startsWith(QLatin1String("Exiting normally, received signal "));
}

bool only_unfed_output_failed(const QString& log_path, int output_index, int outputs)
{
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log || !log->contains(QLatin1String("Could not open encoder before EOF")))
        return false;
    static const QRegularExpression no_space(QStringLiteral("No space left on device"));
    const QString unfed_stream = QStringLiteral("[vost#%1:").arg(output_index);
    const QString unfed_output = QStringLiteral("[out#%1/").arg(output_index);
    for (const QString& line : log->split(QLatin1Char('\n'))) {
        const QString said = line.trimmed();
        if (said == QLatin1String("Conversion failed!") || said.startsWith(unfed_stream) || said.startsWith(unfed_output))
            continue;
        if (error_words().match(said).hasMatch() || no_space.match(said).hasMatch())
            return false;
    }
    // Each of the others was written to its end: ffmpeg sums each up as it closes it.
    for (int output = 0; output < outputs; ++output) {
        if (output != output_index
            && !QRegularExpression(QStringLiteral("^\\[out#%1/[^\\]]*\\] video:.*muxing overhead").arg(output),
                                   QRegularExpression::MultilineOption)
                    .match(*log)
                    .hasMatch())
            return false;
    }
    return true;
}

// The picture sizes, in order, that ffmpeg's filters were set up for ("1280×720"): more than
// one when the stream changes size on the way. Only a verbose log tells them; ffmpeg 7
// numbers a stream's own graph (-vf) -1.
QStringList picture_sizes_in_log(const QString& log_path, int video_index)
{
    const auto log = log_path.isEmpty() ? std::nullopt : read_text_file(log_path);
    if (!log)
        return {};
    const QRegularExpression configured(QStringLiteral("^\\[graph -?\\d+ input from stream 0:%1 @ [^\\]]+\\] w:(\\d+) h:(\\d+) ")
                                            .arg(video_index),
                                        QRegularExpression::MultilineOption);
    QStringList sizes;
    for (auto it = configured.globalMatch(*log); it.hasNext();) {
        const auto match = it.next();
        const QString size = match.captured(1) + QStringLiteral("×") + match.captured(2);
        if (!sizes.contains(size))
            sizes << size;
    }
    return sizes;
}

// A log of this conversion's own, named after its output, in the log directory; where
// that cannot be written, in a per-user temporary place. Empty when neither works: the
// conversion then runs without one, and `note` says so (as it says where a log went).
QString claim_log(const QString& output_path, QString* note)
{
    const QString stem = split_extension(QFileInfo(output_path).fileName()).first;
    QString error;
    for (int place = 0; place < 2; ++place) {
        const QString dir = place == 0 ? config::log_directory() : config::fallback_log_directory();
        if (dir.isEmpty() || !make_private_dir(dir))
            continue;
        if (const auto path = claim_new_file(QDir(dir).filePath(stem + QLatin1String(".log")), &error)) {
            // It names the user's files and what is in them: the user's alone.
            QFile::setPermissions(*path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (dir != config::log_directory())
                *note = Words::tr("the log directory '%1' cannot be written; this conversion's log is '%2'")
                            .arg(config::log_directory(), *path);
            return *path;
        }
    }
    *note = Words::tr("no log could be written (in '%1' or a temporary place); converting without one")
                .arg(config::log_directory());
    return QString();
}

// The log follows its output when the finished file took another name than planned.
void rename_log(QString& log_path, const QString& intended, const QString& finished)
{
    if (log_path.isEmpty() || finished == intended)
        return;
    const QString stem = split_extension(QFileInfo(finished).fileName()).first;
    if (const auto moved = move_to_first_free(log_path, QFileInfo(log_path).dir().filePath(stem + QLatin1String(".log"))))
        log_path = *moved;
}

}  // namespace mezzanine
