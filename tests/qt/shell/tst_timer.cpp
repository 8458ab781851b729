#include "Timer.h"

#include <QTest>
#include <QThread>

#include <vector>

using tikora::forms::Timer;

Q_DECLARE_METATYPE(Timer::Missed)

// The grid rules themselves are tested against a fake clock with the tick schedule; these
// check that the timer object delivers what the schedule says, on a real event loop.
class TestTimer : public QObject {
    Q_OBJECT
private slots:
    void missedTicks_data()
    {
        QTest::addColumn<Timer::Missed>("missed");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // Held up for at least 330 ms with a 50 ms interval: ticks 2 to 7, or more on a busy
        // machine, were due meanwhile.
        QTest::newRow("seconds are caught up") << Timer::Missed::CatchUp << 6 << 1000;
        QTest::newRow("hundredths are skipped") << Timer::Missed::Skip << 1 << 1;
    }
    void missedTicks()
    {
        QFETCH(Timer::Missed, missed);
        QFETCH(int, fewest);
        QFETCH(int, most);
        QObject owner;
        Timer timer(&owner, missed);
        timer.setInterval(50);
        int ticks = 0;
        int ticksBeforeLoopRan = 0;
        connect(&timer, &Timer::timer, [&] {
            ++ticks;
            if (ticks == 1)
                QThread::msleep(330); // the UI thread held up for several intervals
            if (ticks == 2) {
                // Runs when the event loop next gets control: after all the ticks delivered in
                // one go.
                QMetaObject::invokeMethod(&owner, [&] { ticksBeforeLoopRan = ticks; }, Qt::QueuedConnection);
            }
        });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ticksBeforeLoopRan > 0, 5000);
        timer.setEnabled(false);
        const int deliveredTogether = ticksBeforeLoopRan - 1;
        QVERIFY2(deliveredTogether >= fewest && deliveredTogether <= most,
                 qPrintable(QString::number(deliveredTogether)));
    }

    void disabledOrZeroIntervalNeverTicks()
    {
        QObject owner;
        Timer timer(&owner);
        int ticks = 0;
        connect(&timer, &Timer::timer, [&] { ++ticks; });
        timer.setInterval(0);
        timer.setEnabled(true);
        QTest::qWait(50);
        timer.setEnabled(false);
        timer.setInterval(10);
        QTest::qWait(50);
        QCOMPARE(ticks, 0);
    }

    void handlerThatStopsTheTimerEndsTheCatchUp()
    {
        QObject owner;
        Timer timer(&owner, Timer::Missed::CatchUp);
        timer.setInterval(20);
        int ticks = 0;
        connect(&timer, &Timer::timer, [&] {
            ++ticks;
            if (ticks == 1)
                QThread::msleep(200);
            if (ticks == 3)
                timer.setEnabled(false); // as the time-up tick does
        });
        timer.setEnabled(true);
        QTRY_COMPARE(ticks, 3);
        QTest::qWait(100);
        QCOMPARE(ticks, 3);
    }
};

QTEST_GUILESS_MAIN(TestTimer)
#include "tst_timer.moc"
