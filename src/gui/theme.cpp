/*
 * Turns a table of named colours into what Qt paints with. A theme comes from a JSON file through
 * load_theme or from the table in builtin_theme; theme_stylesheet and theme_palette then ask it
 * role by role, and colour() answers with the light or the dark half of the pair. A file may name
 * just some roles, as colour() fills the gaps from the built-in table. No state is kept between
 * calls, so a change of theme or appearance needs both results made anew.
 */
#include "theme.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mezzanine {

QString theme_stylesheet(const ColourTheme& theme, bool dark)
{
    // name() gives "#rrggbb" without alpha: "#80FFFFFF" in a theme file becomes "#ffffff" here,
    // while theme_palette keeps the transparency.
    const auto c = [&](const char* role) { return theme.colour(QLatin1String(role), dark).name(); };
    // Each arg() call fills the nine lowest numbers still in the text: first %1 to %9, then %10 to
    // %18. The numbers must run without a gap; were %7 no longer used, %8 would get the colour
    // meant for %7, and all after it would shift too. Of rules with equal weight the later wins,
    // so %17 replaces the %2 of QProgressBar. A focus border is taken out of the padding, 2px +
    // 4px for a button's usual 6px, so the button keeps its size.
    return QStringLiteral(R"(
QWidget#mezzanine_root { background-color: %1; }
QWidget { color: %2; font-size: 13px; }
QLabel { background: transparent; }
QLabel[two_tone="true"] { background-color: %3; border-radius: 6px; padding: 6px 8px; }
QPushButton { background-color: %4; color: %5; border: none; border-radius: 6px;
              padding: 6px 18px; min-width: 140px; min-height: 20px; }
QPushButton:hover { background-color: %6; }
QPushButton:disabled { background-color: %7; color: %8; }
QLineEdit { background-color: %9; color: %2; border: 2px solid %10; border-radius: 6px; padding: 4px 6px; }
QComboBox { combobox-popup: 0; background-color: %11; color: %12; border: none; border-radius: 6px;
            padding: 4px 10px; min-width: 140px; min-height: 20px; }
QComboBox::drop-down { border: none; background: transparent; width: 24px; }
QComboBox::down-arrow { image: url(:/mezzanine/arrow_down.png); width: 12px; height: 8px; }
QComboBox QFrame { background-color: %13; border: 1px solid %10; }
QComboBox QAbstractItemView { background-color: %13; color: %2; selection-background-color: %4;
                              selection-color: %5; border: none; outline: 0; }
QComboBox QAbstractItemView::item { padding: 3px 8px; min-height: 20px; }
QProgressBar { background-color: %14; border: none; border-radius: 6px; color: %2;
               text-align: center; min-height: 16px; max-height: 16px; }
QProgressBar::chunk { background-color: %15; border-radius: 6px; }
QMessageBox, QDialog { background-color: %1; }
QAbstractItemView { background-color: %9; color: %2; selection-background-color: %4; selection-color: %5; }
QHeaderView::section { background-color: %13; color: %2; border: none; padding: 3px 6px; }
QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#mezzanine_content { background: transparent; border: none; }
QListView#sources { background-color: %3; border: 2px solid %10; border-radius: 6px; padding: 2px; }
QListView#sources::item { padding: 2px 4px; }
QCheckBox { spacing: 6px; padding: 2px; border: 2px solid transparent; border-radius: 4px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %10; border-radius: 3px; background-color: %9; }
QCheckBox::indicator:checked { background-color: %4; border-color: %4; image: url(:/mezzanine/check.svg); }
QPushButton:focus { border: 2px solid %16; padding: 4px 16px; }
QPushButton[row_of_four="true"] { min-width: 0px; padding: 6px 4px; }
QPushButton[row_of_four="true"]:focus { padding: 4px 2px; }
QPushButton[compact="true"] { min-width: 0px; }
QComboBox:focus { border: 2px solid %16; padding: 2px 8px; }
QLineEdit:focus, QListView#sources:focus, QCheckBox:focus { border-color: %16; }
QLabel#quality_info { color: %8; font-size: 12px; }
QLineEdit:disabled, QListView#sources:disabled, QCheckBox:disabled { color: %8; }
QComboBox:disabled { background-color: %7; color: %8; }
QProgressBar { color: %17; }
QLabel#home_link { color: %18; font-size: 12pt; }
QMenu { background-color: %13; color: %2; border: 1px solid %10; padding: 4px 0; }
QMenu::item { padding: 4px 20px; }
QMenu::item:selected { background-color: %4; color: %5; }
QMenu::item:disabled { color: %8; }
QMenu::separator { height: 1px; background: %10; margin: 4px 8px; }
QToolTip { background-color: %13; color: %2; border: 1px solid %10; }
)")
        .arg(c("window"), c("text"), c("two_tone"), c("button"), c("button_text"), c("button_hover"),
             c("button_disabled"), c("text_disabled"), c("field"))
        .arg(c("field_border"), c("menu"), c("menu_text"), c("menu_dropdown"), c("bar_track"), c("bar"), c("focus"),
             c("bar_text"), c("link"));
}

QPalette theme_palette(const ColourTheme& theme, bool dark)
{
    const auto c = [&](const char* role) { return theme.colour(QLatin1String(role), dark); };
    QPalette palette;
    palette.setColor(QPalette::Window, c("window"));
    palette.setColor(QPalette::WindowText, c("text"));
    palette.setColor(QPalette::Base, c("field"));
    palette.setColor(QPalette::AlternateBase, c("menu_dropdown"));
    palette.setColor(QPalette::Text, c("text"));
    palette.setColor(QPalette::PlaceholderText, c("text_disabled"));
    // Button and ButtonText go together: button_text is white in the built-in theme and would
    // vanish on the light menu_dropdown, which is white as well.
    palette.setColor(QPalette::Button, c("menu_dropdown"));
    palette.setColor(QPalette::ButtonText, c("text"));
    palette.setColor(QPalette::Highlight, c("button"));
    palette.setColor(QPalette::HighlightedText, c("button_text"));
    palette.setColor(QPalette::ToolTipBase, c("menu_dropdown"));
    palette.setColor(QPalette::ToolTipText, c("text"));
    // setColor without a group sets every group, the disabled one too, so this must follow the
    // calls above or they would overwrite it.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c("text_disabled"));
    return palette;
}

// The theme's own pair wins, then the built-in one, then a plain colour. Role names must match
// exactly, case included.
QColor ColourTheme::colour(const QString& role, bool dark) const
{
    const auto found = roles.constFind(role);
    if (found != roles.constEnd())
        return dark ? found->second : found->first;
    // Held in a local because the iterator below points into its hash.
    const ColourTheme fallback = builtin_theme();
    const auto builtin = fallback.roles.constFind(role);
    if (builtin != fallback.roles.constEnd())
        return dark ? builtin->second : builtin->first;
    // A role in neither table gets the contrast of text, white for dark and black for light, and
    // no error is raised.
    return dark ? QColor(Qt::white) : QColor(Qt::black);
}

ColourTheme builtin_theme()
{
    ColourTheme theme;
    // Light comes first, as in the pairs of a theme file. The switch_ roles and problem go into
    // neither the style sheet nor the palette.
    const auto set = [&](const char* role, const char* light, const char* dark) {
        theme.roles.insert(QLatin1String(role), {QColor(QLatin1String(light)), QColor(QLatin1String(dark))});
    };
    set("window", "#F2F3F5", "#1E2126");
    set("text", "#16191D", "#E3E7EC");
    set("text_disabled", "#585F68", "#A3AAB3");
    set("two_tone", "#E1E4E8", "#33373D");
    set("button", "#2867A6", "#3275BF");
    set("button_hover", "#1F5489", "#2C68AA");
    set("button_text", "#FFFFFF", "#FFFFFF");
    set("button_disabled", "#D3DCE6", "#353C46");
    set("field", "#FFFFFF", "#2A2E34");
    set("field_border", "#737A83", "#7D8590");
    set("menu", "#2867A6", "#3275BF");
    set("menu_text", "#FFFFFF", "#FFFFFF");
    set("menu_dropdown", "#FFFFFF", "#262A30");
    set("switch_on", "#2867A6", "#3275BF");
    set("switch_off", "#737A83", "#7D8590");
    set("switch_knob", "#FFFFFF", "#FFFFFF");
    set("bar", "#4A82C8", "#3173BD");
    set("bar_track", "#E4E7EB", "#1A1D21");
    set("bar_text", "#000000", "#FFFFFF");
    set("focus", "#B04F00", "#F0A04B");
    set("link", "#1F5FAF", "#8AB8F0");
    set("problem", "#A4161A", "#FF9A8F");
    return theme;
}

// One bad entry refuses the whole file, so a returned theme holds only valid pairs. `error` must
// not be null: each failure writes to it, success leaves it as it was.
std::optional<ColourTheme> load_theme(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parse_error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        *error = parse_error.errorString();
        return std::nullopt;
    }
    // Qt's JSON getters answer a wrong type with an empty value, so a top-level array, a missing
    // key and an empty object all end in the same message.
    const QJsonObject colours = document.object().value(QLatin1String("colours")).toObject();
    if (colours.isEmpty()) {
        *error = QStringLiteral("no \"colours\" object");
        return std::nullopt;
    }
    ColourTheme theme;
    for (auto it = colours.begin(); it != colours.end(); ++it) {
        // at() past the end gives an undefined value, hence an invalid QColor, so the size can be
        // tested afterwards. A lone "#FFFFFF" fails on its dark half; three valid colours fail on
        // the size alone.
        const QJsonArray pair = it.value().toArray();
        const QColor light(pair.at(0).toString());
        const QColor dark(pair.at(1).toString());
        if (pair.size() != 2 || !light.isValid() || !dark.isValid()) {
            *error = QStringLiteral("colour \"%1\" is not a pair of colours").arg(it.key());
            return std::nullopt;
        }
        theme.roles.insert(it.key(), {light, dark});
    }
    return theme;
}

}  // namespace mezzanine
