#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QTimer;
class QWidget;

namespace tikora::forms {

// Paces what changes faster than a screen can show: a request raises `frame` at once if no
// frame went out within the last refresh period of the window's screen. Otherwise the frame
// waits for a later request that finds it due, or one period at most: a change is never on
// screen more than a frame late, frames are at least a period apart, a steady stream of
// requests is framed without wake-ups of its own, and nothing runs while nothing changes.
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
    std::chrono::nanoseconds lastFrame_{};
    bool framed_ = false; // whether any frame went out yet
};

} // namespace tikora::forms
