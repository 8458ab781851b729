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
    showStartingFigures();
    view_.setTimerEnabled(Timer::Timer1, false);
    view_.setTimerEnabled(Timer::Timer2, false);
    view_.setTimerInterval(Timer::Timer1, kTimer1IntervalMs);
    view_.setTimerInterval(Timer::Timer2, kTimer2IntervalMs);
    setFreshCounters();
    state_ = State::Idle;
    timeIsUp_ = false;
}

void Countdown::showStartingFigures()
{
    // "10:" for the design's ten minutes.
    view_.setCaption(Label::Labfen, std::to_string(length_) + ":");
    view_.setCaption(Label::Labmiao, "00:");
}

void Countdown::setFreshCounters()
{
    const FreshCount start = trialCount_.value_or(freshCount(length_));
    f = start.f;
    m = start.m;
    hm = kStartHundredths;
}

void Countdown::pause()
{
    if (state_ != State::Running)
        return;
    view_.setTimerPaused(Timer::Timer1, true);
    view_.setTimerPaused(Timer::Timer2, true);
    state_ = State::Paused;
}

void Countdown::resume()
{
    if (state_ != State::Paused)
        return;
    view_.setTimerPaused(Timer::Timer1, false);
    view_.setTimerPaused(Timer::Timer2, false);
    state_ = State::Running;
}

void Countdown::restart()
{
    // The timers first: no tick may land between the fresh figures and the fresh counters.
    view_.setTimerEnabled(Timer::Timer1, false);
    view_.setTimerEnabled(Timer::Timer2, false);
    showStartingFigures();
    // Load leaves the hundredths at their stored "00"; a count may have left any figure there.
    view_.setCaption(Label::Labhm, "00");
    setFreshCounters();
    state_ = State::Idle;
    timeIsUp_ = false;
}

void Countdown::setLength(int minutes)
{
    if (!isValidLength(minutes))
        throw std::out_of_range("count length out of range");
    length_ = minutes;
    if (state_ == State::Idle) {
        showStartingFigures();
        setFreshCounters();
    }
}

void Countdown::setTrialCount(FreshCount start)
{
    trialCount_ = start;
    if (state_ == State::Idle)
        setFreshCounters();
}

void Countdown::Comok_Click()
{
    // Start goes on from a pause as continue does.
    if (state_ == State::Paused) {
        resume();
        return;
    }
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

int Countdown::secondsShown() const
{
    // `m` is what the next tick shows; the figures show the value before it.
    return timeIsUp_ ? 0 : f * 60 + m + 1;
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
    timeIsUp_ = true;
    view_.showInformation(kTimeUpMessage);
}

} // namespace tikora::countdown
