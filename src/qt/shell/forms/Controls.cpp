#include "Controls.h"

#include "CommandButton.h"
#include "ImageBox.h"
#include "Label.h"
#include "LineEdit.h"
#include "Timer.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tikora::forms {

int ControlCollection::indexOf(const char* name) const
{
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [name](const Control& c) { return std::strcmp(c.spec->name, name) == 0; });
    if (it == controls_.end())
        throw std::logic_error(std::string("no control named ") + name);
    return int(it - controls_.begin());
}

namespace {

QWidget* makeWidget(const ControlSpec& spec, QWidget* parent)
{
    const QString text = QString::fromUtf8(spec.text);
    switch (spec.kind) {
    case Kind::Label: {
        // Texts the user typed end up in labels too: never read as markup.
        auto* label = new Label(parent);
        label->setText(text);
        label->setAlignment(toAlignment(spec.alignment));
        return label;
    }
    case Kind::CommandButton: {
        auto* button = new CommandButton(text, parent);
        // Neither Enter nor any other key presses a button that hasn't got the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        if (spec.picture) {
            button->setIcon(QIcon(resourcePath(spec.picture)));
            button->setIconSize(QSize(16, 16));
        }
        return button;
    }
    case Kind::Image: {
        auto* image = new ImageBox(parent);
        if (spec.picture)
            image->setPicture(QImage(resourcePath(spec.picture)));
        return image;
    }
    case Kind::TextBox: {
        return new LineEdit(text, parent);
    }
    case Kind::Frame:
        return new QGroupBox(text, parent);
    case Kind::Timer:
        break;
    }
    return nullptr;
}

// Centres its window when the window is first shown, once its frame is known. Done by the
// program itself: there may be no window manager to do it.
class CentreOnFirstShow : public QObject {
public:
    explicit CentreOnFirstShow(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            centreOnScreen(*static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

void applyLook(QWidget& widget, const ControlSpec& spec)
{
    if (spec.font)
        widget.setFont(toFont(*spec.font));
    // Text colours set on every control, so a coloured frame does not colour the controls
    // inside it.
    QPalette palette = widget.palette();
    const std::optional<QColor> fore = spec.foreColour ? toColour(*spec.foreColour) : std::nullopt;
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, fore.value_or(QApplication::palette(&widget).color(role)));
    widget.setPalette(palette);
    // No control fills its background: labels are see-through over the picture behind them.
    widget.setAutoFillBackground(false);
    widget.setGeometry(toPixels(spec.rect));
}

} // namespace

layout::Placement placementOf(const Control& control)
{
    if (!control.widget) {
        const QRect r = toPixels(control.spec->rect);
        return {r.x(), r.y(), std::nullopt};
    }
    const QRect r = control.widget->geometry();
    return {r.x(), r.y(), layout::Size{r.width(), r.height()}};
}

ControlCollection buildForm(QWidget& form, const FormSpec& spec)
{
    form.setWindowTitle(QString::fromUtf8(spec.caption));
    form.resize(toPixels(spec.clientWidth, spec.clientHeight));
    if (spec.font)
        form.setFont(toFont(*spec.font));
    if (spec.backColour) {
        if (const auto colour = toColour(*spec.backColour)) {
            QPalette palette = form.palette();
            palette.setColor(QPalette::Window, *colour);
            form.setPalette(palette);
            form.setAutoFillBackground(true);
        }
    }
    if (spec.centredOnScreen)
        new CentreOnFirstShow(form);

    ControlCollection controls;
    for (const ControlSpec& c : spec.controls) {
        Control control{&c};
        if (c.kind == Kind::Timer) {
            control.timer = new Timer(&form);
            control.timer->setObjectName(QString::fromUtf8(c.name));
        } else {
            QWidget* parent = c.container ? controls.find(c.container).widget : &form;
            control.widget = makeWidget(c, parent);
            control.widget->setObjectName(QString::fromUtf8(c.name));
            applyLook(*control.widget, c);
            // Listed front to back: each new control goes behind the ones before it.
            control.widget->lower();
        }
        controls.append(control);
    }

    const std::vector<const ControlSpec*> order = tabOrder(spec.controls);
    QWidget* previous = nullptr;
    for (const ControlSpec* c : order) {
        QWidget* widget = controls.find(c->name).widget;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    if (!order.empty())
        controls.setFirstInTabOrder(controls.find(order.front()->name).widget);
    return controls;
}

void centreOnScreen(QWidget& window)
{
    const QScreen* display = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!display)
        return;
    // With its frame where the frame is known already (it is once the window has been shown).
    QRect frame(QPoint(), window.frameGeometry().size());
    frame.moveCenter(display->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace tikora::forms
