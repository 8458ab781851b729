#include "Conversions.h"

#include <QStringList>

namespace tikora::forms {

QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QRect toQRect(const layout::Rect& rect)
{
    return {rect.left, rect.top, rect.width, rect.height};
}

QRect toPixels(const TwipsRect& twips)
{
    return toQRect(toPixels(twips, kDesignDotsPerInch));
}

QSize toPixels(int widthTwips, int heightTwips)
{
    const layout::Size size = toPixels(widthTwips, heightTwips, kDesignDotsPerInch);
    return {size.width, size.height};
}

std::optional<QColor> toColour(StoredColour colour)
{
    const std::optional<Rgb> rgb = toRgb(colour);
    if (!rgb)
        return std::nullopt;
    return QColor(rgb->red, rgb->green, rgb->blue);
}

QFont toFont(const FontSpec& spec)
{
    QFont font(QString::fromUtf8(spec.face));
    font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    return font;
}

Qt::Alignment toAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Right:
        return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Centre:
        return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

QString resourcePath(const char* name)
{
    // The resources are listed under these names (aliases) in the build.
    return QStringLiteral(":/") + QString::fromUtf8(name);
}

QString toNameFilter(const FileFilter& filter)
{
    QStringList patterns;
    for (const char* pattern : filter.patterns)
        patterns << QString::fromUtf8(pattern);
    for (const char* pattern : filter.patterns)
        patterns << QString::fromUtf8(pattern).toUpper();
    return QString::fromUtf8(filter.description) + u'(' + patterns.join(u' ') + u')';
}

} // namespace tikora::forms
