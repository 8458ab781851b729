#pragma once

#include "Gdi.h"
#include "TickSchedule.h"

#include <windows.h>

#include <array>
#include <thread>

namespace tikora::forms {

// Monotonic time from QueryPerformanceCounter.
timing::TickSchedule::Duration now();

// Waits on a window's waitable timers in a thread of its own and posts `firstMessage + i` to
// the window when timer i is due. A posted message reaches the window in every message loop,
// the modal ones of message boxes and file dialogs included, and WM_TIMER's lateness (about
// 15 ms a tick under Wine) plays no part.
class TimerThread {
public:
    static constexpr int kTimers = 3;

    TimerThread(HWND target, UINT firstMessage);
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;
    ~TimerThread();

    HANDLE timer(int index) const { return timers_[size_t(index)].get(); }

private:
    void run(HWND target, UINT firstMessage);

    Handle stop_;
    std::array<Handle, kTimers> timers_;
    std::thread thread_;
};

// A window timer on a deadline grid: the k-th tick is due k intervals after it was enabled.
// Its waitable timer is armed for the next deadline only; the window passes on the message
// the thread posts to `deliver`.
class Timer {
public:
    using Missed = timing::TickSchedule::Missed;

    Timer(HANDLE waitable, Missed missed) : waitable_(waitable), schedule_(missed) {}

    void setEnabled(bool enabled);
    bool enabled() const { return schedule_.enabled(); }
    void setInterval(int milliseconds);
    int interval() const;

    // Calls `tick` once per due tick; stops early when a tick disabled or restarted the timer.
    template <typename Tick> void deliver(Tick&& tick)
    {
        const unsigned generation = schedule_.generation();
        for (int due = schedule_.take(now()); due > 0; --due) {
            tick();
            if (!schedule_.enabled() || schedule_.generation() != generation)
                return;
        }
        arm();
    }

private:
    void arm();

    HANDLE waitable_;
    timing::TickSchedule schedule_;
};

// Arms a waitable timer once, `delay` from now (at once for zero or less).
void armOnce(HANDLE waitable, timing::TickSchedule::Duration delay);

} // namespace tikora::forms
