#include "window.h"

#include "config.h"
#include "console.h"
#include "downloader.h"
#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "range_dialog.h"
#include "background.h"
#include "source_probe.h"
#include "sources_model.h"
#include "theme.h"
#include "tools.h"
#include "utils.h"
#include "widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The list's rows: what can be done with the selected ones, their facts, and the quality hint.

namespace mezzanine {

QList<int> VideoConverterGUI::selected_rows() const
{
    QList<int> rows;
    for (const QModelIndex& index : sources_view->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

bool finished(SourcesModel::State state)
{
    return state == SourcesModel::State::Done || state == SourcesModel::State::Failed
           || state == SourcesModel::State::Cancelled;
}

}  // namespace

void VideoConverterGUI::update_row_actions()
{
    if (!open_action)
        return;
    const QList<int> rows = selected_rows();
    const auto any = [&](auto&& test) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](int row) { return test(sources->row(row)); });
    };
    const auto has_output = [](const SourcesModel::Row& row) {
        return row.state == SourcesModel::State::Done && !row.output_path.isEmpty();
    };
    // A row that waits or runs in the job is the job's until it ends; one that waits can
    // leave its queue, one that runs can be cancelled.
    const auto in_job = [this](const SourcesModel::Row& row) { return job_index_of(row) >= 0; };
    const auto running = [&in_job](const SourcesModel::Row& row) {
        return in_job(row) && row.state != SourcesModel::State::Waiting;
    };
    open_action->setEnabled(any(has_output));
    show_in_folder_action->setEnabled(any([](const SourcesModel::Row& row) { return !row.output_path.isEmpty(); }));
    details_action->setEnabled(rows.size() == 1);
    set_range_action->setEnabled(rows.size() == 1 && !any(in_job)
                                 && !any([](const SourcesModel::Row& row) { return row.problem; }));
    convert_again_action->setEnabled(
        any([](const SourcesModel::Row& row) { return finished(row.state) || !row.unreadable.isEmpty(); })
        && !any(in_job));
    remove_action->setEnabled(any([&running](const SourcesModel::Row& row) { return !running(row); }));
    cancel_row_action->setEnabled(any(running));
    const bool done_rows = sources->any_finished();
    clear_finished_action->setEnabled(done_rows);
    clear_finished_button->setEnabled(done_rows);
}

QMenu* VideoConverterGUI::show_row_menu(const QPoint& pos)
{
    // The row under the pointer is the one acted on, unless it is among the selected.
    const QModelIndex at = sources_view->indexAt(pos);
    if (at.isValid() && !sources_view->selectionModel()->isSelected(at))
        sources_view->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
    if (at.isValid())
        sources_view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    update_row_actions();
    auto* menu = new QMenu(sources_view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions({open_action, show_in_folder_action, details_action});
    menu->addSeparator();
    menu->addActions({set_range_action, convert_again_action, cancel_row_action, remove_action, clear_finished_action});
    // Whatever of its actions is taken, however (a click, its key, its shortcut), the menu
    // goes: the actions are the window's and outlive it.
    for (QAction* action : menu->actions())
        connect(action, &QAction::triggered, menu, &QMenu::close);
    menu->popup(sources_view->viewport()->mapToGlobal(pos));
    return menu;
}

void VideoConverterGUI::open_selected()
{
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        if (r.state == SourcesModel::State::Done && !r.output_path.isEmpty())
            open_or_say(QUrl::fromLocalFile(r.output_path), tr("the file"));
    }
}

void VideoConverterGUI::show_selected_in_folder()
{
    QStringList shown;
    for (int row : selected_rows()) {
        const QString path = sources->row(row).output_path;
        if (path.isEmpty() || shown.contains(QFileInfo(path).absolutePath()))
            continue;
        shown << QFileInfo(path).absolutePath();
        hooks_.show_in_folder(path, [window = QPointer<VideoConverterGUI>(this), folder = QFileInfo(path).absolutePath()] {
            if (window)
                window->say_not_opened(folder, tr("the folder"));
        });
    }
}

void VideoConverterGUI::show_selected_details()
{
    const QList<int> rows = selected_rows();
    if (rows.size() != 1)
        return;
    const SourcesModel::Row& row = sources->row(rows.first());
    MessageBox message;
    message.title = tr("Details");
    QStringList lines{tr("Source: ") + row.source, tr("State: ") + SourcesModel::state_text(row)};
    if (!row.facts.isEmpty())
        lines << tr("Facts: ") + row.facts;
    if (!row.output_path.isEmpty())
        lines << tr("Output: ") + row.output_path;
    if (!row.cause.isEmpty())
        lines << tr("Cause: ") + row.cause;
    else if (!row.unreadable.isEmpty())
        lines << tr("Cause: ") + row.unreadable;
    if (!row.log_path.isEmpty())
        lines << tr("Log: ") + row.log_path;
    message.text = lines.join(QLatin1Char('\n'));
    QStringList details = row.details;
    if (!row.log_path.isEmpty()) {
        QString read_error;
        const auto log = read_text_file(row.log_path, &read_error);
        details = QStringList{tr("Last 20 lines of log:"),
                              log ? without_final_line_break(last_lines(*log, 20))
                                  : tr("Could not read log file: ") + read_error};
    }
    message.details = details.join(QLatin1Char('\n'));
    message.buttons = QStringList{tr("&OK")};
    if (!row.log_path.isEmpty())
        message.buttons << tr("Open &Log");
    if (hooks_.show_message(master, message) == 1)
        open_or_say(QUrl::fromLocalFile(row.log_path), tr("the log"));
}

void VideoConverterGUI::convert_selected_again()
{
    QList<int> rows;
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        if ((finished(r.state) || !r.unreadable.isEmpty()) && job_index_of(r) < 0 && !r.problem)
            rows << row;
    }
    if (rows.isEmpty())
        return;
    if (job_running()) {
        for (int row : rows) {
            sources->set_state(row, SourcesModel::State::Waiting);
            join_running_job(row);
        }
        return;
    }
    if (output_dir_.isEmpty() || !make_output_dir_if_asked(output_dir_))
        return;
    set_form_locked(true);
    set_status(tr("Starting..."));
    opening_status_ = status();
    _run_conversion(rows);
}

void VideoConverterGUI::remove_selected_sources()
{
    QList<int> rows;
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        const int index = job_index_of(r);
        if (index >= 0) {
            // A waiting row leaves the job's queue; a running one stays until it is cancelled.
            if (r.state != SourcesModel::State::Waiting || !conversion_thread->drop_source(index))
                continue;
            batch_.drop(index);
        }
        rows << row;
    }
    sources->remove_rows(rows);
    if (job_running() && job_size() > 1)
        show_batch_status();
}

void VideoConverterGUI::cancel_selected()
{
    for (int row : selected_rows()) {
        const SourcesModel::Row& r = sources->row(row);
        const int index = job_index_of(r);
        if (index < 0 || r.state == SourcesModel::State::Waiting)
            continue;
        batch_.cancelled_alone(r.id);
        conversion_thread->cancel_source(index);
    }
}

int VideoConverterGUI::job_index_of(const SourcesModel::Row& row) const
{
    const int index = batch_.index_of(row.id);
    return job_running() && index >= 0 && !finished(row.state) ? index : -1;
}

int VideoConverterGUI::job_size() const { return batch_.size(); }

void VideoConverterGUI::clear_finished() { sources->remove_rows(sources->finished_rows()); }

void VideoConverterGUI::set_form_locked(bool locked)
{
    form_locked_ = locked;
    // The list, Browse and the address stay open: what is added joins the running job.
    for (QWidget* control : std::initializer_list<QWidget*>{quality_menu, cookies_menu, edition_menu, make_menu, codec_menu, proxy_menu,
                                                            output_dir_button, skip_existing_check, convert_button})
        control->setEnabled(!locked);
    update_edition_choice();
    update_convert_enabled();
    // Keys go where the next thing to do is: Cancel while it runs, Convert after. The focus
    // leaves Cancel before Cancel is disabled, which would hand it on to the next control in
    // the chain (the appearance switch, where Space would flip the theme).
    if (!locked && (cancel_button->hasFocus() || pause_button->hasFocus() || !master->focusWidget()
                    || master->focusWidget() == mode_switch))
        convert_button->setFocus(Qt::OtherFocusReason);
    cancel_button->setEnabled(locked);
    if (!locked) {
        paused_ = false;  // the job has ended, and its pause with it
        pause_button->setText(tr("&Pause"));
    }
    pause_button->setEnabled(locked);
    if (locked)
        cancel_button->setFocus(Qt::OtherFocusReason);
    update_row_actions();
}

PlanOptions VideoConverterGUI::plan_options() const
{
    PlanOptions plan_options;
    plan_options.quality = quality_named(quality_menu->currentData().toString()).value_or(Quality::Medium);
    plan_options.edition = edition_named(edition_menu->currentData().toString()).value_or(Edition::Free);
    plan_options.always_convert = always_convert_;
    plan_options.target = target_named(make_menu->currentData().toString()).value_or(Target::Resolve);
    plan_options.codec = codec_named(codec_menu->currentData().toString()).value_or(Codec::Dnxhr);
    plan_options.proxy_codec = proxy_codec_;
    if (plan_options.row().makes_proxies())
        plan_options.proxy = proxy_size_named(proxy_menu->currentData().toString()).value_or(ProxySize::None);
    // As the job will plan each source, without waiting on ffmpeg on this thread.
    return source_plan_options(plan_options, {}, false, 0, /*may_wait=*/false);
}

// Each row's facts follow the form's choices, and its range.
void VideoConverterGUI::show_facts(int row, const PlanOptions& options)
{
    const SourcesModel::Row& r = sources->row(row);
    const QString source = r.source;
    if (const MediaProbe* probe = probes->result(source)) {
        const PlanResult planned = make_plan(*probe, source_plan_options(options, r.range, false, 0, false), source);
        if (planned.plan)
            sources->set_facts(row, row_facts(*planned.plan), planned.plan->warnings);
        else if (!r.range.is_whole())
            sources->set_facts(row, planned.cause, {});
        if (!r.range.is_whole())
            set_row_range(row, r.range);
    }
}

namespace {

// A source's length and rate, as its probe tells them.
std::pair<std::optional<double>, std::optional<double>> length_and_rate(const MediaProbe* probe)
{
    if (!probe)
        return {};
    const auto video = chosen_video_stream(*probe);
    return {positive_number(probe->document.value(QLatin1String("format")).toObject().value(QLatin1String("duration"))),
            video ? frame_rate_of(video->value(QLatin1String("avg_frame_rate")).toString()) : std::nullopt};
}

}  // namespace

void VideoConverterGUI::set_row_range(int row, const SourceRange& range)
{
    const auto [length, rate] = length_and_rate(probes->result(sources->row(row).source));
    sources->set_range(row, range, range_text(range, length, rate.value_or(25.0)));
}

void VideoConverterGUI::set_selected_range()
{
    const QList<int> rows = selected_rows();
    if (rows.size() != 1)
        return;
    const SourcesModel::Row& r = sources->row(rows.first());
    const auto [length, rate] = length_and_rate(probes->result(r.source));
    const QString name = is_web_address(r.source) ? r.source : QFileInfo(r.source).fileName();
    auto* dialog = new RangeDialog(name, r.range, length, rate, master);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int id = r.id;
    connect(dialog, &QDialog::accepted, this, [this, dialog, id] {
        const int row = sources->row_of(id);
        if (row < 0)
            return;
        set_row_range(row, dialog->range());
        show_facts(row, plan_options());
    });
    dialog->open();
}

void VideoConverterGUI::refresh_facts()
{
    const PlanOptions options = plan_options();
    for (int row = 0; row < sources->size(); ++row)
        show_facts(row, options);
}

void VideoConverterGUI::on_probed(const QString& path)
{
    for (int row = 0; row < sources->size(); ++row) {
        if (sources->row(row).source == path) {
            sources->set_unreadable(row, QString());
            show_facts(row, plan_options());
        }
    }
    update_quality_info();
    update_row_actions();
}

// Told at once, not when the batch comes to it: the row says why, in the problem colour,
// and Convert passes it over.
void VideoConverterGUI::on_not_probed(const QString& path, const QString& cause)
{
    for (int row = 0; row < sources->size(); ++row) {
        if (sources->row(row).source == path && sources->row(row).state != SourcesModel::State::Done)
            sources->set_unreadable(row, cause);
    }
    update_row_actions();
}

// What the chosen level gives for the first source a probe could read: its profile, and
// about how much a minute of it takes. A first row that is no video (or an address) does
// not hide what the rest of the list will get.
void VideoConverterGUI::update_quality_info()
{
    QString first;
    const MediaProbe* probe = nullptr;
    for (int row = 0; sources && probes && row < sources->size() && !probe; ++row) {
        first = sources->row(row).source;
        probe = probes->result(first);
    }
    const PlanOptions options = plan_options();
    const PlanResult planned = probe ? make_plan(*probe, options, first) : PlanResult{};
    if (planned.plan) {
        // What the plan of the first source says, and what a minute of it takes.
        const ConversionPlan& plan = *planned.plan;
        QString text = plan.ready_already && !plan.proxy ? plan.summary() + tr(" · nothing to write")
                                          : tr("%1 · about %2 per minute")
                                                .arg(plan.summary(), format_bytes(qint64(plan.bytes_per_second() * 60)));
        for (const QString& warning : plan.warnings)
            text += QLatin1Char('\n') + warning;
        quality_info_label->setText(text);
    } else if (probe) {
        quality_info_label->setText(planned.cause);
    } else {
        // Before any probe: what the target's row says of the level.
        quality_info_label->setText(options.row().hint(options.row(), options.quality));
    }
}

}  // namespace mezzanine
