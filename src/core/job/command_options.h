// The programs' command-line options, in one table: their names, value names, help (marked
// for translation), defaults, which program takes each, the values one accepts and the text
// the manual pages give it. Each program's QCommandLineParser, and so its --help, is made
// from the table; so are, when the programs are built, the manual pages' OPTIONS sections and
// the bash completion (src/options).
#pragma once

#include "job.h"
#include "plan.h"
#include "time_range.h"

#include <QCommandLineParser>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mezzanine {

// The programs that take options: the window (mezzanine) and the command line (mezzanine-cli).
enum class Program { Window = 1, CommandLine = 2 };
Q_DECLARE_FLAGS(Programs, Program)
Q_DECLARE_OPERATORS_FOR_FLAGS(Programs)
inline constexpr Programs BOTH_PROGRAMS = Programs(Program::Window) | Program::CommandLine;

// What the shell offers for the word after an option.
enum class Completion {
    Sources,  // a switch: the next word is another option or a source
    Values,   // one of the option's values
    Folder,   // a folder
    Lut,      // a .cube file
    Nothing,  // a value typed (a time, a number), or nothing at all (after --help)
};

// Qt's own options, which the parser adds itself; the table holds their manual text.
enum class QtOption { None, Help, HelpAll, Version };

struct OptionRow {
    QStringList names = {};  // the short name first: {"j", "jobs"}
    Programs programs = BOTH_PROGRAMS;
    // A choice of what is made and how (target, codec, quality, range, name, ...), which a
    // preset keeps; where the files go, how a batch runs and what else the program does are
    // none. Qt's own options are never choices.
    bool choice = true;
    // The value's name (QT_TRANSLATE_NOOP("Options", …)); none for a switch.
    const char* value_name = nullptr;
    // The help (QT_TRANSLATE_NOOP("Options", …)); its %1, if it has one, is help_argument's.
    const char* help = nullptr;
    QString (*help_argument)() = nullptr;
    QString default_value = {};
    // The values the option accepts, from the kind's table of names; none: any.
    QStringList (*values)() = nullptr;
    // The usage error for a value not among them: %1 the value, %2 the values ("a, b or c").
    const char* unknown = nullptr;
    Completion completion = Completion::Sources;
    // Its text in the manual pages (roff), else its help; the window's page's where it differs.
    const char* manual = nullptr;
    const char* window_manual = nullptr;
    QtOption qt = QtOption::None;

    QString name() const { return names.last(); }  // the long name, without its dashes
    bool is_choice() const { return choice && qt == QtOption::None; }
    bool takes_value() const { return value_name != nullptr; }
    QString help_text() const;                     // in the user's language
    QString value_name_text() const;               // in the user's language
};

// Every option, in the order --help lists them.
const QList<OptionRow>& option_rows();
// The rows of what becomes of a finished file (output_options.cpp): its name, a command run on it.
QList<OptionRow> output_rows_after();

// The options `program` takes, added to `parser`.
void add_options(QCommandLineParser& parser, Program program);

// A usage error for a value the pipeline does not take ("Unknown quality 'ultra'."), or
// nothing.
std::optional<QString> options_problem(const QCommandLineParser& parser, Program program);

// The range --from and --to give (the whole source when neither is given); after
// options_problem found nothing.
SourceRange range_of(const QCommandLineParser& parser);
// What the options choose for every source (its range aside); after options_problem found
// nothing.
PlanOptions plan_options_of(const QCommandLineParser& parser);
// What the options choose for a job: its plan, output directory, cookies, what it passes
// over and how many sources at once (the sources and their ranges aside); after
// options_problem found nothing. What no option sets is kept from `job`.
JobOptions job_options_of(const QCommandLineParser& parser, Program program, JobOptions job = {});

}  // namespace mezzanine
