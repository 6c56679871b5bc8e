/*
 * Looks after output files around a conversion: their names while in work, what ended runs left
 * behind, the room on the disk, and whether a written file matches its plan. Locks tie these
 * together: a writer holds a flock on its work file, and recovery touches only files and download
 * folders whose lock it can take itself. DiskWatch keeps its timer, last free space and write rate
 * from one call to the next, so one object has to follow one run. Most checks return a sentence
 * for the user, or nothing when all is well.
 */
#include "output_files.h"

#include "targets.h"

#include "config.h"
#include "naming.h"
#include "utils.h"
#include "translations.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <vector>

#include <sys/file.h>

namespace mezzanine {

// An empty file, or one that is not there (its size reads as 0), is answered without starting a
// probe. A file that can be probed but has only sound counts as holding no stream.
bool holds_a_stream(const QString& path)
{
    if (QFileInfo(path).size() == 0)
        return false;
    const ProbeResult probed = probe_written(path);
    return probed.probe && chosen_video_stream(*probed.probe).has_value();
}

namespace {

// The extension for what a file holds, by its container as ffprobe read it: a live
// recording's partial file is named for what it will be remuxed into (".mp4") but holds the
// stream's own MPEG-TS. `named`, the extension its name has, where the two agree.
QString extension_of_content(const ProbeResult& probed, const QString& named)
{
    // ffprobe gives the container as a list of names, such as "matroska,webm" or
    // "mov,mp4,m4a,3gp,3g2,mj2", so two of the tests below compare only its start. When the probe
    // failed the string is empty, no test matches, and `named` is returned.
    const QString format = probed.probe ? probed.probe->document.value(QLatin1String("format")).toObject()
                                              .value(QLatin1String("format_name")).toString()
                                        : QString();
    const QString lower = named.toLower();
    if (format == QLatin1String("mpegts"))
        return QStringLiteral(".ts");
    // ".webm" stays ".webm", but Matroska content under a name in ".mp4" gets ".mkv".
    if (format.startsWith(QLatin1String("matroska")))
        return lower == QLatin1String(".webm") || lower == QLatin1String(".mkv") ? named : QStringLiteral(".mkv");
    if (format.startsWith(QLatin1String("mov,mp4")))
        return lower == QLatin1String(".mp4") || lower == QLatin1String(".mov") || lower == QLatin1String(".m4v") ? named
                                                                                                                : QStringLiteral(".mp4");
    if (format == QLatin1String("flv"))
        return QStringLiteral(".flv");
    return named;
}

}  // namespace

// "/out/a.mov" becomes "/out/.a.mov.part", in the same folder, so the later move to the finished
// name is a rename within one file system. recover_stale_work_files() takes this form apart again;
// the two must change together.
QString work_name_of(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return path.left(path.size() - name.size()) + QLatin1Char('.') + name + QLatin1String(".part");
}

// The lock belongs to the open file, so the caller has to keep `file` open for as long as it
// writes; the kernel drops the lock once the last descriptor for it is closed, even after a crash.
// LOCK_NB makes the call return at once instead of waiting.
void lock_work_file(const QFile& file) { ::flock(file.handle(), LOCK_EX | LOCK_NB); }

// The pattern is tied to the end of the name only, since the front is the clip's own title. For a
// form whose suffix is "S", "clipS.log" and "clipS.incomplete_2.log" match. prune_logs() deletes
// on the strength of this answer, so loosening the pattern widens what may be removed.
bool is_conversion_log_name(const QString& name)
{
    static const QRegularExpression ours = [] {
        QStringList suffixes;
        for (const OutputForm& form : output_forms())
            suffixes << QRegularExpression::escape(form.suffix);
        suffixes.removeDuplicates();
        return QRegularExpression(QStringLiteral("(%1)(\\.incomplete)?(_\\d+)*\\.log$").arg(suffixes.join(QLatin1Char('|'))));
    }();
    return ours.match(name).hasMatch();
}

QList<StaleWork> recover_stale_work_files(const QString& dir, const std::function<bool(const QString& finished)>& held_elsewhere)
{
    QList<StaleWork> said;
    const QDir folder(dir.isEmpty() ? QStringLiteral(".") : dir);
    // The work names begin with a dot, so without QDir::Hidden none would be listed.
    const QFileInfoList parts = folder.entryInfoList({QStringLiteral(".*.part")},
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& part : parts) {
        // `file` stays open until the end of this turn, and the lock with it, so a second run
        // starting now skips this file instead of recovering it too.
        QFile file(part.filePath());
        // A writer that lives holds the lock; one that is gone left the file to us.
        if (!file.open(QIODevice::ReadOnly) || ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // ".{finished name}.part"
        const QString finished = folder.filePath(part.fileName().mid(1).chopped(5));
        // A lock taken here does not settle the matter alone: the caller may know of another
        // holder of the finished name, and then the work file stays as it is.
        if (held_elsewhere && held_elsewhere(finished))
            continue;
        // `stem` still holds the folder: "/out/a.mov" gives "/out/a" and ".mov", and the kept file
        // is "/out/a.incomplete.mov" when that name is free.
        const auto [stem, extension] = split_extension(finished);
        const bool media = extension == QLatin1String(".mov") || extension == QLatin1String(".mp4");
        if (media && holds_a_stream(part.filePath())) {
            if (const auto kept = move_to_first_free(part.filePath(), stem + QLatin1String(".incomplete") + extension)) {
                said << StaleWork{finished, Words::tr("an earlier run ended before '%1' was finished; what it wrote is kept as '%2'")
                                                .arg(escape_control_characters(QFileInfo(finished).fileName()),
                                                     escape_control_characters(QFileInfo(*kept).fileName()))};
                continue;
            }
        }
        QFile::remove(part.filePath());
        said << StaleWork{finished, Words::tr("an earlier run ended before '%1' was finished; its unplayable work file was removed")
                                        .arg(escape_control_characters(QFileInfo(finished).fileName()))};
    }
    // Downloads that an ended run left: yt-dlp's partial files, of no use to anyone.
    const QFileInfoList downloads = folder.entryInfoList({QStringLiteral(".mezzanine-download-*")},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& download : downloads) {
        // The lock is a file inside the download folder. A folder where it is absent or cannot be
        // opened is left alone, since nothing then tells whether its download still runs.
        QFile lock(QDir(download.filePath()).filePath(QLatin1String(DOWNLOAD_LOCK_NAME)));
        if (!lock.open(QIODevice::ReadOnly) || ::flock(lock.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // What was fetched and plays (a live recording above all, which cannot be fetched
        // again) is kept beside the outputs, as a stopped encode is: "{title}.incomplete.{ext}".
        for (const QFileInfo& piece : QDir(download.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            if (piece.fileName() == QLatin1String(DOWNLOAD_LOCK_NAME) || piece.size() == 0)
                continue;
            const ProbeResult probed = probe_written(piece.filePath());
            if (!probed.probe || !chosen_video_stream(*probed.probe))
                continue;
            // Takes yt-dlp's endings off the title: "talk.f137.mp4.part" gives the stem "talk" and
            // the extension ".mp4", and "talk.mp4.part-Frag3" gives the same. Dots within a title
            // survive: "My.Talk.mp4" keeps "My.Talk".
            static const QRegularExpression partial(QStringLiteral(R"((\.f[0-9A-Za-z_-]+)?(\.[0-9A-Za-z]+)(\.part(-Frag[0-9]+)?)?$)"));
            const auto match = partial.match(piece.fileName());
            const QString stem = match.hasMatch() ? piece.fileName().left(match.capturedStart()) : piece.completeBaseName();
            // The captured extension is only a proposal; the probed container has the last word.
            const QString extension = extension_of_content(probed, match.hasMatch() ? match.captured(2) : QStringLiteral(".mp4"));
            if (const auto kept = move_to_first_free(piece.filePath(), folder.filePath(stem + QLatin1String(".incomplete") + extension)))
                said << StaleWork{QString(), Words::tr("an earlier run ended during a download; what it fetched plays and is kept "
                                                       "as '%1'")
                                                 .arg(escape_control_characters(QFileInfo(*kept).fileName()))};
        }
        // Last of all, because the pieces worth keeping have to be moved out before the folder
        // goes with everything in it.
        if (QDir(download.filePath()).removeRecursively())
            said << StaleWork{QString(), Words::tr("an earlier run ended during a download; its partial files in '%1' were removed")
                                             .arg(escape_control_characters(download.fileName()))};
    }
    return said;
}

// The projection plus 2 %, plus a fixed reserve: 50 GB projected asks for 51 GB and the reserve.
// DiskWatch::nearly_full() takes the reserve off again to get the margin alone, so both rely on
// this sum.
qint64 room_needed(qint64 projected_bytes) { return projected_bytes + projected_bytes / 50 + config::DISK_RESERVE_BYTES; }

void prune_logs()
{
    const QString dir = config::log_directory();
    if (dir.isEmpty())
        return;
    // Only the logs this program writes, named after their outputs; never a link (it may
    // lead to another program's file) and nothing else that lies there.
    // Sorted on times read once each: QDir::Time compares local times, and every comparison
    // converts both (a look at /etc/localtime each), thousands for a full folder.
    std::vector<std::pair<qint64, QString>> logs;
    for (const QFileInfo& entry : QDir(dir).entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks)) {
        if (is_conversion_log_name(entry.fileName()))
            logs.emplace_back(entry.lastModified().toMSecsSinceEpoch(), entry.filePath());
    }
    std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });  // newest first
    const qint64 oldest_kept = QDateTime::currentDateTime().addDays(-config::LOG_MAX_AGE_DAYS).toMSecsSinceEpoch();
    // With the newest first, `i` is the number of newer logs, so a log goes when enough newer ones
    // exist or when it is past the age limit, whichever comes first.
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (i >= std::size_t(config::LOG_MAX_COUNT) || logs[i].first < oldest_kept)
            QFile::remove(logs[i].second);
    }
}

std::optional<QString> output_dir_problem(const QString& output_dir)
{
    // An empty name stands for the current folder, here and in output_dir_trouble_lasts().
    const QFileInfo dir_info(output_dir.isEmpty() ? QStringLiteral(".") : output_dir);
    if (!dir_info.isDir())
        return Words::tr("Output directory '%1' does not exist or is not a directory.").arg(output_dir);
    // On a folder the execute right is the right to enter it; without it no file can be created
    // there even when the folder is writable.
    if (!dir_info.isWritable() || !dir_info.isExecutable())
        return Words::tr("Output directory '%1' is not writable.").arg(output_dir);
    return std::nullopt;
}

bool output_dir_trouble_lasts(const QString& output_dir)
{
    // exists() follows links, so a link whose target is gone needs the second test: it counts as
    // lasting trouble, while a path with nothing at all there does not.
    const QFileInfo dir_info(output_dir.isEmpty() ? QStringLiteral(".") : output_dir);
    if (!dir_info.exists() && !dir_info.isSymLink())
        return false;
    return !dir_info.isDir() || !dir_info.isWritable() || !dir_info.isExecutable();
}

// Only answers; the timer is restarted in nearly_full(). Before the first look the timer is not
// valid, and the answer is yes.
bool DiskWatch::time_to_look()
{
    if (since_look_.isValid() && since_look_.elapsed() < 100)
        return false;
    return true;
}

// Cheap enough to call on every progress report: within 100 ms of the last look it says no without
// asking the disk. With a projection it asks whether the rest of the file still fits; without one,
// or once the file has outgrown it, it goes by how fast free space has been falling.
bool DiskWatch::nearly_full(qint64 written)
{
    if (!time_to_look())
        return false;
    // At least 0.1 in either case, as time_to_look() let the call through, so the division below
    // never meets zero.
    const double seconds = since_look_.isValid() ? since_look_.restart() / 1000.0 : 0.1;
    if (!since_look_.isValid())
        since_look_.start();
    const qint64 free = free_space_in(dir_);
    // Unknown free space is no reason to end a run; the last known figure is kept for the next
    // look.
    if (free < 0)
        return false;
    // Measured on the disk, so other programs' writing counts too. The rate rises at once and
    // falls by half a look at most: 50 MB gone in 0.5 s gives 100 MB/s, and 10 MB in the next 0.5
    // s gives 50, not 20. A look where free space did not shrink leaves it unchanged.
    if (last_free_ >= 0 && free < last_free_)
        write_rate_ = std::max(write_rate_ * 0.5, double(last_free_ - free) / seconds);
    last_free_ = free;
    // The projection with the margin the room check gave it: a file a little longer than
    // projected (its index, the sound's last block) is still within it.
    const qint64 still_to_write = projected_ ? room_needed(*projected_) - config::DISK_RESERVE_BYTES - written : 0;
    // With 100 GB projected and 40 GB written, 62 GB are still to come, and the disk counts as
    // nearly full once less than that plus the reserve is free.
    if (still_to_write > 0)
        return free < config::DISK_RESERVE_BYTES + still_to_write;
    // Half a second of writing at the measured rate on top of the reserve: 50 MB at 100 MB/s.
    return double(free) < double(config::DISK_RESERVE_BYTES) + write_rate_ * 0.5;
}

qint64 free_space_in(const QString& dir)
{
    const QStorageInfo storage(dir);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// Half a second up to 25 s of source, 2 % beyond that: 1.2 s for a minute.
double duration_tolerance(double source_seconds) { return std::max(0.5, 0.02 * source_seconds); }

// Returns the first difference found, so the order decides what the user is told: the picture's
// format, then the sound tracks, the frame rate, and the lengths last.
std::optional<QString> output_mismatch(const MediaProbe& output, const ExpectedOutput& expected)
{
    const auto video = chosen_video_stream(output);
    // ffprobe names the codec of DNxHR "dnxhd", hence the special wording.
    if (!video || video->value(QLatin1String("codec_name")).toString() != expected.video_codec)
        return expected.video_codec == QLatin1String("dnxhd")
                   ? Words::tr("Output holds no DNxHR video stream.")
                   : Words::tr("Output holds no %1 video stream.").arg(expected.video_codec);
    const QString got_profile = video->value(QLatin1String("profile")).toString();
    if (!expected.profile.isEmpty() && got_profile != expected.profile)
        return Words::tr("Output has the profile %1; %2 was chosen.").arg(got_profile, expected.profile);
    const QString pix_fmt = video->value(QLatin1String("pix_fmt")).toString();
    if (pix_fmt != expected.pix_fmt)
        return Words::tr("Output has the pixel format %1; %2 was chosen.").arg(pix_fmt, expected.pix_fmt);
    const int width = video->value(QLatin1String("width")).toInt();
    const int height = video->value(QLatin1String("height")).toInt();
    if (width != expected.width || height != expected.height)
        return Words::tr("Output is %1×%2; %3×%4 was expected.").arg(width).arg(height).arg(expected.width).arg(expected.height);
    const QList<QJsonObject> tracks = audio_streams(output);
    // The count is settled before the loop, which pairs the tracks with the expected codecs by
    // position.
    if (tracks.size() != expected.audio_tracks())
        return (tracks.size() == 1 ? Words::tr("Output has 1 audio track; the source has %1.").arg(expected.audio_tracks())
                                   : Words::tr("Output has %1 audio tracks; the source has %2.")
                                         .arg(tracks.size())
                                         .arg(expected.audio_tracks()));
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        const QString codec = tracks[i].value(QLatin1String("codec_name")).toString();
        if (codec != expected.audio_codecs[i])
            return Words::tr("Output's audio track %1 is %2; %3 was chosen.").arg(i + 1).arg(codec, expected.audio_codecs[i]);
    }
    if (expected.frame_rate) {
        // A rate that cannot be read becomes 0 and so fails. The 1 % allowed takes 24 for 23.976,
        // but not 25 for 24.
        const double rate = frame_rate_of(video->value(QLatin1String("avg_frame_rate")).toString()).value_or(0.0);
        if (std::abs(rate - *expected.frame_rate) > 0.01 * *expected.frame_rate)
            return Words::tr("Output runs at %1 fps; %2 fps was chosen.")
                .arg(rate_name(rate), rate_name(*expected.frame_rate));
    }
    // Each stream against its own length in the source, then the whole.
    const auto too_far = [&expected](const QJsonObject& stream, const std::optional<double>& wanted) -> std::optional<double> {
        bool ok = false;
        const double length = stream.value(QLatin1String("duration")).toString().toDouble(&ok);
        // A stream that states no length, or one with no known length in the source, is not judged
        // here.
        if (!wanted || !(*wanted > 0) || !ok)
            return std::nullopt;
        if (expected.longer_allowed && length > *wanted)
            return std::nullopt;
        if (std::abs(length - *wanted) > duration_tolerance(*wanted))
            return length;
        return std::nullopt;
    };
    if (const auto length = too_far(*video, expected.video_duration))
        return Words::tr("Output's video is %1 s long; the source's is %2 s.")
            .arg(*length, 0, 'f', 1)
            .arg(*expected.video_duration, 0, 'f', 1);
    for (qsizetype i = 0; i < tracks.size() && i < expected.audio_durations.size(); ++i) {
        if (const auto length = too_far(tracks[i], expected.audio_durations[i]))
            return Words::tr("Output's audio track %1 is %2 s long; the source's is %3 s.")
                .arg(i + 1)
                .arg(*length, 0, 'f', 1)
                .arg(*expected.audio_durations[i], 0, 'f', 1);
    }
    if (expected.duration && *expected.duration > 0) {
        // Unlike a stream's, a missing length of the whole file is not passed over: it reads as 0,
        // which fails against an expected length above half a second.
        const double length = output.document.value(QLatin1String("format")).toObject()
                                  .value(QLatin1String("duration")).toString().toDouble();
        if (std::abs(length - *expected.duration) > duration_tolerance(*expected.duration)
            && !(expected.longer_allowed && length > *expected.duration))
            return Words::tr("Output is %1 s long; the source is %2 s.")
                .arg(length, 0, 'f', 1)
                .arg(*expected.duration, 0, 'f', 1);
    }
    return std::nullopt;
}

// The limit is in bytes of UTF-8 and covers the file name alone, not the folder. With 20 bytes
// allowed and the tail ".mov", 5 are held back for a counter and 11 remain for the stem, fewer
// characters when some are accented. A name without the expected tail is returned unchanged.
QString fit_name_length(const QString& path, const QString& kept_tail, int max_bytes)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString dir = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    if (!name.endsWith(kept_tail))
        return path;
    QString stem = name.chopped(kept_tail.size());
    constexpr int counter_room = 5;  // "_NNNN"
    // Stops at an empty stem, so a tail longer than the limit is still returned whole.
    while (!stem.isEmpty() && (stem + kept_tail).toUtf8().size() + counter_room > max_bytes) {
        stem.chop(1);
        // Never split a character that takes two UTF-16 units.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return dir + stem + kept_tail;
}

}  // namespace mezzanine
