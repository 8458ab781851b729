#include "PictureFixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdio>

#include <jpeglib.h>

namespace tikora::fixtures {
namespace {

void appendBe32(QByteArray& out, quint32 value)
{
    std::array<char, 4> bytes{};
    qToBigEndian(value, bytes.data());
    out.append(bytes.data(), 4);
}

void appendLe16(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendPngChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendBe32(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    appendBe32(out, crc32(typed));
}

// LZW codes packed least significant bit first, as GIF wants them.
class BitWriter {
public:
    void put(int code, int width)
    {
        accumulator_ |= quint32(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.append(char(accumulator_ & 0xff));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (bits_ > 0)
            bytes_.append(char(accumulator_ & 0xff));
        return bytes_;
    }

private:
    QByteArray bytes_;
    quint32 accumulator_ = 0;
    int bits_ = 0;
};

// The image data after a GIF's image descriptor: the code size, the LZW codes in sub-blocks of
// at most 255 bytes, the empty block that ends them, and the trailer.
void appendGifImageData(QByteArray& gif, int codeSize, const QByteArray& codes)
{
    gif.append(char(codeSize));
    for (qsizetype offset = 0; offset < codes.size(); offset += 255) {
        const qsizetype length = std::min<qsizetype>(255, codes.size() - offset);
        gif.append(char(length));
        gif.append(codes.constData() + offset, length);
    }
    gif.append(char(0));
    gif.append(';');
}

} // namespace

QImage photoLike(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(30, 90, 160));
    sky.setColorAt(0.6, QColor(240, 200, 120));
    sky.setColorAt(1, QColor(40, 110, 50));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    const int shapes = 24;
    for (int i = 0; i < shapes; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        const qreal radius = 1 + random.bounded(std::max(1, std::min(size.width(), size.height()) / 3));
        QRadialGradient blob(centre, radius);
        blob.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 160, 230, 200));
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        painter.setBrush(blob);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    // Fine noise, like sensor grain: keeps the JPEG from compressing to almost nothing.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return image;
}

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

QByteArray progressiveJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

QByteArray encodeGif(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();

    QByteArray gif("GIF87a");
    appendLe16(gif, width);
    appendLe16(gif, height);
    gif.append(char(0xf7)); // global colour table of 256 entries, 8 bits per primary
    gif.append(char(0));    // background colour index
    gif.append(char(0));    // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const int cube = std::min(i, 215);
        gif.append(char(cube / 36 * 51));
        gif.append(char(cube / 6 % 6 * 51));
        gif.append(char(cube % 6 * 51));
    }
    gif.append(',');
    appendLe16(gif, 0);
    appendLe16(gif, 0);
    appendLe16(gif, width);
    appendLe16(gif, height);
    gif.append(char(0)); // no local colour table, not interlaced

    // Every pixel as a literal 9-bit code, with a clear code often enough that the decoder's
    // table never grows to 10-bit codes: no compression, but no LZW encoder needed either.
    const int minimumCodeSize = 8;
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    BitWriter bits;
    int sinceClear = 0;
    bits.put(clearCode, 9);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 250) {
                bits.put(clearCode, 9);
                sinceClear = 0;
            }
            const QRgb p = line[x];
            const int index = (qRed(p) + 25) / 51 * 36 + (qGreen(p) + 25) / 51 * 6 + (qBlue(p) + 25) / 51;
            bits.put(index, 9);
            ++sinceClear;
        }
    }
    bits.put(endCode, 9);
    appendGifImageData(gif, minimumCodeSize, bits.finish());
    return gif;
}

QByteArray pngClaimingSize(QSize size, int bitDepth, int colourType)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBe32(header, quint32(size.width()));
    appendBe32(header, quint32(size.height()));
    header.append(char(bitDepth));
    header.append(char(colourType));
    header.append(char(0)); // deflate
    header.append(char(0)); // adaptive filtering
    header.append(char(0)); // not interlaced
    appendPngChunk(png, "IHDR", header);
    // One filter byte and one RGB pixel: the first row, and then the data runs out.
    const QByteArray row("\0\x80\x80\x80", 4);
    // qCompress gives a zlib stream behind a 4-byte length of its own.
    appendPngChunk(png, "IDAT", qCompress(row).mid(4));
    // Padding text keeps the file about the size of a real small picture.
    appendPngChunk(png, "tEXt", QByteArray("Comment\0", 8) + QByteArray(300, 'x'));
    appendPngChunk(png, "IEND", {});
    return png;
}

QByteArray withRepeatedScan(const QByteArray& jpeg, int copies)
{
    const qsizetype last = jpeg.lastIndexOf("\xff\xda");
    const qsizetype end = jpeg.size() - 2;
    if (last < 0 || !jpeg.endsWith("\xff\xd9"))
        return {};
    return jpeg.left(end) + jpeg.mid(last, end - last).repeated(copies) + jpeg.mid(end);
}

QByteArray withTinyScans(const QByteArray& jpeg, int copies)
{
    const qsizetype last = jpeg.lastIndexOf("\xff\xda");
    if (last < 0 || last + 4 > jpeg.size() || !jpeg.endsWith("\xff\xd9"))
        return {};
    const int length = (uchar(jpeg[last + 2]) << 8) | uchar(jpeg[last + 3]);
    const QByteArray scan = jpeg.mid(last, 2 + length) + QByteArray("\0\0", 2);
    const qsizetype end = jpeg.size() - 2;
    return jpeg.left(end) + scan.repeated(copies) + jpeg.mid(end);
}

QByteArray topDownBmp(const QImage& image)
{
    QByteArray bmp = encode(image.convertToFormat(QImage::Format_RGB32), "bmp");
    if (bmp.size() < 54)
        return {};
    const auto le32 = [&](int at) {
        return quint32(uchar(bmp[at])) | quint32(uchar(bmp[at + 1])) << 8 | quint32(uchar(bmp[at + 2])) << 16 |
               quint32(uchar(bmp[at + 3])) << 24;
    };
    const qsizetype offset = le32(10);
    const int height = int(le32(22));
    const qsizetype stride = (bmp.size() - offset) / height;
    QByteArray rows;
    for (int y = height - 1; y >= 0; --y)
        rows += bmp.mid(offset + y * stride, stride);
    const quint32 negative = quint32(-height);
    for (int i = 0; i < 4; ++i)
        bmp[22 + i] = char(negative >> (8 * i));
    return bmp.left(offset) + rows;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation)
{
    // Big-endian TIFF header, one IFD with one SHORT entry: tag 0x0112 (orientation).
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    tiff.append(QByteArray("\0\x01", 2));
    tiff.append(QByteArray("\x01\x12\0\x03\0\0\0\x01", 8));
    tiff.append(char(0));
    tiff.append(char(orientation));
    tiff.append(QByteArray(2, '\0'));
    tiff.append(QByteArray(4, '\0')); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1");
    const int length = int(payload.size()) + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment += payload;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

qsizetype jpegScanDataOffset(const QByteArray& jpeg)
{
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (uchar(jpeg[pos]) != 0xff)
            return -1;
        const uchar marker = uchar(jpeg[pos + 1]);
        const int length = (uchar(jpeg[pos + 2]) << 8) | uchar(jpeg[pos + 3]);
        if (marker == 0xda)
            return pos + 2 + length;
        pos += 2 + length;
    }
    return -1;
}

QByteArray encodeJpeg(const QImage& source, const std::vector<JpegScan>& scans, int restartInterval, int quality)
{
    const bool grey = source.format() == QImage::Format_Grayscale8;
    const QImage image = grey ? source : source.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.restart_interval = unsigned(restartInterval);
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& scan : scans) {
        jpeg_scan_info s{};
        s.comps_in_scan = int(scan.components.size());
        for (size_t i = 0; i < scan.components.size(); ++i)
            s.component_index[i] = scan.components[i];
        s.Ss = scan.spectralStart;
        s.Se = scan.spectralEnd;
        s.Ah = scan.high;
        s.Al = scan.low;
        script.push_back(s);
    }
    if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    free(out); // NOLINT: jpeg_mem_dest's buffer is malloc'd
    return bytes;
}

std::vector<JpegScan> longProgressiveScript(int components, int count)
{
    std::vector<int> all;
    for (int c = 0; c < components; ++c)
        all.push_back(c);
    std::vector<JpegScan> script{{all, 0, 0, 0, 0}};
    // First the top bits of every coefficient, then one bit more each pass.
    constexpr int kTopBit = 7;
    for (int low = kTopBit; low >= 0; --low) {
        for (int c = 0; c < components; ++c) {
            for (int k = 1; k < 64; ++k)
                script.push_back({{c}, k, k, low == kTopBit ? 0 : low + 1, low});
        }
    }
    script.resize(std::min<size_t>(script.size(), size_t(count)));
    return script;
}

namespace {

// Calls `data(start, end)` for each scan's compressed data and returns the file with each
// replaced by what it returns.
template <typename Edit> QByteArray editScanData(const QByteArray& jpeg, Edit&& edit)
{
    QByteArray out;
    qsizetype at = 0;
    int scan = 0;
    while (true) {
        const qsizetype sos = jpeg.indexOf("\xff\xda", at);
        if (sos < 0 || sos + 4 > jpeg.size())
            break;
        const qsizetype start = sos + 2 + ((uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]));
        qsizetype end = start;
        while (end + 1 < jpeg.size()) {
            const uchar next = uchar(jpeg[end + 1]);
            if (uchar(jpeg[end]) == 0xff && next != 0 && !(next >= 0xd0 && next <= 0xd7))
                break;
            ++end;
        }
        out += jpeg.mid(at, start - at);
        out += edit(scan++, jpeg.mid(start, end - start));
        at = end;
    }
    return out + jpeg.mid(at);
}

} // namespace

QByteArray withScanDataCut(const QByteArray& jpeg, int keep, int firstScan)
{
    return editScanData(jpeg, [&](int scan, const QByteArray& data) {
        if (scan < firstScan)
            return data;
        QByteArray cut = data.left(keep);
        if (cut.endsWith('\xff'))
            cut.chop(1);
        return cut;
    });
}

QByteArray withoutRestartMarkers(const QByteArray& jpeg)
{
    return editScanData(jpeg, [](int, const QByteArray& data) {
        QByteArray out;
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (uchar(data[i]) == 0xff && i + 1 < data.size() && uchar(data[i + 1]) >= 0xd0 &&
                uchar(data[i + 1]) <= 0xd7) {
                ++i;
                continue;
            }
            out += data[i];
        }
        return out;
    });
}

QByteArray withFrame(const QByteArray& jpeg, int marker, int precision, QSize size)
{
    QByteArray bytes = jpeg;
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && uchar(bytes[at]) == 0xff) {
        const uchar code = uchar(bytes[at + 1]);
        if (code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc) {
            if (marker >= 0)
                bytes[at + 1] = char(marker);
            if (precision >= 0)
                bytes[at + 4] = char(precision);
            if (!size.isEmpty()) {
                bytes[at + 5] = char(size.height() >> 8);
                bytes[at + 6] = char(size.height() & 0xff);
                bytes[at + 7] = char(size.width() >> 8);
                bytes[at + 8] = char(size.width() & 0xff);
            }
            return bytes;
        }
        at += 2 + ((uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]));
    }
    return {};
}

QByteArray encodeGifOnScreen(const QImage& image, QSize screen, QPoint offset, int codeSize)
{
    QByteArray gif = encodeGif(image);
    if (screen.isEmpty())
        screen = image.size();
    // Logical screen at 6, the image descriptor's position after the 256-entry table.
    const qsizetype descriptor = 13 + 3 * 256;
    const auto put16 = [&](qsizetype at, int value) {
        gif[at] = char(value & 0xff);
        gif[at + 1] = char((value >> 8) & 0xff);
    };
    put16(6, screen.width());
    put16(8, screen.height());
    put16(descriptor + 1, offset.x());
    put16(descriptor + 3, offset.y());
    gif[descriptor + 10] = char(codeSize);
    return gif;
}

QByteArray gifOfOneColour(QSize screen, QSize frame)
{
    QByteArray gif = encodeGifOnScreen(QImage(1, 1, QImage::Format_RGB32), screen, {});
    const qsizetype descriptor = 13 + 3 * 256;
    gif.truncate(descriptor + 10);
    gif[descriptor + 5] = char(frame.width() & 0xff);
    gif[descriptor + 6] = char(frame.width() >> 8);
    gif[descriptor + 7] = char(frame.height() & 0xff);
    gif[descriptor + 8] = char(frame.height() >> 8);
    const int codeSize = 8;
    const int clear = 1 << codeSize;
    int width = codeSize + 1;
    BitWriter bits;
    bits.put(clear, width);
    bits.put(0, width);
    const qint64 pixels = qint64(frame.width()) * frame.height();
    qint64 covered = 1;
    int next = clear + 2;
    int length = 1;
    while (covered < pixels) {
        bits.put(next < 4096 ? next : 4095, width);
        if (next < 4096) {
            ++length;
            if (++next == (1 << width) && width < 12)
                ++width;
        }
        covered += length;
    }
    bits.put(clear + 1, width);
    appendGifImageData(gif, codeSize, bits.finish());
    return gif;
}

QByteArray maskedBmp(const QImage& source, quint32 red, quint32 green, quint32 blue)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const auto widthOf = [](quint32 mask) {
        return mask ? 32 - qCountLeadingZeroBits(mask) - qCountTrailingZeroBits(mask) : 0;
    };
    const auto channel = [&](int value, quint32 mask) {
        const int bits = widthOf(mask);
        const quint32 top = (1u << bits) - 1;
        return ((quint32(value) * top + 127) / 255) << qCountTrailingZeroBits(mask);
    };
    QByteArray bmp("BM");
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char(v >> (8 * i)));
    };
    const quint32 headerSize = 124;
    const quint32 pixels = 14 + headerSize;
    le32(pixels + quint32(image.width() * image.height() * 4));
    le32(0);
    le32(pixels);
    le32(headerSize);
    le32(quint32(image.width()));
    le32(quint32(image.height()));
    appendLe16(bmp, 1);
    appendLe16(bmp, 32);
    le32(3); // BI_BITFIELDS
    le32(quint32(image.width() * image.height() * 4));
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    le32(red);
    le32(green);
    le32(blue);
    le32(0);          // no alpha
    le32(0x73524742); // sRGB
    bmp.append(QByteArray(headerSize - 60, '\0'));
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            le32(channel(qRed(line[x]), red) | channel(qGreen(line[x]), green) | channel(qBlue(line[x]), blue));
    }
    return bmp;
}

QByteArray palettedBmp(const QImage& source, int colours, qint64 claimed)
{
    QImage image = source.convertToFormat(QImage::Format_Indexed8);
    QByteArray bmp = encode(image, "bmp");
    const auto le32 = [&](int at) {
        return quint32(uchar(bmp[at])) | quint32(uchar(bmp[at + 1])) << 8 | quint32(uchar(bmp[at + 2])) << 16 |
               quint32(uchar(bmp[at + 3])) << 24;
    };
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char(v >> (8 * i));
    };
    const int headerEnd = 14 + int(le32(14));
    const int pixels = int(le32(10));
    const int had = (pixels - headerEnd) / 4;
    if (colours < had) {
        bmp.remove(headerEnd + 4 * colours, 4 * (had - colours));
        put32(10, quint32(pixels - 4 * (had - colours)));
    }
    put32(46, quint32(claimed >= 0 ? claimed : colours));
    return bmp;
}

} // namespace tikora::fixtures
