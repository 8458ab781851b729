#include "PictureRules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace tikora::pictures {
namespace {

std::uint32_t be16(Bytes b, std::size_t at)
{
    return std::uint32_t(b[at]) << 8 | b[at + 1];
}
std::uint32_t be32(Bytes b, std::size_t at)
{
    return be16(b, at) << 16 | be16(b, at + 2);
}
std::uint32_t le16(Bytes b, std::size_t at)
{
    return std::uint32_t(b[at + 1]) << 8 | b[at];
}
std::uint32_t le32(Bytes b, std::size_t at)
{
    return le16(b, at + 2) << 16 | le16(b, at);
}

bool startsWith(Bytes b, std::string_view prefix)
{
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin(),
                                                   [](char c, std::uint8_t u) { return std::uint8_t(c) == u; });
}

// The orientation tag (1-8) of an Exif block (the APP1 segment's body), or 1.
int exifOrientation(Bytes body)
{
    if (body.size() < 6 + 8 || !startsWith(body, std::string_view("Exif\0\0", 6)))
        return 1;
    const Bytes tiff = body.subspan(6);
    const bool little = tiff[0] == 'I';
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return at + 2 > tiff.size() ? 0 : little ? le16(tiff, at) : be16(tiff, at);
    };
    const auto u32 = [&](std::size_t at) -> std::uint64_t {
        return at + 4 > tiff.size() ? 0 : little ? le32(tiff, at) : be32(tiff, at);
    };
    const std::uint64_t ifd = u32(4);
    if (ifd + 2 > tiff.size())
        return 1;
    const std::uint32_t entries = u16(std::size_t(ifd));
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint64_t entry = ifd + 2 + std::uint64_t(e) * 12;
        if (entry + 12 > tiff.size())
            break;
        if (u16(std::size_t(entry)) == 0x0112) {
            const std::uint32_t value = u16(std::size_t(entry) + 8);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

// Walks a JPEG from its start-of-image marker to its end-of-image marker, jumping over every
// segment by its length and over compressed data to the next marker, so that nothing in a
// table or in the data is taken for a marker. Each scan's data is measured against the least
// its blocks can be coded in, and its restart markers counted.
std::optional<Header> jpegHeader(Bytes b)
{
    struct Component {
        int id = -1;
        int h = 0;
        int v = 0;
    };
    std::array<Component, 255> components{};
    Header header;
    header.format = Format::Jpeg;
    JpegScans& jpeg = header.jpeg;
    bool frame = false;
    bool exifSeen = false;
    int maxH = 1;
    int maxV = 1;
    std::uint32_t restartInterval = 0;
    // Per component and coefficient, the bit a progressive JPEG's scans have refined down to
    // (-1 before its first scan), as libjpeg follows the progression.
    std::vector<std::array<std::int8_t, 64>> refinedTo;

    // What the scan being walked must hold.
    struct Scan {
        std::uint64_t units = 0;     // MCUs, or blocks of its one component
        std::uint64_t leastBits = 0; // the fewest bits its blocks can be coded in
        std::uint32_t interval = 0;  // units between restart markers, or 0
    } scan;

    // A component's 8×8 blocks across and down the picture.
    const auto blocksOf = [&](const Component& c) {
        const std::uint64_t columns = (std::uint64_t(header.size.width) * c.h + maxH - 1) / maxH;
        const std::uint64_t rows = (std::uint64_t(header.size.height) * c.v + maxV - 1) / maxV;
        return std::pair{(columns + 7) / 8, (rows + 7) / 8};
    };
    // Where the frame lists the component a scan names by `id`, or -1.
    const auto componentIndex = [&](int id) {
        for (int k = 0; k < jpeg.components; ++k) {
            if (components[std::size_t(k)].id == id)
                return k;
        }
        return -1;
    };

    std::size_t at = 2;
    bool inData = false; // after a scan header: compressed data up to the next marker
    while (at < b.size()) {
        if (inData) {
            // 0xFF in the data is always followed by 0x00 (stuffing), a restart marker, or
            // more 0xFF before a marker code.
            std::uint64_t dataBytes = 0;
            std::uint64_t restarts = 0;
            while (at + 1 < b.size()) {
                if (b[at] == 0xff) {
                    const std::uint8_t next = b[at + 1];
                    if (next == 0x00) {
                        ++dataBytes;
                        at += 2;
                    } else if (next >= 0xd0 && next <= 0xd7) {
                        if (std::uint64_t(next - 0xd0) != restarts % 8)
                            jpeg.restartsWrong = true;
                        ++restarts;
                        at += 2;
                    } else if (next == 0xff) {
                        ++at;
                    } else {
                        break;
                    }
                    continue;
                }
                ++dataBytes;
                ++at;
            }
            // Judged only when the data ends at a marker: data cut by the file's end is
            // incomplete, which says more.
            if (at + 1 < b.size()) {
                if (dataBytes * 8 < scan.leastBits)
                    jpeg.dataShort = true;
                if (scan.interval > 0 && restarts < (scan.units + scan.interval - 1) / scan.interval - 1)
                    jpeg.restartsWrong = true;
            }
            inData = false;
        }
        if (at + 1 >= b.size())
            break;
        if (b[at] != 0xff) {
            // Stray bytes between segments: libjpeg skips them to the next marker, and so does this.
            while (at < b.size() && b[at] != 0xff)
                ++at;
            continue;
        }
        // Any number of 0xFF fill bytes may come before a marker code.
        while (at + 1 < b.size() && b[at + 1] == 0xff)
            ++at;
        if (at + 1 >= b.size())
            break;
        const std::uint8_t code = b[at + 1];
        at += 2;
        if ((code >= 0xd0 && code <= 0xd7) || code == 0x01)
            continue; // markers without a length
        if (code == 0xd9) {
            if (jpeg.scans == 0)
                return std::nullopt;
            header.complete = true;
            break;
        }
        if (code == 0xd8 || at + 2 > b.size())
            break;
        const std::size_t length = be16(b, at);
        if (length < 2)
            return jpeg.scans == 0 ? std::nullopt : std::optional<Header>(header);
        const bool whole = at + length <= b.size();
        const bool isFrame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (isFrame && !frame) {
            if (!whole || length < 8)
                return std::nullopt;
            jpeg.precision = b[at + 2];
            header.size.height = be16(b, at + 3);
            header.size.width = be16(b, at + 5);
            jpeg.components = b[at + 7];
            if (jpeg.components == 0 || length < 8 + 3 * std::size_t(jpeg.components))
                return std::nullopt;
            for (int i = 0; i < jpeg.components; ++i) {
                const std::size_t c = at + 8 + 3 * std::size_t(i);
                components[std::size_t(i)] = {b[c], b[c + 1] >> 4, b[c + 1] & 0x0f};
            }
            jpeg.progressive = (code & 0x03) == 0x02; // SOF2, SOF6, SOF10, SOF14
            jpeg.lossless = (code & 0x03) == 0x03;
            jpeg.hierarchical = (code >= 0xc5 && code <= 0xc7) || code >= 0xcd;
            jpeg.arithmetic = code >= 0xc9;
            frame = true;
        } else if (code == 0xdd && whole && length >= 4) {
            restartInterval = be16(b, at + 2);
        } else if (code == 0xe1 && whole && !exifSeen && !frame) {
            const Bytes body = b.subspan(at + 2, length - 2);
            if (startsWith(body, std::string_view("Exif\0\0", 6))) {
                exifSeen = true;
                jpeg.orientation = exifOrientation(body);
            }
        } else if (code == 0xda) {
            if (!frame || !whole || length < 3)
                return jpeg.scans == 0 ? std::nullopt : std::optional<Header>(header);
            const int inScan = b[at + 2];
            if (jpeg.scans == 0) {
                jpeg.multiScan = jpeg.progressive || inScan < jpeg.components;
                for (int i = 0; i < jpeg.components; ++i) {
                    const Component& c = components[std::size_t(i)];
                    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                        return std::nullopt; // libjpeg refuses such sampling factors
                    maxH = std::max(maxH, c.h);
                    maxV = std::max(maxV, c.v);
                }
                if (jpeg.multiScan) {
                    // Per component: blocks of 8×8 two-byte coefficients, padded to whole MCUs.
                    for (int i = 0; i < jpeg.components; ++i) {
                        const Component& c = components[std::size_t(i)];
                        const auto [blocksAcross, blocksDown] = blocksOf(c);
                        const std::uint64_t across = (blocksAcross + c.h - 1) / c.h * c.h;
                        const std::uint64_t down = (blocksDown + c.v - 1) / c.v * c.v;
                        jpeg.coefficientBytes += across * down * 64 * 2;
                    }
                }
            }
            // The blocks this scan codes, and the fewest bits Huffman coding can spend on
            // them: a code for each block's DC value and one to end it (sequential); a DC
            // code or a refinement bit for each (progressive DC); at least one end-of-band
            // run, which covers at most 32767 blocks (progressive AC).
            scan = {};
            if (inScan >= 1 && inScan <= 4 && length >= 6 + 2 * std::size_t(inScan) && !jpeg.arithmetic &&
                !jpeg.lossless) {
                std::uint64_t blocks = 0;
                const Component* only = nullptr;
                std::uint64_t blocksPerMcu = 0;
                for (int i = 0; i < inScan; ++i) {
                    const int k = componentIndex(b[at + 3 + 2 * std::size_t(i)]);
                    if (k < 0)
                        continue;
                    only = &components[std::size_t(k)];
                    blocksPerMcu += std::uint64_t(only->h) * std::uint64_t(only->v);
                }
                if (inScan == 1 && only) {
                    const auto [across, down] = blocksOf(*only);
                    scan.units = blocks = across * down;
                } else if (blocksPerMcu > 0) {
                    scan.units = ((std::uint64_t(header.size.width) + 8 * maxH - 1) / (8 * maxH)) *
                                 ((std::uint64_t(header.size.height) + 8 * maxV - 1) / (8 * maxV));
                    blocks = scan.units * blocksPerMcu;
                }
                const std::size_t parameters = at + 3 + 2 * std::size_t(inScan);
                const std::uint8_t spectralStart = b[parameters];
                const std::uint8_t spectralEnd = b[parameters + 1];
                const int high = b[parameters + 2] >> 4;
                const int low = b[parameters + 2] & 0x0f;
                if (!jpeg.progressive) {
                    jpeg.badProgression |= spectralStart != 0 || spectralEnd != 63 || high != 0 || low != 0;
                } else {
                    // libjpeg's rules: a DC band alone or one component's AC band; each
                    // refinement one bit below the last; an AC band only after its DC.
                    const bool dc = spectralStart == 0;
                    jpeg.badProgression |=
                        dc ? spectralEnd != 0 : spectralStart > spectralEnd || spectralEnd > 63 || inScan != 1;
                    jpeg.badProgression |= (high != 0 && low != high - 1) || low > 13;
                    if (refinedTo.empty()) {
                        std::array<std::int8_t, 64> unseen{};
                        unseen.fill(-1);
                        refinedTo.assign(std::size_t(jpeg.components), unseen);
                    }
                    for (int i = 0; i < inScan && !jpeg.badProgression; ++i) {
                        const int k = componentIndex(b[at + 3 + 2 * std::size_t(i)]);
                        if (k < 0)
                            continue;
                        auto& bits = refinedTo[std::size_t(k)];
                        if (!dc && bits[0] < 0)
                            jpeg.badProgression = true;
                        for (int c = spectralStart; c <= spectralEnd && c < 64; ++c) {
                            if (high != std::max<int>(bits[std::size_t(c)], 0))
                                jpeg.badProgression = true;
                            bits[std::size_t(c)] = std::int8_t(low);
                        }
                    }
                }
                if (!jpeg.progressive)
                    scan.leastBits = 2 * blocks;
                else if (spectralStart == 0)
                    scan.leastBits = blocks;
                else
                    scan.leastBits = (blocks + 32766) / 32767;
                scan.interval = restartInterval;
            }
            ++jpeg.scans;
            inData = true;
        }
        if (!whole)
            break;
        at += length;
    }
    if (!frame || jpeg.scans == 0 || header.size.width == 0 || header.size.height == 0)
        return std::nullopt;
    header.decodedBitsPerPixel = jpeg.components == 1 ? 8 : 32;
    header.damaged = jpeg.dataShort || jpeg.restartsWrong || jpeg.badProgression;
    return header;
}

std::optional<Header> pngHeader(Bytes b)
{
    // Signature, then IHDR: length, type, width, height, depth, colour type, ...
    if (b.size() < 8 + 8 + 13 || !startsWith(b.subspan(12), "IHDR") || be32(b, 8) != 13)
        return std::nullopt;
    Header header;
    header.format = Format::Png;
    header.size = {be32(b, 16), be32(b, 20)};
    const int depth = b[24];
    const int colour = b[25];
    if (header.size.width == 0 || header.size.height == 0)
        return std::nullopt;
    switch (colour) {
    case 0: // grey
        header.decodedBitsPerPixel = depth == 16 ? 16 : 8;
        break;
    case 3: // palette
        header.decodedBitsPerPixel = 8;
        break;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        header.decodedBitsPerPixel = depth == 16 ? 64 : 32;
        break;
    default:
        return std::nullopt;
    }
    // Chunk by chunk to IEND.
    std::size_t at = 8;
    while (at + 12 <= b.size()) {
        const std::uint64_t length = be32(b, at);
        if (length > 0x7fffffffu)
            break;
        if (startsWith(b.subspan(at + 4), "IEND")) {
            header.complete = true;
            break;
        }
        at += 12 + length;
    }
    return header;
}

// What the LZW codes of a GIF frame give, decoded without keeping a pixel: how many pixels,
// the largest colour index among them, and whether a code was one the table cannot have.
struct LzwWalk {
    std::uint64_t pixels = 0;
    int largestIndex = 0;
    bool invalid = false;
};

LzwWalk walkLzw(Bytes b, std::size_t at, int codeSize, std::uint64_t enough)
{
    LzwWalk walk;
    constexpr int kTable = 4096;
    std::vector<std::uint16_t> length(kTable);
    std::vector<std::uint8_t> first(kTable);
    std::vector<std::uint8_t> largest(kTable);
    const int clear = 1 << codeSize;
    for (int code = 0; code < clear; ++code) {
        length[std::size_t(code)] = 1;
        first[std::size_t(code)] = largest[std::size_t(code)] = std::uint8_t(code);
    }
    int width = codeSize + 1;
    int next = clear + 2;
    int previous = -1;
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t blockLeft = 0;
    while (walk.pixels < enough) {
        while (held < width) {
            if (blockLeft == 0) {
                if (at >= b.size() || b[at] == 0)
                    return walk; // the data ends: what it gave is counted
                blockLeft = b[at++];
            }
            if (at >= b.size())
                return walk;
            bits |= std::uint32_t(b[at++]) << held;
            held += 8;
            --blockLeft;
        }
        const int code = int(bits & ((1u << width) - 1));
        bits >>= width;
        held -= width;
        if (code == clear) {
            width = codeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == clear + 1)
            break;
        if (previous < 0) {
            if (code >= clear) {
                walk.invalid = true;
                break;
            }
        } else if (code <= next && next < kTable) {
            // A new entry: the previous string and the first index of this one (of itself, for
            // the code not yet in the table).
            const std::uint8_t head = code == next ? first[std::size_t(previous)] : first[std::size_t(code)];
            length[std::size_t(next)] = std::uint16_t(length[std::size_t(previous)] + 1);
            first[std::size_t(next)] = first[std::size_t(previous)];
            largest[std::size_t(next)] = std::max(largest[std::size_t(previous)], head);
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        } else if (code >= next) {
            walk.invalid = true;
            break;
        }
        walk.pixels += length[std::size_t(code)];
        walk.largestIndex = std::max<int>(walk.largestIndex, largest[std::size_t(code)]);
        previous = code;
    }
    return walk;
}

std::optional<Header> gifHeader(Bytes b)
{
    if (b.size() < 13)
        return std::nullopt;
    Header header;
    header.format = Format::Gif;
    header.decodedBitsPerPixel = 8;
    header.size = {le16(b, 6), le16(b, 8)};
    GifFrame& frame = header.gif;
    std::size_t at = 13;
    if (b[10] & 0x80)
        at += 3 * (std::size_t(2) << (b[10] & 0x07));
    frame.screenEnd = std::min(at, b.size());
    // Blocks up to the end of the first image's data, which is all a still picture shows.
    auto skipSubBlocks = [&]() {
        while (at < b.size() && b[at] != 0)
            at += 1 + std::size_t(b[at]);
        if (at >= b.size())
            return false;
        ++at;
        return true;
    };
    while (at < b.size()) {
        const std::uint8_t block = b[at];
        if (block == 0x21) { // extension: label, then sub-blocks
            if (at + 7 < b.size() && b[at + 1] == 0xf9 && b[at + 2] == 4 && b[at + 7] == 0)
                frame.controlAt = at;
            at += 2;
            if (!skipSubBlocks())
                break;
        } else if (block == 0x2c) { // image descriptor
            if (at + 10 > b.size())
                break;
            frame.imageAt = at;
            frame.left = le16(b, at + 1);
            frame.top = le16(b, at + 3);
            frame.width = le16(b, at + 5);
            frame.height = le16(b, at + 7);
            // Decoders make the picture large enough for its first frame.
            header.size = {std::max(header.size.width, frame.left + frame.width),
                           std::max(header.size.height, frame.top + frame.height)};
            const std::uint8_t flags = b[at + 9];
            at += 10;
            const std::size_t colours = (flags & 0x80)   ? std::size_t(2) << (flags & 0x07)
                                        : (b[10] & 0x80) ? std::size_t(2) << (b[10] & 0x07)
                                                         : 0;
            if (flags & 0x80)
                at += 3 * (std::size_t(2) << (flags & 0x07));
            // LZW codes start one bit wider than the colour indices, which are 2 to 8 bits;
            // anything else decodes into a pattern.
            const int codeSize = at < b.size() ? b[at] : 0;
            if (at < b.size() && (codeSize < 2 || codeSize > 8))
                header.damaged = true;
            ++at;
            const std::size_t data = at;
            header.complete = at <= b.size() && skipSubBlocks();
            // Every pixel of the frame must come from its data, by codes the table has, with
            // colours its table has: a decoder fills in anything else.
            const std::uint64_t area = std::uint64_t(frame.width) * std::uint64_t(frame.height);
            if (header.complete && !header.damaged && area > 0) {
                const LzwWalk walk = walkLzw(b, data, codeSize, area);
                header.damaged =
                    walk.invalid || walk.pixels < area || (colours > 0 && std::size_t(walk.largestIndex) >= colours);
            }
            if (header.complete) {
                frame.imageEnd = at;
                frame.onlyFrame = at < b.size() && b[at] == 0x3b;
            }
            if (frame.width == 0 || frame.height == 0)
                header.damaged = true;
            break;
        } else {
            // The trailer, or a byte that starts no block: no picture either way.
            return std::nullopt;
        }
    }
    if (header.size.width == 0 || header.size.height == 0)
        return std::nullopt;
    return header;
}

std::optional<Header> bmpHeader(Bytes b)
{
    if (b.size() < 14 + 12)
        return std::nullopt;
    Header header;
    header.format = Format::Bmp;
    BmpLayout& layout = header.bmp;
    layout.pixelOffset = le32(b, 10);
    const std::uint32_t infoSize = le32(b, 14);
    std::uint64_t colours = 0; // entries the palette claims; 0 for as many as the depth allows
    std::size_t entryBytes = 4;
    if (infoSize == 12) { // OS/2
        header.size = {le16(b, 18), le16(b, 20)};
        layout.bits = int(le16(b, 24));
        entryBytes = 3;
    } else {
        if (infoSize < 40 || b.size() < 14 + 40)
            return std::nullopt;
        header.size.width = std::int32_t(le32(b, 18));
        // Negative: the rows are stored top down.
        header.size.height = std::int32_t(le32(b, 22));
        layout.topDown = header.size.height < 0;
        header.size.height = layout.topDown ? -header.size.height : header.size.height;
        layout.bits = int(le16(b, 28));
        layout.compression = le32(b, 30);
        colours = le32(b, 46);
        // OS/2's long header gives 3 and 4 other meanings (Huffman, RLE24) that nothing reads.
        if (infoSize == 64 && layout.compression >= 3)
            return std::nullopt;
    }
    const int bits = layout.bits;
    const std::uint32_t compression = layout.compression;
    if (header.size.width <= 0 || header.size.height <= 0)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    header.decodedBitsPerPixel = bits <= 8 ? 8 : 32;
    const bool sized = header.size.width <= kMaxSide && header.size.height <= kMaxSide;

    // Colour masks: in the header from its third version on, otherwise right after it.
    std::size_t paletteAt = 14 + std::size_t(infoSize);
    if (compression == 3 || compression == 6) {
        if (bits != 16 && bits != 32)
            return std::nullopt;
        layout.byMasks = true;
        const bool alphaMask = infoSize >= 56 || compression == 6;
        const std::size_t masksAt = 14 + 40;
        if (infoSize == 40)
            paletteAt += alphaMask ? 16 : 12;
        if (b.size() < masksAt + (alphaMask ? 16 : 12))
            return std::nullopt;
        for (std::size_t i = 0; i < (alphaMask ? 4u : 3u); ++i)
            layout.masks[i] = le32(b, masksAt + 4 * i);
        const auto& m = layout.masks;
        const bool overlap = (m[0] & m[1]) || (m[0] & m[2]) || (m[1] & m[2]) || (m[3] & (m[0] | m[1] | m[2]));
        if (overlap || (m[0] | m[1] | m[2]) == 0)
            header.damaged = true;
    }

    // The palette: never more entries than the depth can index, and all of them in the file.
    // Deeper pictures may carry one for display on paletted screens; it still has to fit.
    std::uint64_t palette = 0;
    if (bits <= 8) {
        const std::uint64_t most = std::uint64_t(1) << bits;
        if (colours > most)
            header.damaged = true;
        palette = colours == 0 || colours > most ? most : colours;
        if (paletteAt + palette * entryBytes > b.size())
            return std::nullopt;
    } else if (colours > b.size() / entryBytes) {
        header.damaged = true;
    }
    // Whether a palette index is one the palette has.
    const auto indexOk = [&](std::uint32_t index) { return bits > 8 || index < palette; };

    if (compression == 1 || compression == 2) { // RLE8, RLE4: the codes up to end of bitmap
        if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4))
            return std::nullopt;
        std::size_t at = std::size_t(std::min<std::uint64_t>(layout.pixelOffset, b.size()));
        const auto pixelsOk = [&](std::uint8_t byte) {
            return compression == 1 ? indexOk(byte) : indexOk(byte >> 4) && indexOk(byte & 0x0f);
        };
        while (at + 2 <= b.size()) {
            const std::uint8_t count = b[at];
            const std::uint8_t value = b[at + 1];
            at += 2;
            if (count != 0) {
                if (!pixelsOk(value) && !(compression == 2 && count == 1 && indexOk(value >> 4)))
                    header.damaged = true;
                continue; // a run
            }
            if (value == 1) {
                header.complete = true;
                break;
            }
            if (value == 0)
                continue; // end of line
            if (value == 2) {
                at += 2; // a jump
                continue;
            }
            // Literal pixels, padded to an even number of bytes.
            const std::size_t bytes = compression == 1 ? value : (std::size_t(value) + 1) / 2;
            for (std::size_t i = 0; i < bytes && at + i < b.size(); ++i) {
                const bool lastHalf = compression == 2 && (value & 1) && i + 1 == bytes;
                if (lastHalf ? !indexOk(b[at + i] >> 4) : !pixelsOk(b[at + i]))
                    header.damaged = true;
            }
            at += (bytes + 1) / 2 * 2;
        }
    } else if (!sized) {
        header.complete = true; // refused for its size anyway
    } else if (compression == 0 || compression == 3 || compression == 6) {
        const std::uint64_t stride = rowBytes(header.size.width, bits);
        const std::uint64_t need = stride * std::uint64_t(header.size.height);
        header.complete = layout.pixelOffset <= b.size() && need <= b.size() - layout.pixelOffset;
        if (header.complete && bits <= 8 && palette < (std::uint64_t(1) << bits) &&
            header.size.pixels() <= kMaxPixels) {
            for (std::int64_t y = 0; y < header.size.height && !header.damaged; ++y) {
                const std::uint8_t* row = b.data() + layout.pixelOffset + std::uint64_t(y) * stride;
                for (std::int64_t x = 0; x < header.size.width; ++x) {
                    const std::uint64_t bit = std::uint64_t(x) * std::uint64_t(bits);
                    const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    if (!indexOk(index)) {
                        header.damaged = true;
                        break;
                    }
                }
            }
        }
        if (header.complete && layout.byMasks && layout.masks[3] != 0) {
            // Many writers set an alpha mask and leave every alpha at zero: opaque, then.
            for (std::int64_t y = 0; y < header.size.height && !layout.alpha; ++y) {
                const std::size_t row = std::size_t(layout.pixelOffset + std::uint64_t(y) * stride);
                for (std::int64_t x = 0; x < header.size.width && !layout.alpha; ++x) {
                    const std::size_t at = row + std::size_t(x) * std::size_t(bits / 8);
                    layout.alpha = ((bits == 16 ? le16(b, at) : le32(b, at)) & layout.masks[3]) != 0;
                }
            }
        }
    } else {
        return std::nullopt;
    }
    return header;
}

std::string withSize(std::string_view before, Size size, std::string_view after)
{
    return std::string(before) + std::to_string(size.width) + " × " + std::to_string(size.height) + std::string(after);
}

} // namespace

Format sniffFormat(Bytes b)
{
    if (b.size() >= 2 && b[0] == 0xff && b[1] == 0xd8)
        return Format::Jpeg;
    if (startsWith(b, "\x89PNG\r\n\x1a\n"))
        return Format::Png;
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a"))
        return Format::Gif;
    if (startsWith(b, "BM"))
        return Format::Bmp;
    return Format::Unknown;
}

std::string_view otherFormatName(Bytes b)
{
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return b[1] == '1' || b[1] == '4' ? "PBM" : b[1] == '2' || b[1] == '5' ? "PGM" : "PPM";
    if (startsWith(b, "/* XPM */"))
        return "XPM";
    if (startsWith(b, std::string_view("\0\0\1\0", 4)))
        return "ICO";
    if (startsWith(b, std::string_view("\0\0\2\0", 4)))
        return "CUR";
    if (startsWith(b, "II*") || startsWith(b, "MM\0*"))
        return "TIFF";
    if (b.size() >= 12 && startsWith(b, "RIFF") && startsWith(b.subspan(8), "WEBP"))
        return "WEBP";
    if (startsWith(b, "#define"))
        return "XBM";
    // ISO media files: phones' HEIC photos and AVIF.
    if (b.size() >= 12 && startsWith(b.subspan(4), "ftyp")) {
        const Bytes brand = b.subspan(8, 4);
        if (startsWith(brand, "avif") || startsWith(brand, "avis"))
            return "AVIF";
        for (const std::string_view heif : {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"}) {
            if (startsWith(brand, heif))
                return "HEIC";
        }
    }
    if (startsWith(b, std::string_view("\0\0\0\x0cjP  \r\n\x87\n", 12)) || startsWith(b, "\xff\x4f\xff\x51"))
        return "JPEG 2000";
    if (startsWith(b, std::string_view("\0\0\0\x0cJXL \r\n\x87\n", 12)) || startsWith(b, "\xff\x0a"))
        return "JPEG XL";
    if (startsWith(b, "8BPS"))
        return "PSD";
    if (startsWith(b, "qoif"))
        return "QOI";
    if (startsWith(b, "%PDF"))
        return "PDF";
    // SVG: XML text, after any byte order mark, with an svg element near its start.
    Bytes text = startsWith(b, "\xef\xbb\xbf") ? b.subspan(3) : b;
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n'))
        text = text.subspan(1);
    if (!text.empty() && text[0] == '<') {
        const Bytes start = text.first(std::min<std::size_t>(text.size(), 4096));
        const std::string_view svg = "<svg";
        if (std::search(start.begin(), start.end(), svg.begin(), svg.end(),
                        [](std::uint8_t u, char c) { return u == std::uint8_t(c); }) != start.end())
            return "SVG";
    }
    return {};
}

std::optional<Header> readHeader(Bytes bytes)
{
    std::optional<Header> header;
    switch (sniffFormat(bytes)) {
    case Format::Jpeg:
        header = jpegHeader(bytes);
        break;
    case Format::Png:
        header = pngHeader(bytes);
        break;
    case Format::Gif:
        header = gifHeader(bytes);
        break;
    case Format::Bmp:
        header = bmpHeader(bytes);
        break;
    case Format::Unknown:
        break;
    }
    return header;
}

std::vector<std::uint8_t> displayedPart(Bytes b, const Header& header)
{
    std::vector<std::uint8_t> out;
    if (header.format == Format::Gif) {
        const GifFrame& f = header.gif;
        if (!header.complete || f.imageEnd == 0 || f.imageEnd > b.size())
            return {};
        const bool bare = f.imageAt == f.screenEnd || (f.controlAt == f.screenEnd && f.imageAt == f.screenEnd + 8);
        if (bare && f.onlyFrame && f.imageEnd + 1 == b.size())
            return {};
        out.reserve(f.screenEnd + 8 + (f.imageEnd - f.imageAt) + 1);
        out.insert(out.end(), b.begin(), b.begin() + std::ptrdiff_t(f.screenEnd));
        if (f.controlAt != 0)
            out.insert(out.end(), b.begin() + std::ptrdiff_t(f.controlAt), b.begin() + std::ptrdiff_t(f.controlAt + 8));
        out.insert(out.end(), b.begin() + std::ptrdiff_t(f.imageAt), b.begin() + std::ptrdiff_t(f.imageEnd));
        out.push_back(0x3b);
        return out;
    }
    if (header.format == Format::Png) {
        // Critical chunks and transparency always; other ancillary chunks while they are
        // small enough that nothing in them can inflate to much (zlib: at most ~1000:1).
        constexpr std::uint64_t kSmallChunk = 1024;
        std::vector<std::pair<std::size_t, std::size_t>> kept;
        bool dropped = false;
        std::size_t at = 8;
        while (at + 12 <= b.size()) {
            const std::uint64_t length = be32(b, at);
            if (length > b.size() - at - 12)
                return {};
            const bool critical = (b[at + 4] & 0x20) == 0;
            if (critical || startsWith(b.subspan(at + 4), "tRNS") || length <= kSmallChunk)
                kept.emplace_back(at, std::size_t(12 + length));
            else
                dropped = true;
            if (startsWith(b.subspan(at + 4), "IEND"))
                break;
            at += std::size_t(12 + length);
        }
        if (!dropped)
            return {};
        out.insert(out.end(), b.begin(), b.begin() + 8);
        for (const auto& [start, length] : kept)
            out.insert(out.end(), b.begin() + std::ptrdiff_t(start), b.begin() + std::ptrdiff_t(start + length));
        return out;
    }
    return {};
}

void bmpMaskedRows(Bytes b, const Header& header, std::int64_t first, std::int64_t last, std::uint32_t* out)
{
    const BmpLayout& layout = header.bmp;
    const std::int64_t width = header.size.width;
    const std::uint64_t stride = rowBytes(width, layout.bits);
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        std::uint64_t top = 0; // the mask's largest value
    };
    std::array<Channel, 4> channels{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t mask = layout.masks[i];
        const int shift = mask == 0 ? 0 : std::countr_zero(mask);
        channels[i] = {mask, shift, mask >> shift};
    }
    const auto value = [](const Channel& c, std::uint32_t pixel) -> std::uint32_t {
        if (c.mask == 0)
            return 0;
        return std::uint32_t((std::uint64_t((pixel & c.mask) >> c.shift) * 255 + c.top / 2) / c.top);
    };
    for (std::int64_t y = first; y < last; ++y) {
        const std::int64_t stored = layout.topDown ? y : header.size.height - 1 - y;
        const std::uint64_t rowAt = layout.pixelOffset + std::uint64_t(stored) * stride;
        std::uint32_t* row = out + std::size_t(y - first) * std::size_t(width);
        if (rowAt + stride > b.size()) {
            std::fill(row, row + width, 0u);
            continue;
        }
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(rowAt) + std::size_t(x) * std::size_t(layout.bits / 8);
            const std::uint32_t pixel = layout.bits == 16 ? le16(b, at) : le32(b, at);
            const std::uint32_t alpha = layout.alpha ? value(channels[3], pixel) : 255;
            std::uint32_t p = alpha << 24;
            for (std::size_t c = 0; c < 3; ++c)
                p |= (value(channels[c], pixel) * alpha + 127) / 255 << (16 - 8 * c);
            row[x] = p;
        }
    }
}

std::string unsupportedJpegKind(const JpegScans& jpeg)
{
    std::string kind;
    const auto add = [&](std::string_view what) {
        if (!kind.empty())
            kind += "、";
        kind += what;
    };
    if (jpeg.precision != 8)
        add(std::to_string(jpeg.precision) + " 位");
    if (jpeg.lossless)
        add("无损");
    if (jpeg.hierarchical)
        add("分层");
    return kind;
}

Size jpegSizeAt(Size picture, int eighths)
{
    return {(picture.width * eighths + 7) / 8, (picture.height * eighths + 7) / 8};
}

int jpegEighths(Size picture, Size scaled)
{
    if (scaled.width <= 0 || scaled.height <= 0)
        return 8;
    for (int m = 1; m < 8; ++m) {
        const Size reduced = jpegSizeAt(picture, m);
        if (reduced.width >= scaled.width && reduced.height >= scaled.height)
            return m;
    }
    return 8;
}

Size jpegReducedSize(Size picture, Size scaled)
{
    return jpegSizeAt(picture, jpegEighths(picture, scaled));
}

Size coverSize(Size picture, Size display)
{
    const std::int64_t w = picture.width;
    const std::int64_t h = picture.height;
    const std::int64_t dw = display.width;
    const std::int64_t dh = display.height;
    if (dw <= 0 || dh <= 0 || dw >= w || dh >= h)
        return picture;
    // Integer arithmetic, so that one side comes out exactly at the display's.
    if (dw * h >= dh * w)
        return {dw, std::min(h, (h * dw + w - 1) / w)};
    return {std::min(w, (w * dh + h - 1) / h), dh};
}

std::uint64_t rowBytes(std::int64_t width, int bitsPerPixel)
{
    return (std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 31) / 32 * 4;
}

std::uint64_t peakBytes(const DecodePlan& p)
{
    const auto bytes = [](Size s, int bits) { return rowBytes(s.width, bits) * std::uint64_t(s.height); };
    const std::uint64_t decoded = bytes(p.decoded, p.decodedBitsPerPixel);
    const std::uint64_t scaledWork = bytes(p.scaled, p.workBitsPerPixel);
    const std::uint64_t shown = bytes(p.scaled, 32);
    // The decoder at work.
    std::uint64_t peak = p.decoderBytes + decoded;
    // Brought to the format scaling works in, then scaled.
    const std::uint64_t work = p.convertsInPlace ? decoded : decoded + bytes(p.decoded, p.workBitsPerPixel);
    peak = std::max(peak, work);
    if (!(p.scaled == p.decoded))
        peak = std::max(peak, bytes(p.decoded, p.workBitsPerPixel) + scaledWork);
    if (p.workBitsPerPixel != 32)
        peak = std::max(peak, scaledWork + shown); // to the format painted fastest
    if (p.turned)
        peak = std::max(peak, shown * 2);
    return p.inputBytes + peak;
}

namespace reason {
std::string notFound()
{
    return "文件不存在";
}
std::string isDirectory()
{
    return "这是一个文件夹，不是图片文件";
}
std::string notRegular()
{
    return "这不是普通文件（可能是管道或设备），不能作为图片打开";
}
std::string noPermission()
{
    return "没有读取这个文件的权限";
}
std::string inUse()
{
    return "文件正在被另一个程序使用，请关闭那个程序后再试";
}
std::string pathTooLong()
{
    return "文件路径太长";
}
std::string tooManyLinks()
{
    return "文件路径里的符号链接太多";
}
std::string tooManyOpenFiles()
{
    return "同时打开的文件太多，请稍后再试";
}
std::string cannotOpen(std::string_view systemError)
{
    return "无法打开这个文件（" + std::string(systemError) + "）";
}
std::string emptyFile()
{
    return "文件是空的";
}
std::string notAPicture()
{
    return "不是可以识别的图片，或者文件已经损坏";
}
std::string damaged()
{
    return "图片数据不完整或已损坏";
}
std::string incomplete()
{
    return "图片数据不完整，文件可能没有下载或复制完";
}
std::string fileTooLarge()
{
    return "文件太大（超过 " + std::to_string(kMaxDecodedBytes / (1024 * 1024)) + " MB），不能作为背景图片载入";
}
std::string readFailed()
{
    return "读取文件时出错";
}
std::string unknown()
{
    return "无法读取这张图片";
}
std::string takesTooLong()
{
    return "这张图片打开的时间太长（超过 " + std::to_string(kDecodeTimeLimitMs / 1000) + " 秒），已停止载入";
}
std::string unsupportedFormat(std::string_view name)
{
    return "不支持的图片格式（" + std::string(name) + "），请选择 JPEG、BMP、GIF 或 PNG 图片";
}
std::string unsupportedJpeg(std::string_view kind)
{
    return "不支持这种 JPEG（" + std::string(kind) + "），请另存为普通的 JPEG 或选择其他图片";
}
std::string tooLarge(Size shown)
{
    return withSize("图片太大（", shown, " 像素），超出了可以载入的范围");
}
std::string tooLargeForEnvironment(Size shown, int limitMb)
{
    return withSize("图片太大（", shown, " 像素），超出了 QT_IMAGEIO_MAXALLOC 设定的 ") + std::to_string(limitMb) +
           " MB 限制";
}
std::string tooManyScans(const JpegScans& jpeg)
{
    if (jpeg.progressive)
        return "这张 JPEG 图片的渐进扫描多得不正常（超过 " + std::to_string(kMaxProgressiveScans) + " 次），无法载入";
    return "这张 JPEG 图片的扫描段多得不正常（" + std::to_string(jpeg.scans) + " 段，而它只有 " +
           std::to_string(jpeg.components) + " 个颜色分量），无法载入";
}
} // namespace reason

std::string loadFailureMessage(std::string_view path, std::string_view why)
{
    return "无法载入图片“" + std::string(path) + "”：" + std::string(why) + "。\n当前的背景图片保持不变。";
}

std::optional<std::string> refusal(const Header& header, Size shown)
{
    const Size s = header.size;
    if (s.width > kMaxSide || s.height > kMaxSide || s.pixels() > kMaxPixels)
        return reason::tooLarge(shown);
    if (header.format == Format::Jpeg) {
        const JpegScans& jpeg = header.jpeg;
        // A sequential JPEG sends each component once; a progressive one refines in passes.
        const int limit = jpeg.progressive ? kMaxProgressiveScans : jpeg.components;
        if (jpeg.scans > limit)
            return reason::tooManyScans(jpeg);
        if (const std::string kind = unsupportedJpegKind(jpeg); !kind.empty())
            return reason::unsupportedJpeg(kind);
    }
    if (!header.complete)
        return reason::incomplete();
    if (header.damaged)
        return reason::damaged();
    return std::nullopt;
}

} // namespace tikora::pictures
