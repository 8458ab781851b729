#pragma once

#include <QObject>
#include <QString>

namespace tikora::forms {

// Keeps the screen saver and display blanking away while held, through the desktop's
// screen-saver service on the session bus. Without such a service it does nothing.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    // The service is told which program holds it off, and why.
    ScreenSaverInhibitor(QObject* parent, const QString& application, const QString& reason);
    ~ScreenSaverInhibitor() override;

    void setHeld(bool held);
    bool isHeld() const { return held_; }

private:
    void release();
    static void uninhibit(uint cookie);

    const QString application_;
    const QString reason_;
    bool held_ = false;
    // Cookie of the inhibition the service granted; 0 while none is in force.
    uint cookie_ = 0;
    // Counts requests so that a late answer to an outdated one is released at once.
    unsigned request_ = 0;
};

} // namespace tikora::forms
