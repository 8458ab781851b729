#pragma once

#include "TickSchedule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tikora::countdown {

enum class Label { Labfen, Labmiao, Labhm };
enum class Timer { Timer1, Timer2 };
// Paused: a count under way with both timers stopped; Start or continue goes on from there.
enum class State { Idle, Running, Paused, Finished };

// A count is under way: started and not yet at time-up, running or paused.
constexpr bool isCounting(State state)
{
    return state == State::Running || state == State::Paused;
}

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
    // Stops an enabled timer keeping the time left to its next tick (paused), or goes on with
    // that time (not paused), so that a pause adds nothing to a count but its own length.
    virtual void setTimerPaused(Timer timer, bool paused) = 0;
    // Modal: returns when the user has dismissed the box.
    virtual void showInformation(std::string_view text) = 0;
};

// The counters decrement with a trap on overflow, like the 16-bit integers they are.
std::int16_t decremented(std::int16_t value);

// Shortest decimal form: no leading zeros, no padding, no sign.
std::string decimal(std::int16_t value);

// The counters a fresh count starts from.
struct FreshCount {
    std::int16_t f = 0;
    std::int16_t m = 0;
    friend bool operator==(const FreshCount&, const FreshCount&) = default;
};

// The countdown: minutes and seconds step on a one-second tick, a hundredths figure runs on its
// own fast tick. Ten minutes as designed. Around that, and only when asked: a pause, a restart
// back to the state after Load, and other whole-minute lengths, which keep the tick rules as
// they are: a count of N minutes shows "N:" before the first tick, starts from N − 1 and 59,
// and lasts 59 N + 1 ticks.
class Countdown {
public:
    static constexpr std::int16_t kStartSeconds = 59;
    static constexpr std::int16_t kStartHundredths = 99;
    static constexpr int kTimer1IntervalMs = 1000;
    static constexpr int kTimer2IntervalMs = 10;
    static constexpr int kDesignMinutes = 10;
    static constexpr int kMinMinutes = 1;
    static constexpr int kMaxMinutes = 99;

    static constexpr bool isValidLength(int minutes) { return minutes >= kMinMinutes && minutes <= kMaxMinutes; }
    static constexpr FreshCount freshCount(int minutes)
    {
        return {static_cast<std::int16_t>(minutes - 1), kStartSeconds};
    }

    explicit Countdown(CountdownView& view) : view_(view) {}
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    // The window's Load: starting figures, timers off with their intervals, counters set.
    void Form_Load();
    void Comok_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    State state() const { return state_; }
    bool isCounting() const { return countdown::isCounting(state_); }

    // Both timers stop with the figures as they are; only while running.
    void pause();
    // Goes on from a pause, as Start does.
    void resume();
    // Back to the state after Load, with the length chosen last: both timers off, the starting
    // figures, fresh counters. Start then begins a fresh count.
    void restart();

    // The length of the next fresh count, in whole minutes (kMinMinutes to kMaxMinutes; others
    // are refused with std::out_of_range). Applies at once when idle, otherwise from the next
    // restart.
    void setLength(int minutes);
    int length() const { return length_; }

    // Test builds only: every fresh count starts from these counters instead of the length's,
    // so a whole count takes seconds. The figures before the first tick stay the length's.
    void setTrialCount(FreshCount start);
    // The minutes figure times 60 plus the seconds figure: what the count shows is left. Zero
    // once the time is up, Start again included.
    int secondsShown() const;

    // Minutes still to run after the current one, the seconds value the next one-second tick
    // shows, the hundredths value the next fast tick shows.
    std::int16_t f = 0;
    std::int16_t m = 0;
    std::int16_t hm = 0;

private:
    void timeUp();
    void showStartingFigures();
    void setFreshCounters();

    CountdownView& view_;
    State state_ = State::Idle;
    int length_ = kDesignMinutes;
    std::optional<FreshCount> trialCount_;
    bool timeIsUp_ = false;
};

} // namespace tikora::countdown
