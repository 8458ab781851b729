#include "ImageBox.h"

#include <QPaintEvent>
#include <QPainter>

namespace tikora::forms {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ImageBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    scaled_ = QPixmap();
    // An opaque picture covers the control: what lies behind needs no painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, !picture_.isNull() && !picture_.hasAlphaChannel());
    update();
}

void ImageBox::paintEvent(QPaintEvent* event)
{
    if (picture_.isNull() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    if (scaled_.size() != target) {
        scaled_ = QPixmap::fromImage(picture_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QRectF source(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio);
    painter.drawPixmap(QRectF(dirty), scaled_, source);
}

} // namespace tikora::forms
