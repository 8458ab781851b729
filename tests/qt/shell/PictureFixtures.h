#pragma once

// Pictures made on the fly for the picture loader's tests, its fuzz corpus and its benchmark,
// so that no binary sample has to be kept in the repository.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <vector>

namespace tikora::fixtures {

// A picture with gradients, rings and noise: compresses like a photo rather than a flat colour.
QImage photoLike(QSize size, quint32 seed = 1);

// `image` encoded by Qt's writer for `format` ("jpeg", "png", "bmp", "ppm", ...).
QByteArray encode(const QImage& image, const char* format, int quality = -1);

// `image` as a progressive JPEG, whose scans libjpeg decodes pass by pass.
QByteArray progressiveJpeg(const QImage& image);

// Qt reads GIF but cannot write it: a plain single-frame GIF87a with a 6×6×6 colour cube.
QByteArray encodeGif(const QImage& image);

// A PNG whose header claims `size`, followed by the image data of a 1×1 picture: small on disk,
// enormous once decoded. The chunk checksums are correct, so only the size gives it away.
QByteArray pngClaimingSize(QSize size, int bitDepth = 8, int colourType = 2);

// `jpeg` with its last scan (header and data) repeated `copies` more times before the end
// marker: a baseline file becomes one with far more scans than components.
QByteArray withRepeatedScan(const QByteArray& jpeg, int copies);

// `jpeg` with `copies` more scans before the end marker, each the header of its last scan and
// two bytes of data: tiny in the file, yet libjpeg runs over the whole picture for each.
QByteArray withTinyScans(const QByteArray& jpeg, int copies);

// `image` as a BMP with a negative height: rows stored top down.
QByteArray topDownBmp(const QImage& image);

// `jpeg` with an Exif segment that carries only the orientation tag (1..8).
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

// Offset of the first byte after the JPEG header segments (the start of the compressed data),
// or -1.
qsizetype jpegScanDataOffset(const QByteArray& jpeg);

// One scan of a JPEG written by libjpeg: the components it carries (0-based), its spectral
// band and successive-approximation bits.
struct JpegScan {
    std::vector<int> components;
    int spectralStart = 0;
    int spectralEnd = 63;
    int high = 0;
    int low = 0;
};

// `image` as a JPEG written by libjpeg with these scans (none: one interleaved baseline scan;
// a greyscale image gives one component),
// a restart marker every `restartInterval` MCUs when not 0.
QByteArray encodeJpeg(const QImage& image, const std::vector<JpegScan>& scans = {}, int restartInterval = 0,
                      int quality = 85);

// The first `count` scans of a long, valid progressive script: DC, then every AC coefficient
// of every component by itself, then each refined bit by bit. Many small scans that libjpeg
// runs over the whole picture for.
std::vector<JpegScan> longProgressiveScript(int components, int count);

// Each scan's compressed data cut to its first `keep` bytes, markers left in place.
QByteArray withScanDataCut(const QByteArray& jpeg, int keep, int firstScan = 0);

// The compressed data with every restart marker taken out.
QByteArray withoutRestartMarkers(const QByteArray& jpeg);

// `jpeg` with its frame header changed: `marker` (0xc0-0xcf), `precision`, or a size; -1 keeps.
QByteArray withFrame(const QByteArray& jpeg, int marker, int precision = -1, QSize size = QSize());

// A GIF87a of `image` placed at `offset` on a logical screen of `screen` (empty: the image's
// size), with this LZW minimum code size written in front of its data.
QByteArray encodeGifOnScreen(const QImage& image, QSize screen, QPoint offset, int codeSize = 8);

// A GIF whose first frame, `frame` on a logical screen of `screen`, is all of colour 0, its
// LZW codes each one pixel longer than the last as an encoder writes a run: small in the file
// however large the frame.
QByteArray gifOfOneColour(QSize screen, QSize frame);

// `image` as a 32-bit BMP with a 124-byte (v5) header whose colour masks are these (red,
// green, blue), the channels stored at the masks' widths.
QByteArray maskedBmp(const QImage& image, quint32 red, quint32 green, quint32 blue);

// `image` (made 8-bit) as a BMP whose palette is cut to `colours` entries, and whose header
// then claims `claimed` colours (-1: as many as it has).
QByteArray palettedBmp(const QImage& image, int colours, qint64 claimed = -1);

} // namespace tikora::fixtures
