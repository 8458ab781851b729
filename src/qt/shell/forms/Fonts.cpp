#include "Fonts.h"

#include "Conversions.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>

namespace tikora::forms {

void installFontSubstitutes(std::span<const FontChain> chains)
{
    // Installed families by their own names only: fontconfig's aliases would answer for
    // faces that are not there ("Arial" for Liberation Sans).
    const QStringList families = QFontDatabase::families();
    for (const FontChain& chain : chains) {
        const std::string_view chosen = chooseFace(chain, [&families](std::string_view face) {
            return families.contains(toQString(face), Qt::CaseInsensitive);
        });
        if (chosen != chain.face)
            QFont::insertSubstitution(toQString(chain.face), toQString(chosen));
    }
}

bool hasBoldFace(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(), [&family](const QString& style) {
        return QFontDatabase::weight(family, style) >= QFont::DemiBold;
    });
}

double syntheticBoldWidth(const QFont& font)
{
    return QFontInfo(font).pixelSize() / 24.0;
}

bool needsOwnBold(const QFont& font, double pixelRatio)
{
    if (!font.bold())
        return false;
    const QFontInfo info(font);
    return (info.pixelSize() > kLargestCachedGlyph || pixelRatio != 1.0) && !hasBoldFace(info.family());
}

} // namespace tikora::forms
