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
        // Held up for 330 ms with a 50 ms interval: at least 6 ticks, more on a busy machine,
        // fell due meanwhile.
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
        // Ticks delivered in one go, without the event loop getting control between them: the
        // first tick of each go posts a call that ends it, and it runs once the loop runs.
        int ticks = 0;
        int inThisGo = 0;
        std::vector<int> goes;
        connect(&timer, &Timer::timer, [&] {
            ++ticks;
            if (inThisGo++ == 0) {
                QMetaObject::invokeMethod(&owner, [&] {
                    goes.push_back(inThisGo);
                    inThisGo = 0;
                }, Qt::QueuedConnection);
            }
            if (ticks == 1)
                QThread::msleep(330); // the UI thread held up for several intervals
        });
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(goes.size() >= 2, 30000);
        timer.setEnabled(false);
        // The go with the first tick may hold more than one when the first tick came late;
        // the next one holds the ticks that fell due while the first tick's handler ran.
        const int deliveredTogether = goes[1];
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
