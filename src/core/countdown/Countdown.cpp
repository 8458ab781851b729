#include "Countdown.h"

#include <limits>
#include <stdexcept>

namespace tikora::countdown {

std::int16_t decremented(std::int16_t value)
{
    if (value == std::numeric_limits<std::int16_t>::min())
        throw std::overflow_error("counter overflow");
    return static_cast<std::int16_t>(value - 1);
}

std::string decimal(std::int16_t value)
{
    const int magnitude = value < 0 ? -static_cast<int>(value) : value;
    return std::to_string(magnitude);
}

void Countdown::Form_Load()
{
    view_.setCaption(Label::Labfen, "10:");
    view_.setCaption(Label::Labmiao, "00:");
    view_.setTimerEnabled(Timer::Timer1, false);
    view_.setTimerEnabled(Timer::Timer2, false);
    view_.setTimerInterval(Timer::Timer1, kTimer1IntervalMs);
    view_.setTimerInterval(Timer::Timer2, kTimer2IntervalMs);
    f = kStartMinutes;
    m = kStartSeconds;
    hm = kStartHundredths;
    state_ = State::Idle;
}

void Countdown::Comok_Click()
{
    view_.setTimerEnabled(Timer::Timer1, true);
    view_.setTimerEnabled(Timer::Timer2, true);
    state_ = State::Running;
}

void Countdown::Timer1_Timer()
{
    if (f == 0 && m == 0) {
        timeUp();
        return;
    }
    if (m == 0) {
        m = 59;
        f = decremented(f);
    }
    view_.setCaption(Label::Labmiao, decimal(m) + ":");
    view_.setCaption(Label::Labfen, decimal(f) + ":");
    m = decremented(m);
}

void Countdown::Timer2_Timer()
{
    if (hm == 0)
        hm = kStartHundredths;
    view_.setCaption(Label::Labhm, decimal(hm));
    hm = decremented(hm);
}

void Countdown::timeUp()
{
    view_.setCaption(Label::Labfen, "00 :");
    view_.setCaption(Label::Labmiao, "00 :");
    view_.setCaption(Label::Labhm, "00");
    // Both timers stop before the box opens: the box runs its own event loop, and a hundredths
    // tick delivered meanwhile would overwrite the zeros just written.
    view_.setTimerEnabled(Timer::Timer1, false);
    view_.setTimerEnabled(Timer::Timer2, false);
    state_ = State::Finished;
    view_.showInformation(kTimeUpMessage);
}

} // namespace tikora::countdown
