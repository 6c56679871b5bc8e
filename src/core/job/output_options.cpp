// The option table's rows for what becomes of a finished file: its name, and a command run on
// it; their help is translated with the other options' in the command line's file.
#include "command_options.h"

#include "name_template.h"

#include <QCoreApplication>

namespace mezzanine {

namespace {

QString name_fields_list() { return QStringLiteral("{") + name_template_fields().join(QLatin1String("}, {")) + QLatin1Char('}'); }

}  // namespace

QList<OptionRow> output_rows_after()
{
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
    };
}

}  // namespace mezzanine
