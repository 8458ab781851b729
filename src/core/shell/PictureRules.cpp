#include "PictureRules.h"

#include <algorithm>
#include <array>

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
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin(), [](char c, std::uint8_t u) {
               return std::uint8_t(c) == u;
           });
}

// Walks a JPEG from its start-of-image marker to its end-of-image marker, jumping over every
// segment by its length and over compressed data to the next marker, so that nothing in a
// table or in the data is taken for a marker.
std::optional<Header> jpegHeader(Bytes b)
{
    struct Component {
        int h = 0;
        int v = 0;
    };
    std::array<Component, 255> components{};
    Header header;
    header.format = Format::Jpeg;
    JpegScans& jpeg = header.jpeg;
    bool frame = false;

    std::size_t at = 2;
    bool inData = false; // after a scan header: compressed data up to the next marker
    while (at < b.size()) {
        if (inData) {
            // 0xFF in the data is always followed by 0x00 (stuffing), a restart marker, or
            // more 0xFF before a marker code.
            while (at + 1 < b.size()) {
                if (b[at] == 0xff) {
                    const std::uint8_t next = b[at + 1];
                    if (next != 0x00 && !(next >= 0xd0 && next <= 0xd7) && next != 0xff)
                        break;
                    at += next == 0xff ? 1 : 2;
                    continue;
                }
                ++at;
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
            header.size.height = be16(b, at + 3);
            header.size.width = be16(b, at + 5);
            jpeg.components = b[at + 7];
            if (jpeg.components == 0 || length < 8 + 3 * std::size_t(jpeg.components))
                return std::nullopt;
            for (int i = 0; i < jpeg.components; ++i) {
                const std::uint8_t sampling = b[at + 8 + 3 * std::size_t(i) + 1];
                components[std::size_t(i)] = {sampling >> 4, sampling & 0x0f};
            }
            jpeg.progressive = (code & 0x03) == 0x02; // SOF2, SOF6, SOF10, SOF14
            frame = true;
        } else if (code == 0xda) {
            if (!frame || !whole || length < 3)
                return jpeg.scans == 0 ? std::nullopt : std::optional<Header>(header);
            if (jpeg.scans == 0) {
                const int inScan = b[at + 2];
                jpeg.multiScan = jpeg.progressive || inScan < jpeg.components;
                int maxH = 1;
                int maxV = 1;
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
                        const std::uint64_t columns = (std::uint64_t(header.size.width) * c.h + maxH - 1) / maxH;
                        const std::uint64_t rows = (std::uint64_t(header.size.height) * c.v + maxV - 1) / maxV;
                        const std::uint64_t across = ((columns + 7) / 8 + c.h - 1) / c.h * c.h;
                        const std::uint64_t down = ((rows + 7) / 8 + c.v - 1) / c.v * c.v;
                        jpeg.coefficientBytes += across * down * 64 * 2;
                    }
                }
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

std::optional<Header> gifHeader(Bytes b)
{
    if (b.size() < 13)
        return std::nullopt;
    Header header;
    header.format = Format::Gif;
    header.decodedBitsPerPixel = 8;
    header.size = {le16(b, 6), le16(b, 8)};
    std::size_t at = 13;
    if (b[10] & 0x80)
        at += 3 * (std::size_t(2) << (b[10] & 0x07));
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
            at += 2;
            if (!skipSubBlocks())
                break;
        } else if (block == 0x2c) { // image descriptor
            if (at + 10 > b.size())
                break;
            const std::int64_t right = std::int64_t(le16(b, at + 1)) + le16(b, at + 5);
            const std::int64_t bottom = std::int64_t(le16(b, at + 3)) + le16(b, at + 7);
            // Decoders make the picture large enough for its first frame.
            header.size = {std::max(header.size.width, right), std::max(header.size.height, bottom)};
            const std::uint8_t flags = b[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3 * (std::size_t(2) << (flags & 0x07));
            ++at; // the LZW code size
            header.complete = at <= b.size() && skipSubBlocks();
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
    const std::uint64_t pixelOffset = le32(b, 10);
    const std::uint32_t infoSize = le32(b, 14);
    Header header;
    header.format = Format::Bmp;
    int bits = 0;
    std::uint32_t compression = 0;
    if (infoSize == 12) { // OS/2
        header.size = {le16(b, 18), le16(b, 20)};
        bits = int(le16(b, 24));
    } else {
        if (infoSize < 40 || b.size() < 14 + 40)
            return std::nullopt;
        header.size.width = std::int32_t(le32(b, 18));
        // Negative: the rows are stored top down.
        header.size.height = std::int32_t(le32(b, 22));
        header.size.height = header.size.height < 0 ? -header.size.height : header.size.height;
        bits = int(le16(b, 28));
        compression = le32(b, 30);
    }
    if (header.size.width <= 0 || header.size.height <= 0)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    header.decodedBitsPerPixel = bits <= 8 ? 8 : 32;

    if (compression == 1 || compression == 2) { // RLE8, RLE4: the codes up to end of bitmap
        std::size_t at = std::size_t(std::min<std::uint64_t>(pixelOffset, b.size()));
        while (at + 2 <= b.size()) {
            const std::uint8_t count = b[at];
            const std::uint8_t value = b[at + 1];
            at += 2;
            if (count != 0)
                continue; // a run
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
            at += (bytes + 1) / 2 * 2;
        }
    } else if (header.size.width > kMaxSide || header.size.height > kMaxSide) {
        header.complete = true; // refused for its size anyway
    } else if (compression <= 6) {
        const std::uint64_t need = rowBytes(header.size.width, bits) * std::uint64_t(header.size.height);
        header.complete = pixelOffset <= b.size() && need <= b.size() - pixelOffset;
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

Size jpegReducedSize(Size picture, Size scaled)
{
    if (scaled.width <= 0 || scaled.height <= 0)
        return picture;
    // The smallest M with picture * M / 8 >= scaled on both sides.
    for (std::int64_t m = 1; m <= 8; ++m) {
        const Size reduced{(picture.width * m + 7) / 8, (picture.height * m + 7) / 8};
        if (reduced.width >= scaled.width && reduced.height >= scaled.height)
            return reduced;
    }
    return picture;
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
    std::uint64_t peak = 0;
    // The decoder at work, and scaling its own output when it does.
    std::uint64_t step = p.decoderBytes + decoded;
    if (p.decoderScales)
        step += (p.decodedBitsPerPixel != 32 ? bytes(p.decoded, 32) : 0) + shown;
    peak = std::max(peak, step);
    if (p.decoderScales) {
        peak = std::max(peak, shown); // handed over at display size
    } else {
        // Brought to the format scaling works in, then scaled.
        const std::uint64_t work = p.convertsInPlace ? decoded : decoded + bytes(p.decoded, p.workBitsPerPixel);
        peak = std::max(peak, work);
        if (!(p.scaled == p.decoded))
            peak = std::max(peak, bytes(p.decoded, p.workBitsPerPixel) + scaledWork);
        if (p.workBitsPerPixel != 32)
            peak = std::max(peak, scaledWork + shown); // to the format painted fastest
    }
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
    }
    if (!header.complete)
        return reason::incomplete();
    return std::nullopt;
}

} // namespace tikora::pictures
