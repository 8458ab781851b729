#include "TickSchedule.h"

#include <algorithm>
#include <limits>

namespace tikora::timing {

void TickSchedule::setEnabled(bool enabled, Duration now)
{
    paused_ = false;
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled) {
        start_ = now;
        delivered_ = 0;
        ++generation_;
    }
}

void TickSchedule::pause(Duration now)
{
    if (!enabled_)
        return;
    enabled_ = false;
    paused_ = true;
    pausedAt_ = now;
}

void TickSchedule::resume(Duration now)
{
    if (!paused_) {
        setEnabled(true, now);
        return;
    }
    paused_ = false;
    enabled_ = true;
    // The same grid, later by the pause: what was delivered and what is due stay as they were.
    start_ += now - pausedAt_;
}

int TickSchedule::take(Duration now)
{
    if (!armed() || now < start_)
        return 0;
    const long long due = (now - start_) / interval_;
    if (due <= delivered_)
        return 0;
    const long long missed = due - delivered_;
    delivered_ = due;
    if (missed_ == Missed::Skip)
        return 1;
    return static_cast<int>(std::min<long long>(missed, std::numeric_limits<int>::max()));
}

TickSchedule::Duration TickSchedule::untilNext(Duration now) const
{
    const Duration next = start_ + interval_ * (delivered_ + 1);
    return next > now ? next - now : Duration::zero();
}

void TickSchedule::setIntervalMs(int milliseconds, Duration now)
{
    const bool wasEnabled = enabled_;
    setEnabled(false, now);
    interval_ = std::chrono::duration_cast<Duration>(std::chrono::milliseconds(milliseconds));
    setEnabled(wasEnabled, now);
}

int TickSchedule::intervalMs() const
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(interval_).count());
}

} // namespace tikora::timing
