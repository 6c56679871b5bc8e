// The list of sources: its model and the probes that read each listed file, the list with
// its label and the buttons under it, how sources join it (Browse, Add Folder, a drop, the
// command line), and each row's facts as the choices plan them.
#pragma once

#include "background.h"
#include "form_builder.h"
#include "panels.h"
#include "plan.h"
#include "time_range.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QGridLayout;

namespace mezzanine {

class SourceList;

class QueuePanel : public QObject {
    Q_OBJECT
public:
    QueuePanel(const Panels& panels, QObject* parent);

    QueueParts parts() const;
    SourcesModel* model() const { return model_; }
    ProbeQueue* probes() const { return probes_; }
    QListView* view() const;
    // A folder is walked off the UI thread: its files come a moment later, and `then` after
    // them. While a job runs, the new sources join it.
    void add_sources(const QStringList& sources, std::function<void()> then = {}, const SourceRange& range = {});
    void add_one_source(const QString& source, const QString& subdir = QString(), const SourceRange& range = {});
    // Where Browse and Add Folder open: where the last listed file lies, else the folder the
    // last source came from, else Videos, else home; never the output folder.
    QString browse_start_dir() const;
    // The row's range, shown with the source's length once its probe has told it.
    void set_row_range(int row, const SourceRange& range);
    // The plan of a row's source as the job makes it with these choices (and the row's
    // range), once a probe has read the source: what the row's facts and the hint tell.
    std::optional<PlanResult> plan_of(int row, const PlanOptions& options) const;
    // The file the row's conversion would write if it started now (see next_output_path).
    QString output_of(int row, const ConversionPlan& plan) const;
    // A row's facts and warnings from a plan of its probe, made with these choices.
    void show_facts(int row, const PlanOptions& options);
    void refresh_facts();
    // While a job runs the list follows its running row, until the user scrolls it.
    void follow_running_row(int row);
    void follow_from_now() { user_scrolled_ = false; }
    // The four buttons under the list on one row, or on two where the row would not hold
    // them at their labels' width.
    void set_button_rows(int rows);

private:
    void build_list(FormBuilder& form);
    void build_buttons(FormBuilder& form);
    void watch_rows();
    void browse_file();
    void browse_folder();
    void on_probed(const QString& path);
    void on_not_probed(const QString& path, const QString& cause);
    void take_colours();

    const Panels& panels_;
    QLabel* label_ = nullptr;
    SourcesModel* model_ = nullptr;
    SourceList* view_ = nullptr;
    // The rows' probes, two at a time: their facts and the quality hint.
    ProbeQueue* probes_ = nullptr;
    // The buttons under the list, and the grid that holds them on one row or two.
    struct ListButtons {
        QPushButton* browse = nullptr;
        QPushButton* add_folder = nullptr;
        QPushButton* clear_finished = nullptr;
        QGridLayout* grid = nullptr;
    } buttons_;
    QString last_source_dir_;  // where the last listed file lies, as remembered
    bool hint_due_ = false;
    bool user_scrolled_ = false;  // away from the running row, during this job
    bool following_ = false;      // the list is being scrolled to the running row
    // Folder walks off the UI thread, waited for when the window goes.
    BackgroundTasks background_{QStringLiteral("window tasks")};
};

struct MediaProbe;
// A source's length and rate, as its probe tells them.
std::pair<std::optional<double>, std::optional<double>> length_and_rate(const MediaProbe* probe);

// Each of the buttons is at least as wide as its label in the theme's font, with the
// theme's padding (4 px a side) and focus frame (2 px a side).
void fit_to_label(QPushButton* button);

}  // namespace mezzanine
