#include "FrameSchedule.h"

#include <QTest>

#include <chrono>
#include <cstdlib>
#include <random>

using namespace std::chrono;
using tikora::timing::FrameSchedule;

namespace {

constexpr nanoseconds periodAt(double hertz)
{
    return duration_cast<nanoseconds>(duration<double>(1.0 / hertz));
}

struct Run {
    int frames = 0;
    int framesOnTheirOwn = 0;     // raised by the schedule's own deadline, a wake-up of their own
    int framesOnTheirOwnLate = 0; // the same, in the second half of the run
    nanoseconds closestFrames = nanoseconds::max();
    nanoseconds longestWait{0}; // from a change to the frame that shows it
    bool deadlineMoved = false; // a later change, still too soon, gave another deadline
};

// Drives a schedule as an event loop would: a change every `tick`, each late by up to `jitter`
// at random; the loop held up once for `holdUp`, the changes due meanwhile coming at its end. A
// frame goes out at once when one is due, else at the deadline unless a change that finds a
// frame due comes first.
Run drive(nanoseconds period, milliseconds tick, milliseconds jitter, milliseconds holdUp, int changes)
{
    FrameSchedule schedule(period);
    std::mt19937 random(2026);
    std::uniform_int_distribution<long long> late(0, jitter.count());
    const nanoseconds holdFrom = (changes / 4) * tick, holdTo = holdFrom + holdUp;
    const auto loopFreeAt = [&](nanoseconds at) { return at >= holdFrom && at < holdTo ? holdTo : at; };
    Run run;
    // A negative time stands for none.
    constexpr nanoseconds none{-1};
    nanoseconds lastFrame = none, deadline = none, firstUnshown = none;
    const auto frame = [&](nanoseconds at, bool onItsOwn, bool lateInRun) {
        if (lastFrame != none)
            run.closestFrames = std::min(run.closestFrames, at - lastFrame);
        run.longestWait = std::max(run.longestWait, at - firstUnshown);
        run.frames += 1;
        run.framesOnTheirOwn += onItsOwn;
        run.framesOnTheirOwnLate += onItsOwn && lateInRun;
        schedule.framed(at);
        lastFrame = at;
        deadline = none;
        firstUnshown = none;
    };
    for (int k = 1; k <= changes; ++k) {
        const nanoseconds at = loopFreeAt(k * tick + milliseconds(late(random)));
        const bool lateInRun = k > changes / 2;
        if (deadline != none && deadline <= at)
            frame(loopFreeAt(deadline), true, lateInRun);
        if (firstUnshown == none)
            firstUnshown = at;
        const nanoseconds due = schedule.request(at);
        if (due <= at)
            frame(at, false, lateInRun);
        else if (deadline == none)
            deadline = due;
        else
            run.deadlineMoved = run.deadlineMoved || due != deadline;
    }
    // The last change has nothing after it to carry it: that frame rightly goes out on its own.
    if (deadline != none)
        frame(deadline, false, false);
    return run;
}

} // namespace

// The fake clock is a plain number of nanoseconds handed to the schedule.
class TestFrameSchedule : public QObject {
    Q_OBJECT
private slots:
    void aChangeAfterAQuietSpellGoesOutAtOnce()
    {
        FrameSchedule schedule(periodAt(60));
        QCOMPARE(schedule.request(5s), nanoseconds(5s));
        schedule.framed(5s);
        QCOMPARE(schedule.request(6s), nanoseconds(6s));
        // Exactly a period after the last frame is due.
        schedule.framed(6s);
        QCOMPARE(schedule.request(6s + periodAt(60)), 6s + periodAt(60));
    }

    void aChangeRightAfterAFrameWaits()
    {
        FrameSchedule schedule(periodAt(60));
        schedule.framed(1s);
        // With no later change to carry it, it goes out two periods after the last frame.
        QCOMPARE(schedule.request(1s + 1ms), 1s + 2 * periodAt(60));
        QCOMPARE(schedule.request(1s + 15ms), 1s + 2 * periodAt(60));
        QCOMPARE(schedule.request(1s + 17ms), 1s + 17ms);
    }

    void aNewRefreshRateCountsAtOnce()
    {
        FrameSchedule schedule(periodAt(60));
        schedule.framed(0s);
        QVERIFY(schedule.request(10ms) > 10ms);
        schedule.setPeriod(periodAt(120));
        QCOMPARE(schedule.request(10ms), nanoseconds(10ms));
    }

    void changesEveryTickCarryTheFrames_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<int>("jitterMs");
        QTest::addColumn<int>("holdUpMs");
        QTest::addColumn<int>("expectedFrames"); // over 3000 ticks of 10 ms, give or take one; -1 leaves it open
        QTest::newRow("60 Hz, on time") << 60.0 << 0 << 0 << 1500;
        // A tick 8 ms late once lets the deadline come before it; the next frames must be
        // carried by ticks again, not go on waking up on their own just before each tick.
        QTest::newRow("60 Hz, one tick held up 8 ms") << 60.0 << 0 << 8 << -1;
        QTest::newRow("60 Hz, held up 25 ms") << 60.0 << 0 << 25 << -1;
        QTest::newRow("60 Hz, each tick up to 6 ms late") << 60.0 << 6 << 0 << -1;
        QTest::newRow("60 Hz, late and held up") << 60.0 << 6 << 13 << -1;
        QTest::newRow("50 Hz") << 50.0 << 0 << 0 << 1500;
        QTest::newRow("75 Hz, held up") << 75.0 << 2 << 8 << -1;
        QTest::newRow("30 Hz, held up") << 30.0 << 2 << 31 << -1;
        QTest::newRow("144 Hz: every tick is a frame") << 144.0 << 3 << 8 << 3000;
    }
    void changesEveryTickCarryTheFrames()
    {
        QFETCH(double, hertz);
        QFETCH(int, jitterMs);
        QFETCH(int, holdUpMs);
        QFETCH(int, expectedFrames);
        const nanoseconds period = periodAt(hertz);
        const Run run = drive(period, 10ms, milliseconds(jitterMs), milliseconds(holdUpMs), 3000);
        QVERIFY(!run.deadlineMoved);
        if (expectedFrames >= 0)
            QVERIFY2(std::abs(run.frames - expectedFrames) <= 1, qPrintable(QString::number(run.frames)));
        // Never more than one frame per refresh; never more than two refreshes behind, but for
        // the time the loop was held up.
        QVERIFY2(run.closestFrames >= period, qPrintable(QString::number(run.closestFrames.count())));
        QVERIFY2(run.longestWait <= 2 * period + milliseconds(holdUpMs),
                 qPrintable(QString::number(run.longestWait.count())));
        // At most the frame after the hold-up goes out on its own; after it, ticks carry them all.
        QVERIFY2(run.framesOnTheirOwn <= 1, qPrintable(QString::number(run.framesOnTheirOwn)));
        QCOMPARE(run.framesOnTheirOwnLate, 0);
    }
};

QTEST_APPLESS_MAIN(TestFrameSchedule)
#include "tst_frame_schedule.moc"
