#include "Form1.h"

#include "Dialogs.h"
#include "Form1Description.h"
#include "Form2.h"
#include "FramePacer.h"
#include "Identity.h"
#include "ImageBox.h"
#include "Label.h"
#include "ScreenSaver.h"
#include "Timer.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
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

    connect(controls_.widget<QPushButton>("Comok"), &QPushButton::clicked, this, &Form1::Comok_Click);
    connect(controls_.widget<QPushButton>("Comgjsz"), &QPushButton::clicked, this, &Form1::Comgjsz_Click);
    connect(timer1_, &forms::Timer::timer, this, &Form1::Timer1_Timer);
    connect(timer2_, &forms::Timer::timer, this, &Form1::Timer2_Timer);
    // The figures change every 10 ms, faster than a screen shows: they go out together, once
    // per refresh at most.
    figureFrames_ = new forms::FramePacer(this);

    screenSaver_ = new forms::ScreenSaverInhibitor(this, forms::toQString(kExecutableName),
                                                   QString::fromUtf8(form1::kKeepAwakeReason));

    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(fullScreen, &QShortcut::activated, this, &Form1::toggleFullScreen);
    // Esc is taken only while it has something to do.
    leaveFullScreen_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QShortcut::activated, this, &Form1::toggleFullScreen);

    Form_Load();
    if (QWidget* first = controls_.firstInTabOrder())
        first->setFocus();
}

Form1::~Form1()
{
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
    if (loaded.ok())
        image1_->setPicture(loaded.image);
    emit backgroundLoaded(path, loaded.reason);
    if (!loaded.ok()) {
        // Over the settings dialog while it is open; the background the user had stays.
        QWidget* over = QApplication::activeModalWidget();
        forms::showWarning(over ? over : this, forms::toQString(kApplicationTitle),
                           forms::pictureLoadMessage(path, loaded.reason));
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
}

void Form1::Timer2_Timer()
{
    countdown_.Timer2_Timer();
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
    if (event->type() == QEvent::WindowStateChange)
        leaveFullScreen_->setEnabled(isFullScreen());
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

void Form1::showInformation(std::string_view text)
{
    forms::showInformation(this, forms::toQString(kApplicationTitle), forms::toQString(text));
}

} // namespace tikora
