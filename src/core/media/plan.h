// What happens to one source, decided once from its probe: the video stream and its
// filters, profile, pixel format and rate; each audio track and its codec; the subtitles
// written beside the output; the metadata carried; the projected size; and the output the
// check expects. The argument vector, the room check, the output check, the window's hint
// and the warnings all read this one value.
#pragma once

#include "looks.h"
#include "probe.h"
#include "targets.h"
#include "time_range.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

// A frame rate as ffmpeg writes it ("30000/1001").
struct Rate {
    int num = 0;
    int den = 1;
    double value() const { return den > 0 ? double(num) / den : 0.0; }
    QString text() const { return QStringLiteral("%1/%2").arg(num).arg(den); }
};

// The rates an editor's timeline is set to: a variable-rate source is written at the one
// nearest its average.
Rate nearest_standard_rate(double frames_per_second);
// The standard rate within a thousandth of a rate that is not one (100000/8333: 12).
std::optional<Rate> standard_rate_near(double frames_per_second);
// "29.97", "23.976", "30".
QString rate_name(double frames_per_second);

// Which Resolve reads the output: the free edition decodes no H.264 or H.265; Studio does,
// in 8-bit 4:2:0 and 4:2:2.
enum class Edition { Free, Studio };
std::optional<Edition> edition_named(const QString& name);  // "free", "studio"
QStringList edition_names();  // in the enum's order

// Proxies: small copies (DNxHR LB or ProRes 422 Proxy) Resolve plays instead of the clip and
// relinks by name; at half or a quarter of the clip's width and height.
enum class ProxySize { None, Half, Quarter };
std::optional<ProxySize> proxy_size_named(const QString& name);  // "none", "half", "quarter"
QStringList proxy_size_names();  // in the enum's order

// Which sound tracks are written: their numbers among the source's (from 1), in the order
// wanted, every track when none is named; with `split_channels`, each channel of each one as
// a mono track of its own, labelled by its channel.
struct TrackChoice {
    QList<int> numbers;
    bool split_channels = false;
    bool chosen() const { return !numbers.isEmpty() || split_channels; }
};
// "1,3" (numbers from 1, each once), or nothing.
std::optional<QList<int>> track_numbers_named(const QString& text);
QString track_numbers_text(const QList<int>& numbers);  // "1,3"

// What the user chose, from the command line or the window to the plan; the job adds each
// source's range and its share of the cores.
struct PlanOptions {
    Target target = Target::Resolve;
    Codec codec = Codec::Dnxhr;
    // The proxies' codec; the clip's when not set.
    std::optional<Codec> proxy_codec;
    Quality quality = Quality::Medium;
    Edition edition = Edition::Free;
    // Writes a source that Resolve reads as it is anyway.
    bool always_convert = false;
    QString audio_codec = config::DEFAULT_AUDIO_CODEC;  // for 16-bit and lossy sound
    // The ffmpeg in use has the zscale filter (zimg), which tone-maps HDR where the target makes it SDR.
    bool can_tone_map = true;
    // The part of the source to convert; the whole by default.
    SourceRange range;
    // The range's points are the file's own timestamps, not times from its start: a
    // downloaded section keeps the video's.
    bool range_in_file_time = false;
    // Of a source that holds several programmes, the one converted (its number); the first
    // with a picture when not set.
    std::optional<int> program;
    // Resolve only: a proxy is written beside each clip, in the same run.
    ProxySize proxy = ProxySize::None;
    // ffmpeg's threads for decoding, filtering and each encoder (0: its own choice, a
    // thread per core, which a batch of encodes side by side only fights over).
    int threads = 0;
    // The LUTs and what is burnt in (the name is the plan's).
    PictureLooks looks;
    TrackChoice tracks;

    const TargetRow& row() const { return target_row(target, codec); }
    Codec proxies_codec() const { return proxy_codec.value_or(codec); }
};

// Why `options`' looks cannot be made (one sentence): a LUT that is no 3D LUT that can be
// read, a LUT for proxies that are not made, text burnt into a Resolve clip, a missing font.
std::optional<QString> looks_problem(const PlanOptions& options);

// Why `options`' sound tracks cannot be made (one sentence): channels split for a target
// that keeps one track.
std::optional<QString> tracks_problem(const PlanOptions& options);

// The rates a high-speed variable-rate source is written at: the one nearest its nominal
// rate that holds its average (100, 119.88, 120, 240).
Rate high_standard_rate(double nominal, double average);

// A language code in the form QuickTime's table keeps ("deu" and "ger" are both German; a
// .mov keeps "ger", and "fra" of "fra" and "fre"); a code it keeps as it is, unchanged.
QString quicktime_language(const QString& code);

struct AudioPlan {
    int index = 0;         // the stream's index in the source (in `file`, when it has one)
    QString file;          // a file of its own beside the source's (an OP-Atom clip's sound); empty: the source
    QString language;      // the ISO 639-2 code in the form a .mov keeps; empty: as it is
    QString codec;         // pcm_s16le, pcm_s24le for deeper sound, or "copy" for PCM
    int channels = 2;
    int sample_rate = 48000;
    std::optional<double> duration;  // the track's own length
    int bytes_per_sample = 2;        // of the output
    QString source_codec;            // as probed
    // Where the track's first sample is put in the output, in seconds: the track is written
    // whole from there, its own timestamps set aside. Not set: where ffmpeg puts it (a track
    // that starts where the file does).
    std::optional<double> delay;
    QString layout;                  // the source's channel layout, as ffprobe names it ("5.1(side)")
    int number = 1;                  // the source's sound track it comes from, counted from 1
    // One channel of that track, made a mono track of its own (from 0), labelled by the
    // channel's name ("FL"; empty where the layout names none); -1: the whole track.
    int channel = -1;
    QString label;
};

struct SubtitlePlan {
    int index = 0;  // the stream's index in the source
    QString label;  // the language, or the track's number among the subtitles
};

// What the output check compares the written file with.
struct ExpectedOutput {
    QString video_codec = QStringLiteral("dnxhd");
    QString profile;  // as ffprobe names it ("DNXHR SQ"); empty: not compared
    QString pix_fmt;
    int width = 0;
    int height = 0;
    QStringList audio_codecs;           // one per track, in order
    std::optional<double> frame_rate;   // frames per second
    std::optional<double> duration;     // seconds, of the container
    // Each stream's own length, when the source tells it: a picture cut short under full
    // sound is caught even when the container's length is right.
    std::optional<double> video_duration;
    QList<std::optional<double>> audio_durations;  // one per track
    // The source's lengths may fall short of what it holds (an MPEG transport or program
    // stream joined from recordings, whose timestamps start again): only a shorter output fails.
    bool longer_allowed = false;
    int audio_tracks() const { return int(audio_codecs.size()); }
};

// The proxy of a clip: its own size and profile, and everything else the clip's (rate, frames, start
// timecode, reel, audio tracks) so that Resolve links the two.
struct ProxyPlan {
    int width = 0;
    int height = 0;
    QString timecode;  // the clip's start
    ExpectedOutput expected;
    std::optional<qint64> projected_bytes;
    Profile profile = Profile::DnxhrLb;
};

// The source's picture, as probed (before any turn).
struct SourcePicture {
    QString codec;          // "prores"
    QString profile;        // "High 4:2:2 Intra"
    int width = 0;
    int height = 0;
    int rotation = 0;       // 0, 90, 180 or 270: the display matrix's turn
    int bit_depth = 8;
    bool hdr = false;       // PQ or HLG transfer
    QString field_order;    // tt, bb, tb, bt when interlaced; else empty
    bool variable_rate = false;
    bool telecine = false;  // film in 3:2 pulldown, returned to its own frames
    bool seekable = true;   // raw pictures one after another are read only from the start
};

// The colour written and the colour the source's values are in.
struct PlanColour {
    // The description written (-color_primaries, -color_trc, -colorspace); empty: the
    // source's, carried as ffmpeg does.
    QString primaries;
    QString transfer;
    QString matrix;
    // The colour the source's values are in, stated on its frames before any filter
    // ("setparams=…"): the source's own description, and the one its kind of picture means
    // where it gives none. The tags above then describe the frames, and no filter converts
    // what the plan did not ask to convert (a newer ffmpeg converts frames of one stated
    // colour into the encoder's).
    QString source;
    bool tone_mapped = false;  // HDR made SDR (BT.709), as the target asks
};

// Where the output's picture and sound sit in time, its rate and its length.
struct PlanTiming {
    // A picture that starts after the sound: where its first frame is placed in the output
    // (on the frame grid), and how much later the sound is put to keep the two in step.
    std::optional<double> picture_start;
    double source_start = 0;  // the source's first timestamp, seconds
    double sound_delay = 0;
    // What is added to the picture's timestamps (counted from the source's first, as ffmpeg
    // reads them) to put its first frame where it is placed: the output starts with the
    // earlier of the picture and the sound, whichever stream the file's first timestamp is of.
    double picture_shift = 0;
    std::optional<Rate> constant_rate;  // written at, told with -fps_mode cfr -r
    std::optional<double> frame_rate;   // of the output
    std::optional<double> duration;     // of the source (or of its range), seconds
    std::optional<qint64> frames;       // the output will hold
    // A range: where the cut starts in the source and how long it is (to the end when not
    // set).
    std::optional<double> cut_from;
    std::optional<double> cut_length;
    // A recorder's clock that jumps forward by less than ffmpeg's own bound: every step of
    // more than a second is taken out as ffmpeg reads (-dts_delta_threshold 1).
    bool join_jumps = false;
};

// What the .mov carries of the source beside its picture and sound.
struct PlanTags {
    QString timecode;  // the .mov starts at (the source's plus a range's in point)
    // The source's own timecode and the video stream's tags a .mov keeps ("language=eng"):
    // carried with the stream, told to a picture that comes from a filter graph (which
    // carries none of the stream's tags).
    QString stream_timecode;
    QStringList stream_tags;
    QString creation_time;  // the source's, carried into the output
    QString reel_name;      // the source's timecode track's, carried into the .mov
};

struct ConversionPlan {
    int video_index = 0;        // the stream's index in the source
    QString video_codec = QStringLiteral("dnxhd");  // the encoder, or "copy": Resolve decodes it as it is
    SourcePicture source;
    // The source is one Resolve imports as it is (an edit codec, PCM or no sound, in a
    // .mov): nothing needs to be written.
    bool ready_already = false;
    Profile profile = Profile::DnxhrSq;
    QString pix_fmt;            // what the profile is written in
    int width = 0;              // of the output: upright, even
    int height = 0;
    // What the .mov states of its picture's fields: "progressive" for an encoded picture
    // (deinterlaced where it was not), a copied one's own order; empty: nothing known.
    QString stored_field_order;
    QStringList filters;        // the -vf chain, in order; empty for none
    // The LUTs and the burnt-in text, put on the picture after the filters by the run (which
    // hands ffmpeg their files).
    PictureLooks looks;
    PlanColour colour;
    PlanTiming timing;
    PlanTags tags;
    QList<AudioPlan> audio;
    TrackChoice tracks;                 // the sound tracks chosen (the options')
    QList<SubtitlePlan> subtitles;      // text tracks, written as .srt beside the output
    QStringList warnings;               // what the user should know, one sentence each
    QStringList notes;                  // what was done instead of an encode ("video copied")
    ExpectedOutput expected;
    std::optional<qint64> projected_bytes;  // when the length is known (the proxy's counted)
    std::optional<ProxyPlan> proxy;
    // Only the proxy is written: Resolve reads the source as it is, or the clip exists from
    // an earlier run. Then the run's one output is the proxy.
    bool proxy_only = false;

    Target target = Target::Resolve;
    Codec codec = Codec::Dnxhr;
    Codec proxy_codec = Codec::Dnxhr;
    int threads = 0;              // see PlanOptions
    int crf = 0;                  // an inter-frame encode: x264's rate factor
    qint64 max_bitrate = 0;       // its -maxrate, bits a second (-bufsize twice that)
    double audio_bits_per_second = 0;  // sound at a fixed rate (AAC), beside the tracks' PCM
    double video_bytes_per_second = 0;  // of a copied stream
    bool copies_video() const { return video_codec == QLatin1String("copy"); }
    const TargetRow& row() const { return target_row(target, codec); }
    // What a second of the output takes on the disk (video and sound).
    double bytes_per_second() const;
    // The encode's work, in pixels: its frames, each the larger of the source's picture and
    // the output's (the proxy's added); a copied picture counts a hundredth. 0 when its length
    // is not known. A batch runs its sources by it, and its bar weighs them by it.
    double projected_work() const;
    // "DNxHR HQX", or what is kept ("ProRes kept").
    QString profile_name() const;
    // For the window's hint: "DNxHR HQ for 1920×1080", "H.264 kept · sound to PCM".
    QString summary() const;  // and the proxy's size: "… · proxy 960×540"
    QString clip_summary() const;
};

struct PlanResult {
    std::optional<ConversionPlan> plan;
    QString cause;  // one sentence, when there is no plan
};

// The plan for the source that `probe` describes, at `quality_level` (a name of the profile
// table), in DNxHR. `source` names the source in messages. `audio_codec` is the codec of
// 16-bit (and lossy) sound.
PlanResult make_plan(const MediaProbe& probe, const QString& quality_level, const QString& source,
                     const QString& audio_codec = config::DEFAULT_AUDIO_CODEC);
PlanResult make_plan(const MediaProbe& probe, const PlanOptions& options, const QString& source);

// The frame sizes the DNxHR encoder takes.
inline constexpr int DNXHR_MIN_WIDTH = 256;
inline constexpr int DNXHR_MIN_HEIGHT = 120;
inline constexpr int DNXHR_MAX_SIDE = 8192;

// "setparams=…": a colour stated on frames as ffmpeg's setparams takes it (names of every
// release since 5.1; one a newer ffmpeg has beyond them is left out, and the frames keep
// theirs); an empty matrix or range is not stated.
QString colour_statement(const QString& primaries, const QString& transfer, const QString& matrix, const QString& range);

// The turn a stream's display matrix asks for, as 0, 90, 180 or 270.
int display_rotation(const QJsonObject& stream);
// Bits per component of a stream's picture, from its pixel format.
int picture_bit_depth(const QJsonObject& stream);

}  // namespace mezzanine
