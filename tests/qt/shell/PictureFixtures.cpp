#include "PictureFixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <array>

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
    const QByteArray data = bits.finish();

    gif.append(char(minimumCodeSize));
    for (qsizetype offset = 0; offset < data.size(); offset += 255) {
        const qsizetype length = std::min<qsizetype>(255, data.size() - offset);
        gif.append(char(length));
        gif.append(data.constData() + offset, length);
    }
    gif.append(char(0)); // end of the image data
    gif.append(';');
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

} // namespace tikora::fixtures
