#pragma once

#include "FontFallback.h"

namespace tikora::fonts {

using forms::CharacterSet;
using forms::FontChain;

// The faces the two windows name, each with the faces that stand in for it where it is
// missing: 隶书 comes with Office, not with Windows; 楷体_GB2312 is the old name of 楷体, which
// Chinese Windows has; 宋体 and Microsoft Sans Serif come with Windows. Each chain keeps to the
// style of its face, Windows' faces before the free ones of Linux distributions, and ends in a
// face every Chinese Windows has.
inline constexpr const char* kLishuFallbacks[] = {
    "华文隶书", "STLiti", "楷体", "KaiTi", "AR PL KaitiM GB", "AR PL UKai CN", "宋体", "SimSun",
};
inline constexpr const char* kKaiGb2312Fallbacks[] = {
    "楷体", "KaiTi", "AR PL KaitiM GB", "AR PL UKai CN", "宋体", "SimSun",
};
inline constexpr const char* kSongFallbacks[] = {
    "SimSun", "新宋体", "NSimSun", "AR PL SungtiL GB", "AR PL UMing CN", "微软雅黑", "Microsoft YaHei",
};
inline constexpr const char* kSansSerifFallbacks[] = {
    "Arial",
    "Tahoma",
    "Liberation Sans",
    "DejaVu Sans",
};

inline constexpr FontChain kChains[] = {
    {"隶书", CharacterSet::Gb2312, kLishuFallbacks},
    {"楷体_GB2312", CharacterSet::Gb2312, kKaiGb2312Fallbacks},
    {"宋体", CharacterSet::Gb2312, kSongFallbacks},
    {"Microsoft Sans Serif", CharacterSet::Ansi, kSansSerifFallbacks},
};

} // namespace tikora::fonts
