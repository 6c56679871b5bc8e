// Presets: the choices of a command line or of the window kept under a plain name, as a small
// JSON file in the user's config folder (mezzanine/presets/NAME.json), and taken again by
// --preset NAME or the window's Presets menu. What a preset keeps is read from the option
// table: every row that is a choice, with the value the command line gave it, so that a new
// option is kept as soon as its row is there.
#pragma once

#include "command_options.h"

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace mezzanine {

// One option as a command line gives it: its long name, and its values (none for a switch,
// more than one for an option given more than once).
struct OptionValue {
    QString name;
    QStringList values;
    bool operator==(const OptionValue&) const = default;
};
using OptionValues = QList<OptionValue>;

// The option table's rows for presets: --preset, --save-preset and --list-presets.
QList<OptionRow> preset_rows();

// Where the presets are kept: "presets" in config_directory().
QString presets_folder();
// Why `name` cannot name a preset (empty, a "/", "..", a leading dot), or nothing.
std::optional<QString> preset_name_problem(const QString& name);
QString preset_path(const QString& name);
// The presets kept, by name, in name order.
QStringList preset_names();

// The preset's choices that `program` takes, or the sentence that names the preset and says
// why it cannot be taken (missing, not JSON, an option that is no choice, a value of the
// wrong kind or not accepted).
std::variant<OptionValues, QString> read_preset(const QString& name, Program program);
// Keeps `choices` as the preset `name`, replacing one of that name; the problem, or nothing.
std::optional<QString> write_preset(const QString& name, const OptionValues& choices);
std::optional<QString> delete_preset(const QString& name);

// The options given to `parser`, each once, in the table's order; `choices_only`: only the
// rows that are choices.
OptionValues options_given(const QCommandLineParser& parser, Program program, bool choices_only);
// The arguments that give `values` again: "--quality", "high", "--always-convert", ...
QStringList arguments_of(const OptionValues& values);
// `values` with each of `over`'s options in place of its own (added where it has none).
OptionValues overlaid(OptionValues values, const OptionValues& over);
// Only those of `values` that are choices.
OptionValues choices_of(const OptionValues& values);

// `arguments` (the program's name first) with the choices of each preset that --preset names
// put before the rest, so that the options given override them; the sentence why a preset
// cannot be taken, or `arguments` as they are when they do not parse (the caller says why).
std::variant<QStringList, QString> with_presets(const QStringList& arguments, Program program);

// What `values` choose for a job, read as the command line reads them, with what no option
// sets kept from `job`; the usage error where they do not parse.
std::variant<JobOptions, QString> job_options_from(const OptionValues& values, Program program, JobOptions job = {});

}  // namespace mezzanine
