#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QTimer;
class QWidget;

namespace tikora::forms {

// Paces what changes faster than a screen can show: a request raises `frame` at once if no
// frame went out within the last refresh period of the window's screen, and otherwise when
// that period ends. Requests made meanwhile share that one frame, so a figure on screen is
// never more than a frame behind, and nothing runs while nothing changes.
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
