/*
 * Keeps sets of choices under names and puts them back, from a menu that also sets the file name
 * template and the finish command. Saving merges the options in `given_`, the preset taken last
 * (`chosen_`) and the form, then writes the result; choosing reads a preset, checks it, and passes
 * it to the conversion's job defaults and to the form. The template and the finish command live in
 * those job defaults, and what the user types for them also goes to QSettings, from where
 * `restore` brings it back.
 */
#include "presets_menu.h"

#include "choices_panel.h"
#include "conversion.h"
#include "desktop.h"
#include "finish_command.h"
#include "name_template.h"
#include "queue_panel.h"

#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

namespace mezzanine {

// The other panels may not be made yet, so nothing here reads the table; the handlers reach
// through it only when an action runs.
PresetsMenu::PresetsMenu(const Panels& panels, QWidget* side, QObject* parent) : QObject(parent), panels_(panels)
{
    button_ = new QPushButton(tr("M&y Presets"), side);
    button_->setObjectName(QStringLiteral("presets_button"));
    // Beside another control on its line, as wide as its words.
    button_->setProperty("compact", true);
    button_->setToolTip(tr("Keep the current choices under a name, or take the choices of one kept before."));
    menu_ = new QMenu(button_);
    menu_->setObjectName(QStringLiteral("presets_menu"));
    button_->setMenu(menu_);
    // The presets the command line kept meanwhile are offered too.
    connect(menu_, &QMenu::aboutToShow, this, &PresetsMenu::rebuild);
    rebuild();
}

// Fills the menu from the presets found now. The object names tell apart the two actions of one
// preset: "daily" gives "preset:daily" and "delete:daily".
void PresetsMenu::rebuild()
{
    menu_->clear();
    QAction* save_action = menu_->addAction(tr("&Save Current Choices..."), this, &PresetsMenu::save);
    save_action->setObjectName(QStringLiteral("save_preset"));
    menu_->addSeparator();
    const QStringList names = preset_names();
    if (names.isEmpty())
        menu_->addAction(tr("No presets kept yet"))->setEnabled(false);
    for (const QString& name : names) {
        QAction* take = menu_->addAction(name, this, [this, name] { choose(name); });
        take->setObjectName(QStringLiteral("preset:") + name);
    }
    menu_->addSeparator();
    menu_->addAction(tr("File &Names..."), this, &PresetsMenu::ask_name_template)->setObjectName(QStringLiteral("name_template"));
    menu_->addAction(tr("&When a File Is Finished..."), this, &PresetsMenu::ask_finish_command)
        ->setObjectName(QStringLiteral("finish_command"));
    QMenu* deleting = menu_->addMenu(tr("&Delete"));
    deleting->setObjectName(QStringLiteral("delete_presets"));
    deleting->setEnabled(!names.isEmpty());
    for (const QString& name : names) {
        QAction* remove_action = deleting->addAction(name, this, [this, name] { remove(name); });
        remove_action->setObjectName(QStringLiteral("delete:") + name);
    }
}

void PresetsMenu::rebuild_soon()
{
    // Not within the handler of an action the rebuild deletes.
    QMetaObject::invokeMethod(this, &PresetsMenu::rebuild, Qt::QueuedConnection);
}

void PresetsMenu::error(const QString& title, const QString& text)
{
    MessageBox message;
    message.kind = MessageBox::Kind::Error;
    message.title = title;
    message.text = text;
    panels_.hooks->show_message(panels_.master, message);
}

// Each check ends the save before anything is written: no way to ask, no name, a name that is
// refused, or a kept preset the user does not want replaced.
void PresetsMenu::save()
{
    if (!panels_.hooks->ask_text)
        return;
    const std::optional<QString> answer =
        panels_.hooks->ask_text(panels_.master, tr("Save Preset"), tr("Name of the preset:"), QString());
    if (!answer || answer->isEmpty())
        return;
    const QString name = *answer;
    if (const auto problem = preset_name_problem(name)) {
        error(tr("Preset not saved"), *problem);
        return;
    }
    if (QFileInfo::exists(preset_path(name))) {
        MessageBox question;
        question.kind = MessageBox::Kind::Question;
        question.title = tr("Replace Preset");
        question.text = tr("A preset named '%1' is kept already. Replace it with the current choices?").arg(name);
        question.buttons = QStringList{tr("&Keep It"), tr("&Replace")};
        // Index 1 is "Replace"; every other result leaves the kept preset alone.
        if (panels_.hooks->show_message(panels_.master, question) != 1)
            return;
    }
    // What the window was given beyond the form, and the form's choices over it; the name
    // template is the one its jobs take now.
    OptionValues choices = overlaid(choices_of(overlaid(given_, chosen_)), panels_.choices->choices());
    // A template may have come in with `given_` or `chosen_` and been changed since under "File
    // Names", so the old entry goes out before the current one is added. With no template set, the
    // preset is written without one.
    choices.removeIf([](const OptionValue& value) { return value.name == QLatin1String("name"); });
    if (const QString& name_template = panels_.conversion->job_defaults().name_template; !name_template.isEmpty())
        choices << OptionValue{QStringLiteral("name"), {name_template}};
    if (const auto problem = write_preset(name, choices))
        error(tr("Preset not saved"), *problem);
    rebuild_soon();
}

// Everything that can fail comes first: on false the job defaults, the form and `chosen_` are as
// they were.
bool PresetsMenu::choose(const QString& name)
{
    const auto read = read_preset(name, Program::Window);
    if (const QString* problem = std::get_if<QString>(&read)) {
        error(tr("Preset not taken"), *problem);
        return false;
    }
    const OptionValues& preset = std::get<OptionValues>(read);
    // The preset wins over `given_` where both set an option. The preset taken before is left out,
    // so its options are not mixed into this one.
    const OptionValues chosen = overlaid(given_, preset);
    auto job = job_options_from(chosen, Program::Window, panels_.conversion->job_defaults());
    if (const QString* problem = std::get_if<QString>(&job)) {
        error(tr("Preset not taken"), *problem);
        return false;
    }
    // A preset without a name template keeps the one the window has; no preset holds a
    // finish command.
    JobOptions& taken = std::get<JobOptions>(job);
    if (taken.name_template.isEmpty())
        taken.name_template = panels_.conversion->job_defaults().name_template;
    taken.on_finish = panels_.conversion->job_defaults().on_finish;
    // The rest first: the form's hint and the rows' facts are made with both.
    panels_.conversion->set_job_defaults(std::move(taken));
    panels_.choices->take(choices_of(chosen));
    // Kept without `given_`, which `save` lays underneath again.
    chosen_ = preset;
    return true;
}

void PresetsMenu::ask_name_template()
{
    if (!panels_.hooks->ask_text)
        return;
    const std::optional<QString> answer = panels_.hooks->ask_text(
        panels_.master, tr("File Names"),
        tr("What the finished files are called, the extension aside: {stem}, {codec}, {quality}, {profile}, {date}, "
           "{reel}, {timecode} and {n} stand for the source's own. Empty: the usual names."),
        panels_.conversion->job_defaults().name_template);
    // No answer changes nothing, while an empty answer is a real one: it skips the check and
    // clears the template.
    if (!answer)
        return;
    if (!answer->isEmpty()) {
        if (const auto problem = name_template_problem(*answer)) {
            error(tr("File names not changed"), *problem);
            return;
        }
    }
    set_name_template(*answer);
    // Only a template typed here is stored; one that comes with a preset changes the job defaults
    // but not the settings.
    QSettings().setValue(QStringLiteral("name_template"), *answer);
}

// Changes one field on a copy of the defaults and hands the whole back, so the other options stay.
// It stores nothing, which lets `restore` use it too.
void PresetsMenu::set_name_template(const QString& name_template)
{
    JobOptions defaults = panels_.conversion->job_defaults();
    defaults.name_template = name_template;
    panels_.conversion->set_job_defaults(std::move(defaults));
    // The rows say the names they will write.
    panels_.queue->refresh_facts();
}

// As with the template, no answer keeps the present command and an empty one removes it. The rows
// are not refreshed, as only the template is part of the names they show.
void PresetsMenu::ask_finish_command()
{
    if (!panels_.hooks->ask_text)
        return;
    const std::optional<QString> answer = panels_.hooks->ask_text(
        panels_.master, tr("When a File Is Finished"),
        tr("The program to run on each finished file, its path the one argument (no shell). Empty: none."),
        panels_.conversion->job_defaults().on_finish);
    if (!answer)
        return;
    if (!answer->isEmpty()) {
        if (const auto problem = finish_command_problem(*answer)) {
            error(tr("Finish command not changed"), *problem);
            return;
        }
    }
    JobOptions defaults = panels_.conversion->job_defaults();
    defaults.on_finish = *answer;
    panels_.conversion->set_job_defaults(std::move(defaults));
    QSettings().setValue(QStringLiteral("on_finish"), *answer);
}

// Stored values only fill gaps: a template or command already in the job defaults stays. Needs the
// conversion and the queue in the table, as setting the template refreshes the rows.
void PresetsMenu::restore()
{
    QSettings settings;
    const QString name_template = settings.value(QStringLiteral("name_template")).toString();
    // A stored template that no longer passes the check is passed over without a message.
    if (panels_.conversion->job_defaults().name_template.isEmpty() && !name_template.isEmpty()
        && !name_template_problem(name_template))
        set_name_template(name_template);
    const QString finish = settings.value(QStringLiteral("on_finish")).toString();
    if (panels_.conversion->job_defaults().on_finish.isEmpty() && !finish.isEmpty()) {
        JobOptions defaults = panels_.conversion->job_defaults();
        defaults.on_finish = finish;
        panels_.conversion->set_job_defaults(std::move(defaults));
    }
}

// Deletes only the kept preset. If it is the one in use, the form, the job defaults and `chosen_`
// keep its choices.
void PresetsMenu::remove(const QString& name)
{
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = tr("Delete Preset");
    question.text = tr("Delete the preset '%1'?").arg(name);
    question.buttons = QStringList{tr("&Keep It"), tr("&Delete")};
    if (panels_.hooks->show_message(panels_.master, question) != 1)
        return;
    if (const auto problem = delete_preset(name))
        error(tr("Preset not deleted"), *problem);
    // Reached after a failed delete too, so the menu shows what is really kept.
    rebuild_soon();
}

}  // namespace mezzanine
