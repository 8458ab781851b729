#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tikora::forms {

// An image control with stretch on: the picture is scaled to the control's whole rectangle.
// The scaled copy is made once per size, so repainting a small part of the control (the
// fast-changing figures drawn over it) costs a copy of that part only.
class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent);

    // A null image shows nothing: the window behind shows through.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QPixmap scaled_;
};

} // namespace tikora::forms
