#pragma once

#include <QPushButton>

#include <functional>

namespace tikora::forms {

// A command button whose keyboard focus shows inside the part of it that its window shows: the
// style's focus frame runs along the button's edge, which may lie outside the window (the main
// window's buttons overhang its edge by design).
//
// A button with a picture is a graphical one: the picture is centred above the text, the two
// together centred in the shown part, where a plain push button would put the picture beside
// the text and cut both at the design size.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    CommandButton(const QString& text, QWidget* parent);

    // Where a graphical button draws its picture and its text, in its own coordinates.
    QRect pictureArea() const { return graphicalAreas().picture; }
    QRect textArea() const { return graphicalAreas().text; }

    // What assistive technology reads as the button's description when none is set: asked for
    // at each reading, so it can follow something that changes every second without telling
    // of each change, which a screen reader would speak.
    void setDescriptionSource(std::function<QString()> source) { descriptionSource_ = std::move(source); }
    QString sourcedDescription() const { return descriptionSource_ ? descriptionSource_() : QString(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct GraphicalAreas {
        QRect picture;
        QRect text;
    };
    // Both at once: a paint measures the text once.
    GraphicalAreas graphicalAreas() const;
    // The button's part inside its parent, in its own coordinates.
    QRect shownArea() const;
    void paintGraphical();

    std::function<QString()> descriptionSource_;
};

} // namespace tikora::forms
