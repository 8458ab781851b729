#include "FrameSchedule.h"

namespace tikora::timing {

FrameSchedule::Duration FrameSchedule::request(Duration now) const
{
    if (!framed_ || now >= lastFrame_ + period_)
        return now;
    return lastFrame_ + 2 * period_;
}

void FrameSchedule::framed(Duration now)
{
    lastFrame_ = now;
    framed_ = true;
}

} // namespace tikora::timing
