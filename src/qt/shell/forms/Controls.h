#pragma once

#include "Conversions.h"
#include "FormDescription.h"
#include "ProportionalLayout.h"

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

namespace tikora::forms {

class Timer;

// One control of a window as built from its description: a widget, or a timer.
struct Control {
    const ControlSpec* spec = nullptr;
    QWidget* widget = nullptr;
    Timer* timer = nullptr;
};

// All controls of a window in the order of its description.
class ControlCollection {
public:
    void append(const Control& control) { controls_.push_back(control); }
    int count() const { return int(controls_.size()); }
    const Control& operator[](int index) const { return controls_.at(size_t(index)); }
    auto begin() const { return controls_.begin(); }
    auto end() const { return controls_.end(); }

    // The control of that name, and its place in the collection; asking for one the window
    // doesn't have is a programming error.
    const Control& find(const char* name) const { return (*this)[indexOf(name)]; }
    int indexOf(const char* name) const;
    template <typename T> T* widget(const char* name) const
    {
        auto* widget = qobject_cast<T*>(find(name).widget);
        if (!widget)
            throw std::logic_error(std::string("control of another kind: ") + name);
        return widget;
    }
    Timer* timer(const char* name) const { return find(name).timer; }

    // The first control that takes the focus, by tab index.
    QWidget* firstInTabOrder() const { return firstInTabOrder_; }
    void setFirstInTabOrder(QWidget* widget) { firstInTabOrder_ = widget; }

private:
    std::vector<Control> controls_;
    QWidget* firstInTabOrder_ = nullptr;
};

// Where the control is now, for recording the layout: a timer has its designed position only.
layout::Placement placementOf(const Control& control);

// Sets up `form` from its description (caption, client size, font, colour, start-up position)
// and builds its controls, children of `form` or of their frame, stacked front to back as
// listed, with their tab order.
ControlCollection buildForm(QWidget& form, const FormSpec& spec);

// Places a top-level window in the middle of its screen's available area.
void centreOnScreen(QWidget& window);

} // namespace tikora::forms
