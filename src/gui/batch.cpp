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
    fractions_.clear();
    running_.clear();
    checking_done_ = -1;
    checking_total_ = 0;
    cancelled_alone_.clear();
    clock_.start();
}

void Batch::join(int index, int id)
{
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
    if (stage != Stage::Converting)
        running_.insert(index, stage == Stage::Downloading ? Stage::Downloading : Stage::Converting);
}

void Batch::progress(int index, double fraction) { fractions_[index] = fraction; }

void Batch::finished(int index, int id, const Outcome& outcome)
{
    outcomes_.insert(id, outcome);
    running_.remove(index);
    fractions_[index] = 1.0;
}

BatchCounts Batch::counts() const
{
    BatchCounts counts;
    counts.total = size();
    counts.done = int(outcomes_.size());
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
    double sum = 0;
    for (double fraction : fractions_)
        sum += fraction;
    return size() == 0 ? 0 : std::min(1.0, sum / double(size()));
}

QString Batch::bar_text() const
{
    const double whole = fraction();
    QString text = BatchWords::tr("%1%  ·  %2 of %3 done").arg(qFloor(whole * 100)).arg(outcomes_.size()).arg(size());
    const double elapsed = clock_.elapsed() / 1000.0;
    if (whole >= 0.01 && elapsed >= 2 && whole < 1)
        text += BatchWords::tr("  ·  %1 left").arg(format_clock(elapsed * (1 - whole) / whole));
    return text;
}

QList<Outcome> Batch::told_outcomes() const
{
    QList<Outcome> told;
    for (auto it = outcomes_.cbegin(); it != outcomes_.cend(); ++it) {
        if (!(cancelled_alone_.contains(it.key()) && it->kind == Outcome::Kind::Cancelled))
            told << *it;
    }
    return told;
}

}  // namespace mezzanine
