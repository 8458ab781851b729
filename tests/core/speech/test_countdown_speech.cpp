// What a screen reader is told of the count, with a fake clock: the sentences, and which
// announcements go out when.

#include "CountdownSpeech.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace tikora;
using namespace std::chrono_literals;
using countdown::State;
using speech::Announcer;
using speech::Progress;

namespace {

class NoView : public countdown::CountdownView {
public:
    void setCaption(countdown::Label, std::string_view) override {}
    void setTimerEnabled(countdown::Timer, bool) override {}
    void setTimerInterval(countdown::Timer, int) override {}
    void setTimerPaused(countdown::Timer, bool) override {}
    void showInformation(std::string_view) override {}
};

// A countdown with an announcer following it, on a clock that moves only when told.
struct Followed {
    NoView view;
    countdown::Countdown countdown{view};
    Announcer announcer;
    Announcer::Clock::time_point now{};
    std::vector<std::string> said;

    Followed()
    {
        countdown.Form_Load();
        announcer.progressed(speech::progressOf(countdown));
    }
    void follow() { announcer.progressed(speech::progressOf(countdown)); }
    void start()
    {
        countdown.Comok_Click();
        follow();
    }
    void tick()
    {
        countdown.Timer1_Timer();
        follow();
    }
    // Moves the clock on, saying whatever falls due on the way, as the front end's timer does.
    void pass(Announcer::Clock::duration duration)
    {
        const auto end = now + duration;
        while (true) {
            const auto due = announcer.nextDue();
            if (!due || *due > end)
                break;
            now = std::max(now, *due);
            said.push_back(announcer.take(now).value());
        }
        now = end;
    }
};

} // namespace

TEST(CountdownSpeech, TimeInWords)
{
    const struct {
        int seconds;
        const char* words;
    } cases[] = {
        {600, "10 分钟"}, {586, "9 分 46 秒"}, {541, "9 分 1 秒"}, {60, "1 分钟"},
        {59, "59 秒"},    {1, "1 秒"},         {0, "0 秒"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speech::timeInWords(c.seconds), c.words) << c.seconds;
}

TEST(CountdownSpeech, StateAndTimeLeft)
{
    const struct {
        Progress progress;
        const char* sentence;
    } cases[] = {
        {{State::Idle, 600, 10}, "未开始，共 10 分钟"},
        {{State::Idle, 300, 5}, "未开始，共 5 分钟"},
        {{State::Running, 600, 10}, "倒计时进行中，剩余 10 分钟"},
        {{State::Running, 586, 10}, "倒计时进行中，剩余 9 分 46 秒"},
        {{State::Running, 7, 10}, "倒计时进行中，剩余 7 秒"},
        {{State::Paused, 586, 10}, "已暂停，剩余 9 分 46 秒"},
        {{State::Finished, 0, 10}, "时间到"},
        // Start again after time-up: the figures still read zeros.
        {{State::Running, 0, 10}, "时间到"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(speech::describe(c.progress), c.sentence) << c.sentence;
}

TEST(CountdownSpeech, ProgressFollowsTheFigures)
{
    Followed clock;
    EXPECT_EQ(speech::progressOf(clock.countdown), (Progress{State::Idle, 600, 10}));
    clock.start();
    EXPECT_EQ(speech::progressOf(clock.countdown).secondsShown, 600);
    clock.tick(); // 9:59
    EXPECT_EQ(speech::progressOf(clock.countdown).secondsShown, 599);
    for (int i = 0; i < 58; ++i)
        clock.tick(); // 9:1
    EXPECT_EQ(speech::progressOf(clock.countdown).secondsShown, 541);
    clock.tick(); // 8:59
    EXPECT_EQ(speech::progressOf(clock.countdown).secondsShown, 539);
    for (int i = 0; i < 530; ++i)
        clock.tick(); // 0:1
    EXPECT_EQ(speech::progressOf(clock.countdown), (Progress{State::Running, 1, 10}));
    clock.tick(); // time-up
    EXPECT_EQ(speech::progressOf(clock.countdown), (Progress{State::Finished, 0, 10}));
    clock.start();
    EXPECT_EQ(speech::progressOf(clock.countdown), (Progress{State::Running, 0, 10}));
}

TEST(CountdownSpeech, AWholeCountSaysStartMinutesLastTenSecondsAndTimeUp)
{
    Followed clock;
    clock.pass(3s);
    EXPECT_TRUE(clock.said.empty()) << "nothing is said before Start";
    clock.start();
    for (int i = 0; i < 591; ++i) {
        clock.pass(1s);
        clock.tick();
    }
    clock.pass(1s);
    const std::vector<std::string> expected = {
        "倒计时开始，共 10 分钟",
        "剩余 8 分钟",
        "剩余 7 分钟",
        "剩余 6 分钟",
        "剩余 5 分钟",
        "剩余 4 分钟",
        "剩余 3 分钟",
        "剩余 2 分钟",
        "剩余 1 分钟",
        "剩余 59 秒",
        "剩余 10 秒",
        "9",
        "8",
        "7",
        "6",
        "5",
        "4",
        "3",
        "2",
        "1",
        "时间到",
    };
    EXPECT_EQ(clock.said, expected);
}

TEST(CountdownSpeech, LateTicksTogetherSayOnlyWhereTheCountIsNow)
{
    Followed clock;
    clock.start();
    clock.pass(1s);
    for (int i = 0; i < 584; ++i) // to 0:7, with nothing said in between
        clock.tick();
    clock.pass(1s);
    EXPECT_EQ(clock.said, (std::vector<std::string>{"倒计时开始，共 10 分钟", "剩余 7 秒"}));
    // Five seconds late, then all at once: one number, the current one.
    for (int i = 0; i < 5; ++i)
        clock.tick();
    clock.pass(1s);
    EXPECT_EQ(clock.said.back(), "2");
    EXPECT_EQ(clock.said.size(), 3u);
    // A number once said is not said again, and time-up replaces a number not yet said.
    clock.announcer.progressed(speech::progressOf(clock.countdown));
    clock.tick();
    clock.tick();
    clock.pass(1s);
    EXPECT_EQ(clock.said.back(), "时间到");
    EXPECT_EQ(clock.said.size(), 4u);
}

TEST(CountdownSpeech, NeverMoreThanTwoTextsASecond)
{
    Followed clock;
    clock.start();
    clock.announcer.titleChanged("双十一");
    clock.announcer.titleChanged("双十一 Sale");
    std::vector<Announcer::Clock::time_point> times;
    while (const auto due = clock.announcer.nextDue()) {
        clock.now = std::max(clock.now, *due);
        // Asked a moment too early, it gives nothing.
        if (!times.empty()) {
            EXPECT_FALSE(clock.announcer.take(clock.now - 1ms).has_value());
        }
        clock.said.push_back(clock.announcer.take(clock.now).value());
        times.push_back(clock.now);
    }
    // Only the latest title; both texts in the order they came, half a second apart.
    EXPECT_EQ(clock.said, (std::vector<std::string>{"倒计时开始，共 10 分钟", "新标题：双十一 Sale"}));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], Announcer::kMinimumGap);
    clock.announcer.titleChanged("");
    clock.pass(1s);
    EXPECT_EQ(clock.said.back(), "标题已清空");
}

TEST(CountdownSpeech, StartAfterTimeUpSaysNothingNew)
{
    Followed clock;
    clock.start();
    for (int i = 0; i < 591; ++i)
        clock.tick();
    clock.pass(1s);
    const size_t before = clock.said.size();
    EXPECT_EQ(clock.said.back(), "时间到");
    clock.start(); // the time-up comes again, with its message box, a second later
    clock.pass(1s);
    clock.tick();
    clock.pass(1s);
    EXPECT_EQ(clock.said.size(), before);
}

TEST(CountdownSpeech, PauseGoOnRestartAndOtherLengths)
{
    Followed clock;
    clock.countdown.setLength(5);
    clock.follow();
    EXPECT_EQ(speech::describe(speech::progressOf(clock.countdown)), "未开始，共 5 分钟");
    clock.start();
    for (int i = 0; i < 14; ++i)
        clock.tick(); // 4:46
    clock.pass(1s);
    clock.countdown.pause();
    clock.follow();
    EXPECT_EQ(speech::describe(speech::progressOf(clock.countdown)), "已暂停，剩余 4 分 46 秒");
    clock.pass(1s);
    clock.countdown.resume();
    clock.follow();
    clock.pass(1s);
    clock.countdown.restart();
    clock.follow();
    clock.pass(1s);
    EXPECT_EQ(clock.said, (std::vector<std::string>{"倒计时开始，共 5 分钟", "已暂停，剩余 4 分 46 秒",
                                                    "继续，剩余 4 分 46 秒", "未开始，共 5 分钟"}));
    // After a restart from time-up, a fresh count says all of it again.
    clock.start();
    for (int i = 0; i < 59 * 5 + 1; ++i)
        clock.tick();
    clock.pass(1s);
    EXPECT_EQ(clock.said.back(), "时间到");
    clock.countdown.restart();
    clock.follow();
    EXPECT_EQ(speech::describe(speech::progressOf(clock.countdown)), "未开始，共 5 分钟");
    clock.said.clear();
    clock.start();
    for (int i = 0; i < 59 * 5 + 1; ++i) {
        clock.pass(1s);
        clock.tick();
    }
    clock.pass(1s);
    EXPECT_EQ(clock.said.size(), 1u + 3 + 1 + 10 + 1) << "start, 3 minutes, 59 s, ten seconds, time-up";
    EXPECT_EQ(clock.said.back(), "时间到");
}
