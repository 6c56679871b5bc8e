// The main window: the form with its list of sources, and the presentation of the job
// that Convert starts.
#pragma once

#include "job.h"

#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QCheckBox;
class QThread;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

namespace mezzanine {

class LinkLabel;
class SourceProbe;
class SourcesModel;
class ToggleSwitch;
struct ColourTheme;
struct MediaProbe;

// A message box as the window asks for one.
struct Message {
    enum class Kind { Information, Error, Question };
    Kind kind = Kind::Information;
    QString title;
    QString text;
    QString details;      // behind "Show Details..."
    QStringList buttons;  // the first is the default (Return); none: a single "OK"
};

// Everything the window asks of the desktop, so that a test can answer in its place.
struct DesktopHooks {
    std::function<QStringList(QWidget* parent)> open_files;
    std::function<QString(QWidget* parent)> choose_directory;
    // The index of the button pressed.
    std::function<int(QWidget* parent, const Message& message)> show_message;
    std::function<bool(const QUrl& url)> open_url;

    static DesktopHooks system();
};

extern const QString HOME_PAGE_URL;
// The desktop entry's, the icon's and the metainfo's name.
extern const QString APPLICATION_ID;

class VideoConverterGUI : public QObject {
    Q_OBJECT
public:
    // `theme_dir` is where the two theme files lie; by default beside the program, or in
    // share/mezzanine where it is installed.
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

    // The form filled from outside (the window's command line, a drop).
    void add_sources(const QStringList& sources);
    void set_output_dir(const QString& dir);
    bool set_quality(const QString& quality);
    bool set_cookies(const QString& browser);
    bool set_edition(const QString& edition);
    bool set_target(const QString& target);  // "resolve" or "upload"
    // Write files even for sources that Resolve reads as they are (--always-convert).
    void set_always_convert(bool on) { always_convert_ = on; }

    // Sizes and places the window within `available` (a screen's free area): 600x750 at
    // 100,100 where that fits, smaller and moved where it does not.
    void place_on(const QRect& available);

    bool job_running() const;
    // Stops a running job as Cancel does and waits for its end (the tool's file stays valid).
    void stop_job_and_wait();

    QString status() const;
    QString appearance() const { return appearance_; }
    QString theme_file() const { return theme_file_; }
    QString output_dir() const { return output_dir_; }

    QWidget* master = nullptr;
    QScrollArea* scroll_area = nullptr;
    QFrame* footer_frame = nullptr;
    QLabel* nickname_label = nullptr;
    LinkLabel* gitea_link = nullptr;
    QLabel* status_label = nullptr;
    QProgressBar* progress = nullptr;
    ToggleSwitch* mode_switch = nullptr;
    QLabel* label = nullptr;
    SourcesModel* sources = nullptr;
    QListView* sources_view = nullptr;
    QPushButton* browse_button = nullptr;
    QLabel* url_label = nullptr;
    QLineEdit* url_entry = nullptr;
    QLabel* quality_label = nullptr;
    QComboBox* quality_menu = nullptr;
    QLabel* quality_info_label = nullptr;
    QLabel* cookies_label = nullptr;
    QComboBox* cookies_menu = nullptr;
    QLabel* edition_label = nullptr;
    QComboBox* edition_menu = nullptr;
    QLabel* url_problem_label = nullptr;
    QLabel* make_label = nullptr;
    QComboBox* make_menu = nullptr;
    QCheckBox* skip_existing_check = nullptr;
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
    void _run_conversion(const QList<int>& rows);
    void _update_progress(int index, const JobProgress& progress);
    void on_stage(int index, Stage stage);
    void on_item_finished(int index, const Outcome& outcome);
    void finish_job();
    void report_outcomes();
    // True when the window may close: no job, or the user chose to stop it.
    bool may_close();

    // False, with the reason under the field, when its text is neither an address nor a file.
    bool add_url_from_entry();
    void remove_selected_sources();
    void set_form_locked(bool locked);
    void update_quality_info();
    void set_status(const QString& text);
    QString stage_status(const QString& text) const;
    void show_batch_fraction();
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
    QString output_dir_;
    QList<int> job_rows_;  // the list's row of each of the job's sources
    // By the job's index: a batch that runs sources side by side reports them in list order.
    QMap<int, Outcome> outcomes_;
    QList<double> fractions_;  // of each of the job's sources, for a batch's bar
    std::unique_ptr<SourceProbe> first_source_probe_;
    std::unique_ptr<QThread> cookie_browsers_query_;
    std::unique_ptr<MediaProbe> first_source_;
    bool always_convert_ = false;
    bool asking_to_close_ = false;
    bool report_waiting_ = false;
};

}  // namespace mezzanine
