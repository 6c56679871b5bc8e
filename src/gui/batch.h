// A running job as the window tells it, without a widget: which row (by its id) each of the
// job's sources is, how far each has come, which are under way, how each ended, and the
// counts, bar text and outcomes the status line and the final message are made of.
#pragma once

#include "job.h"
#include "presentation.h"
#include "time_left.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace mezzanine {

class Batch {
public:
    // A new job of these rows, in the job's order; what the last one held is forgotten.
    void begin(const QList<int>& ids);
    // A row that joined the running job as its source `index`.
    void join(int index, int id);
    // A waiting source that left the job: nothing of it is counted.
    void drop(int index);

    // The job's sources that are still in the list.
    int size() const;
    int id_at(int index) const;  // -1 once its row left
    int index_of(int id) const;  // -1 when the job does not have it

    // The room check before the first source: `done` of `total` probed.
    void checking(int done, int total);
    // A source's new stage: a download, or the probe that begins a conversion, puts it
    // under way.
    void stage(int index, Stage stage);
    // `seconds_left`: what the source's own row says it needs. `at`: when, in seconds since
    // the batch began (its own clock when not given).
    void progress(int index, double fraction, std::optional<double> seconds_left = std::nullopt,
                  std::optional<double> at = std::nullopt);
    void finished(int index, int id, const Outcome& outcome);
    // A source's projected work (ConversionPlan::projected_work): the bar weighs it by that.
    void weigh(int index, double work);
    void cancelled_alone(int id) { cancelled_alone_.insert(id); }
    // The job has ended: nothing is under way any more.
    void ended() { running_.clear(); }
    void forget_outcomes()
    {
        outcomes_.clear();
        ended_ = {};
    }

    BatchCounts counts() const;
    // The batch as a whole, 0..1: each source counts for its share of the batch's work (one
    // whose work is not known as much as the others on average), a finished one whole.
    double fraction() const;
    // "42%  ·  1 of 3 done  ·  0:12 left": the time left is the batch's pace so far (see
    // TimeLeft), for what it has still to do; none until that pace can be trusted.
    QString bar_text() const;
    // The batch's time left, as the bar tells it.
    std::optional<double> seconds_left() const;

    const QMap<int, Outcome>& outcomes() const { return outcomes_; }
    // The outcomes the messages tell of: a source the user cancelled on its own is only
    // counted.
    QList<Outcome> told_outcomes() const;
    int cancelled_one_by_one() const { return int(outcomes_.size() - told_outcomes().size()); }
    bool any_cancelled_alone() const { return !cancelled_alone_.isEmpty(); }

private:
    QList<int> ids_;               // by job index: the row's id, -1 once it left
    QHash<int, int> indexes_;      // the job index of each row's id still in it
    int left_ = 0;                 // how many of ids_ are -1
    QMap<int, Outcome> outcomes_;  // by row id: reported in list order
    std::array<int, 3> ended_{};   // how many ended each way, by Outcome::Kind
    QMap<int, double> fractions_;  // by job index
    QHash<int, double> works_;     // by job index, where known
    QHash<int, double> seconds_left_;  // by job index: a running source's own estimate
    TimeLeft time_left_;           // the batch's, from its fraction
    QHash<int, Stage> running_;    // by job index: the sources under way
    int checking_done_ = -1;       // the room check's progress, while it runs
    int checking_total_ = 0;
    QSet<int> cancelled_alone_;    // rows the user cancelled one by one
    QElapsedTimer clock_;
};

}  // namespace mezzanine
