#include "job_room.h"

#include "output_files.h"
#include "room.h"

#include <algorithm>

namespace mezzanine {

JobRoom::JobRoom(std::function<qint64(const QString& dir)> free_space) : free_space_(std::move(free_space)) {}

JobRoom::~JobRoom() = default;

void JobRoom::open_ledger(const QString& output_dir)
{
    std::lock_guard lock(mutex_);
    ledger_ = std::make_unique<RoomLedger>(output_dir);
}

void JobRoom::close_ledger()
{
    std::lock_guard lock(mutex_);
    ledger_.reset();
}

qint64 JobRoom::free_in(const QString& dir) const
{
    return free_space_ ? free_space_(dir) : free_space_in(dir);
}

qint64 JobRoom::still_to_write(int except_index) const
{
    double bytes = 0;
    for (auto it = reservations_.cbegin(); it != reservations_.cend(); ++it) {
        if (it.key() != except_index)
            bytes += double(it->projected) * std::max(0.0, 1.0 - it->done);
    }
    return static_cast<qint64>(bytes);
}

void JobRoom::publish()
{
    if (!ledger_)
        return;
    ledger_->set_mine(still_to_write(-1));
    since_published_.start();
}

bool JobRoom::reserve(int index, qint64 projected, const QString& dir, const StopToken* stop,
                      const std::function<QList<int>()>& earlier, QString* problem)
{
    // Room shared with the encodes running beside this one, and with other runs into the
    // same folder by what they said in its ledger: wait for one of them to end while what
    // they will still write leaves too little.
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop->stop_requested())
            return false;
        const QList<int> before = earlier();
        const bool turn = std::all_of(before.cbegin(), before.cend(), [&](int other) { return past_.contains(other); });
        if (turn) {
            // Checked and taken in one step of the ledger's, so that runs on other hosts that
            // check at the same moment do not both take the same room.
            const auto fits = [&](qint64 elsewhere) {
                const qint64 free = free_in(dir);
                const bool others_running = !reservations_.isEmpty() || elsewhere > 0;
                return free < 0 || free - still_to_write(index) - elsewhere >= room_needed(projected) || !others_running;
            };
            const qint64 mine = still_to_write(-1) + projected;
            if (ledger_ ? ledger_->reserve(mine, fits) : fits(0)) {
                reservations_.insert(index, Reservation{projected, 0.0});
                since_published_.start();
                return true;
            }
            if (ledger_ && !ledger_->problem().isEmpty()) {
                *problem = ledger_->problem();
                return false;
            }
        }
        changed_.wait_for(lock, std::chrono::seconds(1));
    }
}

void JobRoom::release(int index)
{
    {
        std::lock_guard lock(mutex_);
        reservations_.remove(index);
        publish();
    }
    changed_.notify_all();
}

void JobRoom::mark_past(int index)
{
    {
        std::lock_guard lock(mutex_);
        if (past_.contains(index))
            return;
        past_.insert(index);
    }
    changed_.notify_all();
}

void JobRoom::progress(int index, double done)
{
    std::lock_guard lock(mutex_);
    if (reservations_.contains(index))
        reservations_[index].done = done;
    if (!since_published_.isValid() || since_published_.elapsed() >= 2000)
        publish();
}

qint64 JobRoom::free_beside(int index, const QString& dir) const
{
    const qint64 free = free_in(dir);
    std::lock_guard lock(mutex_);
    return free < 0 ? free : free - still_to_write(index);
}

void JobRoom::renew()
{
    std::lock_guard lock(mutex_);
    if (!reservations_.isEmpty())
        publish();
}

void JobRoom::answer(bool convert_anyway)
{
    {
        std::lock_guard lock(mutex_);
        answer_ = convert_anyway;
    }
    changed_.notify_all();
}

bool JobRoom::wait_for_answer(const StopToken& stop)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return answer_.has_value() || stop.stop_requested(); });
    return answer_.value_or(false);
}

void JobRoom::wake()
{
    // A waiter either sees the stop when it checks, or is waiting when it is woken: taking
    // the mutex between the two makes sure no wake-up falls in the gap.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

}  // namespace mezzanine
