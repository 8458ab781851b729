/*
 * Tests that the program asks the desktop's screen-saver service to hold off while a countdown
 * runs and lets it go again at time-up, on closing the window, or when the hold is dropped before
 * any answer. A fake service object, registered on the session bus under the freedesktop name,
 * records every Inhibit and UnInhibit call and the cookies still held. init registers it before
 * each test and cleanup removes it afterwards. The tests drive Form1 through its "Comok" button
 * and its "Timer1" ticks, or drive forms::ScreenSaverInhibitor directly.
 */
#include "Form1.h"
#include "ScreenSaver.h"
#include "Timer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QPushButton>
#include <QTest>

using namespace tikora;

// Stands in for the desktop's screen-saver service and records what it is asked.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // One entry per call received, in arrival order; the tests count these to prove no call was
    // repeated or left out.
    QStringList calls;
    // Cookies handed out and not yet given back; empty means every hold was released.
    QSet<uint> held;

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        // Cookies count up from 7, so the first hold gets 7 and the next 8; each cookie is
        // different, so a release can only clear its own hold.
        const uint cookie = nextCookie++;
        calls << QStringLiteral("Inhibit %1 %2 -> %3").arg(application, reason).arg(cookie);
        held.insert(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        calls << QStringLiteral("UnInhibit %1").arg(cookie);
        held.remove(cookie);
    }

private:
    uint nextCookie = 7;
};

class TestScreenSaver : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "needs a session bus: run under dbus-run-session");
        fake = std::make_unique<FakeScreenSaver>();
        // ExportAllSlots lets both public slots be called over D-Bus; cleanup removes the name
        // first and the object after, the reverse of this order.
        QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", fake.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
    }
    void cleanup()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService("org.freedesktop.ScreenSaver");
        bus.unregisterObject("/org/freedesktop/ScreenSaver");
        fake.reset();
    }

    void heldWhileCountingReleasedAtTimeUp()
    {
        Form1 form;
        form.Controls().widget<QPushButton>("Comok")->click();
        // The call reaches the fake asynchronously, so QTRY waits until it has arrived instead of
        // checking once.
        QTRY_COMPARE(fake->held.size(), 1);
        QVERIFY(fake->calls.first().startsWith("Inhibit Tikora软件 "));
        // Start again changes nothing.
        form.Controls().widget<QPushButton>("Comok")->click();
        // The wait gives a second Inhibit time to arrive; the count staying at 1 shows it never
        // did.
        QTest::qWait(50);
        QCOMPARE(fake->calls.size(), 1);

        auto* seconds = form.Controls().timer("Timer1");
        // 590 ticks, then the 591st tick below, which this test expects to end the countdown.
        for (int i = 0; i < 590; ++i)
            emit seconds->timer();
        // Queued before the last tick, so it runs inside the nested loop of the modal box that
        // time-up opens, closing it so that the emit below can return.
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        emit seconds->timer();
        QTRY_VERIFY(fake->held.isEmpty());
        // Exactly one Inhibit and one UnInhibit: the release came once, at time-up.
        QCOMPARE(fake->calls.size(), 2);
    }

    void releasedWhenTheWindowCloses()
    {
        {
            Form1 form;
            form.Controls().widget<QPushButton>("Comok")->click();
            QTRY_COMPARE(fake->held.size(), 1);
            // Let the answer reach the program.
            QTest::qWait(100);
        }
        // Destroying the form releases the hold with no click or tick.
        QTRY_VERIFY(fake->held.isEmpty());
    }

    void releasedWhenLetGoBeforeTheServiceAnswers()
    {
        forms::ScreenSaverInhibitor inhibitor(nullptr, QStringLiteral("Tikora软件"), QStringLiteral("倒计时进行中"));
        // Four changes in a row, with no event loop between them, so no answer to an Inhibit has
        // arrived yet.
        inhibitor.setHeld(true);
        inhibitor.setHeld(false);
        inhibitor.setHeld(true);
        inhibitor.setHeld(false);
        // Two Inhibits and two UnInhibits all arrive, and held ending empty shows each cookie was
        // given back even though the release was asked for before that cookie was known.
        QTRY_COMPARE(fake->calls.size(), 4);
        QVERIFY(fake->held.isEmpty());
    }

    void missingServiceIsNoError()
    {
        // Takes the service off the bus so that the Inhibit call finds nobody to answer.
        cleanup();
        forms::ScreenSaverInhibitor inhibitor(nullptr, QStringLiteral("Tikora软件"), QStringLiteral("倒计时进行中"));
        inhibitor.setHeld(true);
        QTest::qWait(100);
        // isHeld follows what was asked, not whether the service answered.
        QVERIFY(inhibitor.isHeld());
        inhibitor.setHeld(false);
        // Registers the fake again, because the test framework calls cleanup after this test too.
        init();
    }

private:
    std::unique_ptr<FakeScreenSaver> fake;
};

QTEST_MAIN(TestScreenSaver)
#include "tst_screen_saver.moc"
