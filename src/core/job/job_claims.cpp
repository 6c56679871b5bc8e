/*
 * Holds raw pointers to claims that Held objects own, so keep_alive can renew them while workers
 * run. One mutex guards the set and the worker count; workers_started must come before keep_alive,
 * which returns at once on a zero count.
 */
#include "job_claims.h"

#include "claim.h"

namespace mezzanine {

JobClaims::Held::Held(JobClaims* claims_, std::unique_ptr<OutputClaim> claim_) : claims(claims_), claim(std::move(claim_))
{
    if (!claim)
        return;
    std::lock_guard lock(claims->mutex_);
    claims->claims_.insert(claim.get());
}

JobClaims::Held::Held(Held&& other) noexcept : claims(other.claims), claim(std::move(other.claim)) {}

JobClaims::Held::~Held()
{
    // Runs before the claim member is destroyed, so the set keeps no dangling pointer; a
    // moved-from Held skips it.
    if (claim)
        claims->let_go(claim.get());
}

void JobClaims::let_go(OutputClaim* claim)
{
    std::lock_guard lock(mutex_);
    claims_.erase(claim);
    // The claim itself is ended by its owner, outside the lock.
}

void JobClaims::workers_started(int count)
{
    std::lock_guard lock(mutex_);
    working_ = count;
}

void JobClaims::worker_ended()
{
    {
        std::lock_guard lock(mutex_);
        --working_;
    }
    changed_.notify_all();
}

void JobClaims::keep_alive(const std::function<void()>& also)
{
    std::unique_lock lock(mutex_);
    while (working_ > 0) {
        // Any notify also brings a renewal early. The lock is held again while renewing, so let_go
        // waits until the pass ends.
        changed_.wait_for(lock, HEARTBEAT_EVERY);
        for (OutputClaim* claim : claims_)
            claim->renew();
        if (also)
            also();
    }
}

void JobClaims::wait_a_while(const StopToken* stop, std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, time, [stop] { return stop->stop_requested(); });
}

void JobClaims::wake()
{
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

}  // namespace mezzanine
