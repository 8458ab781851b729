#include "FramePacer.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tikora::forms {

using namespace std::chrono;

FramePacer::FramePacer(QWidget* window)
    : QObject(window)
    , window_(window)
    , trigger_(new QTimer(this))
    , schedule_(period())
{
    clock_.start();
    trigger_->setSingleShot(true);
    trigger_->setTimerType(Qt::PreciseTimer);
    connect(trigger_, &QTimer::timeout, this, &FramePacer::fire);
}

nanoseconds FramePacer::period() const
{
    const QScreen* display = window_->screen();
    const qreal rate = display ? display->refreshRate() : 0;
    return duration_cast<nanoseconds>(duration<double>(1.0 / (rate >= 1 ? rate : 60.0)));
}

bool FramePacer::isPending() const
{
    return trigger_->isActive();
}

void FramePacer::request()
{
    const nanoseconds now(clock_.nsecsElapsed());
    schedule_.setPeriod(period());
    const nanoseconds due = schedule_.request(now);
    if (due <= now) {
        // It goes out once the events already queued are handled, so that figures changed by
        // timers due together share it.
        if (!trigger_->isActive() || trigger_->remainingTime() > 0)
            trigger_->start(0ms);
        return;
    }
    // Every request until the next frame finds the same time; the first one sets it.
    if (!trigger_->isActive())
        trigger_->start(ceil<milliseconds>(due - now));
}

void FramePacer::fire()
{
    schedule_.framed(nanoseconds(clock_.nsecsElapsed()));
    emit frame();
}

} // namespace tikora::forms
