// Writes the picture cases the Windows loader is checked with under Wine, made by the same
// fixture code as the Linux loader's tests, and a manifest for tikora-picture-check:
//
//   write-picture-fixtures DIRECTORY WINE_DIRECTORY
//
// DIRECTORY/manifest.txt holds, per case, the name, the file as Wine names it (under
// WINE_DIRECTORY), the display size, and "lock" for a file another program holds open,
// "limit=MS" for a load given a time limit of its own, or "decoder=HOW" for a JPEG decoded by
// a decoder that reduces while decoding (picture_check.cpp);
// DIRECTORY/expected.txt holds, per case, the name and what must come of it: "size W H" (the
// picture at that size), perhaps followed by the colours (RRGGBB) at its centre, top-left and
// bottom-right corner, and by "quarters" and the mean colours of its four quarters (top-left,
// top-right, bottom-left, bottom-right; JPEG's losses allowed for); "reason TEXT" (refused
// with a reason that contains TEXT); or "either" followed by two of those, tab-separated. A
// case with a reducing decoder adds a tab and "decoder " with the copies it must have been
// asked for and nothing else (ReducingDecoder.h).
#include "PictureFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <QTransform>

#include <cstdio>
#include <functional>
// After cstdio, which it needs.
#include <jpeglib.h>

namespace fixtures = tikora::fixtures;

namespace {

struct Case {
    QString name;
    QString file;
    QSize display;
    QString expected;
    std::function<QByteArray()> make;
    QString option; // "lock", "limit=MS" or "decoder=HOW"
};

QByteArray pngWithChunk(const QByteArray& png, const char* type, const QByteArray& data)
{
    // After IHDR (8 + 25 bytes); the checksum is not checked by the rules, and the chunk is
    // dropped before any decoder sees it.
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    for (int i = 3; i >= 0; --i)
        chunk.append(char(length >> (8 * i)));
    chunk += QByteArray(type, 4) + data + QByteArray(4, '\0');
    return png.left(33) + chunk + png.mid(33);
}

// The mean colours of the four quarters of `image`, as the expectation's "quarters" gives them.
QString quarters(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    QString text = QStringLiteral("quarters");
    for (const QRect& quarter : {QRect(0, 0, w / 2, h / 2), QRect(w / 2, 0, w - w / 2, h / 2),
                                 QRect(0, h / 2, w / 2, h - h / 2), QRect(w / 2, h / 2, w - w / 2, h - h / 2)}) {
        quint64 sums[3] = {};
        for (int y = quarter.top(); y <= quarter.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = quarter.left(); x <= quarter.right(); ++x) {
                sums[0] += quint64(qRed(line[x]));
                sums[1] += quint64(qGreen(line[x]));
                sums[2] += quint64(qBlue(line[x]));
            }
        }
        const quint64 n = quint64(quarter.width()) * quint64(quarter.height());
        text += QStringLiteral(" %1%2%3")
                    .arg(uint((sums[0] + n / 2) / n), 2, 16, QChar('0'))
                    .arg(uint((sums[1] + n / 2) / n), 2, 16, QChar('0'))
                    .arg(uint((sums[2] + n / 2) / n), 2, 16, QChar('0'));
    }
    return text;
}

// `image` as a CMYK JPEG the way print work is saved (an Adobe marker, the inks stored
// inverted as Photoshop writes them): cyan, magenta and yellow the complements of red, green
// and blue, no black, so that it shows the same colours.
QByteArray cmykJpeg(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info); // writes the Adobe marker for CMYK
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(image.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(info.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            // Inverted inks: 255 - (255 - red) and so on, 255 - 0 for black.
            row[size_t(x) * 4] = JSAMPLE(qRed(line[x]));
            row[size_t(x) * 4 + 1] = JSAMPLE(qGreen(line[x]));
            row[size_t(x) * 4 + 2] = JSAMPLE(qBlue(line[x]));
            row[size_t(x) * 4 + 3] = 255;
        }
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    free(out); // NOLINT: jpeg_mem_dest's buffer is malloc'd
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY WINE_DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString wineDir = QString::fromLocal8Bit(argv[2]);
    dir.mkpath(QStringLiteral("."));

    const QSize small(160, 120);
    const QImage picture = fixtures::photoLike(small);
    const QByteArray jpeg = fixtures::encode(picture, "jpeg");
    const QByteArray png = fixtures::encode(picture, "png");
    const QString damaged = QStringLiteral("reason 图片数据不完整或已损坏");
    const QString full = QStringLiteral("size 160 120");
    QImage red(200, 150, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    QImage redWide(3000, 2000, QImage::Format_RGB32);
    redWide.fill(qRgb(255, 0, 0));

    // Photos for a decoder that reduces while decoding, and what their quarters look like.
    QByteArray phone;
    QString phoneQuarters;
    {
        const QImage image = fixtures::photoLike({8160, 6120});
        phone = fixtures::encode(image, "jpeg", 92);
        phoneQuarters = quarters(image);
    }
    const QImage photo = fixtures::photoLike({4000, 3000}, 2);
    const QByteArray photoJpeg = fixtures::encode(photo, "jpeg", 92);
    const QString photoQuarters = quarters(photo);
    const QImage grey = photo.convertToFormat(QImage::Format_Grayscale8);
    const QImage odd = fixtures::photoLike({4004, 3004}, 3);
    const QByteArray oddJpeg = fixtures::encode(odd, "jpeg", 92);
    const QString oddQuarters = quarters(odd);

    const std::vector<Case> cases{
        // Loaded
        {"JPEG", "picture.jpg", {}, full, [&] { return jpeg; }},
        {"progressive JPEG", "progressive.jpg", {}, full, [&] { return fixtures::progressiveJpeg(picture); }},
        {"JPEG with restart markers", "restarts.jpg", {}, full, [&] { return fixtures::encodeJpeg(picture, {}, 3); }},
        {"JPEG of three scans",
         "three.jpg",
         {},
         full,
         [&] {
             return fixtures::encodeJpeg(picture, {{{0}}, {{1}}, {{2}}});
         }},
        {"PNG", "picture.png", {}, full, [&] { return png; }},
        {"BMP", "picture.bmp", {}, full, [&] { return fixtures::encode(picture, "bmp"); }},
        {"GIF", "picture.gif", {}, full, [&] { return fixtures::encodeGif(picture); }},
        {"BMP with 11-10-11 colour masks",
         "masks.bmp",
         {},
         full,
         [&] { return fixtures::maskedBmp(picture, 0xffe00000, 0x001ff800, 0x000007ff); }},
        {"BMP with 5-6-5 colour masks",
         "masks565.bmp",
         {},
         full,
         [&] { return fixtures::maskedBmp(picture, 0xf800, 0x07e0, 0x001f); }},
        {"GIF: small frame on a 2:1 screen",
         "screen.gif",
         {600, 300},
         "frame 600 300",
         [&] {
             return fixtures::encodeGifOnScreen(red, {2400, 1200}, {});
         }},
        {"GIF: frame off centre",
         "offset.gif",
         {1000, 500},
         "frame 1000 500",
         [&] {
             return fixtures::encodeGifOnScreen(redWide, {4000, 2000}, {1000, 0});
         }},
        {"GIF of 300 frames",
         "frames.gif",
         {},
         full,
         [&] {
             const QByteArray one = fixtures::encodeGif(picture);
             // The frame (from its descriptor to the trailer) 300 times.
             const qsizetype frame = 13 + 3 * 256;
             return one.left(one.size() - 1) + one.mid(frame, one.size() - 1 - frame).repeated(299) + ";";
         }},
        {"PNG with a 100 MB compressed text",
         "text.png",
         {},
         full,
         [&] {
             const QByteArray zeros = qCompress(QByteArray(100 * 1024 * 1024, '\0'), 9).mid(4);
             return pngWithChunk(png, "zTXt", QByteArray("Comment\0\0", 9) + zeros);
         }},
        {"noisy photo 6000 × 4000",
         "noisy.jpg",
         {1920, 1080},
         "size 1920 1280",
         [&] {
             return fixtures::encode(fixtures::photoLike({6000, 4000}), "jpeg", 92);
         }},
        // Without the decoder's own reduction (Wine's WIC has none) the full picture the
        // decoder keeps is over the limit, and that is what is said.
        {"phone photo 8160 × 6120",
         "phone.jpg",
         {1920, 1080},
         "either\tsize 1920 1440\treason 图片太大（8160 × 6120 像素）",
         [&] { return phone; }},
        // Through a JPEG decoder that reduces while decoding, as Windows' own does: the
        // smallest of its sizes that covers the display, in its own pixel format, then
        // reduced, converted and turned by the loader.
        {"reducing decoder: phone photo 8160 × 6120",
         "phone.jpg",
         {1920, 1080},
         "size 1920 1440 " + phoneQuarters + "\tdecoder 2040x1530 24bppBGR",
         [&] { return phone; },
         "decoder=up"},
        {"reducing decoder: photo to a quarter",
         "photo.jpg",
         {1000, 750},
         "size 1000 750 " + photoQuarters + "\tdecoder 1000x750 24bppBGR",
         [&] { return photoJpeg; },
         "decoder=up"},
        {"reducing decoder rounding down: photo to a quarter",
         "photo.jpg",
         {1000, 750},
         "size 1000 750 " + photoQuarters + "\tdecoder 1000x750 24bppBGR",
         [&] { return photoJpeg; },
         "decoder=down"},
        // Its nearest size to the 550 × 413 needed is its eighth, 500 × 375, which is too small.
        {"reducing decoder rounding to the nearest: display just over an eighth",
         "photo.jpg",
         {550, 412},
         "size 550 413 " + photoQuarters + "\tdecoder 1000x750 24bppBGR",
         [&] { return photoJpeg; },
         "decoder=nearest"},
        {"reducing decoder: progressive photo",
         "progressive-photo.jpg",
         {1000, 750},
         "size 1000 750 " + photoQuarters + "\tdecoder 1000x750 24bppBGR",
         [&] { return fixtures::progressiveJpeg(photo); },
         "decoder=up"},
        {"reducing decoder: greyscale photo",
         "grey.jpg",
         {1000, 750},
         "size 1000 750 " + quarters(grey.convertToFormat(QImage::Format_RGB32)) + "\tdecoder 1000x750 8bppGray",
         [&] { return fixtures::encodeJpeg(grey, {}, 0, 92); },
         "decoder=up"},
        // Its own CMYK, converted by WIC as a frame's would be.
        {"reducing decoder: CMYK photo",
         "cmyk.jpg",
         {1000, 750},
         "size 1000 750 " + photoQuarters + "\tdecoder 1000x750 32bppCMYK",
         [&] { return cmykJpeg(photo); },
         "decoder=up"},
        // Turned after the reduction, which is asked for in the file's own orientation.
        {"reducing decoder: photo turned a quarter clockwise",
         "turned.jpg",
         {750, 1000},
         "size 750 1000 " + quarters(photo.transformed(QTransform().rotate(90))) + "\tdecoder 1000x750 24bppBGR",
         [&] { return fixtures::withExifOrientation(photoJpeg, 6); },
         "decoder=up"},
        // 4004 × 3004: its eighth is 501 × 376 to libjpeg, 500 × 375 to a decoder that
        // truncates, and either covers 480 × 361.
        {"reducing decoder: odd size to an eighth",
         "odd.jpg",
         {480, 360},
         "size 480 361 " + oddQuarters + "\tdecoder 501x376 24bppBGR",
         [&] { return oddJpeg; },
         "decoder=up"},
        {"reducing decoder truncating, rounding up: odd size to an eighth",
         "odd.jpg",
         {480, 360},
         "size 480 361 " + oddQuarters + "\tdecoder 500x375 24bppBGR",
         [&] { return oddJpeg; },
         "decoder=up,truncates"},
        {"reducing decoder truncating, rounding down: odd size to an eighth",
         "odd.jpg",
         {480, 360},
         "size 480 361 " + oddQuarters + "\tdecoder 500x375 24bppBGR",
         [&] { return oddJpeg; },
         "decoder=down,truncates"},
        // Nothing smaller than the picture covers more than half of it: the frame as it is.
        {"reducing decoder: display over half the photo",
         "photo.jpg",
         {2400, 1800},
         "size 2400 1800 " + photoQuarters + "\tdecoder none",
         [&] { return photoJpeg; },
         "decoder=up"},
        {"reducing decoder failing on damaged data",
         "photo.jpg",
         {1000, 750},
         damaged + "\tdecoder 1000x750 24bppBGR: failed",
         [&] { return photoJpeg; },
         "decoder=up,fails"},
        {"reducing decoder out of memory",
         "photo.jpg",
         {1000, 750},
         "reason 图片太大（4000 × 3000 像素）\tdecoder 1000x750 24bppBGR: failed",
         [&] { return photoJpeg; },
         "decoder=up,out-of-memory"},
        // Refused
        {"JPEG, big frame with a tiny body",
         "tiny-body.jpg",
         {},
         damaged,
         [&] { return fixtures::withFrame(jpeg, -1, -1, QSize(6400, 6400)); }},
        {"progressive JPEG, scans with almost no data",
         "thin.jpg",
         {},
         damaged,
         [&] { return fixtures::withScanDataCut(fixtures::progressiveJpeg(picture), 1); }},
        {"JPEG of three scans, a byte each",
         "byte-scans.jpg",
         {},
         damaged,
         [&] {
             return fixtures::withScanDataCut(fixtures::encodeJpeg(picture, {{{0}}, {{1}}, {{2}}}), 1);
         }},
        {"JPEG, restart interval without markers",
         "no-restarts.jpg",
         {},
         damaged,
         [&] { return fixtures::withoutRestartMarkers(fixtures::encodeJpeg(picture, {}, 2)); }},
        {"12-bit JPEG",
         "deep.jpg",
         {},
         "reason 不支持这种 JPEG（12 位）",
         [&] { return fixtures::withFrame(jpeg, 0xc1, 12); }},
        {"lossless JPEG",
         "lossless.jpg",
         {},
         "reason 不支持这种 JPEG（无损）",
         [&] { return fixtures::withFrame(jpeg, 0xc3); }},
        {"arithmetic JPEG",
         "arithmetic.jpg",
         {},
         "reason 不支持这种 JPEG（算术编码）",
         [&] { return fixtures::withFrame(jpeg, 0xc9); }},
        {"GIF with a 65535 × 65535 screen",
         "big-screen.gif",
         {},
         "reason 图片太大（65535 × 65535 像素）",
         [&] {
             QImage dot(1, 1, QImage::Format_RGB32);
             dot.fill(Qt::white);
             return fixtures::encodeGifOnScreen(dot, {65535, 65535}, {});
         }},
        {"GIF with a 20000 × 20000 frame",
         "big-frame.gif",
         {},
         "reason 图片太大（20000 × 20000 像素）",
         [&] {
             return fixtures::gifOfOneColour({16, 16}, {20000, 20000});
         }},
        {"GIF whose data ends before its frame is filled",
         "short.gif",
         {},
         damaged,
         [&] {
             QByteArray bytes = fixtures::encodeGifOnScreen(picture, {160, 240}, {});
             bytes[13 + 3 * 256 + 7] = char(240);
             return bytes;
         }},
        {"GIF with LZW code size 12",
         "code-size.gif",
         {},
         damaged,
         [&] { return fixtures::encodeGifOnScreen(picture, {}, {}, 12); }},
        {"BMP with indices beyond its palette",
         "indices.bmp",
         {},
         damaged,
         [&] { return fixtures::palettedBmp(picture, 16); }},
        {"BMP claiming 300 colours",
         "colours.bmp",
         {},
         damaged,
         [&] { return fixtures::palettedBmp(picture, 256, 300); }},
        {"BMP claiming 2^31 - 1 colours",
         "many-colours.bmp",
         {},
         damaged,
         [&] { return fixtures::palettedBmp(picture, 256, 0x7fffffff); }},
        {"SVG named .jpg",
         "drawing.jpg",
         {},
         "reason 不支持的图片格式（SVG）",
         [&] { return QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"); }},
        // Given up: the decoder's reads fail and the load comes back soon after its limit
        // with the reason, instead of decoding on.
        {"noisy photo 6000 × 4000, given 50 ms",
         "noisy-limited.jpg",
         {1920, 1080},
         "reason 这张图片打开的时间太长",
         [&] {
             return fixtures::encode(fixtures::photoLike({6000, 4000}), "jpeg", 92);
         },
         "limit=50"},
        {"file held open by another program",
         "held.jpg",
         {},
         "reason 文件正在被另一个程序使用",
         [&] { return jpeg; },
         "lock"},
    };

    QFile manifest(dir.filePath(QStringLiteral("manifest.txt")));
    QFile expected(dir.filePath(QStringLiteral("expected.txt")));
    if (!manifest.open(QIODevice::WriteOnly) || !expected.open(QIODevice::WriteOnly))
        return 1;
    QTextStream manifestOut(&manifest);
    QTextStream expectedOut(&expected);
    // A loop of symbolic links: Windows answers that the name cannot be resolved.
    QFile::link(dir.filePath(QStringLiteral("loop-b.jpg")), dir.filePath(QStringLiteral("loop-a.jpg")));
    QFile::link(dir.filePath(QStringLiteral("loop-a.jpg")), dir.filePath(QStringLiteral("loop-b.jpg")));
    manifestOut << "link loop\t" << wineDir << "\\loop-a.jpg\t0\t0\n";
    expectedOut << "link loop\treason 文件路径里的符号链接太多\n";
    for (const Case& c : cases) {
        QFile file(dir.filePath(c.file));
        const QByteArray bytes = c.make();
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(c.file));
            return 1;
        }
        manifestOut << c.name << '\t' << wineDir << '\\' << c.file << '\t' << c.display.width() << '\t'
                    << c.display.height() << (c.option.isEmpty() ? QString() : '\t' + c.option) << '\n';
        expectedOut << c.name << '\t' << c.expected << '\n';
    }
    return 0;
}
