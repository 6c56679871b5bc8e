// The running job: which rows it converts, the rows that join it while it runs, those that
// leave it or are cancelled on their own, the question of room before it starts, its end,
// and the window's close while it runs.
#pragma once

#include "batch.h"
#include "job.h"
#include "panels.h"
#include "sources_model.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace mezzanine {

class Conversion : public QObject {
    Q_OBJECT
public:
    Conversion(const Panels& panels, JobOptions defaults, QObject* parent);
    // A job still running is stopped and waited for.
    ~Conversion() override;

    // The latest job; it lives until the next one starts or the window goes.
    Job* job() const { return job_.get(); }
    // The running (or last) job as the rows, the bar and the messages tell it.
    Batch& batch() { return batch_; }
    bool running() const;
    // A job runs: the choices it was started with rest.
    bool locked() const { return locked_; }
    void lock(bool locked);
    // What the window's jobs take where the form has no choice (a preset chosen, the command
    // line): from the next job on.
    void set_job_defaults(JobOptions defaults) { job_defaults_ = std::move(defaults); }
    const JobOptions& job_defaults() const { return job_defaults_; }
    // The row's index in the running job while the job still has it to do, else -1.
    int index_of(const SourcesModel::Row& row) const;
    // The running job's sources that are still in the list.
    int size() const { return batch_.size(); }
    // Convert, or Convert Again: the form rests and a job of these rows starts.
    // `passed_over`: "name: can't be read: …", for the final message.
    void start(const QList<int>& rows, const QStringList& passed_over = {});
    void run(const QList<int>& rows);
    // Rows listed while a job runs join it; false when it took its last source already.
    bool join(int row);
    // A waiting row leaves the job's queue; false for one that runs.
    bool drop(const SourcesModel::Row& row);
    // A row that is downloading or converting stops; the batch goes on.
    void cancel(const SourcesModel::Row& row);
    void stop();
    // Stops a running job as Cancel does and waits for its end (the tool's file stays valid).
    void stop_and_wait();
    // True when the window may close: no job, or the user chose to stop it.
    bool may_close();

signals:
    // After "Stop and Quit", once the job has stopped: the program may end now.
    void quit_ready();

private:
    void follow(Job* job);
    void ask_room(Job* job, qint64 needed, qint64 free);
    void finish();
    // "Don't Convert": nothing was started, and the list is as it was.
    void put_back();
    // Rows listed as the job took its last source start the next job, unless it was stopped.
    bool start_late();

    const Panels& panels_;
    JobOptions job_defaults_;
    std::unique_ptr<Job> job_;
    Batch batch_;
    QList<int> late_ids_;  // rows listed as the job took its last source
    // The rows as they were before the job, by id: "Don't Convert" puts them back.
    QHash<int, SourcesModel::Row> before_job_;
    bool room_declined_ = false;
    // The running job's finished() has been handled (or there is none).
    bool ending_handled_ = true;
    bool locked_ = false;
    bool asking_to_close_ = false;
    bool report_waiting_ = false;
    bool close_when_stopped_ = false;
};

}  // namespace mezzanine
