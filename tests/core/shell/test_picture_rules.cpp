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
    int dataBytes = 24;
    int frameMarker = 0; // 0: SOF0 or SOF2 as `progressive` says
    int precision = 8;
    int restartInterval = 0;      // a DRI segment when not 0
    std::vector<int> restarts{0}; // the restart markers in each scan's data, in order
    int orientation = 0;          // an Exif block with this tag when not 0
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
    if (s.orientation != 0) {
        // Exif, big-endian TIFF, one IFD entry: orientation (0x0112), SHORT, 1.
        add(b, {0xff, 0xe1});
        be16(b, 2 + 6 + 8 + 2 + 12 + 4);
        add(b, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1});
        add(b, {0, s.orientation, 0, 0, 0, 0, 0, 0});
    }
    if (s.restartInterval != 0) {
        add(b, {0xff, 0xdd});
        be16(b, 4);
        be16(b, std::uint32_t(s.restartInterval));
    }
    add(b, {0xff, s.frameMarker != 0 ? s.frameMarker : s.progressive ? 0xc2 : 0xc0});
    be16(b, std::uint32_t(8 + 3 * s.components));
    add(b, {s.precision});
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
        // Progressive: the DC band of every component first, then one AC coefficient of one
        // component a scan, in turn.
        const int component = scan == 0 ? 0 : (scan - 1) % s.components;
        for (int i = 0; i < inScan; ++i)
            add(b, {(inScan == 1 ? component : i) + 1, 0});
        if (!s.progressive)
            add(b, {0, 63, 0});
        else if (scan == 0)
            add(b, {0, 0, 0});
        else
            add(b, {1 + (scan - 1) / s.components, 1 + (scan - 1) / s.components, 0});
        // Enough bytes for two bits a block (64 × 48, luma at 2 × 2: 72 blocks), with
        // stuffing and a restart marker among them.
        for (int i = 0; i < s.dataBytes; ++i)
            add(b, {0x12});
        add(b, {0xff, 0x00, 0x34});
        for (const int restart : s.restarts)
            add(b, {0xff, 0xd0 + restart, 0x56});
        add(b, {0xff, 0x00});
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

// A GIF of one or more frames on its logical screen.
struct GifSpec {
    int screenWidth = 40;
    int screenHeight = 20;
    struct Frame {
        int left, top, width, height;
    };
    std::vector<Frame> frames{{0, 0, 40, 20}};
    int codeSize = 2;
    bool comment = false; // a comment extension before the first frame
    Buffer data;          // each frame's LZW data in sub-blocks; empty: a run of colour 0
};

// LZW data of a frame of `pixels` pixels of colour 0, as an encoder writes a run: each code
// one pixel longer than the last, then the longest again once the table is full. In sub-blocks.
Buffer lzwRun(int codeSize, std::uint64_t pixels)
{
    const int clear = 1 << codeSize;
    int width = codeSize + 1;
    std::vector<std::pair<int, int>> codes{{clear, width}, {0, width}};
    int next = clear + 2;
    std::uint64_t covered = 1;
    int length = 1;
    while (covered < pixels) {
        const int code = next < 4096 ? next : 4095;
        codes.emplace_back(code, width);
        if (next < 4096) {
            ++length;
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        covered += std::uint64_t(length);
    }
    codes.emplace_back(clear + 1, width);
    Buffer data;
    std::uint32_t bits = 0;
    int held = 0;
    for (const auto& [code, w] : codes) {
        bits |= std::uint32_t(code) << held;
        held += w;
        while (held >= 8) {
            data.push_back(std::uint8_t(bits & 0xff));
            bits >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        data.push_back(std::uint8_t(bits));
    Buffer blocks;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        blocks.push_back(std::uint8_t(n));
        blocks.insert(blocks.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
    }
    blocks.push_back(0);
    return blocks;
}

// A GIF whose frames are each of one colour.
Buffer gif(const GifSpec& s)
{
    Buffer b;
    addText(b, "GIF89a");
    le16(b, std::uint32_t(s.screenWidth));
    le16(b, std::uint32_t(s.screenHeight));
    add(b, {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    if (s.comment)
        add(b, {0x21, 0xfe, 3, 'a', 'b', 'c', 0});
    for (const GifSpec::Frame& f : s.frames) {
        add(b, {0x21, 0xf9, 4, 1, 0, 0, 1, 0}); // transparent index 1
        add(b, {0x2c});
        le16(b, std::uint32_t(f.left));
        le16(b, std::uint32_t(f.top));
        le16(b, std::uint32_t(f.width));
        le16(b, std::uint32_t(f.height));
        add(b, {0, s.codeSize});
        const Buffer data =
            s.data.empty() ? lzwRun(std::clamp(s.codeSize, 2, 8), std::uint64_t(f.width) * f.height) : s.data;
        b.insert(b.end(), data.begin(), data.end());
    }
    add(b, {0x3b});
    return b;
}

// A BMP with a 40-byte header; depths up to 8 bits get a full palette of greys.
Buffer bmp(std::int32_t width, std::int32_t height, int bits, int compression = 0, std::size_t pixelBytes = 0,
           std::uint32_t colours = 0)
{
    const std::uint32_t entries = bits <= 8 ? (colours ? std::min(colours, 1u << bits) : 1u << bits) : 0;
    Buffer b;
    addText(b, "BM");
    le32(b, 0);
    le32(b, 0);
    le32(b, 54 + 4 * entries);
    le32(b, 40);
    le32(b, std::uint32_t(width));
    le32(b, std::uint32_t(height));
    le16(b, 1);
    le16(b, std::uint32_t(bits));
    le32(b, std::uint32_t(compression));
    b.resize(46, 0);
    le32(b, colours);
    b.resize(54, 0);
    for (std::uint32_t i = 0; i < entries; ++i)
        add(b, {int(i & 0xff), int(i & 0xff), int(i & 0xff), 0});
    b.resize(b.size() + pixelBytes, 0x01);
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

TEST(PictureRules, JpegDataTooShortOrOutOfStepIsDamaged)
{
    struct Case {
        const char* name;
        JpegSpec spec;
        bool damaged;
    };
    const std::vector<Case> cases{
        {"a whole scan", {}, false},
        {"a big frame with a tiny body", {.width = 6400, .height = 6400, .dataBytes = 2}, true},
        {"progressive scans with almost no data", {.progressive = true, .scans = 10, .dataBytes = 0}, true},
        // Blocks of one component need less: 8 × 6 luma blocks, 4 × 3 of each chroma.
        {"components one by one, whole", {.scans = 3, .componentsInFirstScan = 1, .dataBytes = 12}, false},
        {"components one by one, a byte each", {.scans = 3, .componentsInFirstScan = 1, .dataBytes = 1}, true},
        // 4 × 3 MCUs: eleven restart markers, numbered 0-7 and round again.
        {"restart every MCU, all markers",
         {.restartInterval = 1, .restarts = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2}},
         false},
        {"restart every 4 MCUs", {.restartInterval = 4, .restarts = {0, 1}}, false},
        {"restart interval declared, markers missing", {.restartInterval = 1, .restarts = {}}, true},
        {"restart markers out of order", {.restartInterval = 4, .restarts = {0, 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer bytes = jpeg(c.spec);
        const auto header = readHeader(view(bytes));
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->complete);
        EXPECT_EQ(header->damaged, c.damaged);
        const auto why = refusal(*header, header->size);
        EXPECT_EQ(why.value_or(""), c.damaged ? reason::damaged() : "");
    }
}

TEST(PictureRules, JpegKindsNoDecoderReads)
{
    struct Case {
        const char* name;
        JpegSpec spec;
        std::string kind;
    };
    const std::vector<Case> cases{
        {"baseline", {}, ""},
        {"extended sequential", {.frameMarker = 0xc1}, ""},
        {"arithmetic", {.frameMarker = 0xc9}, ""},
        {"12-bit", {.frameMarker = 0xc1, .precision = 12}, "12 位"},
        {"lossless", {.frameMarker = 0xc3}, "无损"},
        {"lossless, 16-bit", {.frameMarker = 0xc3, .precision = 16}, "16 位、无损"},
        {"hierarchical", {.frameMarker = 0xc5}, "分层"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = readHeader(view(jpeg(c.spec)));
        ASSERT_TRUE(header);
        EXPECT_EQ(unsupportedJpegKind(header->jpeg), c.kind);
        const auto why = refusal(*header, header->size);
        EXPECT_EQ(why.value_or(""), c.kind.empty() ? "" : reason::unsupportedJpeg(c.kind));
    }
    EXPECT_TRUE(readHeader(view(jpeg({.frameMarker = 0xc9})))->jpeg.arithmetic);
    EXPECT_EQ(reason::unsupportedJpeg("12 位"), "不支持这种 JPEG（12 位），请另存为普通的 JPEG 或选择其他图片");
}

TEST(PictureRules, JpegOrientationFromExif)
{
    for (const int tag : {0, 1, 3, 6, 8, 9}) {
        SCOPED_TRACE(tag);
        const auto header = readHeader(view(jpeg({.orientation = tag})));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->jpeg.orientation, tag >= 1 && tag <= 8 ? tag : 1);
    }
}

TEST(PictureRules, GifFirstFrameOnItsScreen)
{
    struct Case {
        const char* name;
        GifSpec spec;
        Size size;
        bool damaged;
    };
    const std::vector<Case> cases{
        {"frame fills the screen", {}, {40, 20}, false},
        {"small frame on a large screen", {2400, 1200, {{0, 0, 200, 150}}}, {2400, 1200}, false},
        {"frame off centre", {4000, 2000, {{1000, 0, 3000, 2000}}}, {4000, 2000}, false},
        {"frame beyond the screen", {16, 16, {{0, 0, 20000, 20000}}}, {20000, 20000}, false},
        {"LZW code size 12", {.codeSize = 12}, {40, 20}, true},
        {"LZW code size 1", {.codeSize = 1}, {40, 20}, true},
        {"LZW code size 8", {.codeSize = 8}, {40, 20}, false},
        {"empty frame", {40, 20, {{0, 0, 0, 0}}}, {40, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = readHeader(view(gif(c.spec)));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->size, c.size);
        EXPECT_EQ(header->damaged, c.damaged);
        const GifSpec::Frame& f = c.spec.frames[0];
        EXPECT_EQ(header->gif.left, f.left);
        EXPECT_EQ(header->gif.top, f.top);
        EXPECT_EQ(header->gif.width, f.width);
        EXPECT_EQ(header->gif.height, f.height);
    }
    // The refusal names the size that caused it, the screen's or the frame's.
    const auto screen = readHeader(view(gif({65535, 65535, {{0, 0, 1, 1}}})));
    EXPECT_EQ(refusal(*screen, screen->size), reason::tooLarge({65535, 65535}));
}

TEST(PictureRules, GifDataMustFillTheFrame)
{
    // 4 × 2 pixels of a table of two colours, LZW code size 2: clear 4, end 5, codes three
    // bits wide until the table has eight entries, then four.
    struct Case {
        const char* name;
        std::vector<int> codes;
        bool damaged;
    };
    const std::vector<Case> cases{
        {"eight pixels", {4, 0, 1, 0, 1, 0, 1, 0, 1, 5}, false},
        {"seven pixels, then the end", {4, 0, 1, 0, 1, 0, 1, 0, 5}, true},
        {"a code the table does not have yet", {4, 0, 7, 1, 0, 1, 0, 1, 5}, true},
        {"a colour the table of two does not have", {4, 0, 1, 0, 1, 0, 1, 0, 3, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Packed as the decoder reads them: the width grows as the table fills.
        std::vector<int> bytes;
        {
            std::uint64_t bits = 0;
            int held = 0;
            int width = 3;
            int next = 6;
            bool first = true;
            for (const int code : c.codes) {
                bits |= std::uint64_t(code) << held;
                held += width;
                if (code == 4) {
                    width = 3;
                    next = 6;
                    first = true;
                    continue;
                }
                if (!first && next < 4096 && ++next == (1 << width) && width < 12)
                    ++width;
                first = false;
            }
            for (; held > 0; held -= 8, bits >>= 8)
                bytes.push_back(int(bits & 0xff));
        }
        GifSpec spec{4, 2, {{0, 0, 4, 2}}};
        spec.data.push_back(std::uint8_t(bytes.size()));
        for (const int byte : bytes)
            spec.data.push_back(std::uint8_t(byte));
        spec.data.push_back(0);
        const auto header = readHeader(view(gif(spec)));
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->complete);
        EXPECT_EQ(header->damaged, c.damaged);
    }
}

TEST(PictureRules, DisplayedPartIsWhatIsShown)
{
    // A GIF: the first frame and its control extension; nothing when that is all there is.
    const Buffer one = gif(GifSpec{});
    EXPECT_TRUE(displayedPart(view(one), *readHeader(view(one))).empty());
    GifSpec many;
    many.frames = {{0, 0, 40, 20}, {5, 5, 10, 10}, {0, 0, 40, 20}};
    many.comment = true;
    const Buffer animation = gif(many);
    EXPECT_EQ(displayedPart(view(animation), *readHeader(view(animation))), one);

    // A PNG: a large text chunk goes, transparency and small chunks stay.
    Buffer plain = png(4, 4, 8, 3);
    const auto withChunk = [](Buffer b, const char* type, std::size_t length) {
        Buffer chunk;
        be32(chunk, std::uint32_t(length));
        addText(chunk, type);
        chunk.resize(chunk.size() + length, 'x');
        be32(chunk, 0);
        b.insert(b.begin() + 33, chunk.begin(), chunk.end()); // after IHDR
        return b;
    };
    const Buffer small = withChunk(withChunk(plain, "tRNS", 4000), "gAMA", 4);
    EXPECT_TRUE(displayedPart(view(small), *readHeader(view(small))).empty());
    const Buffer bomb = withChunk(small, "zTXt", 100000);
    EXPECT_EQ(displayedPart(view(bomb), *readHeader(view(bomb))), small);
    EXPECT_EQ(displayedPart(view(withChunk(plain, "iCCP", 5000)), *readHeader(view(plain))), plain);
}

TEST(PictureRules, BmpPaletteAndIndices)
{
    struct Case {
        const char* name;
        Buffer bytes;
        bool readable;
        bool damaged;
    };
    Buffer outside = bmp(4, 2, 8, 0, bmpRows(4, 2, 8), 4);
    outside.back() = 9; // an index the four colours do not have
    Buffer rle = bmp(4, 2, 8, 1, 0, 4);
    add(rle, {4, 3, 0, 0, 4, 9, 0, 1}); // the second row's run uses index 9
    Buffer literal = bmp(4, 2, 8, 1, 0, 4);
    add(literal, {0, 4, 1, 2, 3, 7, 0, 0, 0, 1});
    Buffer deepPalette = bmp(2, 2, 24, 0, bmpRows(2, 2, 24));
    deepPalette[46] = deepPalette[47] = deepPalette[48] = 0xff;
    deepPalette[49] = 0x7f;
    const Buffer full = bmp(4, 2, 8, 0, bmpRows(4, 2, 8));
    const std::vector<Case> cases{
        {"8 bits, full palette", bmp(4, 2, 8, 0, bmpRows(4, 2, 8)), true, false},
        {"8 bits, 4 colours, indices within", bmp(4, 2, 8, 0, bmpRows(4, 2, 8), 4), true, false},
        {"8 bits, 4 colours, an index beyond", outside, true, true},
        {"8 bits claiming 300 colours", bmp(4, 2, 8, 0, bmpRows(4, 2, 8), 300), true, true},
        {"8 bits claiming 2^31 - 1 colours", bmp(4, 2, 8, 0, bmpRows(4, 2, 8), 0x7fffffff), true, true},
        {"24 bits claiming 2^31 - 1 colours", deepPalette, true, true},
        {"RLE8 run beyond the palette", rle, true, true},
        {"RLE8 literal beyond the palette", literal, true, true},
        {"palette cut off", Buffer(full.begin(), full.begin() + 200), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = readHeader(view(c.bytes));
        ASSERT_EQ(header.has_value(), c.readable);
        if (header) {
            EXPECT_EQ(header->damaged, c.damaged);
        }
    }
}

TEST(PictureRules, BmpColourMasksOfAnyWidth)
{
    // 32 bits, 11-10-11 in a BMP v5 header style: masks right after a 40-byte header.
    const auto masked = [](std::array<std::uint32_t, 3> masks, std::vector<std::uint32_t> pixels, int bits) {
        Buffer b = bmp(std::int32_t(pixels.size()), 1, bits, 3);
        b.resize(54);
        for (const std::uint32_t m : masks)
            le32(b, m);
        b[10] = 54 + 12;
        for (const std::uint32_t p : pixels)
            bits == 16 ? le16(b, p) : le32(b, p);
        while ((b.size() - 66) % 4)
            b.push_back(0);
        return b;
    };
    const Buffer wide = masked({0xffe00000, 0x001ff800, 0x000007ff}, {0xffe00000, 0x001ff800, 0x7ff, 0x80100400}, 32);
    const auto header = readHeader(view(wide));
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->bmp.byMasks);
    EXPECT_FALSE(refusal(*header, header->size));
    std::vector<std::uint32_t> out(4);
    bmpMaskedRows(view(wide), *header, 0, 1, out.data());
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0xffff0000, 0xff00ff00, 0xff0000ff, 0xff808080}));

    const Buffer rgb565 = masked({0xf800, 0x07e0, 0x001f}, {0xf800, 0x07e0}, 16);
    const auto header565 = readHeader(view(rgb565));
    ASSERT_TRUE(header565);
    std::vector<std::uint32_t> out565(2);
    bmpMaskedRows(view(rgb565), *header565, 0, 1, out565.data());
    EXPECT_EQ(out565, (std::vector<std::uint32_t>{0xffff0000, 0xff00ff00}));

    EXPECT_TRUE(readHeader(view(masked({0xff00, 0x0ff0, 0x000f}, {0}, 32)))->damaged); // overlapping
    EXPECT_TRUE(readHeader(view(masked({0, 0, 0}, {0}, 32)))->damaged);                // no colour at all
    EXPECT_FALSE(readHeader(view(masked({0xff0000, 0xff00, 0xff}, {0}, 24))));         // not at 24 bits
}

TEST(PictureRules, OtherFormatsAreNamed)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view format;
    };
    const std::vector<Case> cases{
        {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "SVG"},
        {"SVG after a prolog and a byte order mark",
         "\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- drawn -->\n<svg width=\"10\"/>", "SVG"},
        {"other XML", "<?xml version=\"1.0\"?><html/>", ""},
        {"HEIC",
         std::string("\0\0\0\x18"
                     "ftypheic\0\0\0\0",
                     16),
         "HEIC"},
        {"AVIF",
         std::string("\0\0\0\x1c"
                     "ftypavif\0\0\0\0",
                     16),
         "AVIF"},
        {"MP4",
         std::string("\0\0\0\x18"
                     "ftypisom\0\0\0\0",
                     16),
         ""},
        {"WEBP", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "WEBP"},
        {"PSD", std::string("8BPS\0\1", 6), "PSD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(sniffFormat(bytes), Format::Unknown);
        EXPECT_EQ(otherFormatName(bytes), c.format);
    }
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
    DecodePlan palette{
        .decoded = {4000, 4000}, .decodedBitsPerPixel = 8, .scaled = {4000, 4000}, .convertsInPlace = false};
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
