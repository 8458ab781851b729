#include "TickSchedule.h"

#include <QTest>

#include <chrono>
#include <random>

using namespace std::chrono;
using tikora::timing::TickSchedule;
using Missed = TickSchedule::Missed;

Q_DECLARE_METATYPE(Missed)

namespace {

TickSchedule started(Missed missed, milliseconds interval, milliseconds at)
{
    TickSchedule s(missed);
    s.setInterval(interval);
    s.setEnabled(true, at);
    return s;
}

} // namespace

// The fake clock is a plain number of milliseconds handed to the schedule.
class TestTickSchedule : public QObject {
    Q_OBJECT
private slots:
    void lateDeliveriesDoNotDrift()
    {
        auto s = started(Missed::CatchUp, 1000ms, 5000ms);
        QCOMPARE(s.untilNext(5000ms), nanoseconds(1000ms));
        // Each delivery comes 7 ms late; the next is still aimed at the whole second.
        for (int k = 1; k <= 591; ++k) {
            const milliseconds late = 5000ms + k * 1000ms + 7ms;
            QCOMPARE(s.take(late), 1);
            QCOMPARE(s.untilNext(late), nanoseconds(993ms));
        }
    }

    void randomLatenessNeverAddsUp()
    {
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> jitter(0, 40);
        milliseconds now = 0ms;
        int delivered = 0;
        while (delivered < 591) {
            now += duration_cast<milliseconds>(s.untilNext(now)) + milliseconds(jitter(random));
            delivered += s.take(now);
            // The k-th tick is never delivered before k seconds nor long after.
            QVERIFY(now >= delivered * 1000ms);
            QVERIFY(now < delivered * 1000ms + 41ms);
        }
        QCOMPARE(delivered, 591);
    }

    void earlyWakeUpDeliversNothing()
    {
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        QCOMPARE(s.take(999ms), 0);
        QCOMPARE(s.untilNext(999ms), nanoseconds(1ms));
        QCOMPARE(s.take(1000ms), 1);
    }

    void stall_data()
    {
        QTest::addColumn<Missed>("missed");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("stalledUntilMs");
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("nextInMs");
        QTest::newRow("seconds caught up at once") << Missed::CatchUp << 1000 << 5300 << 5 << 700;
        QTest::newRow("stall shorter than a tick") << Missed::CatchUp << 1000 << 1300 << 1 << 700;
        QTest::newRow("hundredths skipped") << Missed::Skip << 10 << 55 << 1 << 5;
        QTest::newRow("long hundredths stall") << Missed::Skip << 10 << 3004 << 1 << 6;
    }
    void stall()
    {
        QFETCH(Missed, missed);
        QFETCH(int, intervalMs);
        QFETCH(int, stalledUntilMs);
        QFETCH(int, delivered);
        QFETCH(int, nextInMs);
        auto s = started(missed, milliseconds(intervalMs), 0ms);
        QCOMPARE(s.take(milliseconds(stalledUntilMs)), delivered);
        QCOMPARE(s.untilNext(milliseconds(stalledUntilMs)), nanoseconds(milliseconds(nextInMs)));
        QCOMPARE(s.take(milliseconds(stalledUntilMs)), 0);
    }

    void stalledCountdownStillEndsOnTime()
    {
        // 591 ticks with the thread held up for 4.5 s in the middle.
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        int delivered = 0;
        milliseconds now = 0ms;
        while (delivered < 591) {
            now += duration_cast<milliseconds>(s.untilNext(now));
            if (delivered == 100)
                now += 4500ms;
            delivered += s.take(now);
        }
        QCOMPARE(now, 591000ms);
    }

    void enablingTwiceKeepsTheGrid()
    {
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        const unsigned generation = s.generation();
        s.setEnabled(true, 400ms);
        QCOMPARE(s.generation(), generation);
        QCOMPARE(s.take(1000ms), 1);
    }

    void reEnablingStartsANewGrid()
    {
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        QCOMPARE(s.take(2500ms), 2);
        s.setEnabled(false, 2600ms);
        QCOMPARE(s.take(5000ms), 0);
        const unsigned generation = s.generation();
        s.setEnabled(true, 7250ms);
        QVERIFY(s.generation() != generation);
        QCOMPARE(s.take(8000ms), 0);
        QCOMPARE(s.take(8250ms), 1);
    }

    void newIntervalStartsANewGridOnlyWhenEnabled()
    {
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        s.setIntervalMs(10, 1500ms);
        QCOMPARE(s.intervalMs(), 10);
        QVERIFY(s.enabled());
        QCOMPARE(s.take(1505ms), 0);
        QCOMPARE(s.take(1510ms), 1);

        TickSchedule off(Missed::Skip);
        off.setIntervalMs(1000, 300ms);
        QVERIFY(!off.enabled());
        QCOMPARE(off.take(5000ms), 0);
        off.setEnabled(true, 6000ms);
        QCOMPARE(off.take(7000ms), 1);
    }

    void zeroIntervalNeverTicks()
    {
        auto s = started(Missed::CatchUp, 0ms, 0ms);
        QVERIFY(!s.armed());
        QCOMPARE(s.take(100000ms), 0);
    }

    // A pause keeps the time left to the next tick: after it the first tick comes that much
    // later, not a whole interval later, and ticks due before it are still delivered.
    void pauseKeepsThePlaceOnTheGrid_data()
    {
        QTest::addColumn<Missed>("missed");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("takenAtMs"); // the last delivery before the pause; -1 for none
        QTest::addColumn<int>("pausedAtMs");
        QTest::addColumn<int>("resumedAtMs");
        QTest::addColumn<int>("dueAtResume"); // delivered at once on resuming
        QTest::addColumn<int>("nextInMs");    // from the resume (after those) to the next tick
        QTest::newRow("300 ms into a second") << Missed::CatchUp << 1000 << -1 << 300 << 5300 << 0 << 700;
        QTest::newRow("just before a tick") << Missed::CatchUp << 1000 << -1 << 999 << 2000 << 0 << 1;
        QTest::newRow("right after a tick") << Missed::CatchUp << 1000 << 1000 << 1000 << 3000 << 0 << 1000;
        QTest::newRow("a tick due, not yet delivered") << Missed::CatchUp << 1000 << -1 << 1005 << 4000 << 1 << 995;
        QTest::newRow("stalled seconds still owed") << Missed::CatchUp << 1000 << -1 << 3500 << 10000 << 3 << 500;
        QTest::newRow("late seconds, resumed at once") << Missed::CatchUp << 1000 << 2007 << 2400 << 2400 << 0 << 600;
        QTest::newRow("hundredths") << Missed::Skip << 10 << 1230 << 1234 << 5000 << 0 << 6;
        QTest::newRow("hundredths stalled") << Missed::Skip << 10 << 1230 << 1275 << 5000 << 1 << 5;
    }
    void pauseKeepsThePlaceOnTheGrid()
    {
        QFETCH(Missed, missed);
        QFETCH(int, intervalMs);
        QFETCH(int, takenAtMs);
        QFETCH(int, pausedAtMs);
        QFETCH(int, resumedAtMs);
        QFETCH(int, dueAtResume);
        QFETCH(int, nextInMs);
        auto s = started(missed, milliseconds(intervalMs), 0ms);
        if (takenAtMs >= 0)
            QVERIFY(s.take(milliseconds(takenAtMs)) > 0);
        const unsigned generation = s.generation();
        s.pause(milliseconds(pausedAtMs));
        QVERIFY(s.paused());
        QVERIFY(!s.enabled());
        QVERIFY(!s.armed());
        // Nothing is delivered while paused, however long it lasts.
        QCOMPARE(s.take(milliseconds(resumedAtMs)), 0);
        s.resume(milliseconds(resumedAtMs));
        QVERIFY(!s.paused());
        QVERIFY(s.enabled());
        // The same grid, moved on: a restart in a tick handler is told apart by the generation.
        QCOMPARE(s.generation(), generation);
        const milliseconds resumed(resumedAtMs);
        QCOMPARE(s.take(resumed), dueAtResume);
        QCOMPARE(s.untilNext(resumed), nanoseconds(milliseconds(nextInMs)));
        QCOMPARE(s.take(resumed + milliseconds(nextInMs) - 1ms), 0);
        QCOMPARE(s.take(resumed + milliseconds(nextInMs)), 1);
    }

    // A count of 591 seconds paused again and again, at any point of a second and for any
    // time: the seconds counted, pauses left out, are exactly 591.
    void pausesAddNothingToACount()
    {
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        std::mt19937 random(2024);
        std::uniform_int_distribution<int> into(1, 999);
        std::uniform_int_distribution<int> lasting(1, 20000);
        milliseconds now = 0ms;
        milliseconds pausedFor = 0ms;
        int delivered = 0;
        while (delivered < 591) {
            if (delivered % 37 == 5) {
                const milliseconds at = now + milliseconds(into(random)) / 2;
                s.pause(at);
                const milliseconds length(lasting(random));
                s.resume(at + length);
                pausedFor += length;
                now = at + length;
            }
            now += duration_cast<milliseconds>(s.untilNext(now));
            delivered += s.take(now);
        }
        QCOMPARE(now - pausedFor, 591000ms);
    }

    // What ends a pause other than resuming: the grid starts afresh, as it always has.
    void stoppingDropsAPause_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("disabled, then enabled") << "disable";
        QTest::newRow("enabled") << "enable";
        QTest::newRow("new interval, then enabled") << "interval";
    }
    void stoppingDropsAPause()
    {
        QFETCH(QString, then);
        auto s = started(Missed::CatchUp, 1000ms, 0ms);
        s.pause(300ms);
        const unsigned generation = s.generation();
        if (then == "disable")
            s.setEnabled(false, 400ms);
        else if (then == "interval")
            s.setIntervalMs(1000, 400ms);
        if (then == "enable") {
            s.setEnabled(true, 5000ms);
        } else {
            QCOMPARE(s.paused(), false);
            s.resume(5000ms);
        }
        QCOMPARE(s.paused(), false);
        QVERIFY(s.generation() != generation);
        QCOMPARE(s.untilNext(5000ms), nanoseconds(1000ms));
    }

    void pauseWhenStoppedDoesNothing()
    {
        TickSchedule s(Missed::CatchUp);
        s.setInterval(1000ms);
        s.pause(100ms);
        QVERIFY(!s.paused());
        QVERIFY(!s.enabled());
        // Paused twice: the first pause counts.
        auto t = started(Missed::CatchUp, 1000ms, 0ms);
        t.pause(200ms);
        t.pause(900ms);
        t.resume(1000ms);
        QCOMPARE(t.untilNext(1000ms), nanoseconds(800ms));
    }

    void clockBeforeStartDeliversNothing()
    {
        auto s = started(Missed::CatchUp, 1000ms, 10000ms);
        QCOMPARE(s.take(500ms), 0);
    }
};

QTEST_APPLESS_MAIN(TestTickSchedule)
#include "tst_tick_schedule.moc"
