#include "Timer.h"

#include <QPointer>

#include <chrono>

namespace tikora::forms {

using namespace std::chrono;

Timer::Timer(QObject* parent, Missed missed) : QObject(parent), schedule_(missed), trigger_(new QTimer(this))
{
    clock_.start();
    trigger_->setSingleShot(true);
    // The default coarse timer may be 5 % off per tick; precise keeps within a few ms.
    trigger_->setTimerType(Qt::PreciseTimer);
    connect(trigger_, &QTimer::timeout, this, &Timer::fire);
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

void Timer::setMissed(Missed missed)
{
    schedule_.setMissed(missed);
}

timing::TickSchedule::Duration Timer::now() const
{
    return nanoseconds(clock_.nsecsElapsed());
}

void Timer::arm()
{
    if (!schedule_.armed()) {
        trigger_->stop();
        return;
    }
    const auto wait = ceil<milliseconds>(schedule_.untilNext(now()));
    trigger_->start(wait);
}

void Timer::fire()
{
    const QPointer<Timer> alive(this);
    const unsigned generation = schedule_.generation();
    for (int due = schedule_.take(now()); due > 0; --due) {
        emit timer();
        // A handler may have stopped or restarted the timer, or closed its window.
        if (!alive || !schedule_.enabled() || schedule_.generation() != generation)
            return;
    }
    arm();
}

} // namespace tikora::forms
