#include "FramePacer.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tikora::forms {

using namespace std::chrono;

FramePacer::FramePacer(QWidget* window) : QObject(window), window_(window), trigger_(new QTimer(this))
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
    if (framed_ && now < lastFrame_ + period()) {
        // Too soon after the last frame. A later request may find the frame due and send it
        // without a wake-up of its own; else it goes out a refresh after this first change.
        // Rounding up keeps frames a period apart.
        if (!trigger_->isActive())
            trigger_->start(ceil<milliseconds>(period()));
        return;
    }
    // Due: it goes out once the events already queued are handled, so that figures changed by
    // timers due together share it.
    if (!trigger_->isActive() || trigger_->remainingTime() > 0)
        trigger_->start(0ms);
}

void FramePacer::fire()
{
    lastFrame_ = nanoseconds(clock_.nsecsElapsed());
    framed_ = true;
    emit frame();
}

} // namespace tikora::forms
