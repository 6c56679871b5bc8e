#include "time_left.h"

#include <algorithm>
#include <cmath>

namespace mezzanine {

std::optional<double> TimeLeft::at(double seconds, double fraction)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction >= 1) {
        seconds_ = seconds;
        fraction_ = fraction;
        return left_ = 0.0;
    }
    if (!first_seconds_) {
        // The work's start (a tool starting up) is not its pace: the rate is counted from
        // the first moment anything was done.
        if (fraction > 0) {
            first_seconds_ = seconds;
            first_fraction_ = fraction;
            seconds_ = seconds;
            fraction_ = fraction;
        }
        return left_ = std::nullopt;
    }
    const double step = seconds - seconds_;
    if (step <= 0)
        return left_;
    if (rate_ > 0) {
        // A moment's pace moves the rate by as much as its share of the smoothing time.
        const double pace = std::max(0.0, fraction - fraction_) / step;
        rate_ += (1 - std::exp(-step / smoothing_seconds)) * (pace - rate_);
    } else {
        const double done = fraction - first_fraction_;
        const double since = seconds - *first_seconds_;
        if (done > 0 && (done >= trusted_fraction || since >= trusted_seconds))
            rate_ = done / since;
    }
    seconds_ = seconds;
    fraction_ = fraction;
    left_ = rate_ > 0 ? std::optional<double>((1 - fraction) / rate_) : std::nullopt;
    return left_;
}

}  // namespace mezzanine
