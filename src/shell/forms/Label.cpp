#include "Label.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tikora::forms {

namespace {

// Above this many pixels Qt draws glyphs as outlines and no longer thickens them.
constexpr int kLargestCachedGlyph = 64;

bool hasBoldFace(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&family](const QString& style) {
        return QFontDatabase::weight(family, style) >= QFont::DemiBold;
    });
}

} // namespace

Label::Label(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void Label::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        needsOwnBold_.reset();
    QLabel::changeEvent(event);
}

bool Label::needsOwnBold()
{
    if (!needsOwnBold_) {
        const QFontInfo info(font());
        needsOwnBold_ = font().bold() && info.pixelSize() > kLargestCachedGlyph && !hasBoldFace(info.family());
    }
    return *needsOwnBold_;
}

void Label::paintEvent(QPaintEvent* event)
{
    if (text().isEmpty() || !needsOwnBold()) {
        QLabel::paintEvent(event);
        return;
    }
    const QFontMetricsF metrics(font());
    const QRectF area = contentsRect();
    const qreal width = metrics.horizontalAdvance(text());
    qreal x = area.left();
    if (alignment() & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (alignment() & Qt::AlignRight)
        x = area.right() - width;
    qreal y = area.top() + metrics.ascent();
    if (alignment() & Qt::AlignVCenter)
        y += (area.height() - metrics.height()) / 2;
    else if (alignment() & Qt::AlignBottom)
        y = area.bottom() - metrics.descent();

    QPainterPath outline;
    outline.addText(x, y, font(), text());
    // FreeType thickens a glyph by a 24th of its em, as Qt does for small sizes.
    const qreal thickening = QFontInfo(font()).pixelSize() / 24.0;
    const QColor colour = palette().color(foregroundRole());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, thickening, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(outline);
}

} // namespace tikora::forms
