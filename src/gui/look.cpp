/*
 * Keeps one colour theme in use and paints it onto the application palette, the master widget's
 * style sheet and the switch. The constructor, make_switch() and a toggle of the switch go through
 * set_appearance(), which loads the theme and ends in apply() and its applied signal. restore()
 * works through the switch, so make_switch() has to come first.
 */
#include "look.h"

#include "console.h"
#include "theme.h"
#include "widgets.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

namespace mezzanine {

Look::Look(QWidget* master, QString theme_dir, QObject* parent)
    : QObject(parent), master_(master), theme_dir_(std::move(theme_dir)),
      theme_(std::make_unique<ColourTheme>(builtin_theme()))
{
    set_appearance(true);
}

Look::~Look() = default;

ToggleSwitch* Look::make_switch(QWidget* parent)
{
    mode_switch_ = new ToggleSwitch(tr("Dark &Mode"), parent);
    // Checked before toggled is connected: otherwise making the switch would run toggle() and
    // store "dark" over the appearance that restore() has yet to read.
    mode_switch_->setChecked(true);
    // Applied again for the switch's sake: the constructor's pass ran while mode_switch_ was still
    // null and gave it no colours.
    set_appearance(true);
    connect(mode_switch_, &ToggleSwitch::toggled, this, [this] { toggle(); });
    return mode_switch_;
}

QColor Look::colour(const QString& name) const { return theme_->colour(name, dark()); }

void Look::toggle()
{
    set_appearance(mode_switch_->isChecked());
    QSettings().setValue(QStringLiteral("appearance"), appearance_.toLower());
}

void Look::set_appearance(bool dark)
{
    appearance_ = dark ? QStringLiteral("Dark") : QStringLiteral("Light");
    const QString file_name = dark ? QStringLiteral("custom_theme_dark.json") : QStringLiteral("custom_theme_light.json");
    theme_file_ = QDir(theme_dir_).filePath(file_name);
    QString error;
    if (auto theme = load_theme(theme_file_, &error)) {
        *theme_ = std::move(*theme);
    } else {
        print_warning(tr("Could not load colour theme '%1': %2. Using built-in colours.").arg(theme_file_, error));
        *theme_ = builtin_theme();
    }
    apply();
}

void Look::apply()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(theme_palette(*theme_, dark()));
    master_->setStyleSheet(theme_stylesheet(*theme_, dark()));
    if (mode_switch_) {
        mode_switch_->set_colours(colour(QStringLiteral("switch_on")), colour(QStringLiteral("switch_off")),
                                  colour(QStringLiteral("switch_knob")), colour(QStringLiteral("text")),
                                  colour(QStringLiteral("focus")));
    }
    emit applied();
}

void Look::restore()
{
    // Unchecking emits toggled, so toggle() loads the light theme. Another value, or none stored,
    // leaves the window dark.
    if (QSettings().value(QStringLiteral("appearance")).toString() == QLatin1String("light"))
        mode_switch_->setChecked(false);
}

}  // namespace mezzanine
