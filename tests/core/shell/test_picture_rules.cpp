// The picture-safety rules on hand-made byte sequences: only the structure the rules read is
// there, so the cases stay small and say exactly what they test. No Qt.

#include "PictureRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using namespace tikora::pictures;

namespace {

using Buffer = std::vector<std::uint8_t>;

void add(Buffer& out, std::initializer_list<int> bytes)
{
    for (const int b : bytes)
        out.push_back(std::uint8_t(b));
}
void addText(Buffer& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}
void be16(Buffer& out, std::uint32_t v)
{
    add(out, {int(v >> 8 & 0xff), int(v & 0xff)});
}
void be32(Buffer& out, std::uint32_t v)
{
    be16(out, v >> 16);
    be16(out, v & 0xffff);
}
void le16(Buffer& out, std::uint32_t v)
{
    add(out, {int(v & 0xff), int(v >> 8 & 0xff)});
}
void le32(Buffer& out, std::uint32_t v)
{
    le16(out, v & 0xffff);
    le16(out, v >> 16);
}

Bytes view(const Buffer& b)
{
    return {b.data(), b.size()};
}

struct JpegSpec {
    int width = 64;
    int height = 48;
    int components = 3;
    bool progressive = false;
    int scans = 1;
    int componentsInFirstScan = 3;
    bool endMarker = true;
};

// SOI, a DQT-like segment whose content holds 0xFF bytes, the frame header, then `scans`
// scans whose data holds stuffing and restart markers, then EOI.
Buffer jpeg(const JpegSpec& s)
{
    Buffer b;
    add(b, {0xff, 0xd8});
    add(b, {0xff, 0xdb});
    be16(b, 6);
    add(b, {0xff, 0xd9, 0xff, 0xda}); // markers inside a table mean nothing
    add(b, {0xff, s.progressive ? 0xc2 : 0xc0});
    be16(b, std::uint32_t(8 + 3 * s.components));
    add(b, {8});
    be16(b, std::uint32_t(s.height));
    be16(b, std::uint32_t(s.width));
    add(b, {s.components});
    for (int i = 0; i < s.components; ++i)
        add(b, {i + 1, i == 0 ? 0x22 : 0x11, 0});
    for (int scan = 0; scan < s.scans; ++scan) {
        const int inScan = scan == 0 ? s.componentsInFirstScan : 1;
        add(b, {0xff, 0xda});
        be16(b, std::uint32_t(6 + 2 * inScan));
        add(b, {inScan});
        for (int i = 0; i < inScan; ++i)
            add(b, {i + 1, 0});
        add(b, {0, 63, 0});
        add(b, {0x12, 0xff, 0x00, 0x34, 0xff, 0xd0, 0x56, 0xff, 0x00});
    }
    if (s.endMarker)
        add(b, {0xff, 0xd9});
    return b;
}

Buffer png(std::uint32_t width, std::uint32_t height, int depth, int colour, bool end = true)
{
    Buffer b;
    add(b, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
    be32(b, 13);
    addText(b, "IHDR");
    be32(b, width);
    be32(b, height);
    add(b, {depth, colour, 0, 0, 0});
    be32(b, 0); // checksum: not the rules' business
    be32(b, 3);
    addText(b, "IDAT");
    add(b, {1, 2, 3});
    be32(b, 0);
    if (end) {
        be32(b, 0);
        addText(b, "IEND");
        be32(b, 0);
    }
    return b;
}

Buffer gif(int width, int height, bool whole = true)
{
    Buffer b;
    addText(b, "GIF89a");
    le16(b, std::uint32_t(width));
    le16(b, std::uint32_t(height));
    add(b, {0x80, 0, 0}); // a colour table of two entries
    add(b, {0, 0, 0, 255, 255, 255});
    add(b, {0x21, 0xf9, 4, 0, 0, 0, 0, 0}); // graphic control extension
    add(b, {0x2c});
    le16(b, 0);
    le16(b, 0);
    le16(b, std::uint32_t(width));
    le16(b, std::uint32_t(height));
    add(b, {0, 2});
    add(b, {3, 1, 2, 3});
    if (whole)
        add(b, {0, 0x3b});
    return b;
}

Buffer bmp(std::int32_t width, std::int32_t height, int bits, int compression = 0, std::size_t pixelBytes = 0)
{
    Buffer b;
    addText(b, "BM");
    le32(b, 0);
    le32(b, 0);
    le32(b, 54);
    le32(b, 40);
    le32(b, std::uint32_t(width));
    le32(b, std::uint32_t(height));
    le16(b, 1);
    le16(b, std::uint32_t(bits));
    le32(b, std::uint32_t(compression));
    b.resize(54, 0);
    b.resize(54 + pixelBytes, 0x11);
    return b;
}

std::size_t bmpRows(std::int32_t width, std::int32_t height, int bits)
{
    return std::size_t(rowBytes(width, bits)) * std::size_t(height < 0 ? -height : height);
}

} // namespace

TEST(PictureRules, FormatComesFromTheContent)
{
    EXPECT_EQ(sniffFormat(view(jpeg({}))), Format::Jpeg);
    EXPECT_EQ(sniffFormat(view(png(4, 4, 8, 2))), Format::Png);
    EXPECT_EQ(sniffFormat(view(gif(4, 4))), Format::Gif);
    EXPECT_EQ(sniffFormat(view(bmp(4, 4, 24))), Format::Bmp);
    Buffer text;
    addText(text, "just text");
    EXPECT_EQ(sniffFormat(view(text)), Format::Unknown);
    EXPECT_EQ(sniffFormat({}), Format::Unknown);
    Buffer ppm;
    addText(ppm, "P6\n4 4\n255\n");
    EXPECT_EQ(sniffFormat(view(ppm)), Format::Unknown);
    EXPECT_EQ(otherFormatName(view(ppm)), "PPM");
    EXPECT_EQ(otherFormatName(view(text)), "");
}

TEST(PictureRules, JpegWalkCountsScansAndFindsTheEnd)
{
    struct Case {
        const char* name;
        JpegSpec spec;
        int scans;
        bool multiScan;
        bool complete;
        bool refused;
        std::string reasonPart;
    };
    const std::vector<Case> cases{
        {"baseline", {}, 1, false, true, false, ""},
        {"baseline, components one by one", {.scans = 3, .componentsInFirstScan = 1}, 3, true, true, false, ""},
        {"baseline with 20000 scans",
         {.scans = 20000, .componentsInFirstScan = 1},
         20000,
         true,
         true,
         true,
         "扫描段多得不正常（20000 段，而它只有 3 个颜色分量）"},
        {"progressive", {.progressive = true, .scans = 10, .componentsInFirstScan = 3}, 10, true, true, false, ""},
        {"progressive with 501 scans",
         {.progressive = true, .scans = 501},
         501,
         true,
         true,
         true,
         "渐进扫描多得不正常（超过 500 次）"},
        {"cut off in its data", {.endMarker = false}, 1, false, false, true, "不完整"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer bytes = jpeg(c.spec);
        const auto header = readHeader(view(bytes));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size, (Size{64, 48}));
        EXPECT_EQ(header->jpeg.scans, c.scans);
        EXPECT_EQ(header->jpeg.multiScan, c.multiScan);
        EXPECT_EQ(header->complete, c.complete);
        const auto why = refusal(*header, header->size);
        EXPECT_EQ(why.has_value(), c.refused);
        if (why) {
            EXPECT_NE(why->find(c.reasonPart), std::string::npos) << *why;
            EXPECT_EQ(why->find("渐进") != std::string::npos, c.spec.progressive) << *why;
        }
    }
}

TEST(PictureRules, JpegCoefficientMemory)
{
    // 64 × 48 with 2×2 luma sampling: luma 8 × 6 blocks, chroma 4 × 3 each, 128 bytes a block.
    const auto header = readHeader(view(jpeg({.scans = 3, .componentsInFirstScan = 1})));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->jpeg.coefficientBytes, std::uint64_t(8 * 6 + 2 * 4 * 3) * 128);
    // One interleaved scan streams: nothing kept.
    EXPECT_EQ(readHeader(view(jpeg({})))->jpeg.coefficientBytes, 0u);
}

TEST(PictureRules, HeadersThatCannotBeRead)
{
    const Buffer whole = jpeg({});
    EXPECT_FALSE(readHeader(Bytes(whole.data(), 12))); // cut inside the header
    EXPECT_FALSE(readHeader(view(png(0, 10, 8, 2))));
    EXPECT_FALSE(readHeader(view(png(10, 10, 8, 5)))); // no such colour type
    EXPECT_FALSE(readHeader(view(bmp(10, 10, 7))));    // no such depth
    EXPECT_FALSE(readHeader(view(bmp(0, 10, 24))));
    EXPECT_FALSE(readHeader(view(gif(0, 0))));
    const Buffer g = gif(4, 4);
    EXPECT_FALSE(readHeader(Bytes(g.data(), 10)));
}

TEST(PictureRules, CompletenessOfEveryFormat)
{
    EXPECT_TRUE(readHeader(view(png(4, 4, 8, 2)))->complete);
    EXPECT_FALSE(readHeader(view(png(4, 4, 8, 2, false)))->complete);
    EXPECT_TRUE(readHeader(view(gif(4, 4)))->complete);
    EXPECT_FALSE(readHeader(view(gif(4, 4, false)))->complete);
    EXPECT_TRUE(readHeader(view(bmp(5, 3, 24, 0, bmpRows(5, 3, 24))))->complete);
    EXPECT_FALSE(readHeader(view(bmp(5, 3, 24, 0, bmpRows(5, 3, 24) - 1)))->complete);
    // RLE8: a run, end of line, a literal of three (padded), end of bitmap.
    Buffer rle = bmp(4, 2, 8, 1);
    add(rle, {4, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1});
    EXPECT_TRUE(readHeader(view(rle))->complete);
    rle.resize(rle.size() - 2);
    EXPECT_FALSE(readHeader(view(rle))->complete);
}

TEST(PictureRules, TopDownBmpHasItsTrueSize)
{
    const auto header = readHeader(view(bmp(6, -4, 24, 0, bmpRows(6, -4, 24))));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, (Size{6, 4}));
    EXPECT_TRUE(header->complete);
    EXPECT_FALSE(refusal(*header, header->size));
}

TEST(PictureRules, DecodedBitsPerPixel)
{
    EXPECT_EQ(readHeader(view(png(4, 4, 16, 6)))->decodedBitsPerPixel, 64);
    EXPECT_EQ(readHeader(view(png(4, 4, 16, 2)))->decodedBitsPerPixel, 64);
    EXPECT_EQ(readHeader(view(png(4, 4, 16, 0)))->decodedBitsPerPixel, 16);
    EXPECT_EQ(readHeader(view(png(4, 4, 8, 6)))->decodedBitsPerPixel, 32);
    EXPECT_EQ(readHeader(view(png(4, 4, 8, 3)))->decodedBitsPerPixel, 8);
    EXPECT_EQ(readHeader(view(jpeg({.components = 1, .componentsInFirstScan = 1})))->decodedBitsPerPixel, 8);
    EXPECT_EQ(readHeader(view(gif(4, 4)))->decodedBitsPerPixel, 8);
}

TEST(PictureRules, SizeLimits)
{
    const auto header = readHeader(view(png(31000, 10, 8, 2)));
    ASSERT_TRUE(header);
    EXPECT_EQ(refusal(*header, {31000, 10}), reason::tooLarge({31000, 10}));
    EXPECT_EQ(reason::tooLarge({31000, 10}), "图片太大（31000 × 10 像素），超出了可以载入的范围");
    const auto ok = readHeader(view(png(3000, 3000, 8, 2)));
    EXPECT_FALSE(refusal(*ok, ok->size));
}

TEST(PictureRules, CoverSize)
{
    EXPECT_EQ(coverSize({400, 300}, {100, 100}), (Size{134, 100}));
    EXPECT_EQ(coverSize({400, 300}, {200, 50}), (Size{200, 150}));
    EXPECT_EQ(coverSize({400, 300}, {800, 600}), (Size{400, 300}));
    EXPECT_EQ(coverSize({400, 300}, {0, 0}), (Size{400, 300}));
    EXPECT_EQ(coverSize({3, 1000}, {1, 1}), (Size{1, 334}));
    EXPECT_EQ(jpegReducedSize({8000, 6000}, {1920, 1440}), (Size{2000, 1500}));
    EXPECT_EQ(jpegReducedSize({8000, 6000}, {40, 30}), (Size{1000, 750}));
    EXPECT_EQ(jpegReducedSize({8000, 6000}, {8000, 6000}), (Size{8000, 6000}));
}

TEST(PictureRules, PeakMemoryCountsEveryCopy)
{
    constexpr std::uint64_t MiB = 1024 * 1024;
    // 5400 × 5400 RGBA, 8 bits: decoded 4 bytes, converted in place, scaled to 1920 × 1920.
    DecodePlan rgba{.decoded = {5400, 5400}, .scaled = {1920, 1920}};
    EXPECT_EQ(peakBytes(rgba), 5400ULL * 5400 * 4 + 1920ULL * 1920 * 4);
    // The same at 16 bits a channel: 8 bytes a pixel, scaled at 64 bits, then brought to 32.
    DecodePlan deep = rgba;
    deep.decodedBitsPerPixel = 64;
    deep.workBitsPerPixel = 64;
    EXPECT_EQ(peakBytes(deep), 5400ULL * 5400 * 8 + 1920ULL * 1920 * 8);
    EXPECT_GT(peakBytes(deep), 128 * MiB);
    // A palette picture: the 32-bit copy lives beside the 8-bit one.
    DecodePlan palette{.decoded = {4000, 4000}, .decodedBitsPerPixel = 8, .scaled = {4000, 4000}, .convertsInPlace = false};
    EXPECT_EQ(peakBytes(palette), 4000ULL * 4000 * 5);
    // The file itself and the decoder's coefficients count while the decoder runs.
    DecodePlan jpegPlan{.inputBytes = 1000, .decoderBytes = 5000, .decoded = {100, 100}, .scaled = {100, 100}};
    EXPECT_EQ(peakBytes(jpegPlan), 1000u + 5000u + 100 * 100 * 4);
    // A turned picture is turned at display size.
    DecodePlan turned{.decoded = {10, 10}, .scaled = {10, 10}, .turned = true};
    EXPECT_EQ(peakBytes(turned), 10u * 10 * 4 * 2);
}

TEST(PictureRules, Messages)
{
    EXPECT_EQ(loadFailureMessage("/tmp/%1 背景.jpg", reason::emptyFile()),
              "无法载入图片“/tmp/%1 背景.jpg”：文件是空的。\n当前的背景图片保持不变。");
    EXPECT_EQ(reason::unsupportedFormat("PPM"), "不支持的图片格式（PPM），请选择 JPEG、BMP、GIF 或 PNG 图片");
    EXPECT_NE(reason::takesTooLong().find("打开的时间太长"), std::string::npos);
}
