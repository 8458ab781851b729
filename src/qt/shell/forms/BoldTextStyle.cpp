#include "BoldTextStyle.h"

#include "Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace tikora::forms {

void BoldTextStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                                 const QString& text, QPalette::ColorRole textRole) const
{
    const QFont font = painter->font();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Disabled texts, several lines and mnemonics are left to the style: none of them is bold
    // in these windows.
    const bool plainLine = enabled && !text.contains(QLatin1Char('\n')) &&
                           !((flags & Qt::TextShowMnemonic) && text.contains(QLatin1Char('&')));
    if (text.isEmpty() || !plainLine || !needsOwnBold(font, ratio)) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const QColor colour = textRole == QPalette::NoRole ? painter->pen().color() : palette.color(textRole);
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(rect), flags, text);
    QPainterPath outline;
    outline.addText(box.left(), box.top() + metrics.ascent(), font, text);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(colour, syntheticBoldWidth(font), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(colour);
    painter->drawPath(outline);
    painter->restore();
}

} // namespace tikora::forms
