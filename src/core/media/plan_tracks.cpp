/*
 * Turns the streams of a probe into the plan's sound and subtitle tracks, and refines the sound to
 * what the user chose. plan_tracks fills plan.audio, plan.subtitles, the warnings and the creation
 * date; keep_tracks then picks, reorders or splits plan.audio in place. sound_bytes and
 * expect_tracks read plan.audio as it stands, so they belong after keep_tracks, or they would
 * count tracks that were dropped or not yet split. Functions that can refuse a request return the
 * message as the optional's value, and an empty optional means success.
 */
#include "plan_steps.h"

#include "translations.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mezzanine {
namespace {

int bits_of_sound(const QJsonObject& stream)
{
    // ffprobe writes the first field as a number and the second as a string, hence the two
    // readings. A missing field counts as 0, so the result is 0 when neither depth is given.
    return std::max(stream.value(QLatin1String("bits_per_sample")).toInt(),
                    stream.value(QLatin1String("bits_per_raw_sample")).toString().toInt());
}

// Sound that is kept sample for sample: its depth is worth keeping.
bool lossless_sound(const QString& codec)
{
    return codec.startsWith(QLatin1String("pcm_")) || codec == QLatin1String("flac") || codec == QLatin1String("alac");
}

// PCM that a .mov holds and Resolve reads: copied as it is.
bool copied_pcm(const QString& codec)
{
    // PCM outside this list, such as pcm_u8 or pcm_f64le, falls through to the depth test in
    // plan_tracks and is converted.
    static const QStringList kept{QStringLiteral("pcm_s16le"), QStringLiteral("pcm_s16be"), QStringLiteral("pcm_s24le"),
                                  QStringLiteral("pcm_s24be"), QStringLiteral("pcm_s32le"), QStringLiteral("pcm_s32be"),
                                  QStringLiteral("pcm_f32le"), QStringLiteral("pcm_f32be")};
    return kept.contains(codec);
}

bool text_subtitle(const QString& codec)
{
    // A codec not listed here, or an empty name, counts as not text, and plan_tracks leaves the
    // track out with a warning.
    static const QStringList text_codecs{QStringLiteral("subrip"), QStringLiteral("srt"),    QStringLiteral("ass"),
                                         QStringLiteral("ssa"),    QStringLiteral("mov_text"), QStringLiteral("webvtt"),
                                         QStringLiteral("text")};
    return text_codecs.contains(codec);
}

QString creation_time_of(const MediaProbe& probe, const QJsonObject& video)
{
    const QString global =
        probe.document.value(QLatin1String("format")).toObject().value(QLatin1String("tags")).toObject()
            .value(QLatin1String("creation_time")).toString();
    // The file's own date wins over the video stream's; with neither, the result is an empty
    // string.
    if (!global.isEmpty())
        return global;
    return video.value(QLatin1String("tags")).toObject().value(QLatin1String("creation_time")).toString();
}

}  // namespace

// Sound, subtitles and dates: the same whether the picture is encoded or copied.
// Sound: every track, in order; PCM is copied, deep lossless sound keeps 24 bits.
void plan_tracks(const MediaProbe& probe, const QJsonObject& video, ConversionPlan& plan, const QString& audio_codec)
{
    int subtitle_number = 0;
    int sound_number = 0;
    QStringList labels;
    for (const QJsonValue& value : probe.document.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        const QString codec = stream.value(QLatin1String("codec_name")).toString();
        const int index = stream.value(QLatin1String("index")).toInt();
        if (type == QLatin1String("audio")) {
            AudioPlan track;
            track.index = index;
            // A clip's sound in a file of its own: its index there.
            if (stream.contains(QLatin1String("file"))) {
                track.file = stream.value(QLatin1String("file")).toString();
                track.index = stream.value(QLatin1String("file_index")).toInt();
            }
            // Counts sound streams only, from 1, whereas index is the stream's place among all
            // streams. Every sound stream is appended, so track n sits at plan.audio[n - 1], which
            // keep_tracks relies on.
            track.number = ++sound_number;
            track.source_codec = codec;
            track.layout = stream.value(QLatin1String("channel_layout")).toString();
            if (copied_pcm(codec)) {
                track.codec = QStringLiteral("copy");
                // A 24-bit track gives 3 bytes. The floor of 1 keeps a track with no stated depth
                // from counting as nothing in sound_bytes.
                track.bytes_per_sample = std::max(1, bits_of_sound(stream) / 8);
            } else if (lossless_sound(codec) && bits_of_sound(stream) > 16) {
                // 24-bit FLAC lands here and is sized at 3 bytes a sample; 16-bit FLAC, or one
                // with no stated depth, takes audio_codec below.
                track.codec = QStringLiteral("pcm_s24le");
                track.bytes_per_sample = 3;
            } else {
                track.codec = audio_codec;
            }
            track.channels = std::max(1, stream.value(QLatin1String("channels")).toInt());
            // ffprobe gives the rate as a string. A missing or unreadable one reads as 0, and the
            // track then keeps AudioPlan's default.
            const int rate = stream.value(QLatin1String("sample_rate")).toString().toInt();
            if (rate > 0)
                track.sample_rate = rate;
            track.duration = stream_length(stream);
            // The language is set only where the table changes the code: "deu" sets "ger", while
            // "eng" leaves the field untouched.
            const QString language = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("language")).toString();
            if (quicktime_language(language) != language)
                track.language = quicktime_language(language);
            plan.audio << track;
        } else if (type == QLatin1String("data")
                   && stream.value(QLatin1String("codec_tag_string")).toString() == QLatin1String("gpmd")) {
            plan.warnings << Words::tr("the camera's telemetry track (gpmd) is not carried");
        } else if (type == QLatin1String("subtitle")) {
            // Counted before the checks below, so that warnings and number labels give the track's
            // place among the source's subtitles even when earlier ones are skipped.
            ++subtitle_number;
            // Tested before text_subtitle, which would refuse captions too and report them as a
            // picture format.
            if (codec == QLatin1String("eia_608") || codec == QLatin1String("cea_608")) {
                plan.warnings << Words::tr("closed captions (EIA-608) are not carried");
                continue;
            }
            if (!text_subtitle(codec)) {
                plan.warnings << Words::tr("subtitle track %1 (%2) is a picture format and is not carried")
                                     .arg(subtitle_number)
                                     .arg(codec.isEmpty() ? QStringLiteral("unknown") : codec);
                continue;
            }
            QString label = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("language")).toString();
            // Accepts "eng" or "pt-BR", refuses "english".
            static const QRegularExpression plain_language(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})?$"));
            // Labels must be unique. With two text tracks tagged "eng" and a picture track between
            // them, the first is labelled "eng" and the last "3". A number cannot clash with a
            // language, since the pattern needs letters first.
            if (label.isEmpty() || label == QLatin1String("und") || !plain_language.match(label).hasMatch()
                || labels.contains(label))
                label = QString::number(subtitle_number);
            labels << label;
            plan.subtitles << SubtitlePlan{index, label};
        }
    }
    plan.tags.creation_time = creation_time_of(probe, video);
}

namespace {

// The channels of the layouts ffprobe names, in their order, by ffmpeg's names.
QStringList channels_of(const QString& layout, int count)
{
    static const QHash<QString, QString> layouts{
        {QStringLiteral("mono"), QStringLiteral("FC")},
        {QStringLiteral("stereo"), QStringLiteral("FL FR")},
        {QStringLiteral("2.1"), QStringLiteral("FL FR LFE")},
        {QStringLiteral("3.0"), QStringLiteral("FL FR FC")},
        {QStringLiteral("3.0(back)"), QStringLiteral("FL FR BC")},
        {QStringLiteral("4.0"), QStringLiteral("FL FR FC BC")},
        {QStringLiteral("quad"), QStringLiteral("FL FR BL BR")},
        {QStringLiteral("quad(side)"), QStringLiteral("FL FR SL SR")},
        {QStringLiteral("3.1"), QStringLiteral("FL FR FC LFE")},
        {QStringLiteral("5.0"), QStringLiteral("FL FR FC BL BR")},
        {QStringLiteral("5.0(side)"), QStringLiteral("FL FR FC SL SR")},
        {QStringLiteral("4.1"), QStringLiteral("FL FR FC LFE BC")},
        {QStringLiteral("5.1"), QStringLiteral("FL FR FC LFE BL BR")},
        {QStringLiteral("5.1(side)"), QStringLiteral("FL FR FC LFE SL SR")},
        {QStringLiteral("6.0"), QStringLiteral("FL FR FC BC SL SR")},
        {QStringLiteral("7.0"), QStringLiteral("FL FR FC BL BR SL SR")},
        {QStringLiteral("7.1"), QStringLiteral("FL FR FC LFE BL BR SL SR")},
        {QStringLiteral("7.1(wide)"), QStringLiteral("FL FR FC LFE BL BR FLC FRC")},
        {QStringLiteral("7.1(wide-side)"), QStringLiteral("FL FR FC LFE FLC FRC SL SR")}};
    // An unknown layout gives an empty string, and skipping empty parts turns that into an empty
    // list, which the next test needs.
    QStringList names = layouts.value(layout).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A layout ffprobe names by its channels ("3 channels (FL+FR+LFE)").
    static const QRegularExpression listed(QStringLiteral("\\(([A-Z+]+)\\)$"));
    if (names.isEmpty())
        if (const auto match = listed.match(layout); match.hasMatch())
            names = match.captured(1).split(QLatin1Char('+'));
    // keep_tracks indexes this list by channel, so its size must equal count. When the layout is
    // unknown or disagrees with the channel count, every name is empty: six channels with no
    // layout give six empty labels.
    if (names.size() != count)
        names = QStringList(count, QString());
    return names;
}

// The PCM a split channel is written in: the depth of the track it comes from.
QString split_codec(const AudioPlan& track)
{
    // Only "copy" needs translating: a stream copy cannot take one channel out of a track, so a
    // split channel must be encoded.
    if (track.codec != QLatin1String("copy"))
        return track.codec;
    // Big-endian sources become little-endian of the same depth, pcm_s24be giving pcm_s24le, so
    // the bytes_per_sample copied from the track still holds. What matches no prefix is 16-bit.
    for (const char* kept : {"pcm_s24", "pcm_s32", "pcm_f32"}) {
        if (track.source_codec.startsWith(QLatin1String(kept)))
            return QLatin1String(kept) + QStringLiteral("le");
    }
    return QStringLiteral("pcm_s16le");
}

}  // namespace

// Needs plan_tracks to have filled plan.audio. A number out of range returns the message before
// plan.audio is changed, though plan.tracks already holds the choice.
std::optional<QString> keep_tracks(const TrackChoice& choice, const QString& source, ConversionPlan& plan)
{
    plan.tracks = choice;
    if (!choice.numbers.isEmpty()) {
        QList<AudioPlan> kept;
        // The order of the numbers becomes the order of the tracks: 3,1 puts the third first. An
        // empty list keeps them all.
        for (const int number : choice.numbers) {
            if (number < 1 || number > plan.audio.size())
                return Words::tr("'%1' has %2 sound tracks; there is no track %3 to keep.").arg(source).arg(plan.audio.size()).arg(number);
            kept << plan.audio[number - 1];
        }
        plan.audio = kept;
    }
    // Splitting comes after choosing, so the numbers always mean source tracks. Keeping track 2, a
    // 5.1 one, then gives six mono tracks.
    if (choice.split_channels) {
        QList<AudioPlan> split;
        for (const AudioPlan& track : std::as_const(plan.audio)) {
            const QStringList names = channels_of(track.layout, track.channels);
            for (int channel = 0; channel < track.channels; ++channel) {
                // The copy keeps the source index, rate, duration and sample size; channel,
                // counted from 0, tells the pieces apart.
                AudioPlan mono = track;
                mono.channel = channel;
                mono.channels = 1;
                mono.label = names[channel];
                mono.codec = split_codec(track);
                split << mono;
            }
        }
        plan.audio = split;
    }
    return std::nullopt;
}

// Reads "1, 3" as 1 and 3. Empty text, a trailing comma, zero and a repeated number all give
// nullopt; the upper limit is checked in keep_tracks, where the tracks are known.
std::optional<QList<int>> track_numbers_named(const QString& text)
{
    QList<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        if (!ok || number < 1 || numbers.contains(number))
            return std::nullopt;
        numbers << number;
    }
    return numbers;
}

// Writes the form track_numbers_named reads back, except that an empty list gives empty text,
// which it refuses.
QString track_numbers_text(const QList<int>& numbers)
{
    QStringList parts;
    for (const int number : numbers)
        parts << QString::number(number);
    return parts.join(QLatin1Char(','));
}

// Looks at the options alone, so it can be asked before there is a plan. Choosing tracks without
// splitting raises no problem here.
std::optional<QString> tracks_problem(const PlanOptions& options)
{
    if (options.tracks.split_channels && !options.row().edit_file)
        return Words::tr("Channels are split into tracks of their own for DaVinci Resolve; the upload file has one sound "
                         "track.");
    return std::nullopt;
}

// What the audio tracks add to a projection of `seconds`.
double sound_bytes(const ConversionPlan& plan, double seconds)
{
    double bytes = 0;
    // Ten seconds of 48000 Hz stereo at 3 bytes is 2,880,000 bytes. Starting from seconds, a
    // double, keeps the product out of integer arithmetic, where it could overflow.
    for (const AudioPlan& track : plan.audio)
        bytes += seconds * track.sample_rate * track.channels * track.bytes_per_sample;
    return bytes;
}

// Appends one codec and one duration for each track, an unknown duration as nullopt, so the two
// lists stay in step. Call it once, after the delays are set: 60 seconds delayed by 0.5 is
// expected as 60.5.
void expect_tracks(ConversionPlan& plan)
{
    for (const AudioPlan& track : plan.audio) {
        // "copy" is an instruction, not a codec; a copied track comes out in its source codec.
        plan.expected.audio_codecs << (track.codec == QLatin1String("copy") ? track.source_codec : track.codec);
        // A track put off is longer by as much.
        plan.expected.audio_durations << (track.duration ? std::optional<double>(*track.duration + track.delay.value_or(0.0))
                                                         : std::nullopt);
    }
}
QString quicktime_language(const QString& code)
{
    // ISO 639-2 has two codes for some languages, one for terminology and one for
    // bibliography; of each pair, the one ffmpeg's QuickTime table keeps.
    static const QHash<QString, QString> kept{
        {QStringLiteral("deu"), QStringLiteral("ger")}, {QStringLiteral("fre"), QStringLiteral("fra")},
        {QStringLiteral("nld"), QStringLiteral("dut")}, {QStringLiteral("cze"), QStringLiteral("ces")},
        {QStringLiteral("zho"), QStringLiteral("chi")}, {QStringLiteral("ell"), QStringLiteral("gre")},
        {QStringLiteral("isl"), QStringLiteral("ice")}, {QStringLiteral("sqi"), QStringLiteral("alb")},
        {QStringLiteral("hye"), QStringLiteral("arm")}, {QStringLiteral("eus"), QStringLiteral("baq")},
        {QStringLiteral("mya"), QStringLiteral("bur")}, {QStringLiteral("kat"), QStringLiteral("geo")},
        {QStringLiteral("mkd"), QStringLiteral("mac")}, {QStringLiteral("msa"), QStringLiteral("may")},
        {QStringLiteral("fas"), QStringLiteral("per")}, {QStringLiteral("rum"), QStringLiteral("ron")},
        {QStringLiteral("slo"), QStringLiteral("slk")}, {QStringLiteral("bod"), QStringLiteral("tib")},
        {QStringLiteral("cym"), QStringLiteral("wel")}};
    // Looked up in lower case, so "DEU" gives "ger". A code not in the table comes back exactly as
    // given, which is how plan_tracks sees that nothing changed.
    return kept.value(code.toLower(), code);
}
}  // namespace mezzanine
