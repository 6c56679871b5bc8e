// What the program writes, one row for each kind of output: the Resolve .mov in DNxHR, the
// Resolve .mov in ProRes, and the upload .mp4. The plan, the arguments, the output check, the
// names, the window's hint and its menus, the command lines' help and the completion all read
// a row; a new kind of output is a new row here (and its test), nothing elsewhere.
#pragma once

#include "config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace mezzanine {

struct ConversionPlan;
struct PlanOptions;

// What a file is made for: DaVinci Resolve, or the way back to a video site.
enum class Target { Resolve, Upload };
// The edit codec of a Resolve file.
enum class Codec { Dnxhr, Prores };

// The quality levels, lowest first. Their names (config::quality_levels: "low", "medium",
// "high", "archive") are what the settings, the command lines and the menus say.
enum class Quality { Low, Medium, High, Archive };
std::optional<Quality> quality_named(const QString& name);
QString quality_name(Quality quality);

struct TargetRow {
    Target target = Target::Resolve;
    Codec codec = Codec::Dnxhr;   // for a target that has no choice of codec, the first
    QString target_name;          // --for ("resolve"); the first row of a target names it
    QString codec_name;           // --codec ("dnxhr"); empty: no choice of codec
    QString target_label;         // the window's Make menu ("DaVinci Resolve file (.mov)")
    QString codec_label;          // its Codec menu ("ProRes")
    QString target_help;          // --for's help: what the target makes
    QString encoder;              // ffmpeg's encoder (-c:v)
    QString written_codec;        // what ffprobe calls the written video ("prores")
    QString suffix;               // "_DR_compatible"
    QString extension;            // ".mov"
    QString muxer;                // ffmpeg's -f
    // The profile by quality (low first), for a picture up to 1080 lines and for a taller one.
    std::array<Profile, 4> profiles{};
    std::array<Profile, 4> tall_profiles{};
    // A deep or HDR picture that the quality's profile would write in 8 bits, from medium up.
    std::optional<Profile> deep_profile;
    // A 4:4:4 picture at high and archive, and one with an alpha plane where that is kept.
    std::optional<Profile> full_chroma_profile;
    std::optional<Profile> alpha_profile;
    // A proxy written in this codec; none: the target has no proxies. Which codec a proxy
    // takes is chosen apart, among the rows that have one.
    std::optional<Profile> proxy_profile;
    bool edition_applies = false;  // Resolve Studio keeps what it decodes
    // The encoder splits its own work among threads, and goes faster with every core
    // (threads_alone).
    bool threads_scale = false;
    QStringList copied_codecs;     // source video codecs written as they are
    int min_width = 16;            // the frames the encoder takes
    int min_height = 16;
    int max_side = 0;              // 0: no bound of its own
    // A file for an editor's timeline: it carries the source's reel and start timecode, and
    // its .mov states the picture's fields.
    bool edit_file = false;
    bool tone_maps_hdr = false;    // HDR is made SDR (needs ffmpeg's zscale)
    // What the target does beyond the common plan (a rate, its own sound); a cause when it
    // cannot make this source.
    std::optional<QString> (*finish_plan)(ConversionPlan& plan, const PlanOptions& options, const QString& source) = nullptr;
    // Its encoder's rate options, after -c:v and its profile.
    QStringList (*rate_options)(const ConversionPlan& plan) = nullptr;
    // Its sound: every track as planned (none), or its own arguments for the plan's tracks.
    QStringList (*sound_options)(const ConversionPlan& plan) = nullptr;
    QStringList muxer_options;  // "-movflags +faststart"
    // The window's hint before a source is probed.
    QString (*hint)(const TargetRow& row, Quality quality) = nullptr;

    bool makes_proxies() const { return proxy_profile.has_value(); }
    Profile profile_for(Quality quality, int height) const;
};

const std::vector<TargetRow>& target_rows();
// The row of a target and codec; a target without a choice of codec has one row whatever is
// asked.
const TargetRow& target_row(Target target, Codec codec = Codec::Dnxhr);
// The row a proxy in `codec` is written by (one that makes proxies).
const TargetRow& proxy_row(Codec codec);

std::optional<Target> target_named(const QString& name);  // "resolve", "upload"
std::optional<Codec> codec_named(const QString& name);    // "dnxhr", "prores"
QString codec_name(Codec codec);
// The names each choice takes, in the table's order: for help texts and the completion.
QStringList target_names();
QStringList codec_names();

// Every suffix and extension the targets' outputs take: ("_DR_compatible", ".mov"), …
struct OutputForm {
    QString suffix;
    QString ext;
};
OutputForm output_form(Target target);
QList<OutputForm> output_forms();

}  // namespace mezzanine
