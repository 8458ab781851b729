#pragma once

#include "FrameSchedule.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QTimer;
class QWidget;

namespace tikora::forms {

// Paces what changes faster than a screen can show, to the refresh rate of the window's
// screen: a request raises `frame` once the events already queued are handled if a frame is
// due, else it waits for a later request that finds one due (see timing::FrameSchedule). A
// steady stream of requests is framed without wake-ups of its own, and nothing runs while
// nothing changes.
class FramePacer : public QObject {
    Q_OBJECT
public:
    explicit FramePacer(QWidget* window);

    void request();
    bool isPending() const;
    // One refresh of the window's screen; 60 Hz where the screen does not say.
    std::chrono::nanoseconds period() const;

signals:
    void frame();

private:
    void fire();

    QWidget* window_;
    QTimer* trigger_;
    QElapsedTimer clock_;
    timing::FrameSchedule schedule_;
};

} // namespace tikora::forms
