#pragma once

#include "Gdi.h"
#include "TickSchedule.h"

#include <windows.h>

#include <array>
#include <string>
#include <thread>

namespace tikora::forms {

// Monotonic time from QueryPerformanceCounter.
timing::TickSchedule::Duration now();

// Waits on a window's waitable timers in a thread of its own and posts `firstMessage + i` to
// the window when timer i is due. A posted message reaches the window in every message loop,
// the modal ones of message boxes and file dialogs included, and WM_TIMER's lateness (about
// 15 ms a tick under Wine) plays no part.
//
// The timers are high-resolution where Windows has them (10 1803 on). Elsewhere a plain
// waitable timer is due only at the system timer's tick, every 15.6 ms unless a program asks
// for more: while a periodic timer runs, the system timer is raised to 1 ms, and put back as
// soon as none runs.
class TimerThread {
public:
    using Duration = timing::TickSchedule::Duration;
    static constexpr int kTimers = 3;

    TimerThread(HWND target, UINT firstMessage);
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;
    ~TimerThread();

    // Zero when every timer and the thread were made; otherwise the Windows error code of what
    // failed, and nothing will ever be posted.
    DWORD error() const { return error_; }
    // Posted, with the Windows error code in wParam, the first time a timer cannot be armed.
    UINT failureMessage() const { return firstMessage_ + kTimers; }

    // Timer `index` due once, `delay` from now (at once for zero or less); false when Windows
    // refused, with GetLastError() telling why.
    bool arm(int index, Duration delay);
    void cancel(int index);
    void reportFailure(DWORD error);

    // Counted: the system timer runs fine while at least one holder wants it.
    void holdFineResolution(bool hold);

private:
    void run();

    HWND target_;
    UINT firstMessage_;
    DWORD error_ = 0;
    bool highResolution_ = false;
    bool failureReported_ = false;
    int fineHolders_ = 0;
    UINT finePeriod_ = 0;       // what timeBeginPeriod was given, while held
    Duration widestRounding_{}; // pretending build: the most a due time was put off while held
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

    Timer(TimerThread& thread, int index, Missed missed) : thread_(thread), index_(index), schedule_(missed) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    void setEnabled(bool enabled);
    bool enabled() const { return schedule_.enabled(); }
    // Stops an enabled timer keeping the time left to its next tick, or goes on with it.
    void setPaused(bool paused);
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

    TimerThread& thread_;
    int index_;
    timing::TickSchedule schedule_;
    bool holdsFineResolution_ = false;
};

// What the user is told when the timers cannot be made, or stop working, in Chinese.
std::string timerFailureText(DWORD error, bool atStart);

} // namespace tikora::forms
