#include "CommandButton.h"

#include <QPainter>

namespace tikora::forms {

namespace {

// The focus frame: this far inside the shown part, this thick.
constexpr int kFocusInset = 3;
constexpr int kFocusWidth = 2;

} // namespace

CommandButton::CommandButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QRect CommandButton::shownArea() const
{
    QRect area = rect();
    if (const QWidget* parent = parentWidget())
        area &= QRect(mapFromParent(QPoint(0, 0)), parent->size());
    return area;
}

void CommandButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    const QRect frame = shownArea().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
    if (frame.width() <= 2 * kFocusWidth || frame.height() <= 2 * kFocusWidth)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal half = kFocusWidth / 2.0;
    painter.drawRoundedRect(QRectF(frame).adjusted(half, half, -half, -half), 2, 2);
}

} // namespace tikora::forms
