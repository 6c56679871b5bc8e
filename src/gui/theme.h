// Colour themes: the two theme files beside the program, and the style sheet and palette
// that the window and its dialogs take from them.
#pragma once

#include <QColor>
#include <QHash>
#include <QPalette>
#include <QString>

#include <optional>
#include <utility>

namespace mezzanine {

// A colour theme file: for each role a pair of colours, the first for the light
// appearance, the second for the dark one.
struct ColourTheme {
    QHash<QString, std::pair<QColor, QColor>> roles;
    QColor colour(const QString& role, bool dark) const;
};

ColourTheme builtin_theme();
// Reads a theme file; empty and `error` set when it is missing or not a theme.
std::optional<ColourTheme> load_theme(const QString& path, QString* error);

QString theme_stylesheet(const ColourTheme& theme, bool dark);
// The standard dialogs are windows of their own: they take their colours from the
// application's palette.
QPalette theme_palette(const ColourTheme& theme, bool dark);

}  // namespace mezzanine
