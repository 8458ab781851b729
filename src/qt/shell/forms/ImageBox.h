#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tikora::forms {

// An image control with stretch on: the picture is scaled to the control's whole rectangle.
// The scaled copy is made once per size, so repainting a small part of the control (the
// fast-changing figures drawn over it) costs a copy of that part only. Only the part inside
// the parent is scaled: the background reaches well past the window on every side.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent);

    // A null image shows nothing: the window behind shows through.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    // Whether the picture covers every pixel of the control, so that controls in front can
    // take their background from drawArea().
    bool isOpaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // Copies what the control shows in `area` (its own coordinates, inside its parent) to
    // `target` of `painter`.
    void drawArea(QPainter& painter, const QPoint& target, const QRect& area);

signals:
    // What the control shows may have changed: a new picture, size or place.
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The control's part inside its parent, in its own coordinates.
    QRect shownArea() const;
    void rescale(const QRect& shown, qreal ratio);
    // Whether the scaled copy is ready for the shown area; false when nothing is shown.
    bool ensureScaled();

    QImage picture_;
    QPixmap scaled_;
    QPoint scaledOrigin_; // where the scaled copy's corner lies in the control, in device pixels
    // What the scaled copy was made for.
    QSize scaledForSize_;
    QRect scaledForArea_;
    qreal scaledForRatio_ = 0;
};

} // namespace tikora::forms
