#pragma once

#include <QObject>

namespace tikora::forms {

// Keeps the screen saver and display blanking away while held, through the desktop's
// screen-saver service on the session bus. Without such a service it does nothing.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit ScreenSaverInhibitor(QObject* parent);
    ~ScreenSaverInhibitor() override;

    void setHeld(bool held);
    bool isHeld() const { return held_; }

private:
    void release();
    static void uninhibit(uint cookie);

    bool held_ = false;
    // Cookie of the inhibition the service granted; 0 while none is in force.
    uint cookie_ = 0;
    // Counts requests so that a late answer to an outdated one is released at once.
    unsigned request_ = 0;
};

} // namespace tikora::forms
