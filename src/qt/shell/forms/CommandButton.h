#pragma once

#include <QPushButton>

namespace tikora::forms {

// A command button whose keyboard focus shows inside the part of it that its window shows: the
// style's focus frame runs along the button's edge, which may lie outside the window (the main
// window's buttons overhang its edge by design).
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    CommandButton(const QString& text, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The button's part inside its parent, in its own coordinates.
    QRect shownArea() const;
};

} // namespace tikora::forms
