#include "Timer.h"

#include <chrono>

namespace tikora::forms {

using timing::TickSchedule;
using namespace std::chrono;

namespace {

// Missing from older SDK headers.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

HANDLE createWaitableTimer()
{
    // A high-resolution timer is due within a fraction of a millisecond; Windows before 10
    // 1803 (and Wine) refuse the flag, and their plain timer is the next best thing.
    if (HANDLE timer =
            CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
        return timer;
    return CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

} // namespace

TickSchedule::Duration now()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Split so that the product cannot overflow however long the machine has been up.
    const LONGLONG seconds = counter.QuadPart / frequency;
    const LONGLONG rest = counter.QuadPart % frequency;
    return TickSchedule::Duration(seconds * 1'000'000'000LL + rest * 1'000'000'000LL / frequency);
}

void armOnce(HANDLE waitable, TickSchedule::Duration delay)
{
    // Relative due times are negative, in 100 ns units.
    const LONGLONG units = std::max<LONGLONG>(1, (delay.count() + 99) / 100);
    LARGE_INTEGER due;
    due.QuadPart = -units;
    SetWaitableTimer(waitable, &due, 0, nullptr, nullptr, FALSE);
}

TimerThread::TimerThread(HWND target, UINT firstMessage) : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    for (Handle& timer : timers_)
        timer.reset(createWaitableTimer());
    thread_ = std::thread(&TimerThread::run, this, target, firstMessage);
}

TimerThread::~TimerThread()
{
    SetEvent(stop_.get());
    thread_.join();
}

void TimerThread::run(HWND target, UINT firstMessage)
{
    // It only waits and posts, so it may as well be first in line when a deadline comes.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    std::array<HANDLE, kTimers + 1> handles{stop_.get()};
    for (int i = 0; i < kTimers; ++i)
        handles[size_t(i) + 1] = timers_[size_t(i)].get();
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED)
            return;
        const DWORD index = woken - WAIT_OBJECT_0 - 1;
        if (index < DWORD(kTimers))
            PostMessageW(target, firstMessage + index, 0, 0);
    }
}

void Timer::setEnabled(bool enabled)
{
    schedule_.setEnabled(enabled, now());
    arm();
}

void Timer::setInterval(int milliseconds)
{
    schedule_.setIntervalMs(milliseconds, now());
    arm();
}

int Timer::interval() const
{
    return schedule_.intervalMs();
}

void Timer::arm()
{
    if (!schedule_.armed()) {
        CancelWaitableTimer(waitable_);
        return;
    }
    armOnce(waitable_, schedule_.untilNext(now()));
}

} // namespace tikora::forms
