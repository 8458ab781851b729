#pragma once

#include "Countdown.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tikora::speech {

// The count as its figures show it, which is what a screen reader talks about: the figures run
// 59 ticks to a minute and never show a zero while counting, so spoken time follows them, not
// the clock.
struct Progress {
    countdown::State state = countdown::State::Idle;
    // The minutes figure times 60 plus the seconds figure; 0 once the time is up.
    int secondsShown = 0;
    // The length of the count.
    int totalMinutes = 0;

    friend bool operator==(const Progress&, const Progress&) = default;
};

Progress progressOf(const countdown::Countdown& countdown);

// "9 分 46 秒", "10 分钟", "46 秒".
std::string timeInWords(int seconds);

// The state and the time left, for a screen reader to read on demand:
// "倒计时进行中，剩余 9 分 46 秒", "未开始，共 10 分钟", "已暂停，剩余 9 分 46 秒", "时间到".
std::string describe(const Progress& progress);

// Decides what is said while the count runs, and when: the start, a pause and going on, a
// restart, each new minutes figure, the last ten seconds once each, a new title, time-up. Texts go out at least
// kMinimumGap apart; a newer text on the count replaces one not yet said, so late ticks that arrive together say only
// where the count is now. The hundredths never speak. Times come from the caller's monotonic clock.
class Announcer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kMinimumGap{500};

    // The count as it is now; the first call only sets where it starts from.
    void progressed(const Progress& progress);
    void titleChanged(std::string_view title);

    // The text to say at `now`, if one is waiting and the gap since the last has passed.
    std::optional<std::string> take(Clock::time_point now);
    // When take() next has a text to give; nothing while none is waiting.
    std::optional<Clock::time_point> nextDue() const;

private:
    enum class Topic { Count, Title, TimeUp };
    struct Pending {
        Topic topic;
        std::string text;
        // One of the last seconds: worded when said.
        int finalSecond = 0;
    };
    void queue(Pending pending);

    std::optional<Progress> last_;
    // The lowest of the last seconds queued in this count, and whether one has been said.
    int lastFinalSecond_ = 0;
    bool finalSecondSaid_ = false;
    std::deque<Pending> pending_;
    std::optional<Clock::time_point> lastSaid_;
};

} // namespace tikora::speech
