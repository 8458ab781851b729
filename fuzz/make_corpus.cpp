// Writes the fuzzer's seed corpus: small pictures of every accepted format, a few that are
// refused, and a few broken ones. They are made here rather than kept in the repository.

#include "PictureFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>

namespace fixtures = tikora::fixtures;

namespace {

bool store(const QDir& dir, const char* name, const QByteArray& bytes)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "could not write %s\n", name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    // Small, so that mutations stay cheap; run with -max_len=1048576 so that the multi-scan
    // files and their mutations fit.
    const QImage picture = fixtures::photoLike(QSize(24, 16));
    const QByteArray jpeg = fixtures::encode(picture, "jpeg", 50);
    const QByteArray png = fixtures::encode(picture, "png");
    const QByteArray bmp = fixtures::encode(picture, "bmp");
    const QByteArray gif = fixtures::encodeGif(picture.scaled(12, 8));
    QImage translucent = picture.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(0, 0, qRgba(1, 2, 3, 4));

    bool ok = true;
    ok &= store(dir, "picture.jpg", jpeg);
    ok &= store(dir, "progressive.jpg", fixtures::progressiveJpeg(picture));
    ok &= store(dir, "greyscale.jpg", fixtures::encode(picture.convertToFormat(QImage::Format_Grayscale8), "jpeg", 50));
    ok &= store(dir, "turned.jpg", fixtures::withExifOrientation(jpeg, 6));
    ok &= store(dir, "picture.png", png);
    ok &= store(dir, "translucent.png", fixtures::encode(translucent, "png"));
    ok &= store(dir, "picture.bmp", bmp);
    ok &= store(dir, "palette.bmp", fixtures::encode(picture.convertToFormat(QImage::Format_Indexed8), "bmp"));
    ok &= store(dir, "picture.gif", gif);
    ok &= store(dir, "picture.ppm", fixtures::encode(picture.scaled(8, 6), "ppm"));
    ok &= store(dir, "claims-huge.png", fixtures::pngClaimingSize(QSize(20000, 20000)));
    ok &= store(dir, "cut.png", png.left(png.size() / 2));
    ok &= store(dir, "cut-header.jpg", jpeg.left(fixtures::jpegScanDataOffset(jpeg) - 20));
    ok &= store(dir, "cut.gif", gif.left(gif.size() / 2));
    ok &= store(dir, "cut.bmp", bmp.left(bmp.size() / 2));
    ok &= store(dir, "cut-data.jpg", jpeg.left(fixtures::jpegScanDataOffset(jpeg) + 40));
    ok &= store(dir, "top-down.bmp", fixtures::topDownBmp(picture));
    ok &= store(dir, "progressive-many-scans.jpg", fixtures::withTinyScans(fixtures::progressiveJpeg(picture), 490));
    ok &=
        store(dir, "progressive-too-many-scans.jpg", fixtures::withTinyScans(fixtures::progressiveJpeg(picture), 520));
    ok &= store(dir, "baseline-extra-scans.jpg", fixtures::withTinyScans(jpeg, 3));
    ok &= store(dir, "baseline-20000-scans.jpg", fixtures::withTinyScans(jpeg, 20000));
    QImage deep = translucent.convertToFormat(QImage::Format_RGBA64);
    ok &= store(dir, "deep.png", fixtures::encode(deep, "png"));
    ok &= store(dir, "deep-claims-4096x4000.png", fixtures::pngClaimingSize(QSize(4096, 4000), 16, 6));
    ok &= store(dir, "palette.png", fixtures::encode(picture.convertToFormat(QImage::Format_Indexed8), "png"));
    ok &= store(dir, "large-photo.jpg", fixtures::encode(fixtures::photoLike(QSize(640, 480)), "jpeg", 60));
    // The classes a decoder would fill with grey, draw wrongly or spend too long on.
    QImage red(12, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ok &= store(dir, "restarts.jpg", fixtures::encodeJpeg(picture, {}, 1));
    ok &= store(dir, "no-restarts.jpg", fixtures::withoutRestartMarkers(fixtures::encodeJpeg(picture, {}, 1)));
    ok &= store(dir, "three-scans.jpg", fixtures::encodeJpeg(picture, {{{0}}, {{1}}, {{2}}}));
    ok &= store(dir, "byte-scans.jpg",
                fixtures::withScanDataCut(fixtures::encodeJpeg(picture, {{{0}}, {{1}}, {{2}}}), 1));
    ok &= store(dir, "long-script.jpg", fixtures::encodeJpeg(picture, fixtures::longProgressiveScript(3, 200)));
    ok &= store(dir, "thin-progressive.jpg", fixtures::withScanDataCut(fixtures::progressiveJpeg(picture), 1));
    ok &= store(dir, "thin-ac.jpg", fixtures::withScanDataCut(fixtures::progressiveJpeg(picture), 2, 2));
    ok &= store(dir, "tiny-body.jpg", fixtures::withFrame(jpeg, -1, -1, QSize(6400, 6400)));
    ok &= store(dir, "12-bit.jpg", fixtures::withFrame(jpeg, 0xc1, 12));
    ok &= store(dir, "lossless.jpg", fixtures::withFrame(jpeg, 0xc3));
    ok &= store(dir, "arithmetic.jpg", fixtures::withFrame(jpeg, 0xc9));
    ok &= store(dir, "screen.gif", fixtures::encodeGifOnScreen(red, {48, 24}, {4, 2}));
    ok &= store(dir, "code-size.gif", fixtures::encodeGifOnScreen(red, {}, {}, 12));
    ok &= store(dir, "masks.bmp", fixtures::maskedBmp(picture, 0xffe00000, 0x001ff800, 0x7ff));
    ok &= store(dir, "masks565.bmp", fixtures::maskedBmp(picture, 0xf800, 0x07e0, 0x1f));
    ok &= store(dir, "indices.bmp", fixtures::palettedBmp(picture, 16));
    ok &= store(dir, "colours.bmp", fixtures::palettedBmp(picture, 256, 300));
    ok &= store(dir, "drawing.svg", QByteArray("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
    return ok ? 0 : 1;
}
