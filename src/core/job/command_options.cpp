/*
 * Keeps the options in one table of rows and uses it to fill a parser, to check what was typed and
 * to turn it into PlanOptions, JobOptions and a SourceRange. add_options() declares the rows that
 * apply to a program, and the parser must have parsed its arguments before the other functions
 * read it. options_problem() comes next, because plan_options_of(), range_of() and
 * job_options_of() report no errors and put a default in place of a name they do not know. The
 * table is built on first use and shared from then on.
 */
#include "command_options.h"

#include "config.h"
#include "cores.h"
#include "finish_command.h"
#include "look_options.h"
#include "name_template.h"
#include "plan.h"
#include "presets.h"

#include <QCoreApplication>

namespace mezzanine {

namespace {

// The options' help, in the user's language where the program installed a translation.
struct OptionWords {
    // Gives the struct a static tr() with the context "Options", the same one that
    // QT_TRANSLATE_NOOP marks the help texts with and help_text() looks them up in. Under another
    // context a lookup finds no translation and shows the English text.
    Q_DECLARE_TR_FUNCTIONS(Options)
};

// "dnxhr or prores", "a, b or c".
QString or_list(const QStringList& names)
{
    // One name comes back as it is and an empty list as an empty string. Without this, last()
    // below would be called on an empty list, which Qt does not allow.
    if (names.size() < 2)
        return names.join(QString());
    // For a, b and c, mid(0, 2) gives "a, b" and the result is "a, b or c". The word between is
    // translated with its two places, so a language may order them its own way. Both are filled in
    // one pass, so a percent sign in a name is not taken for a place.
    return OptionWords::tr("%1 or %2").arg(names.mid(0, names.size() - 1).join(QLatin1String(", ")), names.last());
}

// Each target by its name and what it makes: "resolve (…) or …".
QString target_choices()
{
    QStringList described;
    for (const TargetRow& row : target_rows()) {
        // A target without help text is only left out of this sentence. Whether --for accepts it
        // is decided by target_names(), which its row uses as the list of values.
        if (!row.target_help.isEmpty())
            described << row.target_help;
    }
    return or_list(described);
}

// This function and the three below are put into rows uncalled. They run when a help text is made
// or a value is checked, not when the table is built.
QString codec_choices() { return or_list(codec_names()); }
QString browsers() { return config::COOKIE_BROWSERS.join(QLatin1String(", ")); }
QString cores_here() { return QString::number(usable_cores()); }
// "none" has to be in the list because it is the row's default and may also be typed, while the
// configured list holds just browsers. The help text writes "none" out itself and so takes
// browsers() instead.
QStringList cookie_choices() { return QStringList{QStringLiteral("none")} + config::COOKIE_BROWSERS; }

// Qt's own: help and version.
QList<OptionRow> qt_rows()
{
    // For these rows add_options() goes by the `qt` field and lets Qt declare the option, so the
    // names here do not reach the parser. They carry no `help`, which makes help_text() return an
    // empty string for them.
    return {
        {.names = {QStringLiteral("h"), QStringLiteral("help")},
         .completion = Completion::Nothing,
         .manual = "Print the options and exit.",
         .qt = QtOption::Help},
        {.names = {QStringLiteral("help-all")},
         .completion = Completion::Nothing,
         .manual = "Print the options, Qt's own among them, and exit.",
         .qt = QtOption::HelpAll},
        {.names = {QStringLiteral("v"), QStringLiteral("version")},
         .completion = Completion::Nothing,
         .manual = "Print the version and those of the tools in use, and exit.",
         .qt = QtOption::Version},
    };
}

// Where and how the files are written.
QList<OptionRow> output_rows()
{
    // A row with `values` has its value checked against that list by options_problem(); output-dir
    // has none, so its value is not checked there. A row without `value_name`, such as
    // always-convert or skip-existing, becomes a flag that takes no value and is read with
    // isSet().
    return {
        {.names = {QStringLiteral("quality")},
         .value_name = QT_TRANSLATE_NOOP("Options", "level"),
         .help = QT_TRANSLATE_NOOP("Options", "Quality level: low, medium, high or archive."),
         .default_value = config::DEFAULT_QUALITY_LEVEL,
         .values = config::quality_levels,
         .unknown = "Unknown quality '%1'.",
         .completion = Completion::Values,
         .manual = R"roff(
Quality level:
.BR low ,
.B medium
(the default),
.B high
or
.BR archive .
It chooses the DNxHR profile by frame size.
)roff",
         .window_manual = R"roff(
Quality level:
.BR low ,
.BR medium ,
.B high
or
.BR archive .
)roff"},
        {.names = {QStringLiteral("cookies-from-browser")},
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "browser"),
         .help = QT_TRANSLATE_NOOP("Options", "Browser whose cookies yt-dlp uses: none, %1."),
         .help_argument = browsers,
         .default_value = QStringLiteral("none"),
         .values = cookie_choices,
         .unknown = "Unknown browser '%1' for cookies.",
         .completion = Completion::Values,
         .manual = R"roff(
The browser whose cookies yt\-dlp uses for sites that need you signed in:
.B none
(the default), brave, chrome, chromium, edge, firefox, opera, safari, vivaldi or whale.
)roff",
         .window_manual = R"roff(
The browser whose cookies yt\-dlp uses:
.BR none ,
brave, chrome, chromium, edge, firefox, opera, safari, vivaldi or whale.
)roff"},
        {.names = {QStringLiteral("output-dir")},
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "dir"),
         .help = QT_TRANSLATE_NOOP("Options", "Directory for converted (and downloaded) files."),
         .completion = Completion::Folder,
         .manual = "The directory for converted (and downloaded) files. Required.",
         .window_manual = R"roff(
The directory for converted (and downloaded) files; one that does not exist is offered to be
made.
)roff"},
        {.names = {QStringLiteral("edition")},
         .value_name = QT_TRANSLATE_NOOP("Options", "edition"),
         .help = QT_TRANSLATE_NOOP("Options", "DaVinci Resolve edition the files are for: free or studio (Studio decodes "
                                              "H.264 and H.265, which are then kept)."),
         .default_value = edition_names().value(0),
         .values = edition_names,
         .unknown = "Unknown edition '%1'; choose %2.",
         .completion = Completion::Values,
         .manual = R"roff(
The DaVinci Resolve edition the files are for:
.B free
(the default) or
.BR studio ,
which decodes 8\-bit H.264 and H.265 itself: those are kept, and only the sound is converted.
)roff",
         .window_manual = R"roff(
.B free
or
.BR studio :
the DaVinci Resolve edition the files are for.
)roff"},
        {.names = {QStringLiteral("always-convert")},
         .help = QT_TRANSLATE_NOOP("Options", "Write a file even for a source that Resolve reads as it is.")},
        {.names = {QStringLiteral("skip-existing")},
         .choice = false,
         .help = QT_TRANSLATE_NOOP("Options", "Pass over sources converted before (their output name exists)."),
         .manual = R"roff(
Pass over sources converted before: those whose output name (without a number) exists and
holds a video stream; where something that is no video stands at that name, the numbered
name the conversion then took is looked at instead. With
.BR \-\-proxy ,
a source whose proxy alone is missing gets only its proxy.
)roff",
         .window_manual = R"roff(Turn on "Skip files converted before".)roff"},
    };
}

// What is made: the target and its codec.
QList<OptionRow> kind_rows()
{
    // The defaults are the first names of their lists, so reordering target_names() or
    // codec_names() changes what a run without --for or --codec makes. The fallbacks in
    // plan_options_of() do not follow such a change: they name Target::Resolve and Codec::Dnxhr
    // outright. value(0) gives an empty string for an empty list.
    return {
        {.names = {QStringLiteral("for")},
         .value_name = QT_TRANSLATE_NOOP("Options", "target"),
         .help = QT_TRANSLATE_NOOP("Options", "What to make: %1."),
         .help_argument = target_choices,
         .default_value = target_names().value(0),
         .values = target_names,
         .unknown = "Unknown target '%1'; choose %2.",
         .completion = Completion::Values,
         .manual = R"roff(
What to make:
.B resolve
(the default; the codec of
.B \-\-codec
and PCM in
.IR name _DR_compatible.mov)
or
.B upload
(H.264 and AAC in
.IR name _upload.mp4,
its index first).
)roff",
         .window_manual = R"roff(
.B resolve
or
.BR upload :
the window's Make.
)roff"},
        {.names = {QStringLiteral("codec")},
         .value_name = QT_TRANSLATE_NOOP("Options", "codec"),
         .help = QT_TRANSLATE_NOOP("Options", "Edit codec of a file for DaVinci Resolve: %1."),
         .help_argument = codec_choices,
         .default_value = codec_names().value(0),
         .values = codec_names,
         .unknown = "Unknown codec '%1'; choose %2.",
         .completion = Completion::Values,
         .manual = R"roff(
The edit codec of a file for Resolve:
.B dnxhr
(the default; DNxHR LB, SQ, HQ, HQX or 444 by quality and frame size)
or
.B prores
(ProRes 422 Proxy at
.BR low ,
422 LT at
.BR medium ,
422 at
.BR high ,
422 HQ at
.BR archive ,
all 10\-bit 4:2:2; a 4:4:4 source or one with alpha is ProRes 4444 at
.B high
and
.BR archive ,
its alpha kept).
Both editions of Resolve on Linux decode both.
A source in DNxHD, DNxHR, ProRes or CineForm is copied whichever is chosen; with
.B \-\-always\-convert
it is written in the chosen codec (copied when it is in that codec already).
)roff",
         .window_manual = R"roff(
.B dnxhr
or
.BR prores :
the window's Codec.
)roff"},
    };
}

// The part of a source, and its proxy.
QList<OptionRow> range_and_proxy_rows()
{
    // The two times have no list of values; range_problem() judges them together at the end of
    // options_problem(). proxy-codec has no default value because leaving it out has a meaning of
    // its own: the proxies then take the clip's codec.
    return {
        {.names = {QStringLiteral("from")},
         .value_name = QT_TRANSLATE_NOOP("Options", "time"),
         .help = QT_TRANSLATE_NOOP("Options", "Convert from this point of each source on: seconds (75.5), MM:SS, "
                                              "HH:MM:SS[.mmm] or a timecode HH:MM:SS:FF at the source's rate."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Convert from this point of each source on.
.I time
is counted from the source's start: seconds (75.5),
.IR MM : SS ,
.IR HH : MM : SS [. mmm ]
or a timecode
.IR HH : MM : SS : FF
read at the source's rate.
)roff",
         .window_manual = R"roff(
The in point of the sources listed here: seconds,
.IR MM : SS ,
.IR HH : MM : SS [. mmm ]
or a timecode
.IR HH : MM : SS : FF .
)roff"},
        {.names = {QStringLiteral("to")},
         .value_name = QT_TRANSLATE_NOOP("Options", "time"),
         .help = QT_TRANSLATE_NOOP("Options", "Convert up to this point of each source, in the same forms as --from."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Convert up to this point of each source, in the same forms as
.BR \-\-from .
)roff",
         .window_manual = "Their out point, in the same forms."},
        {.names = {QStringLiteral("proxy")},
         .value_name = QT_TRANSLATE_NOOP("Options", "size"),
         .help = QT_TRANSLATE_NOOP("Options", "Also write a proxy of each clip for DaVinci Resolve into a Proxy folder "
                                              "beside it: half or quarter (of the width and height), or none."),
         .default_value = proxy_size_names().value(0),
         .values = proxy_size_names,
         .unknown = "Unknown proxy size '%1'; choose half, quarter or none.",
         .completion = Completion::Values,
         .manual = R"roff(
Also write a proxy of each clip into a
.I Proxy
folder beside it, named like the clip:
.B half
or
.B quarter
of its width and height, or
.B none
(the default).
A proxy is DNxHR LB (ProRes 422 Proxy with
.BR "\-\-codec prores" )
with the clip's rate, frame count, start timecode, reel and sound tracks,
made in the same ffmpeg run.
Not with
.BR "\-\-for upload" .
)roff",
         .window_manual = R"roff(
.BR half ,
.B quarter
or
.BR none :
the window's Proxies.
)roff"},
        {.names = {QStringLiteral("proxy-codec")},
         .value_name = QT_TRANSLATE_NOOP("Options", "codec"),
         .help = QT_TRANSLATE_NOOP("Options", "Codec of the proxies: %1 (the clip's codec when not given)."),
         .help_argument = codec_choices,
         .values = codec_names,
         .unknown = "Unknown codec '%1'; choose %2.",
         .completion = Completion::Values,
         .manual = R"roff(
The proxies' codec apart from the clips':
.B dnxhr
(DNxHR LB) or
.B prores
(ProRes 422 Proxy).
)roff",
         .window_manual = R"roff(
.B dnxhr
or
.BR prores :
the proxies' codec for this window, apart from the clips' (not remembered).
)roff"},
    };
}

// Which part of a source (the command line's own: the window has no choice of it).
QList<OptionRow> source_rows()
{
    // Declared for the command line alone, so a parser filled for the window does not know the
    // name. Code that serves both must find out whether the option is there before it asks for the
    // value.
    return {
        {.names = {QStringLiteral("program")},
         .programs = Program::CommandLine,
         .value_name = QT_TRANSLATE_NOOP("Options", "n"),
         .help = QT_TRANSLATE_NOOP("Options", "Of a source that holds several programmes (a broadcast's transport "
                                              "stream), convert programme n, its picture and its sound (default: the "
                                              "first with a picture)."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Of a source that holds several programmes (a transport stream recorded from a broadcast, with
the services of its multiplex), convert programme
.I n
(its number, as the source gives it and the warning names it): its picture and its sound
tracks, none of another's.
By default the first programme with a picture is converted, and a warning names those left out.
A source of one programme, or of none, is converted whole; one that holds several but not
.I n
fails, naming those it holds.
)roff"},
    };
}

// How a batch runs, and the watch folder (the command line's own).
QList<OptionRow> batch_rows()
{
    // Shared by the rows below, which the window's parser is therefore never given. Reading one of
    // them from code that serves both programs needs a check with takes() first.
    const Programs command_line = Program::CommandLine;
    // jobs has no default value: its help text works the number out from the cores, and
    // job_options_of() leaves `parallel` alone when the option is not given. Its limits are
    // checked by hand in options_problem(), as a number has no list of values.
    return {
        {.names = {QStringLiteral("j"), QStringLiteral("jobs")},
         .programs = command_line,
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "n"),
         .help = QT_TRANSLATE_NOOP("Options", "How many sources to convert at once (default: one for each core this "
                                              "program may use, here %1, and no more than there are sources); each gets "
                                              "its share of the cores."),
         .help_argument = cores_here,
         .completion = Completion::Nothing,
         .manual = R"roff(
How many sources to convert at once (default: one for each core the program may use, and
no more than there are sources).
The cores are those of the CPU affinity
.RB ( taskset (1),
a scheduler's cpuset), the control group's CPU quota and
.B SLURM_CPUS_PER_TASK
where set, whichever is least; each source's ffmpeg gets its share of them as threads.
)roff"},
        {.names = {QStringLiteral("watch")},
         .programs = command_line,
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "folder"),
         .help = QT_TRANSLATE_NOOP("Options", "Converts the videos in a folder and below it, then keeps running and "
                                              "converts each one that arrives, once it is complete. The tree is kept "
                                              "below the output directory."),
         .completion = Completion::Folder,
         .manual = R"roff(
Watch
.I folder
as above, until a signal ends the program.
The other options apply to every conversion.
)roff"},
        {.names = {QStringLiteral("settle")},
         .programs = command_line,
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "seconds"),
         .help = QT_TRANSLATE_NOOP("Options", "With --watch: how long a new file must stay unchanged before it counts as "
                                              "complete (default: 5)."),
         .default_value = QStringLiteral("5"),
         .completion = Completion::Nothing,
         .manual = R"roff(
With
.BR \-\-watch :
how long a new file must stay unchanged before it counts as complete (default: 5).
)roff"},
        {.names = {QStringLiteral("scan")},
         .programs = command_line,
         .choice = false,
         .help = QT_TRANSLATE_NOOP("Options", "With --watch: looks through the folder every settle time instead of "
                                              "waiting for change notices (chosen by itself on network mounts, which "
                                              "send none)."),
         .manual = R"roff(
With
.BR \-\-watch :
look through the folder every settle time instead of waiting for change notices.
Chosen by itself on network mounts (NFS, SMB, sshfs, \&.\|.\|.), which send none, and when the
system allows no more notices.
)roff"},
        {.names = {QStringLiteral("follow-links")},
         .programs = command_line,
         .choice = false,
         .help = QT_TRANSLATE_NOOP("Options", "With --watch: takes symbolic links to files outside the watched folder "
                                              "too (by default they are passed over, so that whoever may drop files "
                                              "there cannot have other videos copied out)."),
         .manual = R"roff(
With
.BR \-\-watch :
take symbolic links to files outside the watched folder too.
By default such a link is passed over with a line that says so, so that whoever may drop files
into the folder cannot have other videos of this user copied into the output folder; a link to
a file inside the watched tree is always taken.
)roff"},
    };
}

// Every option, in the order --help lists them.
QList<OptionRow> make_rows()
{
    // The order also decides which problem is told first. With both --quality and --codec unknown,
    // options_problem() names the quality, since output_rows() stands before kind_rows().
    return qt_rows() + output_rows() + kind_rows() + range_and_proxy_rows() + source_rows() + look_rows() + sound_rows()
           + output_rows_after() + preset_rows() + batch_rows();
}

// Whether the program's parser was given this option. Asking first matters because
// QCommandLineParser prints a warning when isSet() or value() is called with a name it was never
// given.
bool takes(Program program, const QString& name)
{
    for (const OptionRow& row : option_rows()) {
        if (row.name() == name)
            return row.programs.testFlag(program);
    }
    // A name that no row has counts as not taken, so a misspelt name in a caller switches its
    // check off without a word.
    return false;
}

}  // namespace

QString OptionRow::help_text() const
{
    // QCoreApplication::translate() needs a real text, and the rows that Qt declares itself have
    // none.
    if (!help)
        return QString();
    // The lookup is made at each call, but the parser keeps the text it is handed. A translator
    // therefore has to be installed before add_options() runs, or the help stays in English.
    const QString text = QCoreApplication::translate("Options", help);
    // arg() is called only for a row with an argument, as Qt warns when a text has no place to
    // fill. It follows the translation, so a translated text must keep its %1: on a machine with 8
    // usable cores, --jobs reads "here 8".
    return help_argument ? text.arg(help_argument()) : text;
}

QString OptionRow::value_name_text() const
{
    // The empty string is more than a missing label: QCommandLineOption takes an option with an
    // empty value name as a flag and does not read a value after it.
    return value_name ? QCoreApplication::translate("Options", value_name) : QString();
}

const QList<OptionRow>& option_rows()
{
    // Built once, at the first call, and kept until the program ends, so references to rows stay
    // valid. The functions that make the rows must not call option_rows() themselves, since
    // entering a static's initialisation again from within it is undefined.
    static const QList<OptionRow> rows = make_rows();
    return rows;
}

// To be called once for a parser, before it parses. Options of the other program are left
// undeclared, so typing one is an unknown option to Qt.
void add_options(QCommandLineParser& parser, Program program)
{
    for (const OptionRow& row : option_rows()) {
        if (!row.programs.testFlag(program))
            continue;
        switch (row.qt) {
        case QtOption::Help:
            parser.addHelpOption();
            break;
        case QtOption::HelpAll:  // added with --help
            break;
        case QtOption::Version:
            parser.addVersionOption();
            break;
        case QtOption::None:
            // A default value comes back from value() but does not make isSet() true, and the code
            // below relies on that difference. With neither an argument nor a default, value() is
            // an empty string.
            parser.addOption(QCommandLineOption(row.names, row.help_text(), row.value_name_text(), row.default_value));
            break;
        }
    }
}

// Returns the first problem found as a sentence to show, or nothing when the options can be used.
// Single values come first and combinations after them, because the later checks work on a plan
// built from names already known to be valid.
std::optional<QString> options_problem(const QCommandLineParser& parser, Program program)
{
    if (takes(program, QStringLiteral("jobs")) && parser.isSet(QStringLiteral("jobs"))) {
        bool jobs_ok = false;
        // toInt() takes the whole text or fails: "4x" and "2.5" clear jobs_ok, while "0" converts
        // and is then refused by the lower limit.
        const int jobs = parser.value(QStringLiteral("jobs")).toInt(&jobs_ok);
        if (!jobs_ok || jobs < 1 || jobs > MOST_PARALLEL)
            return QStringLiteral("--jobs takes a whole number from 1 to %1, not '%2'.")
                .arg(MOST_PARALLEL)
                .arg(parser.value(QStringLiteral("jobs")));
    }
    if (takes(program, QStringLiteral("program")) && parser.isSet(QStringLiteral("program"))) {
        bool number_ok = false;
        const int number = parser.value(QStringLiteral("program")).toInt(&number_ok);
        // Zero is let through, unlike for --jobs. Whether a source really holds that programme is
        // not known at this point.
        if (!number_ok || number < 0)
            return QStringLiteral("--program takes a programme's number, a whole number, not '%1'.")
                .arg(parser.value(QStringLiteral("program")));
    }
    for (const OptionRow& row : option_rows()) {
        // Only what was typed is checked. A default is not, as isSet() is false for it, so a row's
        // default has to be one of its own values.
        if (!row.values || !row.programs.testFlag(program) || !parser.isSet(row.name()))
            continue;
        // For an option given twice, value() returns the last one, and plan_options_of() reads the
        // same one. The comparison below minds case, so "High" is not "high".
        const QString value = parser.value(row.name());
        const QStringList values = row.values();
        if (values.contains(value))
            continue;
        const QString unknown = QString::fromUtf8(row.unknown);
        // The text itself says whether the choices are listed: "best" for --quality gives "Unknown
        // quality 'best'.", while "h264" for --codec gives "Unknown codec 'h264'; choose dnxhr or
        // prores." Filling both places in one call keeps a "%2" typed by the user as it is.
        return unknown.contains(QLatin1String("%2")) ? unknown.arg(value, or_list(values)) : unknown.arg(value);
    }
    // Has to follow the loop above. plan_options_of() turns an unknown proxy size into
    // ProxySize::None, so a typing error would otherwise pass as no proxy at all.
    const PlanOptions plan = plan_options_of(parser);
    // The target's own row decides, so a new target takes part in this check without a change
    // here. With --proxy none the target does not matter.
    if (plan.proxy != ProxySize::None && !plan.row().makes_proxies())
        return QStringLiteral("Proxies are for DaVinci Resolve; --proxy cannot be used with --for %1.")
            .arg(plan.row().target_name);
    // Asked only when the option was given, and likewise for the name template below; a run
    // without them skips both checks.
    if (parser.isSet(QStringLiteral("on-finish")))
        if (const auto problem = finish_command_problem(parser.value(QStringLiteral("on-finish"))))
            return problem;
    if (parser.isSet(QStringLiteral("name")))
        if (const auto problem = name_template_problem(parser.value(QStringLiteral("name"))))
            return problem;
    if (auto cause = look_and_sound_problem(parser, plan))
        return cause;
    // Filled by the call and then dropped, as only the sentence is wanted here. range_of() reads
    // the same two texts again for the range itself.
    SourceRange range;
    return range_problem(parser.value(QStringLiteral("from")), parser.value(QStringLiteral("to")), &range);
}

SourceRange range_of(const QCommandLineParser& parser)
{
    SourceRange range;
    // The returned problem is dropped, so this is meant for a parser that options_problem() has
    // already passed. For a bad time the caller would get the range as range_problem() left it,
    // with no sign of an error.
    range_problem(parser.value(QStringLiteral("from")), parser.value(QStringLiteral("to")), &range);
    return range;
}

// Also called by options_problem(), so it has to cope with whatever the parser holds and cannot
// report an error itself.
PlanOptions plan_options_of(const QCommandLineParser& parser)
{
    const auto given = [&parser](const char* name) { return parser.value(QLatin1String(name)); };
    PlanOptions plan;
    // When an option is not given, value() returns the row's default and that name is looked up
    // like a typed one. The value_or() here and below therefore counts only for a name that is not
    // known.
    plan.quality = quality_named(given("quality")).value_or(Quality::Medium);
    plan.edition = edition_named(given("edition")).value_or(Edition::Free);
    plan.target = target_named(given("for")).value_or(Target::Resolve);
    plan.codec = codec_named(given("codec")).value_or(Codec::Dnxhr);
    // Left unset when the option is absent, which keeps "same as the clip" apart from a codec
    // chosen by name. Using a fallback here as for `codec` would make DNxHR proxies beside ProRes
    // clips.
    if (parser.isSet(QStringLiteral("proxy-codec")))
        plan.proxy_codec = codec_named(given("proxy-codec"));
    plan.always_convert = parser.isSet(QStringLiteral("always-convert"));
    plan.proxy = proxy_size_named(given("proxy")).value_or(ProxySize::None);
    // optionNames() lists only the options found in the arguments, so without --program the plan
    // keeps its initial value. It can also be asked about a name the parser was never given
    // without Qt's warning, which isSet() would print for the window.
    if (parser.optionNames().contains(QStringLiteral("program")))  // the command line's alone
        plan.program = given("program").toInt();
    read_looks_and_sound(parser, plan);
    return plan;
}

// Starts from the JobOptions passed in and overwrites the fields that options speak for; the
// others keep what the caller set. The same holds for `parallel` when --jobs is absent or the
// program does not have it.
JobOptions job_options_of(const QCommandLineParser& parser, Program program, JobOptions job)
{
    job.plan = plan_options_of(parser);
    job.output_dir = parser.value(QStringLiteral("output-dir"));
    job.cookies_from_browser = parser.value(QStringLiteral("cookies-from-browser"));
    job.skip_existing = parser.isSet(QStringLiteral("skip-existing"));
    job.name_template = parser.value(QStringLiteral("name"));
    job.on_finish = parser.value(QStringLiteral("on-finish"));
    // The number is converted without a check, relying on options_problem() having refused a bad
    // one: toInt() would make 0 of "abc".
    if (takes(program, QStringLiteral("jobs")) && parser.isSet(QStringLiteral("jobs")))
        job.parallel = parser.value(QStringLiteral("jobs")).toInt();
    return job;
}

}  // namespace mezzanine
