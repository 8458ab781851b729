#pragma once

#include "Controls.h"
#include "Countdown.h"
#include "CountdownSpeech.h"
#include "MainMenu.h"
#include "PictureLoader.h"
#include "ProportionalLayout.h"
#include "RememberedSettings.h"

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QShortcut;
class QTimer;

namespace tikora {

class MainWindowMenu;

namespace forms {
class FramePacer;
class ImageBox;
class Notifier;
class Label;
class ScreenSaverInhibitor;
} // namespace forms

// The main window: the countdown figures over a background picture, a title line, Start and
// the settings button. Every control keeps its relative place and size when it is resized.
class Form1 : public QWidget, private countdown::CountdownView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The controls the settings dialog writes to.
    forms::Label& Labbt() const { return *labbt_; }
    forms::ImageBox& Image1() const { return *image1_; }

    // The size, in device pixels, the background picture would have with the window filling
    // its screen: pictures are decoded for that, not for the current size.
    QSize pictureDisplaySize() const;

    // Replaces the background with the picture at `path`, decoded for the screen on a worker
    // thread while the figures keep running; a load still under way is dropped. An empty path
    // clears the background at once. When a picture cannot be used, the user is told why and
    // the background stays as it was. backgroundLoaded reports the outcome either way.
    void loadBackground(const QString& path);
    bool isLoadingBackground() const { return pendingPicture_ != nullptr; }

    using PictureLoaderFunction = std::function<forms::LoadedPicture(const QString&, QSize, const forms::LoadControl&)>;
    // What loads the pictures, and how long one may take: for tests.
    void setPictureLoader(PictureLoaderFunction loader) { pictureLoader_ = std::move(loader); }
    void setPictureTimeLimit(std::chrono::milliseconds limit) { pictureTimeLimit_ = limit; }

    // Restores what `store` keeps, if anything, and from then on saves there while remembering
    // is on. Before the window is shown; without it the menu cannot turn remembering on.
    void rememberWith(settings::Store& store);

    // The title line as the settings dialog's OK sets it: the text at 50 points.
    void setTitle(const QString& text);

    bool isAlwaysOnTop() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

    // Test builds: every fresh count starts from these counters.
    void setTrialCount(countdown::FreshCount start) { countdown_.setTrialCount(start); }

    MainWindowMenu& menu() const { return *menu_; }
    const forms::ControlCollection& Controls() const { return controls_; }
    const countdown::Countdown& countdown() const { return countdown_; }
    const std::vector<layout::LayoutRatio>& layoutRatios() const { return ratios; }

signals:
    // `reason` is empty when the picture was applied.
    void backgroundLoaded(const QString& path, const QString& reason);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Form_Load();
    void Form_Resize();
    void Comok_Click();
    void Comgjsz_Click();
    void Timer1_Timer();
    void Timer2_Timer();
    void RecordLayout();

    // The menu, around the design.
    void Menu_Click(const main_menu::MenuItem& item);
    void popUpMenu(const QPoint& globalPosition);
    void restart();
    void chooseLength(int minutes);
    void chooseCustomLength();
    void setAlwaysOnTop(bool on);
    void setRemembering(bool on);
    // The caption (marked while paused) and the menu's items as things are now.
    void showState();
    // Saves the settings if remembering is on and they changed.
    void rememberChange();
    // A warning box over the window, or over its dialog while one is open. An empty message
    // from the core means all went well: nothing shows.
    void warn(const std::string& message);
    void warn(const QString& message);

    // Tells a screen reader what changed on the count, as the announcer decides.
    void followCount();
    void speakDue();
    void toggleFullScreen();
    void pictureLoaded(const QString& path, const forms::LoadedPicture& loaded);
    void dropPendingPicture();
    void setBusy(bool busy);
    forms::Label* label(countdown::Label label) const;
    forms::Timer* timer(countdown::Timer timer) const;

    // What the countdown drives.
    void setCaption(countdown::Label label, std::string_view text) override;
    void setTimerEnabled(countdown::Timer timer, bool enabled) override;
    void setTimerInterval(countdown::Timer timer, int milliseconds) override;
    void setTimerPaused(countdown::Timer timer, bool paused) override;
    void showInformation(std::string_view text) override;

    forms::ControlCollection controls_;
    forms::Label* labbt_ = nullptr;
    forms::Label* labfen_ = nullptr;
    forms::Label* labmiao_ = nullptr;
    forms::Label* labhm_ = nullptr;
    forms::ImageBox* image1_ = nullptr;
    forms::Timer* timer1_ = nullptr;
    forms::Timer* timer2_ = nullptr;
    forms::FramePacer* figureFrames_ = nullptr;
    QShortcut* leaveFullScreen_ = nullptr;
    MainWindowMenu* menu_ = nullptr;
    forms::ScreenSaverInhibitor* screenSaver_ = nullptr;

    countdown::Countdown countdown_{*this};
    speech::Announcer announcer_;
    forms::Notifier* notifier_ = nullptr;
    QTimer* speechDue_ = nullptr;
    QMetaObject::Connection focusFollowed_;
    std::vector<layout::LayoutRatio> ratios;
    std::unique_ptr<settings::Keeper> keeper_;
    // The settings as they are now, whether or not they are remembered.
    settings::Remembered remembered_;
    // The remembered picture while it loads at start.
    QString restoringPicture_;
    // What leaving full screen goes back to.
    Qt::WindowStates stateBeforeFullScreen_;
    QRect geometryBeforeFullScreen_;

    QFutureWatcher<forms::LoadedPicture>* pendingPicture_ = nullptr;
    std::shared_ptr<std::atomic<bool>> pendingCancelled_;
    PictureLoaderFunction pictureLoader_ = [](const QString& path, QSize size, const forms::LoadControl& control) {
        return forms::LoadPicture(path, size, control);
    };
    std::chrono::milliseconds pictureTimeLimit_{pictures::kDecodeTimeLimitMs};
    bool busy_ = false;
};

} // namespace tikora
