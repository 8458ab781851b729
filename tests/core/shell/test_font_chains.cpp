// The font fall-back chains and the rule that picks a face from one, with no Qt and no Windows.

#include "FontChains.h"
#include "Form1Description.h"
#include "Form2Description.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace tikora;
using namespace tikora::forms;

namespace {

struct Machine {
    const char* name;
    std::set<std::string_view> faces;
    // Design face -> the face the program asks for.
    std::map<std::string_view, std::string_view> picks;
};

const Machine kMachines[] = {
    {"Chinese Windows 10 without Office",
     {"宋体", "SimSun", "新宋体", "楷体", "KaiTi", "黑体", "微软雅黑", "Microsoft YaHei", "Microsoft Sans Serif",
      "Arial", "Tahoma"},
     {{"隶书", "楷体"}, {"楷体_GB2312", "楷体"}, {"宋体", "宋体"}, {"Microsoft Sans Serif", "Microsoft Sans Serif"}}},
    {"Chinese Windows with Office",
     {"隶书", "华文隶书", "宋体", "SimSun", "楷体", "KaiTi", "Microsoft Sans Serif"},
     {{"隶书", "隶书"}, {"楷体_GB2312", "楷体"}, {"宋体", "宋体"}, {"Microsoft Sans Serif", "Microsoft Sans Serif"}}},
    {"Windows with only the Office look-alike of 隶书",
     {"STLiti", "宋体", "Microsoft Sans Serif"},
     {{"隶书", "STLiti"}, {"楷体_GB2312", "宋体"}}},
    {"Chinese Windows XP", {"楷体_GB2312", "宋体", "Microsoft Sans Serif"}, {{"楷体_GB2312", "楷体_GB2312"}}},
    {"Windows 10 in English, without the Chinese extra fonts",
     {"SimSun", "Microsoft YaHei", "Microsoft Sans Serif", "Arial"},
     {{"隶书", "SimSun"}, {"楷体_GB2312", "SimSun"}, {"宋体", "SimSun"}}},
    {"Debian with the packaged Chinese and Latin faces",
     {"AR PL KaitiM GB", "AR PL SungtiL GB", "Liberation Sans", "DejaVu Sans", "WenQuanYi Micro Hei"},
     {{"隶书", "AR PL KaitiM GB"},
      {"楷体_GB2312", "AR PL KaitiM GB"},
      {"宋体", "AR PL SungtiL GB"},
      {"Microsoft Sans Serif", "Liberation Sans"}}},
    {"Linux with Windows' 宋体 copied in, but no Kai face",
     {"SimSun", "DejaVu Sans"},
     {{"隶书", "SimSun"}, {"楷体_GB2312", "SimSun"}, {"宋体", "SimSun"}, {"Microsoft Sans Serif", "DejaVu Sans"}}},
    // Nothing of any chain: the face itself is asked for, and the platform substitutes.
    {"no known face at all",
     {"Some Other Face"},
     {{"隶书", "隶书"},
      {"楷体_GB2312", "楷体_GB2312"},
      {"宋体", "宋体"},
      {"Microsoft Sans Serif", "Microsoft Sans Serif"}}},
};

TEST(FontChains, FirstInstalledFaceOfEachChain)
{
    for (const Machine& machine : kMachines) {
        SCOPED_TRACE(machine.name);
        for (const auto& [face, expected] : machine.picks) {
            SCOPED_TRACE(std::string(face));
            const FontChain* chain = findChain(fonts::kChains, face);
            ASSERT_NE(chain, nullptr);
            std::vector<std::string_view> asked;
            const std::string_view chosen = chooseFace(*chain, [&](std::string_view f) {
                asked.push_back(f);
                return machine.faces.count(f) > 0;
            });
            EXPECT_EQ(chosen, expected);
            // Nothing is looked up past the face chosen.
            if (machine.faces.count(expected)) {
                EXPECT_EQ(asked.back(), expected);
            }
        }
    }
}

TEST(FontChains, EveryFaceTheWindowsNameHasAChainWithItsCharacterSet)
{
    // As designed: the Chinese faces in GB2312, the figures' Latin face in ANSI (asked for in
    // GB2312 it would be passed over for a Chinese face).
    const std::map<std::string_view, CharacterSet> designed = {{"隶书", CharacterSet::Gb2312},
                                                               {"楷体_GB2312", CharacterSet::Gb2312},
                                                               {"宋体", CharacterSet::Gb2312},
                                                               {"Microsoft Sans Serif", CharacterSet::Ansi}};
    std::set<std::string_view> named{form1::kForm.font->face};
    for (const auto* form : {&form1::kForm, &form2::kForm}) {
        for (const ControlSpec& control : form->controls) {
            if (control.font)
                named.insert(control.font->face);
        }
    }
    EXPECT_EQ(named.size(), designed.size());
    for (const std::string_view face : named) {
        SCOPED_TRACE(std::string(face));
        const FontChain* chain = findChain(fonts::kChains, face);
        ASSERT_NE(chain, nullptr);
        ASSERT_TRUE(designed.count(face));
        EXPECT_EQ(chain->characterSet, designed.at(face));
    }
}

TEST(FontChains, UnknownFaceHasNoChain)
{
    EXPECT_EQ(findChain(fonts::kChains, "Comic Sans MS"), nullptr);
    EXPECT_EQ(findChain(fonts::kChains, ""), nullptr);
}

} // namespace
