#pragma once

#include "TickSchedule.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tikora::countdown {

enum class Label { Labfen, Labmiao, Labhm };
enum class Timer { Timer1, Timer2 };
enum class State { Idle, Running, Finished };

inline constexpr std::string_view kTimeUpMessage = "团购时间到！！！";

// What a timer does with ticks it was too late for: every second must be shown, late or not;
// a late hundredth is simply gone.
constexpr timing::TickSchedule::Missed missedTicks(Timer timer)
{
    return timer == Timer::Timer1 ? timing::TickSchedule::Missed::CatchUp : timing::TickSchedule::Missed::Skip;
}

// What the countdown drives on its window: three labels, two timers and a message box.
class CountdownView {
public:
    virtual ~CountdownView() = default;
    virtual void setCaption(Label label, std::string_view text) = 0;
    virtual void setTimerEnabled(Timer timer, bool enabled) = 0;
    virtual void setTimerInterval(Timer timer, int milliseconds) = 0;
    // Modal: returns when the user has dismissed the box.
    virtual void showInformation(std::string_view text) = 0;
};

// The counters decrement with a trap on overflow, like the 16-bit integers they are.
std::int16_t decremented(std::int16_t value);

// Shortest decimal form: no leading zeros, no padding, no sign.
std::string decimal(std::int16_t value);

// The ten-minute countdown: minutes and seconds step on a one-second tick, a hundredths figure
// runs on its own fast tick. There is no pause or reset; a new count needs a new window.
class Countdown {
public:
    static constexpr std::int16_t kStartMinutes = 9;
    static constexpr std::int16_t kStartSeconds = 59;
    static constexpr std::int16_t kStartHundredths = 99;
    static constexpr int kTimer1IntervalMs = 1000;
    static constexpr int kTimer2IntervalMs = 10;

    explicit Countdown(CountdownView& view) : view_(view) {}
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    // The window's Load: starting figures, timers off with their intervals, counters set.
    void Form_Load();
    void Comok_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    State state() const { return state_; }

    // Minutes still to run after the current one, the seconds value the next one-second tick
    // shows, the hundredths value the next fast tick shows.
    std::int16_t f = 0;
    std::int16_t m = 0;
    std::int16_t hm = 0;

private:
    void timeUp();

    CountdownView& view_;
    State state_ = State::Idle;
};

} // namespace tikora::countdown
