#include "Form1.h"

#include "Accessibility.h"
#include "CommandButton.h"
#include "Dialogs.h"
#include "Form1Description.h"
#include "Form2.h"
#include "Form2Description.h"
#include "FramePacer.h"
#include "Identity.h"
#include "ImageBox.h"
#include "Label.h"
#include "MainWindowMenu.h"
#include "ScreenSaver.h"
#include "Timer.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent>

namespace tikora {

using countdown::Label;
using countdown::Timer;

namespace {

constexpr std::chrono::milliseconds kPictureGrace{1000};

layout::Size clientSize(const QWidget& form)
{
    return {form.width(), form.height()};
}

} // namespace

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    controls_ = forms::buildForm(*this, form1::kForm);
    labbt_ = controls_.widget<forms::Label>("Labbt");
    labfen_ = controls_.widget<forms::Label>("Labfen");
    labmiao_ = controls_.widget<forms::Label>("Labmiao");
    labhm_ = controls_.widget<forms::Label>("Labhm");
    image1_ = controls_.widget<forms::ImageBox>("Image1");
    timer1_ = controls_.timer("Timer1");
    timer2_ = controls_.timer("Timer2");
    for (const Timer which : {Timer::Timer1, Timer::Timer2})
        timer(which)->setMissed(countdown::missedTicks(which));
    // A hundred changes a second would drown a screen reader; the figure can still be read.
    labhm_->setAnnounced(false);
    image1_->setAccessibleName(QStringLiteral("背景图片"));
    image1_->setAccessibleDescription(QStringLiteral("倒计时数字后面的背景图片"));

    // Where the focus is in this window, a screen reader's "where am I" tells the state of the
    // count and the time left.
    for (const char* name : {"Comok", "Comgjsz"})
        controls_.widget<forms::CommandButton>(name)->setDescriptionSource(
            [this] { return forms::toQString(speech::describe(speech::progressOf(countdown_))); });
    notifier_ = new forms::Notifier(*this);
    speechDue_ = new QTimer(this);
    speechDue_->setSingleShot(true);
    connect(speechDue_, &QTimer::timeout, this, &Form1::speakDue);
    // A text waits for the focus to come back to the program, as it does when a dialog closes.
    focusFollowed_ = connect(qApp, &QApplication::focusChanged, speechDue_, [this] { speechDue_->start(0); });
    connect(labbt_, &forms::Label::textChanged, this, [this](const QString& title) {
        announcer_.titleChanged(title.toStdString());
        speechDue_->start(0);
    });

    connect(controls_.widget<QPushButton>("Comok"), &QPushButton::clicked, this, &Form1::Comok_Click);
    connect(controls_.widget<QPushButton>("Comgjsz"), &QPushButton::clicked, this, &Form1::Comgjsz_Click);
    connect(timer1_, &forms::Timer::timer, this, &Form1::Timer1_Timer);
    connect(timer2_, &forms::Timer::timer, this, &Form1::Timer2_Timer);
    // The figures change every 10 ms, faster than a screen shows: they go out together, once
    // per refresh at most.
    figureFrames_ = new forms::FramePacer(this);

    screenSaver_ = new forms::ScreenSaverInhibitor(this, forms::toQString(kExecutableName),
                                                   QString::fromUtf8(form1::kKeepAwakeReason));

    // F11 is the menu's full-screen item; every item's shortcut works with the menu closed.
    menu_ = new MainWindowMenu(*this);
    connect(menu_, &MainWindowMenu::triggered, this, &Form1::Menu_Click);
    // The menu from the keyboard, where the Menu key is missing: Shift+F10, as elsewhere.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        const QWidget* focused = focusWidget() ? focusWidget() : this;
        popUpMenu(focused->mapToGlobal(focused->rect().center()));
    });
    // Esc is taken only while it has something to do.
    leaveFullScreen_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QShortcut::activated, this, &Form1::toggleFullScreen);

    Form_Load();
    if (QWidget* first = controls_.firstInTabOrder())
        first->setFocus();
    showState();
}

Form1::~Form1()
{
    // Hiding the window on its way out moves the focus, after this part of it is gone.
    disconnect(focusFollowed_);
    // The worker holds nothing of this window; stopping it only saves the rest of its work.
    if (pendingPicture_) {
        pendingCancelled_->store(true);
        pendingPicture_->disconnect(this);
        pendingPicture_->waitForFinished();
    }
    setBusy(false);
}

void Form1::Form_Load()
{
    for (forms::Label* clock : {labfen_, labmiao_, labhm_}) {
        QFont font = clock->font();
        font.setPointSizeF(form1::kClockFontPoints);
        clock->setFont(font);
        clock->setFramePacer(figureFrames_);
        clock->setBackdrop(image1_);
    }
    countdown_.Form_Load();
    announcer_.progressed(speech::progressOf(countdown_));
    RecordLayout();
}

void Form1::RecordLayout()
{
    std::vector<layout::Placement> placements;
    placements.reserve(size_t(controls_.count()));
    for (const forms::Control& control : controls_)
        placements.push_back(forms::placementOf(control));
    ratios = layout::recordLayout(placements, clientSize(*this));
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form1::Form_Resize()
{
    const std::vector<std::optional<layout::Rect>> rects = layout::resizeLayout(ratios, clientSize(*this));
    // Nothing is recorded before Load.
    for (size_t i = 0; i < rects.size(); ++i) {
        QWidget* widget = controls_[int(i)].widget;
        if (widget && rects[i])
            widget->setGeometry(forms::toQRect(*rects[i]));
    }
}

QSize Form1::pictureDisplaySize() const
{
    const QScreen* display = screen();
    const QSize screenSize = display ? display->geometry().size() : size();
    const qreal ratio = display ? display->devicePixelRatio() : 1.0;
    const auto r =
        layout::placeControl(ratios[size_t(controls_.indexOf("Image1"))], {screenSize.width(), screenSize.height()});
    if (!r)
        return image1_->size() * ratio;
    return QSize(r->width, r->height) * ratio;
}

void Form1::loadBackground(const QString& path)
{
    dropPendingPicture();
    if (path.isEmpty()) {
        // The file dialog was cancelled: no background picture.
        image1_->setPicture(QImage());
        remembered_.picture = std::string();
        rememberChange();
        emit backgroundLoaded(path, QString());
        return;
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    forms::LoadControl control;
    control.timeLimit = pictureTimeLimit_;
    control.cancelled = cancelled.get();
    auto* watcher = new QFutureWatcher<forms::LoadedPicture>(this);
    connect(watcher, &QFutureWatcher<forms::LoadedPicture>::finished, this, [this, watcher, path] {
        const forms::LoadedPicture loaded = watcher->result();
        pendingPicture_ = nullptr;
        pendingCancelled_.reset();
        watcher->deleteLater();
        pictureLoaded(path, loaded);
    });
    // The worker stops itself at the limit when it next reads the file; a decoder busy without
    // reading is given up here a little later, and left to finish unseen.
    auto* limit = new QTimer(watcher);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, watcher, path] {
        if (pendingPicture_ != watcher)
            return;
        dropPendingPicture();
        pictureLoaded(path, {QImage(), QString::fromStdString(pictures::reason::takesTooLong())});
    });
    limit->start(pictureTimeLimit_ + kPictureGrace);
    pendingPicture_ = watcher;
    pendingCancelled_ = cancelled;
    setBusy(true);
    // The task owns copies of everything it uses, the cancel flag included.
    watcher->setFuture(QtConcurrent::run([loader = pictureLoader_, path, size = pictureDisplaySize(), control,
                                          cancelled] { return loader(path, size, control); }));
}

void Form1::dropPendingPicture()
{
    if (!pendingPicture_)
        return;
    pendingCancelled_->store(true);
    pendingPicture_->disconnect(this);
    connect(pendingPicture_, &QFutureWatcher<forms::LoadedPicture>::finished, pendingPicture_, &QObject::deleteLater);
    pendingPicture_ = nullptr;
    pendingCancelled_.reset();
    setBusy(false);
}

void Form1::pictureLoaded(const QString& path, const forms::LoadedPicture& loaded)
{
    setBusy(false);
    const bool remembered = !restoringPicture_.isEmpty() && path == restoringPicture_;
    restoringPicture_.clear();
    if (loaded.ok()) {
        image1_->setPicture(loaded.image);
        remembered_.picture = path.toStdString();
        rememberChange();
    }
    emit backgroundLoaded(path, loaded.reason);
    if (!loaded.ok()) {
        // The background the user had stays. A remembered picture stays remembered until the
        // user picks another.
        warn(remembered ? QString::fromStdString(settings::rememberedPictureMessage(
                              QDir::toNativeSeparators(path).toStdString(), loaded.reason.toStdString()))
                        : forms::pictureLoadMessage(path, loaded.reason));
    }
}

void Form1::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    // The arrow stays usable: the figures and the dialog keep working while a picture loads.
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Form1::Comok_Click()
{
    countdown_.Comok_Click();
    // Start also goes on from a pause.
    showState();
    followCount();
}

void Form1::Comgjsz_Click()
{
    // A new dialog each time: it starts with an empty title box.
    Form2 dialog(*this);
    dialog.exec();
}

void Form1::Timer1_Timer()
{
    countdown_.Timer1_Timer();
    followCount();
}

void Form1::Timer2_Timer()
{
    countdown_.Timer2_Timer();
}

void Form1::followCount()
{
    announcer_.progressed(speech::progressOf(countdown_));
    speakDue();
}

void Form1::speakDue()
{
    if (!forms::canAnnounce())
        return;
    const auto now = speech::Announcer::Clock::now();
    if (const std::optional<std::string> text = announcer_.take(now))
        notifier_->say(forms::toQString(*text));
    if (const auto due = announcer_.nextDue())
        speechDue_->start(*due <= now ? std::chrono::milliseconds(0)
                                      : std::chrono::ceil<std::chrono::milliseconds>(*due - now));
}

void Form1::toggleFullScreen()
{
    // The geometry is set as well as the state: without a window manager the state alone
    // changes nothing on the screen. A maximised window keeps its maximised state under full
    // screen and is never resized by hand: the window manager that maximised it puts it back,
    // and keeps the size to un-maximise to.
    if (isFullScreen()) {
        setWindowState(stateBeforeFullScreen_);
        if (!stateBeforeFullScreen_.testFlag(Qt::WindowMaximized))
            setGeometry(geometryBeforeFullScreen_);
        leaveFullScreen_->setEnabled(isFullScreen());
    } else {
        stateBeforeFullScreen_ = windowState() & Qt::WindowMaximized;
        geometryBeforeFullScreen_ = geometry();
        // Resizing by hand drops the full-screen state, so the size comes first.
        if (const QScreen* display = screen(); display && !isMaximized())
            setGeometry(display->geometry());
        setWindowState(stateBeforeFullScreen_ | Qt::WindowFullScreen);
        raise();
    }
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        leaveFullScreen_->setEnabled(isFullScreen());
        showState();
    }
}

void Form1::contextMenuEvent(QContextMenuEvent* event)
{
    popUpMenu(event->globalPos());
}

void Form1::popUpMenu(const QPoint& globalPosition)
{
    showState();
    menu_->menu()->popup(globalPosition);
}

void Form1::Menu_Click(const main_menu::MenuItem& item)
{
    using main_menu::Command;
    switch (item.command) {
    case Command::PauseContinue:
        if (countdown_.state() == countdown::State::Paused)
            countdown_.resume();
        else
            countdown_.pause();
        break;
    case Command::Restart:
        restart();
        break;
    case Command::Length:
        chooseLength(item.minutes);
        break;
    case Command::CustomLength:
        chooseCustomLength();
        break;
    case Command::AlwaysOnTop:
        setAlwaysOnTop(!isAlwaysOnTop());
        rememberChange();
        break;
    case Command::FullScreen:
        toggleFullScreen();
        break;
    case Command::Remember:
        setRemembering(!(keeper_ && keeper_->isRemembering()));
        break;
    case Command::About:
        forms::showAbout(this, forms::toQString(main_menu::kAboutCaption),
                         QString::fromStdString(main_menu::aboutText(QApplication::applicationVersion().toStdString())),
                         forms::toQString(main_menu::kLicence));
        break;
    }
    showState();
    followCount();
}

void Form1::restart()
{
    // A count under way is not reset by a stray click or key: the question comes first, while
    // the count goes on behind it.
    if (countdown_.isCounting() &&
        !forms::askYesNo(this, forms::toQString(kApplicationTitle), forms::toQString(main_menu::kRestartQuestion)))
        return;
    countdown_.restart();
}

void Form1::chooseLength(int minutes)
{
    countdown_.setLength(minutes);
    remembered_.lengthMinutes = minutes;
    rememberChange();
}

void Form1::chooseCustomLength()
{
    QString typed = QString::number(countdown_.length());
    for (;;) {
        const std::optional<QString> answer = forms::askText(this, forms::toQString(main_menu::kCustomLengthCaption),
                                                             forms::toQString(main_menu::kCustomLengthPrompt), typed);
        if (!answer)
            return;
        if (const std::optional<int> minutes = main_menu::parseMinutes(answer->toStdString())) {
            chooseLength(*minutes);
            return;
        }
        warn(main_menu::lengthRefusal(countdown_.length()));
        // Asked again with what was typed, to put right.
        typed = *answer;
    }
}

void Form1::setAlwaysOnTop(bool on)
{
    remembered_.alwaysOnTop = on;
    if (on == isAlwaysOnTop())
        return;
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, on);
    if (QWindow* window = windowHandle()) {
        // Setting a shown widget's flags would hide it and make its window anew, out of full
        // screen; the window itself takes the new flag as it is.
        overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        setWindowFlags(flags);
    }
}

void Form1::rememberWith(settings::Store& store)
{
    keeper_ = std::make_unique<settings::Keeper>(store);
    const settings::Keeper::Restored restored = keeper_->restore();
    remembered_ = restored.values;
    const settings::Remembered& values = restored.values;
    if (values.title)
        setTitle(QString::fromStdString(*values.title));
    if (values.picture && values.picture->empty()) {
        image1_->setPicture(QImage());
    } else if (values.picture) {
        restoringPicture_ = QString::fromStdString(*values.picture);
        loadBackground(restoringPicture_);
    }
    countdown_.setLength(values.lengthMinutes);
    setAlwaysOnTop(values.alwaysOnTop);
    showState();
    if (!restored.message.empty()) {
        // Once, over the window once it shows.
        QTimer::singleShot(0, this, [this, message = restored.message] { warn(message); });
    }
}

void Form1::setRemembering(bool on)
{
    if (keeper_)
        warn(keeper_->setRemembering(on, remembered_));
}

void Form1::setTitle(const QString& text)
{
    QFont font = labbt_->font();
    font.setPointSizeF(form2::kTitleFontPoints);
    labbt_->setFont(font);
    labbt_->setText(text);
    remembered_.title = text.toStdString();
    rememberChange();
}

void Form1::rememberChange()
{
    if (keeper_)
        warn(keeper_->changed(remembered_));
}

void Form1::warn(const std::string& message)
{
    if (!message.empty())
        warn(QString::fromStdString(message));
}

void Form1::warn(const QString& message)
{
    // Over the settings dialog while it is open.
    QWidget* over = QApplication::activeModalWidget();
    forms::showWarning(over ? over : this, forms::toQString(kApplicationTitle), message);
}

void Form1::showState()
{
    const bool paused = countdown_.state() == countdown::State::Paused;
    QString caption = forms::toQString(form1::kForm.caption);
    if (paused)
        caption += forms::toQString(form1::kPausedMark);
    auto* start = controls_.widget<QPushButton>("Comok");
    const QString startText = forms::toQString(paused ? form1::kContinueText : controls_.find("Comok").spec->text);
    if (start->text() != startText)
        start->setText(startText);
    if (windowTitle() != caption) {
        setWindowTitle(caption);
        // Qt does not tell assistive technology of a new title; a screen reader hears the
        // pause, and its end, by the window's new name.
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
    }
    menu_->update({.state = countdown_.state(),
                   .lengthMinutes = countdown_.length(),
                   .alwaysOnTop = isAlwaysOnTop(),
                   .fullScreen = isFullScreen(),
                   .remembering = keeper_ && keeper_->isRemembering(),
                   .canRemember = keeper_ != nullptr});
}

forms::Label* Form1::label(Label which) const
{
    switch (which) {
    case Label::Labfen:
        return labfen_;
    case Label::Labmiao:
        return labmiao_;
    case Label::Labhm:
        break;
    }
    return labhm_;
}

forms::Timer* Form1::timer(Timer which) const
{
    return which == Timer::Timer1 ? timer1_ : timer2_;
}

void Form1::setCaption(Label which, std::string_view text)
{
    label(which)->setText(forms::toQString(text));
}

void Form1::setTimerEnabled(Timer which, bool enabled)
{
    timer(which)->setEnabled(enabled);
    if (which == Timer::Timer1)
        screenSaver_->setHeld(enabled);
}

void Form1::setTimerInterval(Timer which, int milliseconds)
{
    timer(which)->setInterval(milliseconds);
}

void Form1::setTimerPaused(Timer which, bool paused)
{
    timer(which)->setPaused(paused);
    if (which == Timer::Timer1)
        screenSaver_->setHeld(!paused);
}

void Form1::showInformation(std::string_view text)
{
    // Time-up is told before the box takes over with its own event loop.
    followCount();
    forms::showInformation(this, forms::toQString(kApplicationTitle), forms::toQString(text));
}

} // namespace tikora
