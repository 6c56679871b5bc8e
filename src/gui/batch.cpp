/*
 * Keeps a job's books by two keys: progress, work and running stages go by job index, outcomes by
 * row id, with ids_ and indexes_ translating between them. A source that leaves keeps its slot as
 * -1, so the indexes of the others hold for the whole job. begin() must come first, since it
 * clears the last job's state and starts the clock that progress() reads.
 */
#include "batch.h"

#include "utils.h"

#include <QCoreApplication>
#include <QtMath>

#include <algorithm>

namespace mezzanine {

namespace {

// This file's words, in the user's language where a translation is installed.
struct BatchWords {
    Q_DECLARE_TR_FUNCTIONS(Batch)
};

}  // namespace

void Batch::begin(const QList<int>& ids)
{
    ids_ = ids;
    indexes_.clear();
    for (int index = 0; index < ids_.size(); ++index)
        indexes_.insert(ids_[index], index);
    left_ = 0;
    outcomes_.clear();
    ended_ = {};
    fractions_.clear();
    works_.clear();
    seconds_left_.clear();
    time_left_ = {};
    running_.clear();
    checking_done_ = -1;
    checking_total_ = 0;
    cancelled_alone_.clear();
    clock_.start();
}

void Batch::join(int index, int id)
{
    // A join past the end fills the gap with empty slots: with 3 ids, index 5 grows the list to 6
    // and adds 2 to left_, so size() gives 4. A later join at index 3 takes one of those slots and
    // lowers left_ again.
    if (index >= ids_.size()) {
        left_ += int(index - ids_.size());
        ids_.resize(index + 1, -1);
    } else if (ids_[index] < 0) {
        --left_;
    }
    ids_[index] = id;
    indexes_.insert(id, index);
}

void Batch::drop(int index)
{
    // The check for a live id keeps a second drop of the same index from raising left_ twice.
    if (index >= 0 && index < ids_.size() && ids_[index] >= 0) {
        indexes_.remove(ids_[index]);
        ids_[index] = -1;
        ++left_;
    }
}

int Batch::size() const { return int(ids_.size()) - left_; }

int Batch::id_at(int index) const { return ids_.value(index, -1); }

int Batch::index_of(int id) const { return id < 0 ? -1 : indexes_.value(id, -1); }

void Batch::checking(int done, int total)
{
    checking_done_ = done;
    checking_total_ = total;
}

void Batch::stage(int index, Stage stage)
{
    checking_done_ = -1;
    // Converting alone puts nothing under way; the stages before it do, and those other than
    // Downloading are counted as converting.
    if (stage != Stage::Converting)
        running_.insert(index, stage == Stage::Downloading ? Stage::Downloading : Stage::Converting);
}

void Batch::progress(int index, double fraction, std::optional<double> seconds_left, std::optional<double> at)
{
    fractions_[index] = fraction;
    if (seconds_left)
        seconds_left_[index] = *seconds_left;
    else
        seconds_left_.remove(index);
    // The new fraction must be stored by now, because the batch's own fraction() is computed from
    // it.
    time_left_.at(at.value_or(clock_.elapsed() / 1000.0), this->fraction());
}

void Batch::finished(int index, int id, const Outcome& outcome)
{
    // A source can end twice under one id; its earlier ending is taken back so that ended_ keeps
    // matching outcomes_.
    if (const auto earlier = outcomes_.constFind(id); earlier != outcomes_.cend())
        --ended_[int(earlier->kind)];
    ++ended_[int(outcome.kind)];
    outcomes_.insert(id, outcome);
    running_.remove(index);
    seconds_left_.remove(index);
    // Failed and cancelled sources count as whole too, so the bar can still reach its end.
    fractions_[index] = 1.0;
}

void Batch::weigh(int index, double work)
{
    if (work > 0)
        works_[index] = work;
}

BatchCounts Batch::counts() const
{
    BatchCounts counts;
    counts.total = size();
    counts.done = ended_[int(Outcome::Kind::Converted)];
    counts.failed = ended_[int(Outcome::Kind::Failed)];
    counts.cancelled = ended_[int(Outcome::Kind::Cancelled)];
    if (checking_done_ >= 0 && running_.isEmpty() && outcomes_.isEmpty()) {
        counts.checking_done = checking_done_;
        counts.checking_total = checking_total_;
    }
    for (const Stage stage : running_)
        ++(stage == Stage::Downloading ? counts.downloading : counts.converting);
    return counts;
}

double Batch::fraction() const
{
    if (size() == 0)
        return 0;
    double known = 0;
    int counted = 0;
    for (int index = 0; index < ids_.size(); ++index) {
        if (ids_[index] >= 0 && works_.contains(index)) {
            known += works_.value(index);
            ++counted;
        }
    }
    // With known works 30 and 10, a third source weighs 20; once the first is finished, the batch
    // stands at 30 / 60 = 0.5. With none known, each weighs 1.
    const double usual = counted > 0 ? known / counted : 1.0;
    double done = 0;
    double whole = 0;
    for (int index = 0; index < ids_.size(); ++index) {
        if (ids_[index] < 0)
            continue;
        const double work = works_.value(index, usual);
        whole += work;
        done += work * fractions_.value(index, 0.0);
    }
    return whole > 0 ? std::min(1.0, done / whole) : 0;
}

QString Batch::bar_text() const
{
    const double whole = fraction();
    // Rounded down, so 99.6% shows as 99% and not as finished.
    QString text = BatchWords::tr("%1%  ·  %2 of %3 done").arg(qFloor(whole * 100)).arg(ended_[int(Outcome::Kind::Converted)]).arg(size());
    if (const auto left = seconds_left())
        text += BatchWords::tr("  ·  %1 left").arg(format_clock(*left));
    return text;
}

std::optional<double> Batch::seconds_left() const
{
    // The batch's pace for what it has still to do; never less than what a running
    // source's own row says it needs, so that the bar and the rows agree.
    if (fraction() >= 1)
        return std::nullopt;
    // With no pace yet, the longest row estimate stands alone.
    std::optional<double> left = time_left_.last();
    for (const double row_left : seconds_left_)
        left = std::max(left.value_or(0.0), row_left);
    return left;
}

QList<Outcome> Batch::told_outcomes() const
{
    QList<Outcome> told;
    for (auto it = outcomes_.cbegin(); it != outcomes_.cend(); ++it) {
        // Both conditions matter: a row cancelled alone that still converted or failed is told.
        if (!(cancelled_alone_.contains(it.key()) && it->kind == Outcome::Kind::Cancelled))
            told << *it;
    }
    return told;
}

}  // namespace mezzanine
