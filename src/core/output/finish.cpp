#include "conversion_steps.h"

#include "encoder_log.h"
#include "naming.h"
#include "quicktime_fields.h"
#include "sidecars.h"
#include "utils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <variant>

namespace mezzanine {

ConversionResult failure(QString cause, bool output_trouble, bool output_lasting)
{
    ConversionResult result;
    result.cause = std::move(cause);
    result.output_trouble = output_trouble;
    result.output_lasting = output_lasting;
    return result;
}

namespace {

// Which of the source's streams a decoder's errors came from, as they name it ("[ac3 @ 0x…]",
// "Error while decoding stream #0:1"): a sound track's codec when all of them are the sound's,
// else nothing (the picture).
std::optional<QString> troubled_sound(const ConversionPlan& plan, const QStringList& errors)
{
    static const QRegularExpression decoder(QStringLiteral(R"(^\[(\w+) @ 0x[0-9a-f]+\])"));
    static const QRegularExpression stream(QStringLiteral(R"(stream #0:(\d+))"));
    std::optional<QString> sound;
    for (const QString& line : errors) {
        const AudioPlan* track = nullptr;
        if (const auto named = decoder.match(line); named.hasMatch() && named.captured(1) != plan.source.codec) {
            const auto found = std::find_if(plan.audio.cbegin(), plan.audio.cend(),
                                            [&](const AudioPlan& each) { return each.source_codec == named.captured(1); });
            track = found == plan.audio.cend() ? nullptr : &*found;
        } else if (const auto numbered = stream.match(line); numbered.hasMatch()) {
            const int index = numbered.captured(1).toInt();
            const auto found = std::find_if(plan.audio.cbegin(), plan.audio.cend(),
                                            [&](const AudioPlan& each) { return each.index == index; });
            track = found == plan.audio.cend() ? nullptr : &*found;
        }
        if (!track)
            return std::nullopt;
        sound = track->source_codec;
    }
    return sound;
}

QString cannot_decode(const QString& source, const ConversionPlan& plan, const QStringList& errors)
{
    if (const auto sound = troubled_sound(plan, errors))
        return Words::tr("ffmpeg cannot decode the sound (%1) of '%2'.").arg(*sound, escape_control_characters(source));
    const QString what = plan.source.profile.isEmpty() ? plan.source.codec
                                                      : QStringLiteral("%1, %2").arg(plan.source.codec, plan.source.profile);
    return Words::tr("ffmpeg cannot decode the video of '%1' (%2).").arg(escape_control_characters(source), what);
}

// What a stopped or failed run leaves: kept under "{name}.incomplete.mov" when it holds a
// stream, else removed. Its path when kept.
std::optional<QString> keep_unfinished(const OutputNames& names)
{
    if (!holds_a_stream(names.work)) {
        QFile::remove(names.work);
        return std::nullopt;
    }
    return move_to_first_free(names.work, names.incomplete).value_or(names.work);
}

// The same for the run's output; true when kept, `result.output_path` then names it.
bool keep_incomplete(const OutputNames& names, ConversionResult& result)
{
    const auto kept = keep_unfinished(names);
    result.output_path = kept.value_or(QString());
    return kept.has_value();
}

// A checked file takes the name chosen for it before ffmpeg started (one number for a clip
// and its proxy), or the first free one when that was taken meanwhile; never replacing.
std::optional<QString> name_finished(const OutputNames& names, QString* error)
{
    if (path_taken(names.finished) || !move_without_replacing(names.work, names.finished, error))
        return move_to_first_free(names.work, names.wanted, error);
    return names.finished;
}

// Once a file has its wanted name, what earlier runs of the same output left stopped half-way
// ("{name}.incomplete.mov", "{name}.incomplete_1.mov", …) is of no more use: it goes, and
// that is said.
void remove_leftovers(const OutputNames& names, const QString& finished, const Report& report)
{
    if (finished != names.wanted)
        return;
    const auto [stem, extension] = split_extension(QFileInfo(names.incomplete).fileName());
    const QRegularExpression leftover(QLatin1Char('^') + QRegularExpression::escape(stem) + QStringLiteral("(_[0-9]+)?")
                                      + QRegularExpression::escape(extension) + QLatin1Char('$'));
    const QDir dir = QFileInfo(names.incomplete).dir();
    // Matched by the expression alone: a name may hold what a wildcard would take as its own.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (leftover.match(name).hasMatch() && !QFileInfo(path).isSymLink() && QFile::remove(path))
            say(report, Level::Note, Words::tr("Removed '%1', which an earlier run stopped half-way.").arg(path));
    }
}

// Stopped after ffmpeg wrote the whole file, while it was checked: kept, and said to be whole
// but unchecked (converting again checks it and gives it its name).
ConversionResult stopped_while_finishing(const ConversionRequest& request, const OutputNames& names, ConversionResult result)
{
    result.status = ToolStatus::Stopped;
    result.output_kept = keep_incomplete(names, result);
    if (result.output_kept)
        say(request.report, Level::Warning,
            Words::tr("Conversion stopped while its output was checked. '%1' holds the whole conversion, unchecked.")
                .arg(result.output_path));
    result.cause = Words::tr("Stopped.");
    return result;
}

// Warnings a finished file earns from its log: parts of other sizes fitted into the first
// one's frame; errors the decoder met on the way (the picture may be damaged).
void warn_from_log(const ConversionPlan& plan, ConversionResult& result)
{
    const QStringList sizes = picture_sizes_in_log(result.log_path, plan.video_index);
    if (sizes.size() > 1)
        result.warnings << Words::tr("the picture changes size (%1); every part is fitted into %2×%3, keeping its shape")
                               .arg(sizes.join(QLatin1String(", ")))
                               .arg(plan.width)
                               .arg(plan.height);
    const QStringList errors = decoder_errors(result.log_path);
    if (const auto sound = troubled_sound(plan, errors))
        result.warnings << Words::tr("ffmpeg met errors decoding the sound (%1); listen to it, the log '%2' has the details")
                               .arg(*sound, result.log_path);
    else if (!plan.copies_video() && !errors.isEmpty())
        result.warnings << Words::tr("ffmpeg met errors decoding the video (%1); check the picture, the log '%2' "
                                          "has the details")
                               .arg(plan.source.profile.isEmpty() ? plan.source.codec
                                                                  : plan.source.codec + QStringLiteral(", ") + plan.source.profile,
                                    result.log_path);
}

}  // namespace

// ffmpeg ended well: the file is checked against the plan, its sidecars are written, and only
// then does it take its finished name.
ConversionResult finish_written(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const QDateTime& source_time, const QTemporaryFile* reference, PictureComparison* comparison,
                                ConversionResult result)
{
    // The picture is compared with the source's while the streams are read back.
    auto picture = std::async(std::launch::async, [&] {
        if (plan.proxy_only || !reference)
            return std::optional<QString>();
        if (comparison)
            return comparison->compare(reference->fileName());
        return picture_mismatch(plan, reference->fileName(), names.work, picture_check_times(plan), request.stop);
    });
    const ProbeResult written = probe_written(names.work, request.stop);
    const std::optional<QString> picture_wrong = picture.get();
    if (written.status == ToolStatus::Stopped)
        return stopped_while_finishing(request, names, std::move(result));  // whole, but unchecked
    const ExpectedOutput& expected = plan.proxy_only ? plan.proxy->expected : plan.expected;
    auto mismatch = written.probe ? output_mismatch(*written.probe, expected)
                                  : std::optional<QString>(Words::tr("Output cannot be read back: ") + written.cause);
    // Then the picture itself, a few frames against the source's.
    if (!mismatch)
        mismatch = picture_wrong;
    if (request.stop && request.stop->stop_requested())
        return stopped_while_finishing(request, names, std::move(result));
    if (mismatch) {
        result.status = ToolStatus::Failed;
        result.output_kept = keep_incomplete(names, result);
        result.cause = result.output_kept ? Words::tr("%1 '%2' is kept.").arg(*mismatch, result.output_path) : *mismatch;
        // No picture came out of a picture that ffmpeg could not read: said as such.
        const QStringList trouble = result.output_kept ? QStringList() : decoder_errors(result.log_path);
        if (!trouble.isEmpty()) {
            result.cause = cannot_decode(request.input_file_path, plan, trouble);
            result.details = trouble;
        }
        return result;
    }
    // ffmpeg states no field order for DNxHR: said in the .mov, as Resolve reads it.
    if (plan.row().edit_file && !plan.stored_field_order.isEmpty()) {
        if (!state_field_order(names.work, plan.stored_field_order))
            say(request.report, Level::Detail, Words::tr("The field order could not be stated in '%1'.").arg(names.work));
        // The file keeps the source's date.
        QFile written_file(names.work);
        if (source_time.isValid() && written_file.open(QIODevice::ReadWrite))
            written_file.setFileTime(source_time, QFileDevice::FileModificationTime);
    }
    // The sidecars come first: a .mov with its finished name always has them.
    ToolStatus sidecars_status = ToolStatus::Completed;
    std::vector<Sidecar> sidecars;
    if (!plan.proxy_only)
        sidecars = write_sidecars(request, plan, names.wanted, result.log_path, result.warnings, &sidecars_status);
    const auto drop_sidecars = [&sidecars] {
        for (Sidecar& sidecar : sidecars)
            QFile::remove(sidecar.file->fileName());
    };
    if (sidecars_status == ToolStatus::Stopped) {
        drop_sidecars();
        return stopped_while_finishing(request, names, std::move(result));
    }
    // In one step that never replaces anything.
    QString move_error;
    const auto finished = name_finished(names, &move_error);
    if (!finished) {
        drop_sidecars();
        result.status = ToolStatus::Failed;
        result.output_path = names.work;
        result.output_kept = true;
        result.cause = Words::tr("Could not name the finished file '%1': %2. It is kept as '%3'.")
                           .arg(names.wanted, move_error, names.work);
        return result;
    }
    result.output_path = *finished;
    result.output_kept = true;
    if (*finished != names.finished)
        say(request.report, Level::Warning, Words::tr("Output file '%1' was taken meanwhile. Wrote '%2'.").arg(names.finished, *finished));
    rename_log(result.log_path, names.finished, *finished);
    remove_leftovers(names, *finished, request.report);
    result.subtitle_paths = finish_sidecars(sidecars, *finished, source_time, result.warnings);
    warn_from_log(plan, result);
    return result;
}

// The proxy beside a clip: checked once the clip took its finished name, and named only when
// its own check passes too. A clip that failed or was stopped leaves its proxy unfinished.
ConversionResult finish_proxy(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                              std::future<ProbeResult> read_back, ConversionResult result)
{
    const auto unfinished = [&] { result.proxy_path = keep_unfinished(names).value_or(QString()); };
    if (result.status != ToolStatus::Completed) {
        unfinished();
        if (!result.proxy_path.isEmpty() && result.status == ToolStatus::Failed)
            result.cause += Words::tr(" Its proxy is kept as '%1'.").arg(result.proxy_path);
        return result;
    }
    const ProbeResult written = read_back.valid() ? read_back.get() : probe_written(names.work, request.stop);
    if (written.status == ToolStatus::Stopped) {
        unfinished();
        result.status = ToolStatus::Stopped;
        result.cause = Words::tr("Stopped.");
        return result;
    }
    const auto mismatch = written.probe ? output_mismatch(*written.probe, plan.proxy->expected)
                                        : std::optional<QString>(Words::tr("Output cannot be read back: ") + written.cause);
    if (!mismatch && !plan.stored_field_order.isEmpty()) {
        state_field_order(names.work, plan.stored_field_order);  // the clip's, as its picture's fields are
        QFile written_file(names.work);
        const QDateTime source_time = QFileInfo(request.input_file_path).lastModified();
        if (source_time.isValid() && written_file.open(QIODevice::ReadWrite))
            written_file.setFileTime(source_time, QFileDevice::FileModificationTime);
    }
    QString move_error;
    const auto finished = mismatch ? std::nullopt : name_finished(names, &move_error);
    if (!finished) {
        unfinished();
        result.status = ToolStatus::Failed;
        result.cause = Words::tr("The proxy is not right: %1 '%2' is finished; its proxy is kept as '%3'.")
                           .arg(mismatch.value_or(move_error), result.output_path, result.proxy_path);
        return result;
    }
    result.proxy_path = *finished;
    remove_leftovers(names, *finished, request.report);
    if (*finished != names.finished)
        say(request.report, Level::Warning, Words::tr("Output file '%1' was taken meanwhile. Wrote '%2'.").arg(names.finished, *finished));
    return result;
}

// The cause of a run that failed, from its log.
QString failed_cause(const ConversionRequest& request, const ConversionPlan& plan, const QString& kept, ConversionResult& result,
                     const ToolOutcome& outcome)
{
    result.details = report_ffmpeg_failure(outcome, result.log_path, request.report);
    const auto log = result.log_path.isEmpty() ? std::nullopt : read_text_file(result.log_path);
    const QStringList trouble = result.output_kept ? QStringList() : decoder_errors(result.log_path);
    if (!trouble.isEmpty()) {
        result.details = trouble;
        return cannot_decode(request.input_file_path, plan, trouble) + kept;
    }
    if (log && log->contains(QLatin1String("No space left on device")))
        return Words::tr("No space left on device in '%1'.%2").arg(request.output_dir, kept);
    if (result.log_path.isEmpty() || result.details.isEmpty())
        return Words::tr("Conversion failed.%1").arg(kept);
    if (const QString said = ffmpeg_error_line(result.log_path); !said.isEmpty())
        return Words::tr("Conversion failed: %1. Check %2 for details.%3")
            .arg(escape_control_characters(said), result.log_path, kept);
    return Words::tr("Conversion failed. Check %1 for details.%2").arg(result.log_path, kept);
}

// A stopped or failed run keeps its playable part under a name that says so; a file that
// holds no stream is no file worth keeping.
ConversionResult end_unfinished(const ConversionRequest& request, const ConversionPlan& plan, const OutputNames& names,
                                const Encoding& encoding, ConversionResult result)
{
    const qint64 partial_size = QFileInfo(names.work).size();
    result.output_kept = keep_incomplete(names, result);
    const QString kept = result.output_kept
                             ? Words::tr(" What was converted until then is kept in '%1'.").arg(result.output_path)
                             : partial_size > 0 ? Words::tr(" The partial file held no stream and was removed.")
                                                : QString();
    if (encoding.disk_full || encoding.stalled) {
        result.status = ToolStatus::Failed;
        result.output_trouble = encoding.disk_full;
        if (encoding.outcome.abandoned)
            result.cause = Words::tr("'%1' stopped answering (a stalled disk or network mount?).%2")
                               .arg(escape_control_characters(request.input_file_path), kept);
        else if (encoding.disk_full && result.output_kept)
            result.cause = Words::tr("Stopped: the disk '%1' is nearly full; '%2' holds the first %3.")
                               .arg(request.output_dir, result.output_path, encoding.held());
        else if (encoding.disk_full)
            result.cause = Words::tr("Stopped: the disk '%1' is nearly full.%2").arg(request.output_dir, kept);
        else
            result.cause = Words::tr("ffmpeg did no work for %1 s: a stalled disk or network mount?%2")
                               .arg(request.idle_limit.count() / 1000)
                               .arg(kept);
        return result;
    }
    switch (encoding.outcome.status) {
    case ToolStatus::Completed:
        break;
    case ToolStatus::Failed:
    case ToolStatus::TimedOut:
        result.cause = failed_cause(request, plan, kept, result, encoding.outcome);
        break;
    case ToolStatus::NotFound:
        if (!result.log_path.isEmpty())
            QFile::remove(result.log_path);
        result.log_path.clear();
        result.cause = Words::tr("FFmpeg not found. Please ensure FFmpeg is installed and in your PATH.");
        break;
    case ToolStatus::Stopped:
        if (result.output_kept)
            say(request.report, Level::Warning,
                Words::tr("Conversion stopped. '%1' holds the first %2.").arg(result.output_path, encoding.held()));
        else if (partial_size > 0)
            say(request.report, Level::Warning, Words::tr("Conversion stopped. The partial file held no stream and was removed."));
        else
            say(request.report, Level::Warning, Words::tr("Conversion stopped before anything was written."));
        result.cause = Words::tr("Stopped.");
        break;
    }
    return result;
}

}  // namespace mezzanine
