#include "Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

#include <algorithm>

namespace tikora::forms {

void installFontSubstitutes()
{
    struct Substitute {
        const char* face;
        const char* substitutes;
    };
    static constexpr Substitute kSubstitutes[] = {
        {"隶书", "AR PL KaitiM GB"},
        {"楷体_GB2312", "AR PL KaitiM GB"},
        {"宋体", "AR PL SungtiL GB"},
        {"Microsoft Sans Serif", "Liberation Sans"},
    };
    for (const auto& s : kSubstitutes)
        QFont::insertSubstitution(QString::fromUtf8(s.face), QString::fromUtf8(s.substitutes));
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
