// A fixed stretch of counting for a profiler: the real main window at one size, its timers'
// ticks delivered by hand (a hundredths tick every 10 ms of simulated time, a seconds tick
// every 100 of them) and a frame shown on the schedule of a 60 Hz screen, each repaint sent
// to the window system at once. Run it under valgrind --tool=callgrind (bench/run.sh does
// with PROFILE=1) to see what a second of counting costs and where.
//
//   bench_frames [WIDTHxHEIGHT=1920x1080] [SECONDS=10]
//
// It prints the number of frames and repaints it made.
#include "Application.h"
#include "Form1.h"
#include "FramePacer.h"
#include "Timer.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

namespace {

struct Counted {
    int frames = 0;
    int repaints = 0;
};

Counted countFor(tikora::Form1& form, int ticks)
{
    auto* timer1 = form.Controls().timer("Timer1");
    auto* timer2 = form.Controls().timer("Timer2");
    auto* pacer = form.findChild<tikora::forms::FramePacer*>();
    struct RepaintCounter : QObject {
        int repaints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            repaints += event->type() == QEvent::UpdateRequest;
            return false;
        }
    } counter;
    form.installEventFilter(&counter);

    constexpr double kFrameMs = 1000.0 / 60;
    Counted counted;
    for (int tick = 1; tick <= ticks; ++tick) {
        emit timer2->timer();
        if (tick % 100 == 0)
            emit timer1->timer();
        // Frames fall due on the screen's schedule, whatever the ticks do meanwhile.
        if (pacer && int(tick * 10 / kFrameMs) != int((tick - 1) * 10 / kFrameMs)) {
            emit pacer->frame();
            ++counted.frames;
        }
        QCoreApplication::sendPostedEvents(&form, QEvent::UpdateRequest);
    }
    form.removeEventFilter(&counter);
    counted.repaints = counter.repaints;
    return counted;
}

// The measured part: callgrind --toggle-collect='*measuredCount*' sees this alone.
Q_NEVER_INLINE Counted measuredCount(tikora::Form1& form, int ticks)
{
    return countFor(form, ticks);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tikora::setUpApplication(app);
    int width = 1920, height = 1080, seconds = 10;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT] [SECONDS]\n", argv[0]);
        return 2;
    }
    if (argc > 2)
        seconds = std::atoi(argv[2]);

    tikora::Form1 form;
    form.setGeometry(0, 0, width, height);
    form.show();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();

    // Ticks arrive by hand, not from the timers.
    QMetaObject::invokeMethod(form.Controls().widget<QObject>("Comok"), "click");
    form.Controls().timer("Timer1")->setEnabled(false);
    form.Controls().timer("Timer2")->setEnabled(false);

    // Ten seconds first, so that every hundredths figure has been shown and laid out once;
    // then the count measured.
    countFor(form, 1000);
    const Counted counted = measuredCount(form, seconds * 100);
    std::printf("%d s of counting at %dx%d: %d hundredths ticks, %d frames, %d repaints\n", seconds, width, height,
                seconds * 100, counted.frames, counted.repaints);
    return 0;
}
