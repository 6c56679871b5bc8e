// The Presets menu: the window's choices kept under a name, taken again, deleted — the same
// files as the command line's --save-preset and --preset (presets.h). A preset saved here
// holds the form's choices and those the window's command line (or the preset chosen last)
// gave beyond the form; one chosen here fills the form and gives the window's jobs the rest.
#pragma once

#include "panels.h"
#include "presets.h"

#include <QObject>
#include <QString>

class QMenu;
class QPushButton;

namespace mezzanine {

class PresetsMenu : public QObject {
    Q_OBJECT
public:
    PresetsMenu(const Panels& panels, QWidget* side, QObject* parent);

    QPushButton* button() const { return button_; }
    QMenu* menu() const { return menu_; }
    // The options the window's command line gave, a preset's among them.
    void set_given(const OptionValues& given) { given_ = given; }
    // The choices of the preset chosen last, none before one is.
    const OptionValues& chosen() const { return chosen_; }
    // Asks for a name and keeps the current choices under it.
    void save();
    // The preset's choices in the form and the window's jobs; false, after saying why, when
    // it cannot be taken.
    bool choose(const QString& name);
    // Asks, then deletes the preset.
    void remove(const QString& name);
    // Asks for the file names' template (--name) of the window's jobs; an empty answer is the
    // target's own names. Remembered.
    void ask_name_template();
    void set_name_template(const QString& name_template);
    // Asks for the program run on each finished file (--on-finish); an empty answer is none.
    // Remembered.
    void ask_finish_command();
    // The name template and the finish command remembered, where the window's command line
    // gave none.
    void restore();
    // The menu made again from the presets kept now.
    void rebuild();

private:
    void error(const QString& title, const QString& text);
    void rebuild_soon();

    const Panels& panels_;
    QPushButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
    OptionValues given_;
    OptionValues chosen_;
};

}  // namespace mezzanine
