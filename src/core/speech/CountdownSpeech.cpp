#include "CountdownSpeech.h"

#include <algorithm>
#include <utility>

namespace tikora::speech {

namespace {

constexpr int kSecondsPerMinute = 60;
// The count's last seconds, each said on its own.
constexpr int kFinalSeconds = 10;

std::string number(int value)
{
    return std::to_string(value);
}

} // namespace

Progress progressOf(const countdown::Countdown& countdown)
{
    return {.state = countdown.state(), .secondsShown = countdown.secondsShown(), .totalMinutes = countdown.length()};
}

std::string timeInWords(int seconds)
{
    const int minutes = seconds / kSecondsPerMinute;
    const int rest = seconds % kSecondsPerMinute;
    if (minutes == 0)
        return number(rest) + " 秒";
    if (rest == 0)
        return number(minutes) + " 分钟";
    return number(minutes) + " 分 " + number(rest) + " 秒";
}

std::string describe(const Progress& progress)
{
    using countdown::State;
    if (progress.state == State::Finished || (progress.state != State::Idle && progress.secondsShown == 0))
        return "时间到";
    switch (progress.state) {
    case State::Idle:
        return "未开始，共 " + number(progress.totalMinutes) + " 分钟";
    case State::Running:
        return "倒计时进行中，剩余 " + timeInWords(progress.secondsShown);
    case State::Paused:
        return "已暂停，剩余 " + timeInWords(progress.secondsShown);
    case State::Finished:
        break;
    }
    return "时间到";
}

void Announcer::progressed(const Progress& progress)
{
    using countdown::State;
    const std::optional<Progress> before = std::exchange(last_, progress);
    if (!before || *before == progress)
        return;
    const int shown = progress.secondsShown;
    if (shown == 0) {
        if (before->secondsShown != 0) {
            std::erase_if(pending_, [](const Pending& p) { return p.topic == Topic::Count; });
            queue({Topic::TimeUp, "时间到"});
        }
        return;
    }
    if (progress.state != before->state) {
        switch (progress.state) {
        case State::Running:
            if (before->state == State::Paused) {
                queue({Topic::Count, "继续，剩余 " + timeInWords(shown)});
                return;
            }
            lastFinalSecond_ = kFinalSeconds + 1;
            finalSecondSaid_ = false;
            queue({Topic::Count, "倒计时开始，共 " + number(progress.totalMinutes) + " 分钟"});
            return;
        case State::Idle:   // restarted
        case State::Paused: // the sentence says it all
            queue({Topic::Count, describe(progress)});
            return;
        case State::Finished:
            return;
        }
    }
    if (progress.state != State::Running)
        return;
    const int minutes = shown / kSecondsPerMinute;
    const int seconds = shown % kSecondsPerMinute;
    const bool countingBefore = before->secondsShown % kSecondsPerMinute != 0;
    if (minutes < before->secondsShown / kSecondsPerMinute && countingBefore) {
        queue({Topic::Count, "剩余 " + timeInWords(minutes > 0 ? minutes * kSecondsPerMinute : seconds)});
        return;
    }
    if (minutes == 0 && seconds <= kFinalSeconds && seconds < lastFinalSecond_) {
        queue({Topic::Count, {}, seconds});
        lastFinalSecond_ = seconds;
    }
}

void Announcer::titleChanged(std::string_view title)
{
    queue({Topic::Title, title.empty() ? std::string("标题已清空") : "新标题：" + std::string(title)});
}

void Announcer::queue(Pending pending)
{
    // What is still waiting on the same topic is out of date.
    std::erase_if(pending_, [&pending](const Pending& p) { return p.topic == pending.topic; });
    pending_.push_back(std::move(pending));
}

std::optional<std::string> Announcer::take(Clock::time_point now)
{
    const std::optional<Clock::time_point> due = nextDue();
    if (!due || now < *due)
        return std::nullopt;
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    std::string text = std::move(next.text);
    if (next.finalSecond > 0) {
        // The first of them says what it counts; the rest are bare numbers, a second apart.
        text = finalSecondSaid_ ? number(next.finalSecond) : "剩余 " + timeInWords(next.finalSecond);
        finalSecondSaid_ = true;
    }
    lastSaid_ = now;
    return text;
}

std::optional<Announcer::Clock::time_point> Announcer::nextDue() const
{
    if (pending_.empty())
        return std::nullopt;
    return lastSaid_ ? *lastSaid_ + kMinimumGap : Clock::time_point::min();
}

} // namespace tikora::speech
