#pragma once

// Pictures made on the fly for the picture loader's tests, its fuzz corpus and its benchmark,
// so that no binary sample has to be kept in the repository.

#include <QByteArray>
#include <QImage>
#include <QSize>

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

} // namespace tikora::fixtures
