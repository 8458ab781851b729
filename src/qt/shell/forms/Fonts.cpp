#include "Fonts.h"

#include <QFont>
#include <QStringList>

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

} // namespace tikora::forms
