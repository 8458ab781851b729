#include "FormDescription.h"

#include <QString>

namespace tikora::forms {

QRect toPixels(const TwipsRect& twips)
{
    return {twips.left / kTwipsPerPixel, twips.top / kTwipsPerPixel, twips.width / kTwipsPerPixel,
            twips.height / kTwipsPerPixel};
}

QSize toPixels(int widthTwips, int heightTwips)
{
    return {widthTwips / kTwipsPerPixel, heightTwips / kTwipsPerPixel};
}

std::optional<QColor> toColour(StoredColour colour)
{
    if (colour & 0x80000000u)
        return std::nullopt;
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QFont toFont(const FontSpec& spec)
{
    QFont font(QString::fromUtf8(spec.face));
    font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    return font;
}

} // namespace tikora::forms
