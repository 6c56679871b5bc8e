// The main window: the form, the conversion job and the progress monitor.
#pragma once

#include "tool_runner.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace mezzanine {

// A text shown by widgets, set from code: the status line and the two menu choices.
class TextVariable : public QObject {
    Q_OBJECT
public:
    explicit TextVariable(QString initial, QObject* parent = nullptr) : QObject(parent), value_(std::move(initial)) {}
    const QString& get() const { return value_; }
    void set(const QString& value)
    {
        if (value == value_)
            return;
        value_ = value;
        emit changed(value_);
    }

signals:
    void changed(const QString& value);

private:
    QString value_;
};

// An on/off switch drawn as a pill with a knob, its text to the right.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void set_colours(QColor on, QColor off, QColor knob, QColor text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor on_, off_, knob_, text_;
};

// A label that reports left-button clicks.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A colour theme file: for each role a pair of colours, the first for the light
// appearance, the second for the dark one.
struct ColourTheme {
    QHash<QString, std::pair<QColor, QColor>> roles;
    QColor colour(const QString& role, bool dark) const;
};

ColourTheme builtin_theme();
// Reads a theme file; empty and `error` set when it is missing or not a theme.
std::optional<ColourTheme> load_theme(const QString& path, QString* error);

// Everything the window asks of the desktop, so that a test can answer in its place.
struct DesktopHooks {
    std::function<QString(QWidget* parent)> open_file;
    std::function<QString(QWidget* parent)> choose_directory;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_info;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> show_error;
    std::function<bool(const QUrl& url)> open_url;

    static DesktopHooks system();
};

extern const QString HOME_PAGE_URL;

// One conversion job: its stop request and whether its thread still runs.
struct ConversionJob {
    StopToken stop;
    std::atomic<bool> running{true};
    bool finished_on_ui = false;  // touched on the UI thread only
};

struct ProgressMonitor {
    std::atomic<bool> running{true};
};

class VideoConverterGUI : public QObject {
    Q_OBJECT
public:
    // `theme_dir` is where the two theme files lie; by default the program's own directory.
    explicit VideoConverterGUI(QWidget* master, DesktopHooks hooks = DesktopHooks::system(),
                               QString theme_dir = QString());

    void open_link(const QUrl& url);
    void toggle_mode();
    void browse_file();
    void select_output_dir();
    void convert();
    void cancel_conversion();

    bool job_running() const;
    // A job or a monitor thread still runs and may still use the window.
    bool background_running() const;
    QString appearance() const { return appearance_; }
    QString theme_file() const { return theme_file_; }
    QString input_path() const { return input_path_; }
    QString output_dir() const { return output_dir_; }

    QWidget* master = nullptr;
    QFrame* footer_frame = nullptr;
    QLabel* nickname_label = nullptr;
    LinkLabel* gitea_link = nullptr;
    TextVariable* status_var = nullptr;
    QLabel* status_label = nullptr;
    QProgressBar* progress = nullptr;
    ToggleSwitch* mode_switch = nullptr;
    QLabel* label = nullptr;
    QLabel* filepath_label = nullptr;
    QPushButton* browse_button = nullptr;
    QLabel* url_label = nullptr;
    QLineEdit* url_entry = nullptr;
    QLabel* quality_label = nullptr;
    TextVariable* quality_var = nullptr;
    QComboBox* quality_menu = nullptr;
    QLabel* cookies_label = nullptr;
    TextVariable* cookies_var = nullptr;
    QComboBox* cookies_menu = nullptr;
    QLabel* output_dir_label = nullptr;
    QPushButton* output_dir_button = nullptr;
    QLabel* output_dir_path_label = nullptr;
    QPushButton* convert_button = nullptr;
    QPushButton* cancel_button = nullptr;
    std::atomic<std::shared_ptr<ConversionJob>> conversion_thread;
    std::atomic<std::shared_ptr<ProgressMonitor>> progress_thread;

private:
    void _run_conversion(QString input_path, QString url, QString output_dir, QString quality,
                         QString cookies_from_browser);
    void _update_progress(std::optional<double> duration);

    // Hands a widget change to the UI thread; the blocking form waits for it to finish.
    void on_ui(std::function<void()> change);
    void on_ui_and_wait(std::function<void()> change);

    void set_appearance(bool dark);
    void apply_theme();
    void set_bar_moving(bool moving);
    void set_bar_fraction(double fraction);
    void show_progress_text(double fraction, std::optional<double> seconds_left);
    void finish_job(const std::shared_ptr<ConversionJob>& job, bool cancelled);
    void report_failure(const QString& message);

    DesktopHooks hooks_;
    QString theme_dir_;
    QString appearance_;
    QString theme_file_;
    ColourTheme theme_;
    QString input_path_;
    QString output_dir_;
};

}  // namespace mezzanine
