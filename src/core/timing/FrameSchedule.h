#pragma once

#include <chrono>

namespace tikora::timing {

// Paces the frames of what changes faster than a screen shows, from a monotonic clock the
// caller reads. A change goes out at once when no frame went out within the last refresh
// period; otherwise it waits for a later change that finds a frame due and goes with it. So
// frames are at least a period apart, and while changes keep coming more often than the screen
// refreshes (a 10 ms tick) every frame is carried by one of them: nothing wakes up for frames.
//
// A change left waiting with no change after it goes out by itself two periods after the last
// frame. Not sooner: a frame that once went out by itself, after the changes were held up, would
// otherwise come due just before each next change, forever out of step with them. At two
// periods the next change always comes first, so the frames fall back in step at once.
class FrameSchedule {
public:
    using Duration = std::chrono::nanoseconds;

    explicit FrameSchedule(Duration period) : period_(period) {}

    void setPeriod(Duration period) { period_ = period; }
    Duration period() const { return period_; }

    // A change at `now`. Returns when its frame is due: `now` when it may go out at once, else
    // the latest time it goes out by itself if no later change carries it.
    Duration request(Duration now) const;

    // A frame went out at `now`.
    void framed(Duration now);

private:
    Duration period_;
    Duration lastFrame_{0};
    bool framed_ = false; // whether any frame went out yet
};

} // namespace tikora::timing
