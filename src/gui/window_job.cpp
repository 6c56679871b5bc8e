// The job's presentation in the window: Convert, the rows, the bar, the status line, and the
// messages at the end, told by the plain functions of presentation.cpp.
#include "presentation.h"

#include "estimate.h"
#include "naming.h"
#include "plan.h"
#include "source_probe.h"
#include "sources_model.h"
#include "utils.h"
#include "window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QtMath>

#include <algorithm>

namespace mezzanine {

// ---- the bar -------------------------------------------------------------------------

void VideoConverterGUI::set_bar_moving(bool moving)
{
    if (moving) {
        progress->setTextVisible(false);
        progress->setRange(0, 0);
    } else if (progress->maximum() == 0) {
        progress->setRange(0, bar_steps);
    }
}

void VideoConverterGUI::set_bar_fraction(double fraction)
{
    progress->setValue(qRound(fraction * bar_steps));
    progress->setFormat(QStringLiteral("%p%"));
    progress->setTextVisible(progress->maximum() > 0 && fraction > 0);
}

void VideoConverterGUI::show_progress_text(double fraction, std::optional<double> seconds_left)
{
    QString text = tr("%1%").arg(qFloor(fraction * 100));
    if (seconds_left)
        text += tr("  ·  %1 left").arg(format_clock(*seconds_left));
    progress->setFormat(text);
    progress->setTextVisible(true);
}

// ---- the job -------------------------------------------------------------------------

void VideoConverterGUI::convert()
{
    if (job_running())
        return;
    // An address still in the field is what the user means to convert too; text that is
    // none stays there, with the reason under it. A folder there is walked first, off the UI
    // thread, and Convert goes on once its files are listed.
    const QFileInfo typed(typed_path(url_entry->text()));
    if (!url_entry->text().trimmed().isEmpty() && !is_web_address(url_entry->text().trimmed()) && typed.isDir()) {
        url_entry->clear();
        add_sources({typed.absoluteFilePath()}, [this] { convert(); });
        return;
    }
    if (!add_url_from_entry())
        return;
    if (sources->size() == 0) {
        hooks_.show_message(master, {MessageBox::Kind::Error, tr("Error"),
                                     tr("Please select a file or enter a URL."), {}, {}});
        return;
    }
    if (output_dir_.isEmpty()) {
        hooks_.show_message(master, {MessageBox::Kind::Error, tr("Error"),
                                     tr("Please select an output directory."), {}, {}});
        return;
    }
    const QList<int> rows = sources->rows_to_convert();
    // What can't be read is passed over, and the final message says so.
    QStringList unreadable;
    for (int row : sources->unreadable_rows())
        unreadable << QStringLiteral("%1: %2").arg(shown_name(sources->row(row).source), sources->row(row).unreadable);
    if (rows.isEmpty()) {
        hooks_.show_message(master, {MessageBox::Kind::Information, tr("Nothing to convert"),
                                     unreadable.isEmpty() ? tr("Every source in the list is converted already.")
                                                          : tr("No source in the list is left to convert; these "
                                                                           "can't be read:\n")
                                                                + unreadable.join(QLatin1Char('\n')),
                                     {}, {}});
        return;
    }
    if (!make_output_dir_if_asked(output_dir_))
        return;
    set_form_locked(true);
    set_status(tr("Starting..."));
    opening_status_ = status();
    _run_conversion(rows);
    // After the start, which forgets the last job's: this job's final message tells them.
    passed_over_ = unreadable;
}

void VideoConverterGUI::_run_conversion(const QList<int>& rows)
{
    // The job plans with the same choices the rows' facts and the hint were made with.
    JobOptions options = job_defaults_;
    options.plan = plan_options();
    options.output_dir = output_dir_;
    options.cookies_from_browser = cookies_menu->currentData().toString();
    // A watched folder's files are converted once, also across a restart of the window.
    options.skip_existing = skip_existing_check->isChecked() || watch_;
    options.confirm_total_room = true;
    // The rows' probes are taken again by the job while their files are unchanged.
    options.earlier_probes = probes->found();
    late_ids_.clear();
    user_scrolled_ = false;
    before_job_.clear();
    room_declined_ = false;
    passed_over_.clear();
    QStringList job_sources;
    QList<int> ids;
    for (int row : rows) {
        before_job_.insert(sources->row(row).id, sources->row(row));
        ids << sources->row(row).id;
        job_sources << sources->row(row).source;
        options.output_subdirs << sources->row(row).subdir;
        options.ranges << sources->row(row).range;
    }
    sources->start_rows(rows);
    batch_.begin(ids);
    // The previous job has ended; it goes, and with it anything it might still report.
    conversion_thread = std::make_unique<Job>(job_sources, options);
    Job* job = conversion_thread.get();
    connect(job, &Job::stage_changed, this, &VideoConverterGUI::on_stage);
    connect(job, &Job::progress_changed, this, &VideoConverterGUI::_update_progress);
    connect(job, &Job::item_finished, this, &VideoConverterGUI::on_item_finished);
    connect(job, &Job::warning, this, [this](int index, const QString& text) {
        sources->add_warning(sources->row_of(batch_.id_at(index)), text);
    });
    connect(job, &Job::planned, this, [this](int index, const ConversionPlan& plan) {
        const int row = sources->row_of(batch_.id_at(index));
        sources->set_unreadable(row, QString());
        sources->set_facts(row, row_facts(plan), plan.warnings);
    });
    connect(job, &Job::weighed, this, [this](int index, double work) { batch_.weigh(index, work); });
    connect(job, &Job::checking, this, [this](int done, int total) {
        batch_.checking(done, total);
        if (job_size() > 1) {
            show_batch_status();
            opening_status_ = status();
        }
    });
    job_ending_handled_ = false;
    connect(job, &Job::finished, this, [this] {
        job_ending_handled_ = true;
        finish_job();
    });
    connect(job, &Job::room_short, this, [this, job](qint64 needed, qint64 free) {
        MessageBox question;
        question.kind = MessageBox::Kind::Question;
        question.title = tr("Not enough space");
        question.text = tr("The listed sources need about %1 in '%2', and %3 is free.\n\n"
                                       "Convert anyway? Each source that no longer fits then fails before it starts.")
                            .arg(format_bytes(needed), output_dir_, format_bytes(free));
        question.buttons = QStringList{tr("&Don't Convert"), tr("Convert &Anyway")};
        question.escape_button = 0;
        const bool anyway = hooks_.show_message(master, question) == 1;
        // Nothing was started: the rows go back to what they were.
        room_declined_ = !anyway;
        job->answer_room(anyway);
    });
    job->start();
}

bool VideoConverterGUI::join_running_job(int row)
{
    if (!conversion_thread || row < 0)
        return false;
    const SourcesModel::Row& r = sources->row(row);
    const int index = conversion_thread->add_source(r.source, r.subdir, r.range);
    if (index < 0) {
        // The job is ending: the row starts the next one.
        late_ids_ << r.id;
        return false;
    }
    batch_.join(index, r.id);
    sources->set_state(row, SourcesModel::State::Waiting);
    if (job_size() > 1)
        show_batch_status();
    return true;
}

void VideoConverterGUI::show_batch_status() { set_status(batch_status(batch_.counts())); }

// A batch fills the bar as a whole.
void VideoConverterGUI::show_batch_fraction()
{
    set_bar_moving(false);
    set_bar_fraction(batch_.fraction());
    progress->setFormat(batch_.bar_text());
    progress->setTextVisible(true);
}

void VideoConverterGUI::follow_running_row(int row)
{
    if (user_scrolled_ || row < 0)
        return;
    following_ = true;
    sources_view->scrollTo(sources->index(row));
    following_ = false;
}

void VideoConverterGUI::on_stage(int index, Stage stage)
{
    const int row = sources->row_of(batch_.id_at(index));
    const bool batch = job_size() > 1;
    batch_.stage(index, stage);
    // A download, or the probe that begins a conversion, starts the source's row.
    if (stage == Stage::Converting)
        return;
    const bool downloading = stage == Stage::Downloading;
    sources->set_state(row, downloading ? SourcesModel::State::Downloading : SourcesModel::State::Converting);
    follow_running_row(row);
    if (batch) {
        show_batch_status();
        show_batch_fraction();
        return;
    }
    set_status(downloading ? tr("Downloading video...") : tr("Converting video..."));
    set_bar_moving(downloading);
    if (!downloading)
        set_bar_fraction(0);
}

void VideoConverterGUI::_update_progress(int index, const JobProgress& reported)
{
    const int row = sources->row_of(batch_.id_at(index));
    const bool batch = job_size() > 1;
    if (reported.fraction && !reported.download)
        batch_.progress(index, *reported.fraction, reported.seconds_left);
    if (reported.download) {
        // The status line keeps "Downloading video..."; the bar fills when the size is known.
        const QString detail = describe_download_progress(*reported.download);
        sources->set_state(row, SourcesModel::State::Downloading, detail);
        if (batch) {
            show_batch_fraction();
            return;
        }
        if (!reported.fraction) {
            set_bar_moving(true);
            return;
        }
        set_bar_moving(false);
        set_bar_fraction(*reported.fraction);
        progress->setFormat(detail);
        progress->setTextVisible(true);
        return;
    }
    if (!reported.fraction) {
        sources->set_state(row, SourcesModel::State::Converting, format_clock(reported.position_seconds));
        if (batch)
            show_batch_fraction();
        else
            set_bar_moving(true);
        return;
    }
    QString detail = tr("%1%").arg(qFloor(*reported.fraction * 100));
    if (reported.seconds_left)
        detail += tr(" · %1 left").arg(format_clock(*reported.seconds_left));
    sources->set_state(row, SourcesModel::State::Converting, detail);
    if (batch) {
        show_batch_fraction();
        return;
    }
    set_bar_moving(false);
    set_bar_fraction(*reported.fraction);
    if (*reported.fraction > 0)
        show_progress_text(*reported.fraction, reported.seconds_left);
}

void VideoConverterGUI::on_item_finished(int index, const Outcome& outcome)
{
    const int id = batch_.id_at(index);
    const int row = sources->row_of(id);
    // A row the user removed meanwhile, or a job whose start was declined: the rows stay
    // as they were.
    if (id < 0 || room_declined_)
        return;
    batch_.finished(index, id, outcome);
    sources->set_result(row, outcome.output_path, outcome.log_path, outcome.cause, outcome.details);
    switch (outcome.kind) {
    case Outcome::Kind::Converted:
        sources->set_state(row, SourcesModel::State::Done,
                           (outcome.already_compatible  ? tr("already compatible with DaVinci Resolve")
                            : outcome.already_converted ? tr("converted before: ") + QFileInfo(outcome.output_path).fileName()
                                                        : QFileInfo(outcome.output_path).fileName())
                               + (outcome.proxy_path.isEmpty() ? QString() : tr(" and its proxy")));
        for (const QString& note : outcome.notes)
            sources->add_warning(row, note);
        break;
    case Outcome::Kind::Failed:
        sources->set_state(row, SourcesModel::State::Failed, outcome.cause);
        break;
    case Outcome::Kind::Cancelled:
        // A stopped conversion's playable part, under its incomplete name.
        sources->set_state(row, SourcesModel::State::Cancelled,
                           outcome.output_path.isEmpty() ? QString() : QFileInfo(outcome.output_path).fileName());
        break;
    }
    if (job_size() > 1) {
        show_batch_fraction();
        if (!conversion_thread || !conversion_thread->stop_requested())
            show_batch_status();
    }
}

void VideoConverterGUI::finish_job()
{
    if (close_when_stopped_) {
        // The window is hidden already, so closing it would not end the program by itself.
        master->close();
        emit quit_ready();
        return;
    }
    set_form_locked(false);
    set_bar_moving(false);
    batch_.ended();
    if (std::exchange(room_declined_, false)) {
        // "Don't Convert": nothing was started, and the list is as it was.
        for (auto it = before_job_.cbegin(); it != before_job_.cend(); ++it)
            sources->put_back(sources->row_of(it.key()), it.value());
        batch_.forget_outcomes();
        late_ids_.clear();
        set_bar_fraction(0);
        set_status(tr("Ready"));
        return;
    }
    const QList<Outcome> outcomes = batch_.told_outcomes();
    const auto count = [&outcomes](Outcome::Kind kind) {
        return std::count_if(outcomes.cbegin(), outcomes.cend(), [kind](const Outcome& o) { return o.kind == kind; });
    };
    const auto converted = count(Outcome::Kind::Converted);
    const auto failed = count(Outcome::Kind::Failed);
    set_bar_fraction(!outcomes.isEmpty() && converted == outcomes.size() ? 1 : 0);
    if (failed > 0) {
        const auto first_failure = std::find_if(outcomes.cbegin(), outcomes.cend(),
                                                [](const Outcome& o) { return o.kind == Outcome::Kind::Failed; });
        set_status(outcomes.size() == 1 ? tr("Error: ") + first_failure->cause
                                        : tr("Error: %1 of %2 sources failed.").arg(failed).arg(outcomes.size()));
    } else if (count(Outcome::Kind::Cancelled) > 0 || (converted == 0 && batch_.any_cancelled_alone())) {
        set_status(tr("Conversion cancelled."));
    } else if (const auto short_of = ended_short_of(outcomes, int(passed_over_.size()), batch_.cancelled_one_by_one());
               converted > 0 && short_of) {
        // Not a success: some listed sources could not be read, or were cancelled one by one.
        set_status(*short_of + QLatin1Char('.'));
    } else if (converted > 0) {
        set_status(tr("Conversion successful!"));
    } else if (status() == opening_status_) {
        set_status(tr("Ready"));
    }
    // Rows listed as the job took its last source start the next job, unless it was stopped.
    QList<int> late;
    const bool stopped = conversion_thread && conversion_thread->stop_requested();
    for (int id : std::as_const(late_ids_)) {
        const int row = sources->row_of(id);
        if (row >= 0 && sources->row(row).state == SourcesModel::State::Ready && sources->row(row).unreadable.isEmpty())
            late << row;
    }
    late_ids_.clear();
    if (!late.isEmpty() && !stopped) {
        set_form_locked(true);
        _run_conversion(late);
        return;
    }
    notify_if_inactive();
    // While a folder is watched the rows tell how each went, and the watch goes on.
    if (watch_) {
        set_status(watching_status());
        // What arrived while a question held the form is converted now.
        convert_waiting_rows();
        return;
    }
    if (asking_to_close_)
        report_waiting_ = true;
    else
        report_outcomes();
}

void VideoConverterGUI::notify_if_inactive()
{
    if (batch_.outcomes().isEmpty() || master->isActiveWindow() || !hooks_.notify)
        return;
    const auto [title, body] = notification_of(batch_.outcomes().values(), int(passed_over_.size()), batch_.cancelled_one_by_one());
    hooks_.notify(title, body);
}

void VideoConverterGUI::report_outcomes()
{
    const auto final = final_message(
        batch_.told_outcomes(), [](const QString& path, QString* error) { return read_text_file(path, error); },
        passed_over_, batch_.cancelled_one_by_one());
    if (!final)
        return;
    if (hooks_.show_message(master, final->message) == final->open_folder_button && final->open_folder_button >= 0)
        open_or_say(QUrl::fromLocalFile(final->folder), tr("the folder"));
}

void VideoConverterGUI::toggle_pause()
{
    if (!job_running() || !cancel_button->isEnabled())
        return;
    if (!paused_) {
        held_status_ = status();
        set_status(tr("Paused"));
        paused_ = true;
    } else {
        paused_ = false;
        set_status(held_status_);
    }
    conversion_thread->pause(paused_);
    pause_button->setText(paused_ ? tr("&Resume") : tr("&Pause"));
}

void VideoConverterGUI::cancel_conversion()
{
    // A stop ends the pause too.
    if (paused_)
        toggle_pause();
    // The running tool is asked to stop at once; the status and the rows tell the rest.
    set_status(tr("Cancellation requested..."));
    if (conversion_thread)
        conversion_thread->stop();
    // Convert comes back when the job has ended, so that two jobs never overlap.
    cancel_button->setEnabled(false);
}

}  // namespace mezzanine
