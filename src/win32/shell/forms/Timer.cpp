#include "Timer.h"

#include "OldWindows.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

namespace tikora::forms {

using timing::TickSchedule;
using namespace std::chrono;

namespace {

// Missing from older SDK headers.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

// The system timer's tick when no program has raised it, as Windows 7 to 11 have it.
constexpr TickSchedule::Duration kDefaultSystemTick = microseconds(15625);
constexpr TickSchedule::Duration kFineSystemTick = milliseconds(1);

// A waitable timer, high-resolution when `highResolution` is still true on the way in and
// Windows has it; the flag tells on the way out. Null, with the last error set, when none
// can be made.
HANDLE createWaitableTimer(bool& highResolution)
{
    if constexpr (kPretendOldWindows) {
        highResolution = false;
        if (std::getenv("TIKORA_TEST_NO_TIMERS")) {
            SetLastError(ERROR_NO_SYSTEM_RESOURCES);
            return nullptr;
        }
    }
    // A high-resolution timer is due within a fraction of a millisecond; Windows before 10
    // 1803 (and Wine) refuse the flag.
    if (highResolution) {
        if (HANDLE timer =
                CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
            return timer;
        highResolution = false;
    }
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

TimerThread::TimerThread(HWND target, UINT firstMessage)
    : target_(target)
    , firstMessage_(firstMessage)
    , stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (!stop_) {
        error_ = GetLastError();
        return;
    }
    highResolution_ = true;
    for (Handle& timer : timers_) {
        timer.reset(createWaitableTimer(highResolution_));
        if (!timer) {
            error_ = GetLastError();
            return;
        }
    }
    traceForTests("waitable timers: %s", highResolution_ ? "high resolution" : "plain");
    try {
        thread_ = std::thread(&TimerThread::run, this);
    } catch (const std::system_error&) {
        error_ = ERROR_NOT_ENOUGH_MEMORY;
    }
}

TimerThread::~TimerThread()
{
    if (thread_.joinable()) {
        SetEvent(stop_.get());
        thread_.join();
    }
    if (fineHolders_ > 0) {
        fineHolders_ = 1;
        holdFineResolution(false);
    }
}

void TimerThread::run()
{
    // It only waits and posts, so it may as well be first in line when a deadline comes.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    std::array<HANDLE, kTimers + 1> handles{stop_.get()};
    for (int i = 0; i < kTimers; ++i)
        handles[size_t(i) + 1] = timers_[size_t(i)].get();
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0)
            return;
        if (woken == WAIT_FAILED) {
            PostMessageW(target_, failureMessage(), GetLastError(), 0);
            return;
        }
        const DWORD index = woken - WAIT_OBJECT_0 - 1;
        if (index < DWORD(kTimers))
            PostMessageW(target_, firstMessage_ + index, 0, 0);
    }
}

bool TimerThread::arm(int index, Duration delay)
{
    HANDLE timer = timers_[size_t(index)].get();
    if (!timer || error_) {
        SetLastError(error_ ? error_ : ERROR_INVALID_HANDLE);
        return false;
    }
    if constexpr (kPretendOldWindows) {
        // A plain timer comes due at the first tick of the system timer after its time.
        const Duration tick = fineHolders_ > 0 ? kFineSystemTick : kDefaultSystemTick;
        const Duration at = now() + std::max(Duration::zero(), delay);
        const Duration rounded = (at + tick - Duration(1)) / tick * tick;
        if (fineHolders_ > 0)
            widestRounding_ = std::max(widestRounding_, rounded - at);
        delay = rounded - now();
    }
    // Relative due times are negative, in 100 ns units.
    const LONGLONG units = std::max<LONGLONG>(1, (delay.count() + 99) / 100);
    LARGE_INTEGER due;
    due.QuadPart = -units;
    return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != FALSE;
}

void TimerThread::cancel(int index)
{
    if (HANDLE timer = timers_[size_t(index)].get())
        CancelWaitableTimer(timer);
}

void TimerThread::reportFailure(DWORD error)
{
    if (failureReported_)
        return;
    failureReported_ = true;
    PostMessageW(target_, failureMessage(), error, 0);
}

void TimerThread::holdFineResolution(bool hold)
{
    if (highResolution_)
        return;
    // The tests' way to see the coarse tick that the fine resolution avoids.
    if (kPretendOldWindows && std::getenv("TIKORA_TEST_COARSE_TIMER"))
        return;
    if (hold) {
        if (fineHolders_++ > 0)
            return;
        TIMECAPS caps{};
        finePeriod_ = timeGetDevCaps(&caps, sizeof(caps)) == MMSYSERR_NOERROR ? std::max<UINT>(1, caps.wPeriodMin) : 1;
        if (timeBeginPeriod(finePeriod_) != TIMERR_NOERROR)
            finePeriod_ = 0;
        traceForTests("system timer raised to %u ms", finePeriod_);
    } else {
        if (fineHolders_ == 0 || --fineHolders_ > 0)
            return;
        if (finePeriod_ != 0)
            timeEndPeriod(finePeriod_);
        traceForTests("due times put off by at most %lld us while raised",
                      static_cast<long long>(duration_cast<microseconds>(widestRounding_).count()));
        widestRounding_ = {};
        traceForTests("system timer back to its default");
        finePeriod_ = 0;
    }
}

Timer::~Timer()
{
    if (holdsFineResolution_)
        thread_.holdFineResolution(false);
}

void Timer::setEnabled(bool enabled)
{
    schedule_.setEnabled(enabled, now());
    arm();
}

void Timer::setPaused(bool paused)
{
    if (paused)
        schedule_.pause(now());
    else
        schedule_.resume(now());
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
    const bool running = schedule_.armed();
    if (running != holdsFineResolution_) {
        thread_.holdFineResolution(running);
        holdsFineResolution_ = running;
    }
    if (!running) {
        thread_.cancel(index_);
        return;
    }
    // Never a silently frozen clock: the window hears of it.
    if (!thread_.arm(index_, schedule_.untilNext(now())))
        thread_.reportFailure(GetLastError());
}

std::string timerFailureText(DWORD error, bool atStart)
{
    const std::string code = std::to_string(error);
    if (atStart)
        return "无法创建计时器（Windows 错误 " + code + "），倒计时无法运行。请关闭一些程序后再打开本程序。";
    return "计时器出错（Windows 错误 " + code + "），倒计时已停止。请重新打开本程序。";
}

} // namespace tikora::forms
