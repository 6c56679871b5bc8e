// The window's colours: the appearance switch, and the two themes it chooses between.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace mezzanine {

class ToggleSwitch;
struct ColourTheme;

class Look : public QObject {
    Q_OBJECT
public:
    // `theme_dir`: where the two theme files lie. The window is dark until told otherwise.
    Look(QWidget* master, QString theme_dir, QObject* parent);
    ~Look() override;

    // "Dark Mode", made once, on `parent`.
    ToggleSwitch* make_switch(QWidget* parent);
    ToggleSwitch* mode_switch() const { return mode_switch_; }
    QString appearance() const { return appearance_; }
    QString theme_file() const { return theme_file_; }
    // A colour of the theme in use ("problem", "text_disabled").
    QColor colour(const QString& name) const;
    void set_appearance(bool dark);
    void apply();
    // The appearance the user chose last time.
    void restore();

signals:
    // The palette and the style sheet are set: the panels take their own colours.
    void applied();

private:
    void toggle();
    bool dark() const { return appearance_ == QLatin1String("Dark"); }

    QWidget* master_;
    QString theme_dir_;
    QString appearance_;
    QString theme_file_;
    std::unique_ptr<ColourTheme> theme_;
    ToggleSwitch* mode_switch_ = nullptr;
};

}  // namespace mezzanine
