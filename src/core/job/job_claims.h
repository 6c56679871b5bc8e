// The output claims a job holds (one per local source on its way, so that a run elsewhere
// does not convert the same source), renewed as a heartbeat until the job's last worker ends.
#pragma once

#include "tool_runner.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace mezzanine {

class OutputClaim;

class JobClaims {
public:
    // A claim held until its source's way ends; let go when this goes.
    struct Held {
        JobClaims* claims = nullptr;
        std::unique_ptr<OutputClaim> claim;
        Held() = default;
        Held(JobClaims* claims, std::unique_ptr<OutputClaim> claim);
        Held(Held&&) noexcept;
        ~Held();
    };

    // The job's workers: the claims are renewed while any of them runs.
    void workers_started(int count);
    void worker_ended();
    // Renews every claim held, and `also` (the job's room line), every HEARTBEAT_EVERY until
    // the last worker has ended.
    void keep_alive(const std::function<void()>& also);
    // Waits a while (or until `stop`) before another run's claim is looked at again.
    void wait_a_while(const StopToken* stop, std::chrono::milliseconds time);
    void wake();

private:
    void let_go(OutputClaim* claim);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<OutputClaim*> claims_;
    int working_ = 0;
};

}  // namespace mezzanine
