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
    emit shownChanged();
}

void ImageBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit shownChanged();
}

void ImageBox::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit shownChanged();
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
    // The copy's edges on whole device pixels: at a fractional ratio a whole control pixel
    // may fall between two device pixels, and the copy drawn there would be shifted or blurred.
    const qreal dx = sx / ratio;
    const qreal dy = sy / ratio;
    const QPoint origin(qRound(part.x() / dx), qRound(part.y() / dy));
    const QPoint end(qRound((part.x() + part.width()) / dx), qRound((part.y() + part.height()) / dy));
    const QSize target(end.x() - origin.x(), end.y() - origin.y());
    scaled_ = QPixmap::fromImage(picture_.copy(part).scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    scaled_.setDevicePixelRatio(ratio);
    scaledOrigin_ = origin;
    scaledForSize_ = size();
    scaledForArea_ = shown;
    scaledForRatio_ = ratio;
}

bool ImageBox::ensureScaled()
{
    const QRect shown = shownArea();
    if (picture_.isNull() || shown.isEmpty())
        return false;
    const qreal ratio = devicePixelRatioF();
    if (scaledForSize_ != size() || scaledForArea_ != shown || scaledForRatio_ != ratio)
        rescale(shown, ratio);
    return true;
}

void ImageBox::drawArea(QPainter& painter, const QPoint& target, const QRect& area)
{
    if (!ensureScaled())
        return;
    const qreal ratio = scaledForRatio_;
    const QRectF source(QPointF(area.topLeft()) * ratio - QPointF(scaledOrigin_), QSizeF(area.size()) * ratio);
    painter.drawPixmap(QRectF(target, area.size()), scaled_, source);
}

void ImageBox::paintEvent(QPaintEvent* event)
{
    if (!ensureScaled())
        return;
    QPainter painter(this);
    // One rectangle at a time: within a rectangular clip Qt copies rows of pixels, within
    // any other it blends them span by span.
    for (const QRect& dirty : event->region()) {
        painter.setClipRect(dirty);
        drawArea(painter, dirty.topLeft(), dirty);
    }
}

} // namespace tikora::forms
