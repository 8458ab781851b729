#include "Countdown.h"

#include <QTest>

#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tikora::countdown;

namespace {

// Records what the countdown does to its window, in order.
class FakeView : public CountdownView {
public:
    void setCaption(Label label, std::string_view text) override
    {
        captions[label] = std::string(text);
        log.push_back(name(label) + "=" + std::string(text));
    }
    void setTimerEnabled(Timer timer, bool enabled) override
    {
        this->enabled[timer] = enabled;
        log.push_back(name(timer) + (enabled ? "=on" : "=off"));
    }
    void setTimerInterval(Timer timer, int milliseconds) override
    {
        intervals[timer] = milliseconds;
        log.push_back(name(timer) + ".interval=" + std::to_string(milliseconds));
    }
    // The design has no pause: a call here shows in the log.
    void setTimerPaused(Timer timer, bool paused) override
    {
        log.push_back(name(timer) + (paused ? "=paused" : "=resumed"));
    }
    void showInformation(std::string_view text) override
    {
        messages.emplace_back(text);
        // What the timers are while the box is open.
        enabledDuringMessage = enabled[Timer::Timer1] || enabled[Timer::Timer2];
        log.push_back("message");
    }

    static std::string name(Label l)
    {
        return l == Label::Labfen ? "Labfen" : l == Label::Labmiao ? "Labmiao" : "Labhm";
    }
    static std::string name(Timer t) { return t == Timer::Timer1 ? "Timer1" : "Timer2"; }

    std::map<Label, std::string> captions{{Label::Labfen, "10: "}, {Label::Labmiao, "0:"}, {Label::Labhm, "00"}};
    std::map<Timer, bool> enabled;
    std::map<Timer, int> intervals;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    bool enabledDuringMessage = false;
};

struct Started {
    FakeView view;
    Countdown countdown{view};
    Started()
    {
        countdown.Form_Load();
        countdown.Comok_Click();
        view.log.clear();
    }
    void seconds(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            countdown.Timer1_Timer();
    }
};

} // namespace

class TestCountdown : public QObject {
    Q_OBJECT
private slots:
    void loadPreparesIdleClock()
    {
        FakeView view;
        Countdown countdown(view);
        countdown.Form_Load();
        const std::vector<std::string> expected{"Labfen=10:", "Labmiao=00:",          "Timer1=off",
                                                "Timer2=off", "Timer1.interval=1000", "Timer2.interval=10"};
        QCOMPARE(view.log, expected);
        QCOMPARE(view.captions[Label::Labhm], std::string("00"));
        QCOMPARE(countdown.f, std::int16_t(9));
        QCOMPARE(countdown.m, std::int16_t(59));
        QCOMPARE(countdown.hm, std::int16_t(99));
        QCOMPARE(countdown.state(), State::Idle);
    }

    void startEnablesBothTimersAndNothingElse()
    {
        FakeView view;
        Countdown countdown(view);
        countdown.Form_Load();
        view.log.clear();
        countdown.Comok_Click();
        QCOMPARE(view.log, (std::vector<std::string>{"Timer1=on", "Timer2=on"}));
        QCOMPARE(countdown.state(), State::Running);
        QCOMPARE(countdown.f, std::int16_t(9));
        QCOMPARE(countdown.m, std::int16_t(59));
    }

    void secondsFromStart_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("before the first tick") << 0 << "10:"
                                               << "00:";
        QTest::newRow("tick 1") << 1 << "9:"
                                << "59:";
        QTest::newRow("tick 58") << 58 << "9:"
                                 << "2:";
        QTest::newRow("tick 59") << 59 << "9:"
                                 << "1:";
        QTest::newRow("tick 60, minute rolls over") << 60 << "8:"
                                                    << "59:";
        QTest::newRow("tick 61") << 61 << "8:"
                                 << "58:";
        QTest::newRow("tick 532, last minute") << 532 << "0:"
                                               << "59:";
        QTest::newRow("tick 590, last count") << 590 << "0:"
                                              << "1:";
        QTest::newRow("tick 591, time up") << 591 << "00 :"
                                           << "00 :";
    }
    void secondsFromStart()
    {
        QFETCH(int, ticks);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        Started s;
        s.seconds(ticks);
        QCOMPARE(QString::fromStdString(s.view.captions[Label::Labfen]), minutes);
        QCOMPARE(QString::fromStdString(s.view.captions[Label::Labmiao]), seconds);
        QCOMPARE(s.view.messages.size(), size_t(ticks >= 591 ? 1 : 0));
    }

    void secondsLabelWritesBeforeMinutesLabel()
    {
        Started s;
        s.seconds(1);
        QCOMPARE(s.view.log, (std::vector<std::string>{"Labmiao=59:", "Labfen=9:"}));
        QCOMPARE(s.countdown.m, std::int16_t(58));
    }

    void singleTicks_data()
    {
        QTest::addColumn<int>("f");
        QTest::addColumn<int>("m");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("fAfter");
        QTest::addColumn<int>("mAfter");
        QTest::newRow("rollover from 3 minutes") << 3 << 0 << "2:"
                                                 << "59:" << 2 << 58;
        QTest::newRow("last second") << 0 << 1 << "0:"
                                     << "1:" << 0 << 0;
        QTest::newRow("seconds only, no rollover") << 0 << 30 << "0:"
                                                   << "30:" << 0 << 29;
        QTest::newRow("single digits, no padding") << 5 << 5 << "5:"
                                                   << "5:" << 5 << 4;
    }
    void singleTicks()
    {
        QFETCH(int, f);
        QFETCH(int, m);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(int, fAfter);
        QFETCH(int, mAfter);
        Started s;
        s.countdown.f = std::int16_t(f);
        s.countdown.m = std::int16_t(m);
        s.seconds(1);
        QCOMPARE(QString::fromStdString(s.view.captions[Label::Labfen]), minutes);
        QCOMPARE(QString::fromStdString(s.view.captions[Label::Labmiao]), seconds);
        QCOMPARE(int(s.countdown.f), fAfter);
        QCOMPARE(int(s.countdown.m), mAfter);
        QVERIFY(s.view.messages.empty());
    }

    void everyMinuteHas59TicksAndZeroSecondsIsNeverShown()
    {
        Started s;
        int ticks = 0;
        while (s.view.messages.empty()) {
            s.seconds(1);
            ++ticks;
            if (s.view.messages.empty())
                QVERIFY(s.view.captions[Label::Labmiao] != "0:");
        }
        QCOMPARE(ticks, 591);
    }

    void timeUpWritesZerosStopsTimersThenShowsMessage()
    {
        Started s;
        s.seconds(590);
        s.view.log.clear();
        s.seconds(1);
        const std::vector<std::string> expected{"Labfen=00 :", "Labmiao=00 :", "Labhm=00",
                                                "Timer1=off",  "Timer2=off",   "message"};
        QCOMPARE(s.view.log, expected);
        QCOMPARE(s.view.messages, std::vector<std::string>{"团购时间到！！！"});
        // The hundredths must not overwrite the zeros behind the open box.
        QVERIFY(!s.view.enabledDuringMessage);
        QCOMPARE(s.countdown.state(), State::Finished);
        QCOMPARE(s.countdown.f, std::int16_t(0));
        QCOMPARE(s.countdown.m, std::int16_t(0));
    }

    void hundredthsCycleFrom99To1()
    {
        Started s;
        std::vector<std::string> shown;
        for (int i = 0; i < 200; ++i) {
            s.countdown.Timer2_Timer();
            shown.push_back(s.view.captions[Label::Labhm]);
        }
        for (int i = 0; i < 200; ++i)
            QCOMPARE(shown[size_t(i)], std::to_string(99 - i % 99));
    }

    void hundredthsAfterOne()
    {
        Started s;
        s.countdown.hm = 1;
        s.countdown.Timer2_Timer();
        QCOMPARE(s.view.captions[Label::Labhm], std::string("1"));
        QCOMPARE(s.countdown.hm, std::int16_t(0));
        s.countdown.Timer2_Timer();
        QCOMPARE(s.view.captions[Label::Labhm], std::string("99"));
        QCOMPARE(s.countdown.hm, std::int16_t(98));
    }

    void hundredthsAreIndependentOfSeconds()
    {
        Started s;
        for (int i = 0; i < 30; ++i)
            s.countdown.Timer2_Timer();
        s.seconds(1);
        QCOMPARE(s.countdown.hm, std::int16_t(69));
    }

    void startTwiceChangesNothing()
    {
        Started s;
        s.seconds(3);
        s.countdown.Timer2_Timer();
        const auto f = s.countdown.f, m = s.countdown.m, hm = s.countdown.hm;
        const auto captions = s.view.captions;
        s.countdown.Comok_Click();
        QCOMPARE(s.countdown.f, f);
        QCOMPARE(s.countdown.m, m);
        QCOMPARE(s.countdown.hm, hm);
        QVERIFY(s.view.captions == captions);
        QCOMPARE(s.countdown.state(), State::Running);
    }

    void startAfterTimeUpRepeatsTimeUp()
    {
        Started s;
        s.seconds(591);
        QCOMPARE(s.countdown.state(), State::Finished);
        s.countdown.Comok_Click();
        QCOMPARE(s.countdown.state(), State::Running);
        QVERIFY(s.view.enabled[Timer::Timer1] && s.view.enabled[Timer::Timer2]);
        s.countdown.Timer2_Timer();
        QVERIFY(s.view.captions[Label::Labhm] != "00");
        s.seconds(1);
        QCOMPARE(s.view.captions[Label::Labfen], std::string("00 :"));
        QCOMPARE(s.view.captions[Label::Labmiao], std::string("00 :"));
        QCOMPARE(s.view.captions[Label::Labhm], std::string("00"));
        QCOMPARE(s.view.messages.size(), size_t(2));
        QCOMPARE(s.countdown.state(), State::Finished);
    }

    void countersTrapOverflow()
    {
        QCOMPARE(decremented(1), std::int16_t(0));
        QCOMPARE(decremented(0), std::int16_t(-1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, decremented(std::numeric_limits<std::int16_t>::min()));
    }

    void decimalForms_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("one digit") << 9 << "9";
        QTest::newRow("two digits") << 59 << "59";
        QTest::newRow("no sign") << -5 << "5";
        QTest::newRow("most negative") << -32768 << "32768";
    }
    void decimalForms()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(decimal(std::int16_t(value))), text);
    }
};

QTEST_APPLESS_MAIN(TestCountdown)
#include "tst_countdown.moc"
