// The main window, composed of panels that each own their widgets and state: the frame
// (frame.h), the colours (look.h), the list of sources (queue_panel.h, row_actions.h,
// kept_queue.h), the address (address_field.h), the choices (choices_panel.h), the output
// folder (output_folder.h), the watch (watch_panel.h), and the job with its controls and
// its report (conversion.h, job_panel.h, job_report.h). The window makes them, wires them,
// and speaks for them to the program's command line and to its tests.
#pragma once

#include "desktop.h"
#include "job.h"
#include "job_panel.h"
#include "panels.h"
#include "presentation.h"
#include "row_actions.h"
#include "sources_model.h"
#include "time_range.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace mezzanine {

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
    void set_always_convert(bool on);
    // Pass over sources whose conversion is there already (--skip-existing); remembered.
    void set_skip_existing(bool on);
    // What `options` choose under Video and Sound, where they choose it: the LUTs and the
    // burnt-in text (--lut, --proxy-lut, --burn-in), the sound tracks kept and their channels
    // split (--audio-tracks, --split-channels).
    void set_picture_and_sound(const PlanOptions& options);

    // Sizes and places the window within `available` (a screen's free area): 600x750 at
    // 100,100 where that fits, smaller and moved where it does not.
    void place_on(const QRect& available);
    // Makes a remembered size and place fit `available`.
    void fit_on(const QRect& available);
    // Whether the list and the choices are side by side.
    bool wide() const;
    QString appearance() const;
    QString theme_file() const;
    QString output_dir() const;
    QString status() const;
    bool job_running() const;
    // The folder watched, empty while no watch is on; how long an arrival must stay
    // unchanged before it counts as complete (5 s).
    QString watching_folder() const;
    void set_watch_settle(std::chrono::milliseconds settle);

    void convert();
    // Keeps the list from now on: written to the state directory as it changes. `offer`:
    // first asks whether to restore the list the last window kept.
    void keep_queue(bool offer);
    // Stops a running job as Cancel does and waits for its end (the tool's file stays valid).
    void stop_job_and_wait();
    // A signal from outside (SIGTERM, SIGINT, SIGHUP, …): the job stopped as Cancel stops it,
    // any question still open closed with its safe answer, and `ended_by_signal` with the
    // status the program ends with, 128 + the signal's number.
    void end_on_signal(int signal_number);

    // The window's parts, for the tests and benchmarks that drive it as a person would: the
    // widgets of each panel, the latest job while it lives, and the panels that act on rows
    // and on the job.
    struct Parts : FrameParts, QueueParts, RowParts, AddressParts, ChoiceParts, OutputParts, JobParts, PresetParts, LooksParts {
        Job* job;
        RowActions* row_actions;
        JobPanel* job_panel;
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
    void build_keys();
    void restore_settings();

    DesktopHooks hooks_;
    Panels panels_;
};

}  // namespace mezzanine
