// How far the window timers stray from where their ticks belong.
//
//   bench_timer_drift [N=30] [--concurrent] [--fast-seconds S=5] [--stall MS]
//
// The one-second clock runs the program's own grid timer (tikora::forms::Timer) for N ticks
// and, for comparison, a plain repeating QTimer of the default coarse type. For each tick k the
// drift is the time since the timer was enabled minus k x 1000 ms: the grid timer keeps it at a
// few milliseconds whatever happens, a plain timer lets it add up. The hundredths timer
// (10 ms, a late tick skipped) is then counted over a few seconds: ticks delivered per second.
//
// --concurrent runs all of them at once in the one event loop (they are independent timers),
// which takes N seconds instead of about 2N + S.
// --stall MS blocks the event loop for MS milliseconds right after the third one-second tick, as
// a slow handler or a modal box would, to show what each timer does with the seconds it missed.

#include "Timer.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tikora::forms::Timer;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Options {
    int ticks = 30;
    bool concurrent = false;
    double fastSeconds = 5;
    int stallMs = 0;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--concurrent") == 0) {
            options.concurrent = true;
        } else if (std::strcmp(arg, "--fast-seconds") == 0 && i + 1 < argc) {
            options.fastSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(arg, "--stall") == 0 && i + 1 < argc) {
            options.stallMs = std::atoi(argv[++i]);
        } else if (arg[0] != '-' && std::atoi(arg) > 0) {
            options.ticks = std::atoi(arg);
        } else {
            return false;
        }
    }
    return options.ticks > 0 && options.fastSeconds > 0 && options.stallMs >= 0;
}

// Arrival times of a one-second timer's ticks, in ms since it was enabled.
struct SecondTicks {
    const char* name = "";
    int wanted = 0;
    Clock::time_point start;
    std::vector<double> arrivals;
    std::function<void()> stop;

    bool done() const { return int(arrivals.size()) >= wanted; }

    // Returns true when this was the last tick wanted.
    bool record()
    {
        if (done())
            return false;
        arrivals.push_back(msSince(start));
        if (done()) {
            stop();
            return true;
        }
        return false;
    }

    double drift(size_t index) const { return arrivals[index] - 1000.0 * double(index + 1); }
};

// Deliveries of a 10 ms timer over a fixed time.
struct FastTicks {
    const char* name = "";
    Clock::time_point start;
    std::vector<double> arrivals;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printDriftTable(const std::vector<const SecondTicks*>& runs)
{
    std::printf("\n  tick");
    for (const SecondTicks* run : runs)
        std::printf("  %16s", run->name);
    std::printf("\n");
    size_t count = 0;
    for (const SecondTicks* run : runs)
        count = std::max(count, run->arrivals.size());
    for (size_t i = 0; i < count; ++i) {
        const size_t k = i + 1;
        const bool shown = k <= 3 || k % 5 == 0 || k == count;
        if (!shown)
            continue;
        std::printf("  %4zu", k);
        for (const SecondTicks* run : runs) {
            if (i < run->arrivals.size())
                std::printf("  %+13.2f ms", run->drift(i));
            else
                std::printf("  %16s", "-");
        }
        std::printf("\n");
    }
}

void printDriftSummary(const SecondTicks& run)
{
    if (run.arrivals.empty()) {
        std::printf("  %-22s no tick\n", run.name);
        return;
    }
    double worst = 0;
    double sum = 0;
    double minGap = 1e300;
    double maxGap = 0;
    for (size_t i = 0; i < run.arrivals.size(); ++i) {
        const double d = run.drift(i);
        if (std::fabs(d) > std::fabs(worst))
            worst = d;
        sum += d;
        const double gap = run.arrivals[i] - (i ? run.arrivals[i - 1] : 0.0);
        minGap = std::min(minGap, gap);
        maxGap = std::max(maxGap, gap);
    }
    const size_t n = run.arrivals.size();
    std::printf("  %-22s %3zu ticks  worst %+9.2f ms  final %+9.2f ms  mean %+9.2f ms"
                "  (gaps %.1f..%.1f ms)\n",
                run.name, n, worst, run.drift(n - 1), sum / double(n), minGap, maxGap);
}

void printFastSummary(const FastTicks& run, double seconds, double intervalMs)
{
    const std::vector<double>& a = run.arrivals;
    std::vector<double> gaps;
    for (size_t i = 1; i < a.size(); ++i)
        gaps.push_back(a[i] - a[i - 1]);
    const double gridSlots = seconds * 1000.0 / intervalMs;
    std::printf("  %-22s %5zu ticks in %.1f s = %6.1f ticks/s (of %.0f)  missing %4.0f", run.name, a.size(), seconds,
                double(a.size()) / seconds, 1000.0 / intervalMs, std::max(0.0, gridSlots - double(a.size())));
    if (!gaps.empty()) {
        std::printf("  gaps min %.2f / median %.2f / max %.2f ms", *std::min_element(gaps.begin(), gaps.end()),
                    median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [N=30] [--concurrent] [--fast-seconds S] [--stall MS]\n", argv[0]);
        return 2;
    }
    // Timers need an event loop only: no display.
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::printf("one-second timers, %d ticks each, %s", options.ticks,
                options.concurrent ? "all timers at once" : "one after another");
    if (options.stallMs)
        std::printf(", event loop blocked %d ms after tick 3", options.stallMs);
    std::printf("\n");

    // The program's grid timer.
    Timer grid(&app, Timer::Missed::CatchUp);
    grid.setInterval(1000);
    SecondTicks gridRun{"grid Timer", options.ticks, {}, {}, [&grid] { grid.setEnabled(false); }};

    // What a plain Qt timer does with the same job.
    QTimer coarse;
    coarse.setInterval(1000);
    SecondTicks coarseRun{"QTimer (coarse)", options.ticks, {}, {}, [&coarse] { coarse.stop(); }};

    // The hundredths: the program's 10 ms grid timer with late ticks skipped, next to a plain
    // repeating 10 ms QTimer.
    Timer fast(&app, Timer::Missed::Skip);
    fast.setInterval(10);
    FastTicks fastRun{"grid Timer 10 ms skip", {}, {}};
    QTimer plainFast;
    plainFast.setInterval(10);
    FastTicks plainFastRun{"QTimer 10 ms", {}, {}};
    QTimer fastEnd;
    fastEnd.setSingleShot(true);
    fastEnd.setTimerType(Qt::PreciseTimer);

    // Each one-second run is held up once; run together, they share the one hold-up.
    auto maybeStall = [&](const SecondTicks& run, bool& stalled) {
        if (options.stallMs && !stalled && run.arrivals.size() == 3) {
            stalled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(options.stallMs));
        }
    };
    bool gridStalled = false;
    bool coarseStalled = false;

    // Steps, each started when the one before has finished (all at once when concurrent).
    std::vector<std::function<void()>> steps;
    int running = 0;
    auto finished = [&] {
        if (--running > 0)
            return;
        if (steps.empty()) {
            QCoreApplication::quit();
            return;
        }
        const auto next = steps.front();
        steps.erase(steps.begin());
        next();
    };

    QObject::connect(&grid, &Timer::timer, &app, [&] {
        const bool last = gridRun.record();
        maybeStall(gridRun, gridStalled);
        if (last)
            finished();
    });
    QObject::connect(&coarse, &QTimer::timeout, &app, [&] {
        const bool last = coarseRun.record();
        if (!options.concurrent)
            maybeStall(coarseRun, coarseStalled);
        if (last)
            finished();
    });
    QObject::connect(&fast, &Timer::timer, &app, [&] { fastRun.arrivals.push_back(msSince(fastRun.start)); });
    QObject::connect(&plainFast, &QTimer::timeout, &app,
                     [&] { plainFastRun.arrivals.push_back(msSince(plainFastRun.start)); });
    QObject::connect(&fastEnd, &QTimer::timeout, &app, [&] {
        fast.setEnabled(false);
        plainFast.stop();
        finished();
    });

    auto startGrid = [&] {
        ++running;
        gridRun.start = Clock::now();
        grid.setEnabled(true);
    };
    auto startCoarse = [&] {
        ++running;
        coarseRun.start = Clock::now();
        coarse.start();
    };
    auto startFast = [&] {
        ++running;
        fastRun.start = Clock::now();
        fast.setEnabled(true);
        plainFastRun.start = Clock::now();
        plainFast.start();
        fastEnd.start(int(options.fastSeconds * 1000));
    };

    if (options.concurrent) {
        steps.push_back([&] {
            startGrid();
            startCoarse();
            startFast();
        });
    } else {
        steps.push_back(startGrid);
        steps.push_back(startCoarse);
        steps.push_back(startFast);
    }
    ++running;
    QTimer::singleShot(0, &app, finished);
    QCoreApplication::exec();

    printDriftTable({&gridRun, &coarseRun});
    std::printf("\ndrift = arrival - k x 1000 ms since enabling\n");
    printDriftSummary(gridRun);
    printDriftSummary(coarseRun);
    std::printf("\nhundredths timer over %.1f s%s\n", options.fastSeconds,
                options.concurrent ? " (with the one-second timers running)" : "");
    printFastSummary(fastRun, options.fastSeconds, 10);
    printFastSummary(plainFastRun, options.fastSeconds, 10);
    return 0;
}
