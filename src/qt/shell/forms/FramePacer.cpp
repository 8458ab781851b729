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
    if (trigger_->isActive())
        return;
    const nanoseconds wait = framed_ ? lastFrame_ + period() - nanoseconds(clock_.nsecsElapsed()) : nanoseconds(0);
    // Even an immediate frame waits for the events already queued, so that figures changed by
    // timers due together go out in one frame. Rounding up keeps frames a period apart.
    trigger_->start(wait > 0ns ? ceil<milliseconds>(wait) : 0ms);
}

void FramePacer::fire()
{
    lastFrame_ = nanoseconds(clock_.nsecsElapsed());
    framed_ = true;
    emit frame();
}

} // namespace tikora::forms
