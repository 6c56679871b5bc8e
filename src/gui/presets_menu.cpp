#include "presets_menu.h"

#include "choices_panel.h"
#include "conversion.h"
#include "desktop.h"

#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

namespace mezzanine {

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
    QMenu* deleting = menu_->addMenu(tr("&Delete"));
    deleting->setObjectName(QStringLiteral("delete_presets"));
    deleting->setEnabled(!names.isEmpty());
    for (const QString& name : names) {
        QAction* remove_action = deleting->addAction(name, this, [this, name] { remove(name); });
        remove_action->setObjectName(QStringLiteral("delete:") + name);
    }
}

void PresetsMenu::error(const QString& title, const QString& text)
{
    MessageBox message;
    message.kind = MessageBox::Kind::Error;
    message.title = title;
    message.text = text;
    panels_.hooks->show_message(panels_.master, message);
}

void PresetsMenu::save()
{
    if (!panels_.hooks->ask_text)
        return;
    const QString name = panels_.hooks->ask_text(panels_.master, tr("Save Preset"), tr("Name of the preset:"), QString());
    if (name.isEmpty())
        return;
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
        if (panels_.hooks->show_message(panels_.master, question) != 1)
            return;
    }
    // What the window was given beyond the form, and the form's choices over it.
    if (const auto problem = write_preset(name, overlaid(choices_of(overlaid(given_, chosen_)), panels_.choices->choices())))
        error(tr("Preset not saved"), *problem);
    rebuild();
}

bool PresetsMenu::choose(const QString& name)
{
    const auto read = read_preset(name, Program::Window);
    if (const QString* problem = std::get_if<QString>(&read)) {
        error(tr("Preset not taken"), *problem);
        return false;
    }
    const OptionValues& preset = std::get<OptionValues>(read);
    const OptionValues chosen = overlaid(given_, preset);
    const auto job = job_options_from(chosen, Program::Window, panels_.conversion->job_defaults());
    if (const QString* problem = std::get_if<QString>(&job)) {
        error(tr("Preset not taken"), *problem);
        return false;
    }
    // The rest first: the form's hint and the rows' facts are made with both.
    panels_.conversion->set_job_defaults(std::get<JobOptions>(job));
    panels_.choices->take(choices_of(chosen));
    chosen_ = preset;
    return true;
}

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
    rebuild();
}

}  // namespace mezzanine
