#include "ImageBox.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tikora::forms {

ImageBox::ImageBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ImageBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    scaled_ = QPixmap();
    scaledForSize_ = {};
    // An opaque picture covers the control: what lies behind needs no painting first.
    setAttribute(Qt::WA_OpaquePaintEvent, !picture_.isNull() && !picture_.hasAlphaChannel());
    update();
}

QRect ImageBox::shownArea() const
{
    QRect area = rect();
    if (const QWidget* parent = parentWidget())
        area &= QRect(mapFromParent(QPoint(0, 0)), parent->size());
    return area;
}

void ImageBox::rescale(const QRect& shown, qreal ratio)
{
    // Picture pixels to a control pixel.
    const qreal sx = qreal(picture_.width()) / width();
    const qreal sy = qreal(picture_.height()) / height();
    // The picture's part behind the shown area, with enough to spare on each side that
    // rounding the scaled copy to whole pixels leaves no gap at its edges.
    const int spareX = int(std::ceil(sx)) + 1;
    const int spareY = int(std::ceil(sy)) + 1;
    const QRect part = QRectF(shown.x() * sx, shown.y() * sy, shown.width() * sx, shown.height() * sy)
                           .toAlignedRect()
                           .adjusted(-spareX, -spareY, spareX, spareY) &
                       picture_.rect();
    const QPoint origin(qRound(part.x() / sx), qRound(part.y() / sy));
    const QPoint end(qRound((part.x() + part.width()) / sx), qRound((part.y() + part.height()) / sy));
    const QSize target = (QSizeF(end.x() - origin.x(), end.y() - origin.y()) * ratio).toSize();
    scaled_ = QPixmap::fromImage(picture_.copy(part).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
    scaledOrigin_ = origin;
    scaledForSize_ = size();
    scaledForArea_ = shown;
    scaledForRatio_ = ratio;
}

void ImageBox::paintEvent(QPaintEvent* event)
{
    const QRect shown = shownArea();
    if (picture_.isNull() || shown.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    if (scaledForSize_ != size() || scaledForArea_ != shown || scaledForRatio_ != ratio)
        rescale(shown, ratio);
    QPainter painter(this);
    const QRect dirty = event->rect();
    const QRectF source(QPointF(dirty.topLeft() - scaledOrigin_) * ratio, QSizeF(dirty.size()) * ratio);
    painter.drawPixmap(QRectF(dirty), scaled_, source);
}

} // namespace tikora::forms
