#include "ffmpeg_arguments.h"

#include "config.h"
#include "utils.h"
#include "looks.h"
#include "naming.h"
#include "picture_check.h"

#include <cmath>

namespace mezzanine {
namespace {

// The rate forced on a variable source, and a colour description where the source gives none
// (or the tone map made a new one): the clip's and its proxy's alike.
QStringList rate_and_colour(const ConversionPlan& plan)
{
    QStringList arguments;
    if (plan.timing.constant_rate)
        arguments << QStringLiteral("-fps_mode") << QStringLiteral("cfr") << QStringLiteral("-r") << plan.timing.constant_rate->text();
    if (!plan.colour.primaries.isEmpty())
        arguments << QStringLiteral("-color_primaries") << plan.colour.primaries << QStringLiteral("-color_trc")
                  << plan.colour.transfer << QStringLiteral("-colorspace") << plan.colour.matrix;
    return arguments;
}

// The rate a timecode burnt in counts frames at: the rate written.
QString counted_rate(const ConversionPlan& plan)
{
    if (plan.timing.constant_rate)
        return plan.timing.constant_rate->text();
    const double rate = plan.timing.frame_rate.value_or(25.0);
    return standard_rate_near(rate).value_or(nearest_standard_rate(rate)).text();
}

// The plan's filters, after the source's colour stated on its frames and the filter that
// places a late first picture on the frame grid; then the clip's LUT, and on a review copy
// (the upload file) the burnt-in text, read from `looks` (see look_files.h).
QStringList video_filters(const ConversionPlan& plan, const QString& looks)
{
    QStringList filters;
    if (!plan.colour.source.isEmpty())
        filters << plan.colour.source;
    // Moved to where it is placed (not set from the first frame's time: a graph made anew
    // when the picture changes size starts counting again).
    if (plan.timing.picture_shift != 0)
        filters << QStringLiteral("setpts=PTS%1%2/TB")
                       .arg(plan.timing.picture_shift < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(std::abs(plan.timing.picture_shift), 0, 'f', 6);
    filters << plan.filters;
    if (!plan.looks.lut.isEmpty())
        filters << lut_filters(looks, LOOK_CLIP_LUT, plan.colour.matrix);
    if (!plan.row().edit_file) {
        const QString timecode = plan.tags.timecode.isEmpty() ? plan.tags.stream_timecode : plan.tags.timecode;
        filters << burn_in_filters(plan.looks.burn_in, looks, timecode, counted_rate(plan), plan.height);
    }
    return filters;
}

// The proxy's picture from the clip's: made smaller, its own LUT, the burnt-in text.
QString proxy_filters(const ConversionPlan& plan, const QString& looks)
{
    QStringList filters{QStringLiteral("scale=%1:%2").arg(plan.proxy->width).arg(plan.proxy->height)};
    // Fields a copied clip keeps are scaled each on its own (an encoded one is deinterlaced).
    if (plan.copies_video() && !plan.source.field_order.isEmpty())
        filters.first() += QStringLiteral(":interl=1");
    if (!plan.looks.proxy_lut.isEmpty())
        filters << lut_filters(looks, LOOK_PROXY_LUT, plan.colour.matrix);
    filters << burn_in_filters(plan.looks.burn_in, looks, plan.proxy->timecode, counted_rate(plan), plan.proxy->height);
    return filters.join(QLatin1Char(','));
}

// `filtered`: the picture comes from the filter graph of the run (a proxy is made beside it).
QStringList encoded_video(const ConversionPlan& plan, bool filtered, const QString& looks)
{
    const TargetRow& row = plan.row();
    QStringList arguments{QStringLiteral("-c:v"), plan.video_codec, QStringLiteral("-profile:v"), names_of(plan.profile).encoder};
    if (row.rate_options)
        arguments << row.rate_options(plan);
    arguments << QStringLiteral("-pix_fmt") << plan.pix_fmt;
    if (!filtered && !video_filters(plan, looks).isEmpty())
        arguments << QStringLiteral("-vf") << video_filters(plan, looks).join(QLatin1Char(','));
    return arguments << rate_and_colour(plan);
}

// Seconds as ffmpeg reads them, whatever the locale: "12.345678".
QString seconds_argument(double seconds) { return QString::number(seconds, 'f', 6); }

// The sound of an output: the clip's codecs, or (`proxy`) the same tracks as 16-bit PCM.
QStringList audio(const ConversionPlan& plan, bool proxy = false)
{
    QStringList arguments;
    // Languages in the form a .mov keeps; a channel made a track of its own is labelled by
    // it, as its handler's name and as the one channel of its layout.
    for (qsizetype i = 0; i < plan.audio.size(); ++i) {
        const AudioPlan& track = plan.audio[i];
        if (!track.language.isEmpty())
            arguments << QStringLiteral("-metadata:s:a:%1").arg(i) << QStringLiteral("language=") + track.language;
        if (track.channel >= 0)
            arguments << QStringLiteral("-metadata:s:a:%1").arg(i)
                      << QStringLiteral("handler_name=") + (track.label.isEmpty() ? QStringLiteral("Channel %1").arg(track.channel + 1) : track.label);
    }
    if (plan.audio.isEmpty())
        return arguments << QStringLiteral("-an");
    // The one channel of a split track; then a track put in step with the picture: written
    // whole from its first sample (its timestamps counted again from it, whatever the ffmpeg
    // release makes of a late start), with silence before it to the sample.
    const auto in_step = [&plan](qsizetype i) {
        const AudioPlan& track = plan.audio[i];
        QStringList filters;
        if (track.channel >= 0)
            filters << QStringLiteral("pan=%1|c0=c%2").arg(track.label.isEmpty() ? QStringLiteral("mono") : track.label).arg(track.channel);
        if (track.delay) {
            filters << QStringLiteral("asetpts=N/SR/TB");
            if (const qint64 samples = std::llround(*track.delay * track.sample_rate); samples > 0)
                filters << QStringLiteral("adelay=delays=%1S:all=1").arg(samples);
        }
        return filters.isEmpty() ? QStringList()
                                 : QStringList{QStringLiteral("-filter:a:%1").arg(i), filters.join(QLatin1Char(','))};
    };
    if (!proxy && plan.row().sound_options)
        return arguments << in_step(0) << plan.row().sound_options(plan);
    for (qsizetype i = 0; i < plan.audio.size(); ++i) {
        arguments << QStringLiteral("-c:a:%1").arg(i) << (proxy ? QStringLiteral("pcm_s16le") : plan.audio[i].codec);
        arguments << in_step(i);
    }
    return arguments;
}

// What every output of the run is told: its length, the shooting date, the start timecode
// and the reel (the muxer names the timecode track's reel after the video stream's tag).
QStringList tags_and_length(const ConversionPlan& plan, const QString& timecode)
{
    QStringList arguments;
    if (plan.timing.cut_length)
        arguments << QStringLiteral("-t") << seconds_argument(*plan.timing.cut_length);
    // ffmpeg carries the container's tags but drops its creation time; the shooting date is
    // worth keeping.
    if (!plan.tags.creation_time.isEmpty())
        arguments << QStringLiteral("-metadata") << QStringLiteral("creation_time=") + plan.tags.creation_time;
    if (!timecode.isEmpty())
        arguments << QStringLiteral("-timecode") << timecode;
    if (!plan.tags.reel_name.isEmpty())
        arguments << QStringLiteral("-metadata:s:v:0") << QStringLiteral("reel_name=") + plan.tags.reel_name;
    return arguments;
}

// The files of the sound tracks that are not in the source, in the order of their tracks:
// input 1 onwards.
QStringList sound_files(const ConversionPlan& plan)
{
    QStringList files;
    for (const AudioPlan& track : plan.audio) {
        if (!track.file.isEmpty() && !files.contains(track.file))
            files << track.file;
    }
    return files;
}

QStringList audio_maps(const ConversionPlan& plan)
{
    QStringList arguments;
    const QStringList files = sound_files(plan);
    for (const AudioPlan& track : plan.audio)
        arguments << QStringLiteral("-map")
                  << QStringLiteral("%1:%2").arg(track.file.isEmpty() ? 0 : files.indexOf(track.file) + 1).arg(track.index);
    return arguments;
}

// The run's filter graph when it makes a proxy or keeps frames for the picture check: the
// clip's filters once, the picture split into the clip's encoder ("[clip]"), made smaller into
// the proxy's ("[proxy]"), and at the check's times into the reference ("[reference]"). A
// copied clip takes no picture from it.
QString shared_graph(const ConversionPlan& plan, bool proxy, const QList<double>& check_times, const QString& looks)
{
    QString graph = QStringLiteral("[0:%1]").arg(plan.video_index);
    if (const QStringList filters = video_filters(plan, looks); !filters.isEmpty() && !plan.copies_video())
        graph += filters.join(QLatin1Char(',')) + QLatin1Char(',');
    QString scale;
    if (proxy) {
        scale = proxy_filters(plan, looks);
        if (plan.proxy_only || plan.copies_video()) {
            if (plan.copies_video() && !plan.colour.source.isEmpty())
                graph += plan.colour.source + QLatin1Char(',');
            return graph + scale + QStringLiteral("[proxy]");
        }
    }
    const QString reference = picture_reference_filters(plan, check_times) + QStringLiteral("[reference]");
    if (!proxy)
        return graph + QStringLiteral("split=2[clip][check];[check]") + reference;
    if (check_times.isEmpty())
        return graph + QStringLiteral("split=2[clip][tail];[tail]") + scale + QStringLiteral("[proxy]");
    return graph + QStringLiteral("split=3[clip][tail][check];[tail]") + scale + QStringLiteral("[proxy];[check]") + reference;
}

// Each output is a file this run has just made, still empty: ffmpeg opens it without
// truncating it. ext4 starts writing out a file that was truncated to nothing as soon as it
// is closed (its guard for files rewritten in place), and the encodes of a batch then all
// waited on the disk at their ends: a tenth of the time of eight ten-second clips.
QStringList to_made_file(const QString& muxer, const QString& path)
{
    return {QStringLiteral("-truncate"), QStringLiteral("0"), QStringLiteral("-f"), muxer, path};
}

QStringList proxy_output(const ConversionPlan& plan, const QString& output)
{
    const Profile profile = plan.proxy->profile;
    const TargetRow& row = proxy_row(plan.proxy_codec);
    QStringList arguments{QStringLiteral("-map"), QStringLiteral("[proxy]")};
    arguments << audio_maps(plan);
    arguments << QStringLiteral("-c:v") << row.encoder << QStringLiteral("-profile:v") << names_of(profile).encoder
              << QStringLiteral("-pix_fmt") << names_of(profile).pix_fmt << rate_and_colour(plan);
    arguments << audio(plan, true) << tags_and_length(plan, plan.proxy->timecode);
    if (plan.threads > 0)
        arguments << QStringLiteral("-threads") << QString::number(plan.threads);
    return arguments << to_made_file(row.muxer, output);
}

}  // namespace

QStringList ffmpeg_arguments(const ConversionPlan& plan, const QString& input_path, const QString& output,
                             const QString& proxy_output_path, const QString& reference_output, const QString& looks)
{
    // -nostdin: ffmpeg never waits for a key. -y: the output is a file this run created.
    // The video stream is the one chosen in the plan; every audio track is kept, in order.
    // ffmpeg turns a picture upright by its display matrix before the plan's filters.
    const bool proxy = plan.proxy && (plan.proxy_only || !proxy_output_path.isEmpty());
    const QList<double> check_times = reference_output.isEmpty() || plan.proxy_only ? QList<double>() : picture_check_times(plan);
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS;
    // A stream whose picture may change size logs each new size it configures for (verbose),
    // so that the change can be said afterwards.
    if (plan.expected.longer_allowed && !plan.copies_video())
        command << QStringLiteral("-loglevel") << QStringLiteral("verbose");
    command << QStringLiteral("-nostdin") << QStringLiteral("-y") << QStringLiteral("-progress") << QStringLiteral("pipe:1");
    // A clock that jumps by less than ffmpeg's own bound: the jumps are taken out as it reads.
    if (plan.timing.join_jumps)
        command << QStringLiteral("-dts_delta_threshold") << QStringLiteral("1");
    // The threads of a share of the cores: for the filters here, for the decoder before
    // the input, and for each encoder before its output.
    const QStringList threads = plan.threads > 0 ? QStringList{QStringLiteral("-threads"), QString::number(plan.threads)}
                                                 : QStringList();
    if (plan.threads > 0)
        command << QStringLiteral("-filter_threads") << QString::number(plan.threads)
                << QStringLiteral("-filter_complex_threads") << QString::number(plan.threads);
    // A range: the seek before the input is exact (frames before the in point are decoded
    // and dropped; a copied edit codec has a key frame on every frame), and the sound is cut
    // at the same instants.
    if (plan.timing.cut_from)
        command << QStringLiteral("-ss") << seconds_argument(*plan.timing.cut_from);
    // A copied clip keeps its display matrix: its proxy is left the way the clip is stored.
    if (proxy && plan.copies_video())
        command << QStringLiteral("-noautorotate");
    command << threads << QStringLiteral("-i") << media_path_argument(input_path);
    // A clip's sound files, each cut where the picture is.
    for (const QString& file : sound_files(plan)) {
        if (plan.timing.cut_from)
            command << QStringLiteral("-ss") << seconds_argument(*plan.timing.cut_from);
        command << QStringLiteral("-i") << media_path_argument(file);
    }
    if (proxy || !check_times.isEmpty())
        command << QStringLiteral("-filter_complex") << shared_graph(plan, proxy, check_times, looks);
    if (plan.proxy_only)
        return command << proxy_output(plan, output);

    const bool split = (proxy && !plan.copies_video()) || !check_times.isEmpty();
    command << QStringLiteral("-map") << (split ? QStringLiteral("[clip]") : QStringLiteral("0:%1").arg(plan.video_index));
    command << audio_maps(plan);
    if (plan.copies_video())
        command << QStringLiteral("-c:v") << QStringLiteral("copy");
    else
        command << encoded_video(plan, split, looks);
    command << audio(plan);
    // A copied stream is cut at its packets, and ffmpeg keeps one that starts just at the out
    // point: it is counted off instead, as a decoded one is.
    if (plan.copies_video() && plan.timing.cut_length && plan.timing.frames)
        command << QStringLiteral("-frames:v") << QString::number(*plan.timing.frames);
    // A picture from the filter graph carries none of the stream's tags: its timecode is
    // told, as the proxy's is.
    const QString told = !split || !plan.tags.timecode.isEmpty() ? plan.tags.timecode : proxy ? plan.proxy->timecode : plan.tags.stream_timecode;
    command << tags_and_length(plan, told);
    if (split) {
        for (const QString& tag : plan.tags.stream_tags)
            command << QStringLiteral("-metadata:s:v:0") << tag;
    }
    // The muxer and what the target asks of it (an index first, to play while it downloads).
    command << threads << plan.row().muxer_options << to_made_file(plan.row().muxer, output);
    if (proxy)
        command << proxy_output(plan, proxy_output_path);
    if (!check_times.isEmpty())
        command << picture_reference_output(plan, check_times, reference_output);
    return command;
}

}  // namespace mezzanine
