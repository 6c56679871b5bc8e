/*
 * Describes the picture and sound options as table rows and turns what was given for them into a
 * PlanOptions. Reading and checking are separate steps joined by the option names: the reader
 * fills the plan without complaint, putting an empty value where a text cannot be read, and the
 * checker takes the parser and that plan and returns the first usage error. The plan's values can
 * therefore be relied on only when the checker returned nothing.
 */
#include "look_options.h"

#include "looks.h"
#include "plan.h"

#include <QFileInfo>

namespace mezzanine {

// What is done to the picture: the LUTs, and the text burnt into review copies.
QList<OptionRow> look_rows()
{
    // QT_TRANSLATE_NOOP only marks a text for extraction and yields the literal unchanged, so the
    // translation is looked up elsewhere. In the roff texts a line that starts with a dot is a
    // request, so requests stay at the left margin and prose must not begin a line with a dot. The
    // names are repeated as strings in read_looks_and_sound and are keys in saved presets: a
    // rename here alone loses the value and has older presets refused.
    return {
        {.names = {QStringLiteral("lut")},
         .value_name = QT_TRANSLATE_NOOP("Options", "file"),
         .help = QT_TRANSLATE_NOOP("Options", "A 3D LUT (.cube) applied to each clip, and so to its proxy."),
         .completion = Completion::Lut,
         .manual = R"roff(
A 3D LUT in the
.I .cube
form, applied to each clip's picture (and so to its proxy); a source Resolve would read as it is
is then written too.
The picture check compares the clip with the source's frames as the LUT left them.
A file that is no 3D LUT, or cannot be read, is an error before anything runs.
)roff",
         .window_manual = "The window's LUT, under Video and Sound (not remembered)."},
        {.names = {QStringLiteral("proxy-lut")},
         .value_name = QT_TRANSLATE_NOOP("Options", "file"),
         .help = QT_TRANSLATE_NOOP("Options", "A 3D LUT (.cube) applied to the proxies only (log footage graded later, "
                                              "its proxies viewable now)."),
         .completion = Completion::Lut,
         .manual = R"roff(
A 3D LUT in the
.I .cube
form applied to the proxies only, after
.B \-\-lut
if both are given: log footage is graded later, and its proxies are viewable now.
Needs
.BR \-\-proxy .
)roff",
         .window_manual = "The window's proxy LUT, under Video and Sound (not remembered)."},
        {.names = {QStringLiteral("burn-in")},
         .value_name = QT_TRANSLATE_NOOP("Options", "what"),
         .help = QT_TRANSLATE_NOOP("Options", "Burn text into the review copies (the proxies and the upload file, never "
                                              "a clip for DaVinci Resolve): timecode, name or timecode,name."),
         .values = burn_in_choices,
         .unknown = "Unknown --burn-in '%1'; choose %2.",
         .completion = Completion::Values,
         .manual = R"roff(
Burn text into the review copies:
.B timecode
(the source's start timecode, or one running from 00:00:00:00, at the bottom),
.B name
(the source's file name, at the top) or
.BR timecode,name .
It marks the proxies of
.B \-\-proxy
and the file of
.BR "\-\-for upload" ,
never a clip for Resolve: without proxies it is refused there.
The text is drawn in DejaVu Sans (fonts\-dejavu\-core).
)roff",
         .window_manual = "The window's Burn In, under Video and Sound."},
    };
}

// Which sound tracks are written, and how.
QList<OptionRow> sound_rows()
{
    // The first row takes a text that track_numbers_named reads; the second is a switch, of which
    // only isSet is asked. Whether a source has the tracks named is not settled by
    // look_and_sound_problem, which is given no source.
    return {
        {.names = {QStringLiteral("audio-tracks")},
         .value_name = QT_TRANSLATE_NOOP("Options", "numbers"),
         .help = QT_TRANSLATE_NOOP("Options", "Keep only these sound tracks, in this order: their numbers from 1, "
                                              "separated by commas (1,3)."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Keep only these sound tracks of each source, in this order: their numbers among its sound
tracks, from 1, separated by commas
.RB ( 1,3 ).
A source that lacks a track named fails with a sentence that says so.
)roff",
         .window_manual = "The window's Sound tracks, under Video and Sound (not remembered)."},
        {.names = {QStringLiteral("split-channels")},
         .help = QT_TRANSLATE_NOOP("Options", "Write each channel of each kept sound track as a mono track of its own, "
                                              "labelled by its channel."),
         .manual = R"roff(
Write each channel of each kept sound track as a mono track of its own, as many editors want
them in Resolve: a 5.1 track becomes six, labelled FL, FR, FC, LFE, BL and BR (the channel is
the track's handler name and the one channel of its layout).
Not with
.BR "\-\-for upload" .
)roff",
         .window_manual = "The window's Split channels, under Video and Sound."},
    };
}

// Overwrites the LUTs, the burn-in and the split even when their options are absent; only the
// track numbers keep what `plan` held before.
void read_looks_and_sound(const QCommandLineParser& parser, PlanOptions& plan)
{
    const auto given = [&parser](const char* name) { return parser.value(QLatin1String(name)); };
    // The LUTs by absolute paths: the run copies them from wherever it starts.
    const auto file = [&](const char* name) {
        // An option not given yields an empty path. A relative one is resolved against the current
        // directory without looking at the disk: look.cube given in /media/a becomes
        // /media/a/look.cube, whether or not it exists.
        return parser.isSet(QLatin1String(name)) ? QFileInfo(given(name)).absoluteFilePath() : QString();
    };
    plan.looks.lut = file("lut");
    plan.looks.proxy_lut = file("proxy-lut");
    plan.looks.burn_in = burn_in_named(given("burn-in")).value_or(BurnIns());
    if (parser.isSet(QStringLiteral("audio-tracks")))
        plan.tracks.numbers = track_numbers_named(given("audio-tracks")).value_or(QList<int>());
    plan.tracks.split_channels = parser.isSet(QStringLiteral("split-channels"));
}

std::optional<QString> look_and_sound_problem(const QCommandLineParser& parser, const PlanOptions& plan)
{
    // Checked on the parser's text because the plan no longer has it: a list that cannot be read
    // has become an empty one there, and the message must quote what was typed.
    if (parser.isSet(QStringLiteral("audio-tracks")) && !track_numbers_named(parser.value(QStringLiteral("audio-tracks"))))
        return QStringLiteral("--audio-tracks takes track numbers from 1, each once, separated by commas (1,3), not '%1'.")
            .arg(parser.value(QStringLiteral("audio-tracks")));
    if (auto cause = looks_problem(plan))
        return cause;
    return tracks_problem(plan);
}

}  // namespace mezzanine
