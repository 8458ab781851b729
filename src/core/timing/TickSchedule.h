#pragma once

#include <chrono>

namespace tikora::timing {

// Places a periodic tick on a fixed grid counted from the moment it was enabled, so lateness
// of one delivery never shifts the next: the k-th tick is due at start + k * interval.
// Times are read from a monotonic clock by the caller, which makes the rules testable with a
// fake clock.
class TickSchedule {
public:
    using Duration = std::chrono::nanoseconds;

    enum class Missed {
        CatchUp, // ticks whose time has passed are all delivered, at once
        Skip,    // only one delivery however many were missed; the grid is kept
    };

    explicit TickSchedule(Missed missed) : missed_(missed) {}

    void setMissed(Missed missed) { missed_ = missed; }
    void setInterval(Duration interval) { interval_ = interval; }
    Duration interval() const { return interval_; }

    // A window timer's interval in milliseconds. Changing it starts a new grid when enabled.
    void setIntervalMs(int milliseconds, Duration now);
    int intervalMs() const;

    // Enabling an enabled schedule changes nothing; enabling a disabled one starts a new grid.
    // Either drops a pause.
    void setEnabled(bool enabled, Duration now);
    bool enabled() const { return enabled_; }

    // Stops an enabled schedule where it is on its grid: resume() goes on with the time that
    // was left to the next tick, and a tick due but not yet taken is due at once. The grid
    // moves on by the length of the pause, so a pause adds nothing to a count but itself.
    void pause(Duration now);
    // Goes on from a pause; a schedule that is not paused is enabled as setEnabled would.
    void resume(Duration now);
    bool paused() const { return paused_; }

    // A zero interval never ticks.
    bool armed() const { return enabled_ && interval_ > Duration::zero(); }

    // How many ticks to deliver at `now`; they count as delivered from then on.
    int take(Duration now);

    // Time from `now` until the next tick is due (zero when it already is).
    Duration untilNext(Duration now) const;

    // Number of times the schedule was started; a caller delivering several ticks in a row
    // checks it to notice a restart made by one of them.
    unsigned generation() const { return generation_; }

private:
    Missed missed_;
    Duration interval_{0};
    Duration start_{0};
    long long delivered_ = 0;
    bool enabled_ = false;
    bool paused_ = false;
    Duration pausedAt_{0};
    unsigned generation_ = 0;
};

} // namespace tikora::timing
