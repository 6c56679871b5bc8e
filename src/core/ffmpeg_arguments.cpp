#include "ffmpeg_arguments.h"

#include "config.h"
#include "naming.h"

namespace mezzanine {
namespace {

// H.264 for upload: x264's quality by rate factor, capped so that the projection is an upper
// bound; 4:2:0 8-bit, which swscale dithers down from deeper sources.
QStringList upload_video(const ConversionPlan& plan)
{
    return {QStringLiteral("-c:v"), plan.video_codec, QStringLiteral("-profile:v"), names_of(plan.profile).encoder,
            QStringLiteral("-preset"), QStringLiteral("medium"), QStringLiteral("-crf"), QString::number(plan.crf),
            QStringLiteral("-maxrate"), QString::number(plan.max_bitrate), QStringLiteral("-bufsize"),
            QString::number(2 * plan.max_bitrate), QStringLiteral("-pix_fmt"), plan.pix_fmt};
}

QStringList encoded_video(const ConversionPlan& plan)
{
    QStringList arguments = plan.for_upload() ? upload_video(plan)
                                              : QStringList{QStringLiteral("-c:v"), plan.video_codec, QStringLiteral("-profile:v"),
                                                            names_of(plan.profile).encoder, QStringLiteral("-pix_fmt"), plan.pix_fmt};
    if (!plan.filters.isEmpty())
        arguments << QStringLiteral("-vf") << plan.filters.join(QLatin1Char(','));
    if (plan.constant_rate)
        arguments << QStringLiteral("-fps_mode") << QStringLiteral("cfr") << QStringLiteral("-r") << plan.constant_rate->text();
    // A colour description where the source gives none (or the tone map made a new one).
    if (!plan.color_primaries.isEmpty())
        arguments << QStringLiteral("-color_primaries") << plan.color_primaries << QStringLiteral("-color_trc")
                  << plan.color_trc << QStringLiteral("-colorspace") << plan.colorspace;
    return arguments;
}

// Seconds as ffmpeg reads them, whatever the locale: "12.345678".
QString seconds_argument(double seconds) { return QString::number(seconds, 'f', 6); }

QStringList audio(const ConversionPlan& plan)
{
    QStringList arguments;
    // Languages in the form a .mov keeps.
    for (qsizetype i = 0; i < plan.audio.size(); ++i) {
        if (!plan.audio[i].language.isEmpty())
            arguments << QStringLiteral("-metadata:s:a:%1").arg(i) << QStringLiteral("language=") + plan.audio[i].language;
    }
    if (plan.audio.isEmpty())
        return arguments << QStringLiteral("-an");
    if (plan.for_upload())
        return arguments << QStringLiteral("-c:a") << plan.audio.first().codec << QStringLiteral("-b:a")
                         << QString::number(UPLOAD_AUDIO_BITRATE) << QStringLiteral("-ar") << QStringLiteral("48000")
                         << QStringLiteral("-ac") << QString::number(plan.audio.first().channels);
    for (qsizetype i = 0; i < plan.audio.size(); ++i)
        arguments << QStringLiteral("-c:a:%1").arg(i) << plan.audio[i].codec;
    return arguments;
}

}  // namespace

QStringList ffmpeg_arguments(const ConversionPlan& plan, const QString& input_path, const QString& output)
{
    // -nostdin: ffmpeg never waits for a key. -y: the output is a file this run created.
    // The video stream is the one chosen in the plan; every audio track is kept, in order.
    // ffmpeg turns a picture upright by its display matrix before the plan's filters.
    QStringList command{config::FFMPEG_PATH};
    command << config::FFMPEG_GLOBAL_OPTIONS;
    // A stream whose picture may change size logs each new size it configures for (verbose),
    // so that the change can be said afterwards.
    if (plan.expected.longer_allowed && !plan.copies_video())
        command << QStringLiteral("-loglevel") << QStringLiteral("verbose");
    command << QStringLiteral("-nostdin") << QStringLiteral("-y") << QStringLiteral("-progress") << QStringLiteral("pipe:1");
    // A range: the seek before the input is exact (frames before the in point are decoded
    // and dropped; a copied edit codec has a key frame on every frame), and the sound is cut
    // at the same instants.
    if (plan.cut_from)
        command << QStringLiteral("-ss") << seconds_argument(*plan.cut_from);
    command << QStringLiteral("-i") << media_path_argument(input_path);
    if (plan.cut_length)
        command << QStringLiteral("-t") << seconds_argument(*plan.cut_length);
    command << QStringLiteral("-map") << QStringLiteral("0:%1").arg(plan.video_index);
    for (const AudioPlan& track : plan.audio)
        command << QStringLiteral("-map") << QStringLiteral("0:%1").arg(track.index);
    if (plan.copies_video())
        command << QStringLiteral("-c:v") << QStringLiteral("copy");
    else
        command << encoded_video(plan);
    command << audio(plan);
    // ffmpeg carries the container's tags but drops its creation time; the shooting date is
    // worth keeping.
    if (!plan.creation_time.isEmpty())
        command << QStringLiteral("-metadata") << QStringLiteral("creation_time=") + plan.creation_time;
    if (!plan.timecode.isEmpty())
        command << QStringLiteral("-timecode") << plan.timecode;
    // The muxer names the timecode track's reel after the video stream's tag.
    if (!plan.reel_name.isEmpty())
        command << QStringLiteral("-metadata:s:v:0") << QStringLiteral("reel_name=") + plan.reel_name;
    // An upload file has its index first, so that it plays while it downloads.
    if (plan.for_upload())
        command << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4");
    else
        command << QStringLiteral("-f") << QStringLiteral("mov");
    return command << output;
}

}  // namespace mezzanine
