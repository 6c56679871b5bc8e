// The choices: what is made (a target of the table, its codec, its proxies), at which
// quality, for which edition of Resolve, with which browser's cookies, whether files
// converted before are passed over; and the hint under the menus of what the chosen level
// gives for the first source.
#pragma once

#include "background.h"
#include "panels.h"
#include "plan.h"
#include "presets.h"

#include <QObject>
#include <QString>

#include <optional>

namespace mezzanine {

class ChoicesPanel : public QObject {
    Q_OBJECT
public:
    ChoicesPanel(const Panels& panels, QWidget* side, QObject* parent);

    ChoiceParts parts() const;
    // The menu's item whose value is `value` ("medium", "resolve"); false when it has none.
    static bool choose(QComboBox* menu, const QString& value);
    // A menu's value ("medium", "none", "studio") in the user's language.
    static QString shown_choice(const QString& value);
    // The proxies' codec for this window's runs (--proxy-codec); empty: the clips'.
    bool set_proxy_codec(const QString& codec);
    // Write files even for sources that Resolve reads as they are (--always-convert).
    void set_always_convert(bool on) { always_convert_ = on; }
    // The choices as the job will plan each source with them.
    PlanOptions plan_options() const;
    // The form's choices as the options give them ("--quality high", ...), for a preset.
    OptionValues choices() const;
    // The form made to show `values` (a preset's choices over the window's command line's);
    // a choice they do not name stays as it is, a switch they do not name is off.
    void take(const OptionValues& values);
    QString cookies() const;
    bool skip_existing() const;
    // The edition, the codec and the proxies rest where the target has no use for them.
    void update_edition_choice();
    // What the chosen level gives for the first source a probe could read.
    void update_hint();
    // What the user chose last time, and from now on each choice remembered.
    void restore();

private:
    void build_menus(QWidget* side);
    void build_target_row(QWidget* side);
    void changed();

    const Panels& panels_;
    QLabel* quality_label_ = nullptr;
    QComboBox* quality_menu_ = nullptr;
    QLabel* quality_info_label_ = nullptr;
    QLabel* cookies_label_ = nullptr;
    QComboBox* cookies_menu_ = nullptr;
    QLabel* edition_label_ = nullptr;
    QComboBox* edition_menu_ = nullptr;
    QLabel* make_label_ = nullptr;
    QComboBox* make_menu_ = nullptr;
    QLabel* codec_label_ = nullptr;
    QComboBox* codec_menu_ = nullptr;
    QLabel* proxy_label_ = nullptr;
    QComboBox* proxy_menu_ = nullptr;
    QCheckBox* skip_existing_check_ = nullptr;
    bool always_convert_ = false;
    std::optional<Codec> proxy_codec_;
    // Questions to yt-dlp and ffmpeg off the UI thread, waited for when the window goes.
    BackgroundTasks background_{QStringLiteral("window tasks")};
};

}  // namespace mezzanine
