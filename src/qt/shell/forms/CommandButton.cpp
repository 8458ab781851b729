#include "CommandButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tikora::forms {

namespace {

// The focus frame: this far inside the shown part, this thick.
constexpr int kFocusInset = 3;
constexpr int kFocusWidth = 2;
// Between the picture and the text.
constexpr int kPictureGap = 1;

} // namespace

CommandButton::CommandButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QRect CommandButton::shownArea() const
{
    QRect area = rect();
    if (const QWidget* parent = parentWidget())
        area &= QRect(mapFromParent(QPoint(0, 0)), parent->size());
    return area;
}

// The picture and the text are stacked and centred as one block; the text's height is that of
// its inked part, so that a face with a tall line spacing does not push the block apart.
CommandButton::GraphicalAreas CommandButton::graphicalAreas() const
{
    const QRect shown = shownArea();
    const QSize picture = iconSize();
    const QFontMetrics metrics = fontMetrics();
    const QRect inked = metrics.tightBoundingRect(text());
    const int block = picture.height() + kPictureGap + inked.height();
    const QRect pictureArea(shown.left() + (shown.width() - picture.width()) / 2,
                            shown.top() + (shown.height() - block) / 2, picture.width(), picture.height());
    const int width = metrics.horizontalAdvance(text());
    // Placed by its inked part: the ink starts this far below the line's top.
    const int top = pictureArea.bottom() + 1 + kPictureGap - (metrics.ascent() + inked.top());
    return {pictureArea, QRect(shown.left() + (shown.width() - width) / 2, top, width, metrics.height())};
}

void CommandButton::paintGraphical()
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QIcon picture = option.icon;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // Pressed, the contents move as the style moves a label.
    QPoint shift;
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        shift = {style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                 style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this)};
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const GraphicalAreas areas = graphicalAreas();
    picture.paint(&painter, areas.picture.translated(shift), Qt::AlignCenter, mode);
    painter.drawItemText(areas.text.translated(shift), Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                         text(), QPalette::ButtonText);
}

void CommandButton::paintEvent(QPaintEvent* event)
{
    if (icon().isNull())
        QPushButton::paintEvent(event);
    else
        paintGraphical();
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
