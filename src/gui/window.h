// The main window: the form, and the presentation of the job that Convert starts.
#pragma once

#include "job.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace mezzanine {

class LinkLabel;
class ToggleSwitch;
struct ColourTheme;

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

class VideoConverterGUI : public QObject {
    Q_OBJECT
public:
    // `theme_dir` is where the two theme files lie; by default the program's own directory.
    explicit VideoConverterGUI(QWidget* master, DesktopHooks hooks = DesktopHooks::system(),
                               QString theme_dir = QString(), JobOptions job_defaults = {});
    // A job still running is stopped and waited for.
    ~VideoConverterGUI() override;

    void open_link(const QUrl& url);
    void toggle_mode();
    void browse_file();
    void select_output_dir();
    void convert();
    void cancel_conversion();

    bool job_running() const;
    // Stops a running job as Cancel does and waits for its end (the tool's file stays valid).
    void stop_job_and_wait();

    QString status() const;
    QString appearance() const { return appearance_; }
    QString theme_file() const { return theme_file_; }
    QString input_path() const { return input_path_; }
    QString output_dir() const { return output_dir_; }

    QWidget* master = nullptr;
    QFrame* footer_frame = nullptr;
    QLabel* nickname_label = nullptr;
    LinkLabel* gitea_link = nullptr;
    QLabel* status_label = nullptr;
    QProgressBar* progress = nullptr;
    ToggleSwitch* mode_switch = nullptr;
    QLabel* label = nullptr;
    QLabel* filepath_label = nullptr;
    QPushButton* browse_button = nullptr;
    QLabel* url_label = nullptr;
    QLineEdit* url_entry = nullptr;
    QLabel* quality_label = nullptr;
    QComboBox* quality_menu = nullptr;
    QLabel* cookies_label = nullptr;
    QComboBox* cookies_menu = nullptr;
    QLabel* output_dir_label = nullptr;
    QPushButton* output_dir_button = nullptr;
    QLabel* output_dir_path_label = nullptr;
    QPushButton* convert_button = nullptr;
    QPushButton* cancel_button = nullptr;
    // The latest job; it lives until the next one starts or the window goes.
    std::unique_ptr<Job> conversion_thread;

signals:
    void status_changed(const QString& status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _run_conversion(const QString& input_path, const QString& url, const QString& output_dir,
                         const QString& quality, const QString& cookies_from_browser);
    void _update_progress(const JobProgress& progress);
    void on_stage(Stage stage);
    void on_item_finished(const Outcome& outcome);
    void finish_job();

    void set_status(const QString& text);
    void set_appearance(bool dark);
    void apply_theme();
    void set_bar_moving(bool moving);
    void set_bar_fraction(double fraction);
    void show_progress_text(double fraction, std::optional<double> seconds_left);

    DesktopHooks hooks_;
    QString theme_dir_;
    JobOptions job_defaults_;
    QString appearance_;
    QString theme_file_;
    std::unique_ptr<ColourTheme> theme_;
    QString input_path_;
    QString output_dir_;
    std::optional<Outcome> last_outcome_;
};

}  // namespace mezzanine
