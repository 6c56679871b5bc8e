// The option table's rows for what becomes of a finished file: its name, and a command run on
// it; their help is translated with the other options' in the command line's file.
#include "command_options.h"

#include "finish_command.h"
#include "name_template.h"

#include <QCoreApplication>

namespace mezzanine {

namespace {

// Joins the field names with the braces between them and adds the outer pair, so stem and codec
// give "{stem}, {codec}". A field added to name_template_fields() thus reaches the help by itself,
// while the manual text below lists the fields by hand and has to be edited too.
QString name_fields_list() { return QStringLiteral("{") + name_template_fields().join(QLatin1String("}, {")) + QLatin1Char('}'); }

}  // namespace

QList<OptionRow> output_rows_after()
{
    // The %1 in the help of --name is where the text of name_fields_list goes, so a translation
    // must keep it; the function itself is handed over, not its result. on-finish is marked as no
    // choice, which keeps it out of presets: choices_of drops it when one is written, and
    // choices_in refuses a preset file that holds it. The limits its manual text states are prose,
    // tied to no constant here.
    return {
        {.names = {QStringLiteral("name")},
         .value_name = QT_TRANSLATE_NOOP("Options", "template"),
         .help = QT_TRANSLATE_NOOP("Options", "What the finished files are called, the extension aside: a template of "
                                              "the fields %1 (default: {stem}_DR_compatible)."),
         .help_argument = name_fields_list,
         .completion = Completion::Nothing,
         .manual = R"roff(
What the finished files are called, the target's extension aside: a template of fields in
braces,
.B {stem}
(the source's name without its extension),
.BR {codec} ,
.BR {quality} ,
.B {profile}
("DNxHR SQ"),
.B {date}
(the recording date the source states, else its file's date, as YYYY\-MM\-DD),
.BR {reel} ,
.B {timecode}
(the first timecode as HHMMSSFF) and
.B {n}
(the source's place in the batch, from 1).
The default is
.B {stem}_DR_compatible
.RB ( {stem}_upload
with
.BR "\-\-for upload" ).
A name taken already is numbered, as always; a template with a
.B /
or
.BR .. ,
or a field not among these, is a usage error.
)roff"},
        {.names = {QStringLiteral("on-finish")},
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "program"),
         .help = QT_TRANSLATE_NOOP("Options", "Runs this program on each file once it is finished, its path the one "
                                              "argument (no shell); a failure is a warning."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Run
.I program
on each file once it is written, checked and has its finished name, with the file's
absolute path as its one argument: no shell, in a process group of its own, its output in the
conversion's log, stopped after ten minutes.
A name without a
.B /
is looked for on
.BR PATH ;
one that is no program is a usage error.
A finish command that fails, is not found or runs too long is a warning; the file stays
converted.
)roff"},
    };
}

}  // namespace mezzanine
