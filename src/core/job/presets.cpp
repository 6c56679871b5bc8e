/*
 * Keeps option choices as JSON files and turns them back into command-line arguments and job
 * options. OptionValues is the form in between: a file is read into it, several sets are laid over
 * each other in it, and arguments_of writes it out for a QCommandLineParser to read again, so
 * stored values meet the same checks as typed ones. The option table decides which names exist,
 * which take a value and which may be stored. Each parse uses a parser of its own, and no state is
 * kept between calls.
 */
#include "presets.h"

#include "config.h"
#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace mezzanine {

namespace {

// A preset is a few lines; anything much larger is no preset of this program's.
constexpr qint64 PRESET_MOST_BYTES = 64 * 1024;

// Compares with name() only, and returns null when no row has it. The pointer leads into what
// option_rows() gives and is used after this returns, so that table has to outlive the call.
const OptionRow* row_named(const QString& name)
{
    for (const OptionRow& row : option_rows()) {
        if (row.name() == name)
            return &row;
    }
    return nullptr;
}

// A parser with the options of `program`, as its front end makes it.
void prepare(QCommandLineParser& parser, Program program)
{
    add_options(parser, program);
    parser.addPositionalArgument(QStringLiteral("source"), QString());
}

// The choices of one object of a preset's file, or the sentence why they cannot be taken.
std::variant<OptionValues, QString> choices_in(const QString& name, const QJsonObject& object, Program program)
{
    OptionValues choices;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const OptionRow* row = row_named(entry.key());
        if (!row || !row->is_choice())
            return Words::tr("The preset '%1' holds '%2', which is no choice a preset keeps.").arg(name, entry.key());
        // Comes after the check for unknown names but before the value is looked at: a misspelt
        // key is refused in both programs, a bad value only in a program that has the option.
        if (!row->programs.testFlag(program))
            continue;  // a choice of the other program's
        const QJsonValue value = entry.value();
        OptionValue choice{row->name(), {}};
        if (!row->takes_value()) {
            if (!value.isBool())
                return Words::tr("The preset '%1' gives '%2' a value; it is on (true) or off (false).").arg(name, entry.key());
            // A switch that is off counts as not given, since no argument could turn it off. A
            // later preset with false therefore does not undo true from an earlier one.
            if (!value.toBool())
                continue;
        } else if (value.isString()) {
            choice.values << value.toString();
        } else if (value.isArray()) {
            for (const QJsonValue& item : value.toArray()) {
                if (!item.isString())
                    return Words::tr("The preset '%1' gives '%2' a value that is no text.").arg(name, entry.key());
                choice.values << item.toString();
            }
        } else {
            return Words::tr("The preset '%1' gives '%2' a value that is no text.").arg(name, entry.key());
        }
        choices << choice;
    }
    // Its values are those the options take.
    const auto read = job_options_from(choices, program);
    // The job options are built only to find a problem and then dropped. The choices are checked
    // together and before the command line's are laid over them, so a preset has to be valid on
    // its own.
    if (const QString* problem = std::get_if<QString>(&read))
        return Words::tr("The preset '%1' cannot be taken: %2").arg(name, *problem);
    return choices;
}

}  // namespace

QString presets_folder()
{
    const QString config = config::config_directory();
    return config.isEmpty() ? QString() : QDir(config).filePath(QStringLiteral("presets"));
}

std::optional<QString> preset_name_problem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return Words::tr("A preset needs a name.");
    // The name becomes part of a path, so nothing in it may lead out of the folder; "a..b" is
    // refused too. A file with a leading dot is hidden on Unix, and preset_names would not list
    // it.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('.'))
        || name.contains(QChar(0)))
        return Words::tr("'%1' cannot name a preset: a name has no '/' or '..' and does not begin with a dot.").arg(name);
    return std::nullopt;
}

// Does not check the name: reading, writing and deleting each call preset_name_problem first.
QString preset_path(const QString& name) { return QDir(presets_folder()).filePath(name + QLatin1String(".json")); }

QStringList preset_names()
{
    QStringList names;
    const QDir folder(presets_folder());
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        // Takes off only the last suffix, so "4k.proxy.json" gives "4k.proxy", from which
        // preset_path makes the same file again.
        const QString name = file.completeBaseName();
        if (!preset_name_problem(name))
            names << name;
    }
    return names;
}

std::variant<OptionValues, QString> read_preset(const QString& name, Program program)
{
    if (const auto problem = preset_name_problem(name))
        return *problem;
    QFile file(preset_path(name));
    if (!QFileInfo(file.fileName()).isFile())
        return Words::tr("There is no preset '%1' (%2).").arg(name, file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return Words::tr("The preset '%1' cannot be read: %2.").arg(name, file.errorString());
    // Tested before readAll, so that a huge file is not loaded; exactly 65536 bytes still pass.
    if (file.size() > PRESET_MOST_BYTES)
        return Words::tr("The preset '%1' is too large to be a preset.").arg(name);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Words::tr("The preset '%1' is no preset this program wrote (%2).")
            .arg(name, error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
    return choices_in(name, document.object(), program);
}

std::optional<QString> write_preset(const QString& name, const OptionValues& choices)
{
    if (const auto problem = preset_name_problem(name))
        return *problem;
    QJsonObject object;
    // choices_of drops names without a row, which is why `row` below needs no null check.
    for (const OptionValue& choice : choices_of(choices)) {
        const OptionRow* row = row_named(choice.name);
        if (!row->takes_value())
            object.insert(choice.name, true);
        else if (choice.values.size() == 1)
            object.insert(choice.name, choice.values.first());
        else
            object.insert(choice.name, QJsonArray::fromStringList(choice.values));
    }
    if (presets_folder().isEmpty() || !QDir().mkpath(presets_folder()))
        return Words::tr("Could not create the folder '%1'.").arg(presets_folder());
    // QSaveFile writes to a temporary file and replaces the old preset only on commit, so a failed
    // write leaves that one as it was.
    QSaveFile file(preset_path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        return Words::tr("The preset '%1' could not be written: %2.").arg(name, file.errorString());
    return std::nullopt;
}

std::optional<QString> delete_preset(const QString& name)
{
    if (const auto problem = preset_name_problem(name))
        return *problem;
    QFile file(preset_path(name));
    if (!file.remove())
        return Words::tr("The preset '%1' could not be deleted: %2.").arg(name, file.errorString());
    return std::nullopt;
}

OptionValues options_given(const QCommandLineParser& parser, Program program, bool choices_only)
{
    OptionValues given;
    for (const OptionRow& row : option_rows()) {
        // The program is tested before isSet because Qt warns about an option the parser was never
        // given. isSet is needed as well: values() would return an option's defaults when it was
        // not given.
        if (!row.programs.testFlag(program) || (choices_only && !row.is_choice()) || row.qt == QtOption::HelpAll
            || !parser.isSet(row.name()))
            continue;
        given << OptionValue{row.name(), row.takes_value() ? parser.values(row.name()) : QStringList()};
    }
    return given;
}

QStringList arguments_of(const OptionValues& values)
{
    QStringList arguments;
    for (const OptionValue& value : values) {
        const QString option = QLatin1String("--") + value.name;
        // A switch becomes "--split-channels"; an option with the values a and b is written twice,
        // once with each.
        if (value.values.isEmpty())
            arguments << option;
        // "--name=value": a value that begins with a dash is not read as an option.
        for (const QString& each : value.values)
            arguments << option + QLatin1Char('=') + each;
    }
    return arguments;
}

OptionValues overlaid(OptionValues values, const OptionValues& over)
{
    for (const OptionValue& value : over) {
        // A match is replaced whole and keeps its place; value lists are not merged. With codec
        // and quality in `values`, and quality and lut in `over`, the result is codec, the new
        // quality, lut.
        auto same = std::find_if(values.begin(), values.end(), [&](const OptionValue& v) { return v.name == value.name; });
        if (same != values.end())
            *same = value;
        else
            values << value;
    }
    return values;
}

OptionValues choices_of(const OptionValues& values)
{
    OptionValues choices;
    for (const OptionValue& value : values) {
        const OptionRow* row = row_named(value.name);
        if (row && row->is_choice())
            choices << value;
    }
    return choices;
}

std::variant<QStringList, QString> with_presets(const QStringList& arguments, Program program)
{
    QCommandLineParser parser;
    prepare(parser, program);
    // The empty list is ruled out first because first() is called on it below.
    if (arguments.isEmpty() || !parser.parse(arguments) || !parser.isSet(QStringLiteral("preset")))
        return arguments;
    OptionValues chosen;
    for (const QString& name : parser.values(QStringLiteral("preset"))) {
        const auto read = read_preset(name, program);
        if (const QString* problem = std::get_if<QString>(&read))
            return *problem;
        // Later presets win over earlier ones where both set an option.
        chosen = overlaid(chosen, std::get<OptionValues>(read));
    }
    // The options given here override the presets', a switch only turned on.
    QStringList expanded = QStringList{arguments.first()} + arguments_of(overlaid(chosen, options_given(parser, program, false)));
    // Without the "--", a source whose name begins with a dash would be read as an option.
    if (!parser.positionalArguments().isEmpty())
        expanded << QStringLiteral("--") << parser.positionalArguments();
    return expanded;
}

std::variant<JobOptions, QString> job_options_from(const OptionValues& values, Program program, JobOptions job)
{
    QCommandLineParser parser;
    prepare(parser, program);
    if (!parser.parse(QStringList{QCoreApplication::applicationName()} + arguments_of(values)))
        return parser.errorText();
    // Has to come before job_options_of, whose reading can put a default in place of a value it
    // cannot read, as read_looks_and_sound does.
    if (const auto problem = options_problem(parser, program))
        return *problem;
    return job_options_of(parser, program, std::move(job));
}

}  // namespace mezzanine
