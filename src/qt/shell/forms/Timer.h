#pragma once

#include "TickSchedule.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace tikora::forms {

// A window timer: while enabled it raises `timer` every interval, on the UI thread. Ticks stay
// on a fixed grid from the moment it was enabled, so lateness never adds up; ticks missed
// while the thread was held up are either all delivered at once or skipped, as chosen.
class Timer : public QObject {
    Q_OBJECT
public:
    using Missed = timing::TickSchedule::Missed;

    explicit Timer(QObject* parent, Missed missed = Missed::CatchUp);

    void setEnabled(bool enabled);
    bool isEnabled() const { return schedule_.enabled(); }
    // Stops an enabled timer keeping the time left to its next tick, or goes on with it.
    void setPaused(bool paused);
    bool isPaused() const { return schedule_.paused(); }

    // Milliseconds; 0 never ticks. Changing it restarts an enabled timer.
    void setInterval(int milliseconds);
    int interval() const;

    void setMissed(Missed missed);

signals:
    void timer();

private:
    void fire();
    void arm();
    timing::TickSchedule::Duration now() const;

    timing::TickSchedule schedule_;
    QElapsedTimer clock_;
    QTimer* trigger_;
};

} // namespace tikora::forms
