// How long a piece of work has left, told honestly: nothing until its rate can be trusted.
#pragma once

#include <optional>

namespace mezzanine {

// The time a piece of work (an encode, a batch) has left, from the moments it reports: how
// long since it began and how much of it is done. The first seconds say little (a tool that
// starts, a machine busy with something else for a moment), so nothing is told until enough
// of the work is done or enough time has gone since its first progress; the rate is then
// smoothed, so that neither a slow start nor a moment's stall makes the time left jump.
class TimeLeft {
public:
    // How much of the work, once done since its first progress, makes its rate worth telling.
    static constexpr double trusted_fraction = 0.03;
    // How long after its first progress the rate is told anyway (when some work was done).
    static constexpr double trusted_seconds = 10;
    // How quickly the rate follows a change of pace (the seconds in which a change mostly shows).
    static constexpr double smoothing_seconds = 10;

    // A moment of the work: `seconds` since it began, `fraction` (0..1) of it done. The time
    // it has left then, in seconds, once that can be told.
    std::optional<double> at(double seconds, double fraction);
    // What the last moment gave.
    std::optional<double> last() const { return left_; }

private:
    std::optional<double> first_seconds_;  // the first moment with work done
    double first_fraction_ = 0;
    double seconds_ = 0;  // the last moment
    double fraction_ = 0;
    double rate_ = 0;     // the fraction done a second, once trusted; 0 before
    std::optional<double> left_;
};

}  // namespace mezzanine
