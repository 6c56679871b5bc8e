// The option table's rows for presets, whose help is translated with the other options' in
// the command line's file.
#include "presets.h"

#include <QCoreApplication>

namespace mezzanine {

QList<OptionRow> preset_rows()
{
    // None of these rows is a choice, so a preset can neither name another preset nor ask for one
    // to be saved, and with_presets needs to expand only one level. The two rows limited to
    // Program::CommandLine are passed over by options_given for the other program; --preset has no
    // such limit here and so carries a manual text for the window as well. with_presets looks for
    // "preset" by that literal name, so the row and that lookup have to change together. The list
    // of what is kept in the --save-preset texts is prose: the option table's choice rows decide
    // it, and a new choice does not appear there by itself.
    return {
        {.names = {QStringLiteral("preset")},
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "name"),
         .help = QT_TRANSLATE_NOOP("Options", "Takes the choices kept in the preset of this name (see --save-preset); "
                                              "the options given here override them."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Take the choices kept in the preset
.I name
(see
.BR \-\-save\-preset );
the options given on the command line override them.
A preset that is missing or cannot be read is a usage error that names it.
)roff",
         .window_manual = R"roff(
Take the choices kept in the preset
.I name
into the form, as the window's presets menu does; a preset is saved there or by
.B mezzanine\-cli \-\-save\-preset
.IR name .
)roff"},
        {.names = {QStringLiteral("save-preset")},
         .programs = Program::CommandLine,
         .choice = false,
         .value_name = QT_TRANSLATE_NOOP("Options", "name"),
         .help = QT_TRANSLATE_NOOP("Options", "Keeps the choices given on this command line (target, codec, quality, "
                                              "edition, proxies, range, name template and the rest) as the preset of "
                                              "this name; without a source, does only that."),
         .completion = Completion::Nothing,
         .manual = R"roff(
Keep the choices given on this command line \(em what is made and how: target, codec,
quality, edition, proxies, range, name template and the like, not the output directory or
how the batch runs \(em as the preset
.IR name ,
the file
.IR name .json
in
.IR ~/.config/mezzanine/presets
(or
.BR $XDG_CONFIG_HOME ),
replacing one of that name.
A name is a plain name: no
.BR / ,
no
.BR .. ,
not empty and not beginning with a dot.
Without a source the program ends there.
)roff"},
        {.names = {QStringLiteral("list-presets")},
         .programs = Program::CommandLine,
         .choice = false,
         .help = QT_TRANSLATE_NOOP("Options", "Prints the names of the presets kept, one a line, and exits."),
         .completion = Completion::Nothing},
    };
}

}  // namespace mezzanine
