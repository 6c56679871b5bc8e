// mezzanine-options: writes, when the programs are built, what their table of options
// (command_options) gives beyond their --help: a manual page's OPTIONS section and the bash
// completion. Not installed.
//
//   mezzanine-options manual mezzanine|mezzanine-cli OUTPUT
//   mezzanine-options completion OUTPUT
#include "command_options.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace mezzanine;

namespace {

// An option's name as roff writes it: \-j, \-\-output\-dir.
QString roff_name(const QString& name)
{
    // The dashes go in front before the replace runs, so one pass escapes both them and those
    // inside the name.
    return QString(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")).append(name).replace(
        QLatin1Char('-'), QLatin1String("\\-"));
}

// Plain text (a help) as roff: its dashes and backslashes kept, no line taken for a request.
QString roff_text(QString text)
{
    // Backslashes must be replaced first. The other way round, "a-b" would become "a\-b" and then
    // "a\e-b", because the backslash just written would be escaped as well.
    text.replace(QLatin1Char('\\'), QLatin1String("\\e")).replace(QLatin1Char('-'), QLatin1String("\\-"));
    // roff takes a line that starts with a dot or an apostrophe for a request. "\&" prints nothing
    // and only moves that character off the line start; it is added after the replacements, which
    // would turn its own backslash into "\e".
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QLatin1String("\\&"));
    return text;
}

// The tag of an option's entry: ".BI \-j " n\fR, " \-\-jobs " n"", ".B \-\-scan".
QString roff_tag(const OptionRow& row)
{
    QStringList names;
    for (const QString& name : row.names)
        names << roff_name(name);
    // A null value_name marks an option that takes no value. With several names, .BR alternates
    // bold and roman, so the quoted ", " between two names falls on a roman turn.
    if (!row.value_name) {
        if (names.size() == 1)
            return QStringLiteral(".B ") + names[0];
        return QStringLiteral(".BR ") + names.join(QLatin1String(" \", \" "));
    }
    // .BI alternates bold and italic arguments: each name is bold, and the quoted argument after
    // it, opened here, holds the value in italics. The separator's "\fR" returns to roman for the
    // comma and its quote closes that argument; the last one is closed by the quote appended at
    // the end.
    const QString value = QString::fromUtf8(row.value_name);
    QStringList parts;
    for (const QString& name : names)
        parts << name + QStringLiteral(" \" ") + value;
    return QStringLiteral(".BI ") + parts.join(QLatin1String("\\fR, \" ")) + QLatin1Char('"');
}

// The OPTIONS section of `program`'s manual page: each option it takes, Qt's own last.
QString manual_options(Program program)
{
    QString page;
    // Two passes over the same table put Qt's rows last while keeping the table's order within
    // each group.
    for (const bool qt_own : {false, true}) {
        for (const OptionRow& row : option_rows()) {
            if (!row.programs.testFlag(program) || (row.qt != QtOption::None) != qt_own)
                continue;
            // The window's own text wins where there is one, else the shared manual text. Both are
            // inserted as roff already; only the fallback, the plain help, goes through roff_text.
            const char* text = program == Program::Window && row.window_manual ? row.window_manual : row.manual;
            page += QStringLiteral(".TP\n") + roff_tag(row) + QLatin1Char('\n')
                    + (text ? QString::fromUtf8(text).trimmed() : roff_text(row.help_text())) + QLatin1Char('\n');
        }
    }
    return page;
}

// The names in the form of a bash case pattern, such as "-j | --jobs", so that one arm of the
// completion answers to either spelling.
QString names_of(const OptionRow& row)
{
    QStringList names;
    for (const QString& name : row.names)
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    return names.join(QLatin1String(" | "));
}

// The long options `program` takes, for a word that begins with a dash.
QString long_options(Program program)
{
    QStringList names;
    for (const OptionRow& row : option_rows()) {
        if (row.programs.testFlag(program))
            names << QStringLiteral("--") + row.name();
    }
    return names.join(QLatin1Char(' '));
}

// Sorts the options by what may follow them. An option with fixed values gets an arm of its own,
// as its word list differs; the other kinds are pooled into one arm each. Each pooled list needs
// at least one option, since bash rejects an arm without a pattern.
QString completion()
{
    QString arms;
    QStringList folders;
    QStringList luts;
    QStringList nothing;
    for (const OptionRow& row : option_rows()) {
        switch (row.completion) {
        case Completion::Values:
            arms += QStringLiteral("        %1)\n"
                                   "            COMPREPLY=($(compgen -W '%2' -- \"$cur\"))\n"
                                   "            return\n"
                                   "            ;;\n")
                        .arg(names_of(row), row.values().join(QLatin1Char(' ')));
            break;
        case Completion::Folder:
            folders << names_of(row);
            break;
        case Completion::Lut:
            luts << names_of(row);
            break;
        case Completion::Nothing:
            nothing << names_of(row);
            break;
        // No arm is written: the word after such an option reaches the end of the script, where
        // files and folders are offered.
        case Completion::Sources:
            break;
        }
    }
    // All six texts go in through a single arg call, so a percent sign inside an inserted text is
    // not taken for a marker. Arguments match markers by number, not by place: luts comes sixth
    // for %6, though %6 stands above %4 and %5.
    return QStringLiteral(
               "# bash completion for mezzanine and mezzanine-cli                -*- shell-script -*-\n"
               "# Written when the programs are built, from their table of options (command_options).\n"
               "\n"
               "_mezzanine()\n"
               "{\n"
               "    local cur prev words cword\n"
               "    _init_completion || return\n"
               "\n"
               "    case $prev in\n"
               "%1"
               "        %2)\n"
               "            _filedir -d\n"
               "            return\n"
               "            ;;\n"
               "        %3)\n"
               "            return\n"
               "            ;;\n"
               "        %6)\n"
               "            _filedir cube\n"
               "            return\n"
               "            ;;\n"
               "    esac\n"
               "\n"
               "    if [[ $cur == -* ]]; then\n"
               "        local options\n"
               "        case ${1##*/} in\n"
               "            mezzanine-cli) options='%4' ;;\n"
               "            *) options='%5' ;;\n"
               "        esac\n"
               "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    # Sources: files and folders (an address is typed).\n"
               "    _filedir\n"
               "} &&\n"
               "    complete -F _mezzanine mezzanine mezzanine-cli\n"
               "\n"
               "# ex: filetype=sh\n")
        .arg(arms, folders.join(QLatin1String(" | ")), nothing.join(QLatin1String(" | ")),
             long_options(Program::CommandLine), long_options(Program::Window), luts.join(QLatin1String(" | ")));
}

// Returns the exit status that main passes on: 0 when written, 1 when not.
int write_file(const QString& path, const QString& text)
{
    QFile file(path);
    // QFile buffers, so a write can succeed before the system has taken the data; the flush brings
    // such a failure, a full disk for instance, into the status.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush()) {
        std::fprintf(stderr, "mezzanine-options: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The count includes the program's own name, so "manual", the page's name and OUTPUT make
    // four. A page name other than these two falls through to the usage text.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("manual")
        && (arguments[2] == QLatin1String("mezzanine") || arguments[2] == QLatin1String("mezzanine-cli")))
        return write_file(arguments[3], manual_options(arguments[2] == QLatin1String("mezzanine") ? Program::Window
                                                                                                  : Program::CommandLine));
    if (arguments.size() == 3 && arguments[1] == QLatin1String("completion"))
        return write_file(arguments[2], completion());
    std::fputs("usage: mezzanine-options manual mezzanine|mezzanine-cli OUTPUT\n"
               "       mezzanine-options completion OUTPUT\n",
               stderr);
    // Distinct from the 1 of a failed write, so a caller can tell wrong arguments from an output
    // that could not be written.
    return 2;
}
