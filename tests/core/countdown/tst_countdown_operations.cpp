// Pause, continue, restart and other lengths: built around the design's count, which stays
// exactly as it is when none of them is used.

#include "Countdown.h"

#include <QTest>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tikora::countdown;

Q_DECLARE_METATYPE(State)

namespace {

// What the window shows and runs, with everything done to it in order.
class Window : public CountdownView {
public:
    void setCaption(Label label, std::string_view text) override
    {
        captions[label] = std::string(text);
        log.push_back(std::string(label == Label::Labfen    ? "Labfen"
                                  : label == Label::Labmiao ? "Labmiao"
                                                            : "Labhm") +
                      "=" + std::string(text));
    }
    void setTimerEnabled(Timer timer, bool on) override
    {
        enabled[timer] = on;
        log.push_back(std::string(timer == Timer::Timer1 ? "Timer1" : "Timer2") + (on ? "=on" : "=off"));
    }
    void setTimerInterval(Timer, int) override {}
    void setTimerPaused(Timer timer, bool paused) override
    {
        enabled[timer] = !paused;
        log.push_back(std::string(timer == Timer::Timer1 ? "Timer1" : "Timer2") + (paused ? "=paused" : "=resumed"));
    }
    void showInformation(std::string_view text) override { log.push_back("message " + std::string(text)); }

    std::string figures() const
    {
        return captions.at(Label::Labfen) + " " + captions.at(Label::Labmiao) + " " + captions.at(Label::Labhm);
    }
    bool running() const { return enabled.at(Timer::Timer1) && enabled.at(Timer::Timer2); }
    bool stopped() const { return !enabled.at(Timer::Timer1) && !enabled.at(Timer::Timer2); }

    std::map<Label, std::string> captions{{Label::Labfen, "10: "}, {Label::Labmiao, "0:"}, {Label::Labhm, "00"}};
    std::map<Timer, bool> enabled{{Timer::Timer1, false}, {Timer::Timer2, false}};
    std::vector<std::string> log;
};

struct Clock {
    Window window;
    Countdown countdown{window};
    Clock() { countdown.Form_Load(); }

    // Into `state` the way a user gets there: Start, a few ticks, the menu's pause, or a whole
    // count to time-up.
    void reach(State state)
    {
        window.log.clear();
        if (state == State::Idle)
            return;
        countdown.Comok_Click();
        seconds(3);
        hundredths(7);
        if (state == State::Paused)
            countdown.pause();
        if (state == State::Finished)
            seconds(10000);
        QCOMPARE(countdown.state(), state);
        window.log.clear();
    }
    // Up to `ticks` one-second ticks, stopping at time-up.
    void seconds(int ticks)
    {
        for (int i = 0; i < ticks && countdown.state() == State::Running; ++i)
            countdown.Timer1_Timer();
    }
    void hundredths(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            countdown.Timer2_Timer();
    }
    // The figures after each second from Start to time-up, the time-up tick included.
    std::vector<std::string> round()
    {
        std::vector<std::string> shown{window.figures()};
        countdown.Comok_Click();
        while (countdown.state() == State::Running) {
            countdown.Timer1_Timer();
            shown.push_back(window.figures());
        }
        return shown;
    }
};

} // namespace

class TestCountdownOperations : public QObject {
    Q_OBJECT
private slots:
    // Pause and continue in each state; Start goes on from a pause as continue does.
    void pauseAndContinue_data()
    {
        QTest::addColumn<State>("from");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<State>("to");
        QTest::addColumn<bool>("timersOn");
        // What the timers are told: paused and resumed keep their place on their grids, where
        // enabling would start new ones and lengthen the count.
        QTest::addColumn<QString>("told");
        const QString none;
        const QString paused = "Timer1=paused Timer2=paused";
        const QString resumed = "Timer1=resumed Timer2=resumed";
        QTest::newRow("pause when idle: nothing") << State::Idle << "pause" << State::Idle << false << none;
        QTest::newRow("pause when running") << State::Running << "pause" << State::Paused << false << paused;
        QTest::newRow("pause when paused: nothing") << State::Paused << "pause" << State::Paused << false << none;
        QTest::newRow("pause after time-up: nothing") << State::Finished << "pause" << State::Finished << false << none;
        QTest::newRow("continue when idle: nothing") << State::Idle << "resume" << State::Idle << false << none;
        QTest::newRow("continue when running: nothing") << State::Running << "resume" << State::Running << true << none;
        QTest::newRow("continue when paused") << State::Paused << "resume" << State::Running << true << resumed;
        QTest::newRow("continue after time-up: nothing")
            << State::Finished << "resume" << State::Finished << false << none;
        QTest::newRow("start when paused") << State::Paused << "start" << State::Running << true << resumed;
    }
    void pauseAndContinue()
    {
        QFETCH(State, from);
        QFETCH(QString, operation);
        QFETCH(State, to);
        QFETCH(bool, timersOn);
        QFETCH(QString, told);
        Clock clock;
        clock.reach(from);
        const std::string figures = clock.window.figures();
        const auto f = clock.countdown.f, m = clock.countdown.m, hm = clock.countdown.hm;
        if (operation == "pause")
            clock.countdown.pause();
        else if (operation == "resume")
            clock.countdown.resume();
        else
            clock.countdown.Comok_Click();
        QCOMPARE(clock.countdown.state(), to);
        QCOMPARE(timersOn ? clock.window.running() : clock.window.stopped(), true);
        // The figures and counters stay as they are: the count goes on from there.
        QCOMPARE(clock.window.figures(), figures);
        QCOMPARE(clock.countdown.f, f);
        QCOMPARE(clock.countdown.m, m);
        QCOMPARE(clock.countdown.hm, hm);
        QStringList log;
        for (const std::string& entry : clock.window.log)
            log.append(QString::fromStdString(entry));
        QCOMPARE(log.join(' '), told);
    }

    void pausesDoNotChangeHowLongACountIs()
    {
        Clock clock;
        clock.countdown.Comok_Click();
        int ticks = 0;
        while (clock.countdown.state() != State::Finished) {
            if (ticks % 100 == 50) {
                clock.countdown.pause();
                clock.countdown.resume();
            }
            clock.countdown.Timer1_Timer();
            ++ticks;
        }
        QCOMPARE(ticks, 591);
    }

    // Restart goes back to the state after Load, from wherever the count is.
    void restart_data()
    {
        QTest::addColumn<State>("from");
        QTest::addColumn<bool>("counting");
        QTest::newRow("idle") << State::Idle << false;
        QTest::newRow("running") << State::Running << true;
        QTest::newRow("paused") << State::Paused << true;
        QTest::newRow("after time-up") << State::Finished << false;
    }
    void restart()
    {
        QFETCH(State, from);
        QFETCH(bool, counting);
        Clock clock;
        clock.reach(from);
        // Whether a restart asks first.
        QCOMPARE(clock.countdown.isCounting(), counting);
        clock.countdown.restart();
        // The timers stop before anything is written, so that no tick lands in between.
        const std::vector<std::string> expected{"Timer1=off", "Timer2=off", "Labfen=10:", "Labmiao=00:", "Labhm=00"};
        QCOMPARE(clock.window.log, expected);
        QCOMPARE(clock.countdown.state(), State::Idle);
        QCOMPARE(clock.countdown.f, std::int16_t(9));
        QCOMPARE(clock.countdown.m, std::int16_t(59));
        QCOMPARE(clock.countdown.hm, std::int16_t(99));
        // And Start begins a fresh ten-minute count.
        const std::vector<std::string> round = clock.round();
        QCOMPARE(round.size(), size_t(592));
        QCOMPARE(round[1], std::string("9: 59: 00"));
        QCOMPARE(round.back(), std::string("00 : 00 : 00"));
    }

    void secondRoundIsTheFirstOnceMore()
    {
        Clock clock;
        clock.window.log.clear();
        const std::vector<std::string> first = clock.round();
        const std::vector<std::string> firstLog = clock.window.log;
        clock.countdown.restart();
        clock.window.log.clear();
        QCOMPARE(clock.round(), first);
        // Down to every caption and timer change, the time-up message included.
        QCOMPARE(clock.window.log, firstLog);
    }

    // Each length the menu lists, one longer, and a custom one: the figures before the first
    // tick, the first tick's, the last count and the time-up tick.
    void lengths_data()
    {
        QTest::addColumn<int>("minutes");
        for (const int minutes : {1, 3, 5, 7, 10, 15, 20, 30, 45, 60, 99})
            QTest::addRow("%d minutes", minutes) << minutes;
    }
    void lengths()
    {
        QFETCH(int, minutes);
        Clock clock;
        clock.countdown.setLength(minutes);
        QCOMPARE(clock.countdown.length(), minutes);
        QCOMPARE(clock.countdown.f, std::int16_t(minutes - 1));
        QCOMPARE(clock.countdown.m, std::int16_t(59));
        const std::vector<std::string> round = clock.round();
        const std::string n = std::to_string(minutes);
        QCOMPARE(round.front(), n + ": 00: 00");
        QCOMPARE(round[1], std::to_string(minutes - 1) + ": 59: 00");
        // 59 counting ticks a minute and one time-up tick.
        QCOMPARE(round.size() - 1, size_t(59 * minutes + 1));
        QCOMPARE(round[round.size() - 2], std::string("0: 1: 00"));
        QCOMPARE(round.back(), std::string("00 : 00 : 00"));
    }

    void theDesignsLengthIsTheDesignsCount()
    {
        Clock design;
        Clock chosen;
        chosen.countdown.setLength(Countdown::kDesignMinutes);
        QCOMPARE(chosen.round(), design.round());
    }

    // A new length shows at once when idle and otherwise waits for the next fresh count.
    void lengthChosenDuringACount_data()
    {
        QTest::addColumn<State>("from");
        QTest::newRow("running") << State::Running;
        QTest::newRow("paused") << State::Paused;
        QTest::newRow("after time-up") << State::Finished;
    }
    void lengthChosenDuringACount()
    {
        QFETCH(State, from);
        Clock clock;
        clock.reach(from);
        const std::string figures = clock.window.figures();
        const auto f = clock.countdown.f, m = clock.countdown.m;
        clock.countdown.setLength(5);
        QVERIFY(clock.window.log.empty());
        QCOMPARE(clock.window.figures(), figures);
        QCOMPARE(clock.countdown.f, f);
        QCOMPARE(clock.countdown.m, m);
        QCOMPARE(clock.countdown.state(), from);
        clock.countdown.restart();
        QCOMPARE(clock.window.figures(), std::string("5: 00: 00"));
        QCOMPARE(clock.countdown.f, std::int16_t(4));
    }

    void lengthsOutsideOneTo99AreRefused_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::newRow("none") << 0;
        QTest::newRow("negative") << -5;
        QTest::newRow("100") << 100;
        QTest::newRow("beyond the counters") << 40000;
    }
    void lengthsOutsideOneTo99AreRefused()
    {
        QFETCH(int, minutes);
        Clock clock;
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, clock.countdown.setLength(minutes));
        QCOMPARE(clock.countdown.length(), 10);
        QCOMPARE(clock.window.figures(), std::string("10: 00: 00"));
    }

    // What test builds run: the last seconds of each count, round after round.
    void trialCountRepeatsAfterRestart()
    {
        Clock clock;
        clock.countdown.setTrialCount({0, 3});
        const std::vector<std::string> expected{"10: 00: 00", "0: 3: 00", "0: 2: 00", "0: 1: 00", "00 : 00 : 00"};
        QCOMPARE(clock.round(), expected);
        clock.countdown.restart();
        QCOMPARE(clock.round(), expected);
        clock.countdown.setLength(3);
        clock.countdown.restart();
        QCOMPARE(clock.round().front(), std::string("3: 00: 00"));
    }
};

QTEST_APPLESS_MAIN(TestCountdownOperations)
#include "tst_countdown_operations.moc"
