// The main window: the form with its list of sources (window.cpp), and the presentation
// of the job that Convert starts (presentation.cpp).
#pragma once

#include "background.h"
#include "batch.h"
#include "desktop.h"
#include "folder_watch.h"
#include "job.h"
#include "presentation.h"
#include "sources_model.h"

#include <QMap>
#include <QObject>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QMenu;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QBoxLayout;
class QJsonArray;
class QTimer;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace mezzanine {

struct FormBuilder;
class LinkLabel;
class ProbeQueue;
class SourcesModel;
class ToggleSwitch;
struct ColourTheme;
struct MediaProbe;

extern const QString HOME_PAGE_URL;
// The desktop entry's, the icon's and the metainfo's name.
extern const QString APPLICATION_ID;

// What a path typed into the address field names: without quotes around it, a file://
// address as its file, ~ as the home folder.
QString typed_path(QString text);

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
    // "Add Folder…": a folder's videos, as a drop of it adds them.
    void browse_folder();
    void select_output_dir();
    // "Watch a Folder…" picks a folder and watches it; while a watch is on, "Stop Watching".
    void toggle_watch();
    // The folder's videos, and each one that arrives complete, join the list and are
    // converted (files converted before are passed over). False, said, without an output
    // folder or with the output folder itself.
    bool watch_folder(const QString& folder);
    void stop_watching();
    QString watching_folder() const;  // empty while no watch is on
    // How long an arrival must stay unchanged before it counts as complete (5 s).
    void set_watch_settle(std::chrono::milliseconds settle) { watch_settle_ = settle; }
    void convert();
    void cancel_conversion();
    // Keeps the list from now on: written to the state directory as it changes. `offer`:
    // first asks whether to restore the list the last window kept.
    void keep_queue(bool offer);
    // Writes the list now, when it is kept.
    void save_queue();
    // Holds the running job's tools, or lets them go on.
    void toggle_pause();
    bool paused() const { return paused_; }

    // The form filled from outside (the window's command line, a drop). While a job runs,
    // the new sources join it. A folder is walked off the UI thread: its files come a
    // moment later.
    void add_sources(const QStringList& sources, std::function<void()> then = {}, const SourceRange& range = {});
    void set_output_dir(const QString& dir);
    // As set_output_dir; a folder that does not exist is offered to be made.
    void offer_output_dir(const QString& dir);
    bool set_quality(const QString& quality);
    bool set_cookies(const QString& browser);
    bool set_edition(const QString& edition);
    bool set_target(const QString& target);  // a name of the target table ("resolve")
    bool set_codec(const QString& codec);    // "dnxhr", "prores"
    bool set_proxy(const QString& size);      // "none", "half" or "quarter"
    // The proxies' codec for this window's runs (--proxy-codec); empty: the clips'.
    bool set_proxy_codec(const QString& codec);
    // Write files even for sources that Resolve reads as they are (--always-convert).
    void set_always_convert(bool on) { always_convert_ = on; }
    // Pass over sources whose conversion is there already (--skip-existing); remembered.
    void set_skip_existing(bool on);

    // Sizes and places the window within `available` (a screen's free area): 600x750 at
    // 100,100 where that fits, smaller and moved where it does not.
    void place_on(const QRect& available);
    // Makes a remembered size and place fit `available`.
    void fit_on(const QRect& available);
    // Whether a window of `size` has the list and the choices side by side.
    static bool wide_enough(QSize size);
    // A menu's value ("medium", "none", "studio") in the user's language.
    static QString shown_choice(const QString& value);
    bool wide() const { return wide_; }

    bool job_running() const;
    // Where Browse and Add Folder open: where the last listed file lies, else the folder the
    // last source came from, else Videos, else home; never the output folder.
    QString browse_start_dir() const;
    static constexpr int bar_steps = 1000;
    // The row actions, on the selected rows.
    void open_selected();
    void show_selected_in_folder();
    void show_selected_details();
    // "Set Range…" of the one selected row: a dialog of its in and out points.
    void set_selected_range();
    void convert_selected_again();
    // Waiting rows of a running job leave its queue; a running one stays (Cancel it).
    void remove_selected_sources();
    // The selected rows that are downloading or converting stop; the batch goes on.
    void cancel_selected();
    void clear_finished();
    // The rows' menu, at `pos` in the list's viewport (the current row's place for a key).
    QMenu* show_row_menu(const QPoint& pos);
    // Stops a running job as Cancel does and waits for its end (the tool's file stays valid).
    void stop_job_and_wait();
    // A signal from outside (SIGTERM, SIGINT, SIGHUP, …): the job stopped as Cancel stops it,
    // any question still open closed with its safe answer, and `ended_by_signal` with the
    // status the program ends with, 128 + the signal's number.
    void end_on_signal(int signal_number);

    QString status() const;
    QString appearance() const { return appearance_; }
    QString theme_file() const { return theme_file_; }
    QString output_dir() const { return output_dir_; }

    // The window's parts, for the tests and benchmarks that drive it as a person would.
    struct Parts {
        QWidget* master;
        QScrollArea* scroll_area;
        QFrame* footer_frame;
        QLabel* nickname_label;
        LinkLabel* gitea_link;
        QLabel* status_label;
        QProgressBar* progress;
        ToggleSwitch* mode_switch;
        QLabel* label;
        SourcesModel* sources;
        QListView* sources_view;
        QPushButton* browse_button;
        QPushButton* add_folder_button;
        QPushButton* clear_finished_button;
        QAction* open_action;
        QAction* show_in_folder_action;
        QAction* details_action;
        QAction* set_range_action;
        QAction* convert_again_action;
        QAction* remove_action;
        QAction* cancel_row_action;
        QAction* clear_finished_action;
        ProbeQueue* probes;
        QLabel* url_label;
        QLineEdit* url_entry;
        QLabel* quality_label;
        QComboBox* quality_menu;
        QLabel* quality_info_label;
        QLabel* cookies_label;
        QComboBox* cookies_menu;
        QLabel* edition_label;
        QComboBox* edition_menu;
        QLabel* url_problem_label;
        QLabel* make_label;
        QComboBox* make_menu;
        QCheckBox* skip_existing_check;
        QLabel* output_dir_label;
        QPushButton* output_dir_button;
        QLabel* output_dir_path_label;
        QPushButton* convert_button;
        QPushButton* cancel_button;
        Job* job;  // the latest job, while it lives
        QLabel* proxy_label;
        QComboBox* proxy_menu;
        QPushButton* watch_button;
        QPushButton* pause_button;
        QLabel* codec_label;
        QComboBox* codec_menu;
    };
    Parts parts() const;

signals:
    void status_changed(const QString& status);
    // After "Stop and Quit", once the job has stopped: the program may end now.
    void quit_ready();
    // After end_on_signal: the program ends now, with `status`.
    void ended_by_signal(int status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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
    QPushButton* add_folder_button = nullptr;
    QPushButton* clear_finished_button = nullptr;
    QAction* open_action = nullptr;
    QAction* show_in_folder_action = nullptr;
    QAction* details_action = nullptr;
    QAction* convert_again_action = nullptr;
    QAction* remove_action = nullptr;
    QAction* cancel_row_action = nullptr;
    QAction* set_range_action = nullptr;
    QAction* clear_finished_action = nullptr;
    // The rows' probes, two at a time: their facts and the quality hint.
    ProbeQueue* probes = nullptr;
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
    QLabel* proxy_label = nullptr;
    QComboBox* proxy_menu = nullptr;
    QLabel* codec_label = nullptr;
    QComboBox* codec_menu = nullptr;
    QCheckBox* skip_existing_check = nullptr;
    QLabel* output_dir_label = nullptr;
    QPushButton* output_dir_button = nullptr;
    QLabel* output_dir_path_label = nullptr;
    QPushButton* convert_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* pause_button = nullptr;
    bool paused_ = false;
    bool quality_info_due_ = false;
    QString last_source_dir_;  // where the last listed file lies, as remembered
    QTimer* queue_timer_ = nullptr;  // while the list is kept
    QByteArray saved_queue_;
    void restore_queue(const QJsonArray& rows);
    QString held_status_;  // what the status line says once the pause is lifted
    // The latest job; it lives until the next one starts or the window goes.
    std::unique_ptr<Job> conversion_thread;

    // The window's parts, top to bottom (window.cpp).
    void build_list(FormBuilder& form);
    void build_list_buttons(FormBuilder& form);
    void build_address(QWidget* panel);
    void build_choices(QWidget* panel);
    void arrange(bool wide);
    // Make and Proxies, on the line that the resume choice ends.
    void build_target_row(QWidget* content);
    void build_bottom(QVBoxLayout* column);
    void build_keys();

    void _run_conversion(const QList<int>& rows);
    void update_edition_choice();
    void update_convert_enabled();
    // Rows listed while a job runs join it; false when it took its last source already.
    bool join_running_job(int row);
    void _update_progress(int index, const JobProgress& progress);
    void on_stage(int index, Stage stage);
    void on_item_finished(int index, const Outcome& outcome);
    void finish_job();
    void report_outcomes();
    void notify_if_inactive();
    // True when the window may close: no job, or the user chose to stop it.
    bool may_close();

    // False, with the reason under the field, when its text is neither an address nor a file.
    bool add_url_from_entry();
    void add_one_source(const QString& source, const QString& subdir = QString(), const SourceRange& range = {});
    // The row's range, shown with the source's length once its probe has told it.
    void set_row_range(int row, const SourceRange& range);
    QList<int> selected_rows() const;
    void update_row_actions();
    void set_form_locked(bool locked);
    void update_quality_info();
    void refresh_facts();
    PlanOptions plan_options() const;
    // A row's facts and warnings from a plan of its probe, made with these choices.
    void show_facts(int row, const PlanOptions& options);
    void on_probed(const QString& path);
    void on_not_probed(const QString& path, const QString& cause);
    // Where no program opened a file, folder or address: a message that says so, with the
    // path to copy.
    void open_or_say(const QUrl& url, const QString& what);
    void say_not_opened(const QString& path, const QString& what);
    // The running job's sources that are still in the list.
    int job_size() const;
    // The row's index in the running job while the job still has it to do, else -1.
    int job_index_of(const SourcesModel::Row& row) const;
    void set_status(const QString& text);
    void show_batch_status();
    void show_batch_fraction();
    void follow_running_row(int row);
    void set_appearance(bool dark);
    void apply_theme();
    void set_bar_moving(bool moving);
    void set_bar_fraction(double fraction);
    void show_progress_text(double fraction, std::optional<double> seconds_left);
    void restore_settings();
    void fit_spacing();
    void save_geometry();
    // An output directory that does not exist: made when the user says so. False when not.
    bool make_output_dir_if_asked(const QString& dir);

    DesktopHooks hooks_;
    QString theme_dir_;
    JobOptions job_defaults_;
    QString appearance_;
    QString theme_file_;
    std::unique_ptr<ColourTheme> theme_;
    QString output_dir_;
    bool user_scrolled_ = false;   // away from the running row, during this job
    bool following_ = false;       // the list is being scrolled to the running row
    bool always_convert_ = false;
    std::optional<Codec> proxy_codec_;
    bool asking_to_close_ = false;
    bool report_waiting_ = false;
    bool close_when_stopped_ = false;
    bool form_locked_ = false;  // a job runs: the choices it was started with rest
    // Folder walks and questions to yt-dlp off the UI thread, waited for when the window goes.
    BackgroundTasks background_{QStringLiteral("window tasks")};
    // The watched folder, while a watch is on.
    std::unique_ptr<FolderWatch> watch_;
    QPushButton* watch_button = nullptr;
    QString watch_tip_;
    // What the status line said as the job started ("Starting...", "Checking 2 of 5…"): when
    // nothing else was said by its end, the end says "Ready".
    QString opening_status_;
    std::chrono::milliseconds watch_settle_{5000};
    void add_watched_file(const QString& path);
    // While a folder is watched and nothing runs: the rows not run yet are converted.
    void convert_waiting_rows();
    void fit_list_buttons();
    QString watching_status() const;
    // The running job's finished() has been handled (or there is none).
    bool job_ending_handled_ = true;
    QList<std::pair<QSpacerItem*, int>> gaps_;  // the form's gaps, at their full height
    QList<std::pair<QSpacerItem*, int>> choice_gaps_;  // those of the choices' arrangement
    QBoxLayout* panels_ = nullptr;
    QWidget* queue_panel_ = nullptr;
    QWidget* choices_panel_ = nullptr;
    bool wide_ = false;
    // The running (or last) job as the rows, the bar and the messages tell it.
    Batch batch_;
    QList<int> late_ids_;          // rows listed as the job took its last source
    // The rows as they were before the job, by id: "Don't Convert" puts them back.
    QHash<int, SourcesModel::Row> before_job_;
    bool room_declined_ = false;
    QStringList passed_over_;      // "name: can't be read: …", for the final message
};

}  // namespace mezzanine
