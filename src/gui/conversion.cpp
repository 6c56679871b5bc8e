#include "conversion.h"

#include "choices_panel.h"
#include "estimate.h"
#include "desktop.h"
#include "frame.h"
#include "job_panel.h"
#include "job_report.h"
#include "kept_queue.h"
#include "output_folder.h"
#include "presentation.h"
#include "queue_panel.h"
#include "source_probe.h"
#include "utils.h"
#include "watch_panel.h"

#include <utility>

namespace mezzanine {

Conversion::Conversion(const Panels& panels, JobOptions defaults, QObject* parent)
    : QObject(parent), panels_(panels), job_defaults_(std::move(defaults))
{
}

Conversion::~Conversion() { job_.reset(); }

// Until its end has been handled here: a source listed in the instant between the job's last
// source and its end then still joins it, or starts the next job.
bool Conversion::running() const { return job_ && !ending_handled_; }

void Conversion::lock(bool locked)
{
    locked_ = locked;
    panels_.job->set_form_locked(locked);
}

int Conversion::index_of(const SourcesModel::Row& row) const
{
    const int index = batch_.index_of(row.id);
    const bool finished = row.state == SourcesModel::State::Done || row.state == SourcesModel::State::Failed
                          || row.state == SourcesModel::State::Cancelled;
    return running() && index >= 0 && !finished ? index : -1;
}

void Conversion::start(const QList<int>& rows, const QStringList& passed_over)
{
    lock(true);
    panels_.job->set_status(tr("Starting..."));
    panels_.report->note_opening();
    run(rows);
    // After the start, which forgets the last job's: this job's final message tells them.
    panels_.report->set_passed_over(passed_over);
}

void Conversion::run(const QList<int>& rows)
{
    SourcesModel* sources = panels_.queue->model();
    // The job plans with the same choices the rows' facts and the hint were made with.
    JobOptions options = job_defaults_;
    options.plan = panels_.choices->plan_options();
    options.output_dir = panels_.output->dir();
    options.cookies_from_browser = panels_.choices->cookies();
    // A watched folder's files are converted once, also across a restart of the window.
    options.skip_existing = panels_.choices->skip_existing() || panels_.watch->watching();
    options.confirm_total_room = true;
    // The rows' probes are taken again by the job while their files are unchanged.
    options.earlier_probes = panels_.queue->probes()->found();
    late_ids_.clear();
    panels_.queue->follow_from_now();
    before_job_.clear();
    room_declined_ = false;
    panels_.report->set_passed_over({});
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
    job_ = std::make_unique<Job>(job_sources, options);
    follow(job_.get());
    job_->start();
}

void Conversion::follow(Job* job)
{
    JobReport* report = panels_.report;
    SourcesModel* sources = panels_.queue->model();
    connect(job, &Job::stage_changed, report, &JobReport::on_stage);
    connect(job, &Job::progress_changed, report, &JobReport::on_progress);
    // A job whose start was declined: the rows stay as they were.
    connect(job, &Job::item_finished, this, [this, report](int index, const Outcome& outcome) {
        if (!room_declined_)
            report->on_item_finished(index, outcome);
    });
    connect(job, &Job::warning, this, [this, sources](int index, const QString& text) {
        sources->add_warning(sources->row_of(batch_.id_at(index)), text);
    });
    connect(job, &Job::planned, this, [this, sources](int index, const ConversionPlan& plan) {
        const int row = sources->row_of(batch_.id_at(index));
        sources->set_unreadable(row, QString());
        sources->set_facts(row, row < 0 ? QString() : row_facts(plan, panels_.queue->output_of(row, plan)), plan.warnings);
    });
    connect(job, &Job::weighed, this, [this](int index, double work) { batch_.weigh(index, work); });
    connect(job, &Job::checking, report, &JobReport::checking);
    ending_handled_ = false;
    connect(job, &Job::finished, this, [this] {
        ending_handled_ = true;
        finish();
    });
    connect(job, &Job::room_short, this, [this, job](qint64 needed, qint64 free) { ask_room(job, needed, free); });
}

void Conversion::ask_room(Job* job, qint64 needed, qint64 free)
{
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = tr("Not enough space");
    question.text = tr("The listed sources need about %1 in '%2', and %3 is free.\n\n"
                       "Convert anyway? Each source that no longer fits then fails before it starts.")
                        .arg(format_bytes(needed), panels_.output->dir(), format_bytes(free));
    question.buttons = QStringList{tr("&Don't Convert"), tr("Convert &Anyway")};
    question.escape_button = 0;
    const bool anyway = panels_.hooks->show_message(panels_.master, question) == 1;
    // Nothing was started: the rows go back to what they were.
    room_declined_ = !anyway;
    job->answer_room(anyway);
}

bool Conversion::join(int row)
{
    if (!job_ || row < 0)
        return false;
    SourcesModel* sources = panels_.queue->model();
    const SourcesModel::Row& r = sources->row(row);
    const int index = job_->add_source(r.source, r.subdir, r.range);
    if (index < 0) {
        // The job is ending: the row starts the next one.
        late_ids_ << r.id;
        return false;
    }
    batch_.join(index, r.id);
    sources->set_state(row, SourcesModel::State::Waiting);
    if (size() > 1)
        panels_.report->show_batch_status();
    return true;
}

bool Conversion::drop(const SourcesModel::Row& row)
{
    const int index = index_of(row);
    if (row.state != SourcesModel::State::Waiting || !job_->drop_source(index))
        return false;
    batch_.drop(index);
    return true;
}

void Conversion::cancel(const SourcesModel::Row& row)
{
    const int index = index_of(row);
    if (index < 0 || row.state == SourcesModel::State::Waiting)
        return;
    batch_.cancelled_alone(row.id);
    job_->cancel_source(index);
}

void Conversion::stop()
{
    if (job_)
        job_->stop();
}

void Conversion::stop_and_wait()
{
    if (!job_)
        return;
    job_->stop();
    job_->wait();
}

void Conversion::finish()
{
    if (close_when_stopped_) {
        // The window is hidden already, so closing it would not end the program by itself.
        panels_.master->close();
        emit quit_ready();
        return;
    }
    lock(false);
    panels_.job->set_bar_moving(false);
    batch_.ended();
    if (std::exchange(room_declined_, false)) {
        put_back();
        return;
    }
    panels_.report->tell_end();
    if (start_late())
        return;
    panels_.report->notify_if_inactive();
    // While a folder is watched the rows tell how each went, and the watch goes on.
    if (panels_.watch->watching()) {
        panels_.watch->job_ended();
        return;
    }
    if (asking_to_close_)
        report_waiting_ = true;
    else
        panels_.report->report_outcomes();
}

void Conversion::put_back()
{
    SourcesModel* sources = panels_.queue->model();
    for (auto it = before_job_.cbegin(); it != before_job_.cend(); ++it)
        sources->put_back(sources->row_of(it.key()), it.value());
    batch_.forget_outcomes();
    late_ids_.clear();
    panels_.job->set_bar_fraction(0);
    panels_.job->set_status(tr("Ready"));
}

bool Conversion::start_late()
{
    const SourcesModel* sources = panels_.queue->model();
    QList<int> late;
    const bool stopped = job_ && job_->stop_requested();
    for (int id : std::as_const(late_ids_)) {
        const int row = sources->row_of(id);
        if (row >= 0 && sources->row(row).state == SourcesModel::State::Ready && sources->row(row).unreadable.isEmpty())
            late << row;
    }
    late_ids_.clear();
    if (late.isEmpty() || stopped)
        return false;
    lock(true);
    run(late);
    return true;
}

bool Conversion::may_close()
{
    if (!running())
        return true;
    if (close_when_stopped_)
        return false;
    MessageBox question;
    question.kind = MessageBox::Kind::Question;
    question.title = tr("Quit");
    question.text = tr("A conversion is running. Stop it and quit?\n\n"
                       "What was converted so far stays in a valid file.");
    question.buttons = QStringList{tr("&Stop and Quit"), tr("&Keep Converting")};
    // Return, Escape and the title bar's close all keep the batch going.
    question.escape_button = 1;
    question.default_button = 1;
    // The job may end while the question is open; what it says waits for the answer.
    asking_to_close_ = true;
    const bool quit = panels_.hooks->show_message(panels_.master, question) == 0;
    asking_to_close_ = false;
    if (quit) {
        report_waiting_ = false;
        if (!running())
            return true;
        // The window goes at once; the program ends when the job has stopped its tools,
        // which the UI thread does not wait for.
        close_when_stopped_ = true;
        panels_.job->set_status(tr("Stopping..."));
        panels_.frame->save_geometry();
        panels_.master->hide();
        job_->stop();
        return false;
    }
    if (std::exchange(report_waiting_, false))
        panels_.report->report_outcomes();
    return false;
}

}  // namespace mezzanine
