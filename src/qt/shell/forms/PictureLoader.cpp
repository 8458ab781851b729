#include "PictureLoader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPixelFormat>

#include <algorithm>
#include <cmath>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFileInfo>
#endif

namespace tikora::forms {
namespace {

// Headers that claim more than this are refused before any arithmetic on them.
constexpr int kMaxSide = 30000;
constexpr qint64 kMaxPixels = 500LL * 1000 * 1000;
// Every decoded buffer is counted at 32 bits a pixel, as Qt's own allocation limit does.
constexpr qint64 kBytesPerPixel = 4;
constexpr qint64 kMebibyte = 1024 * 1024;
constexpr int kAllocationLimitMb = int((kMaxDecodedBytes + kMebibyte - 1) / kMebibyte);
// libjpeg passes over every coefficient of the picture once per scan of a progressive JPEG,
// and a scan can be a few bytes: thousands of them would keep it busy for minutes. Encoders
// write about ten; libjpeg-turbo suggests 500 as the limit for untrusted files.
constexpr int kMaxProgressiveScans = 500;

QString notFound()
{
    return QStringLiteral("文件不存在");
}
QString isDirectory()
{
    return QStringLiteral("这是一个文件夹，不是图片文件");
}
QString notRegular()
{
    return QStringLiteral("这不是普通文件（可能是管道或设备），不能作为图片打开");
}
QString noPermission()
{
    return QStringLiteral("没有读取这个文件的权限");
}
QString emptyFile()
{
    return QStringLiteral("文件是空的");
}
QString notAPicture()
{
    return QStringLiteral("不是可以识别的图片，或者文件已经损坏");
}
QString damaged()
{
    return QStringLiteral("图片数据不完整或已损坏");
}
QString readFailed()
{
    return QStringLiteral("读取文件时出错");
}

QString tooLarge(QSize size)
{
    return QStringLiteral("图片太大（%1 × %2 像素），超出了可以载入的范围").arg(size.width()).arg(size.height());
}

LoadedPicture failure(const QString& reason)
{
    return LoadedPicture{QImage(), reason};
}

#ifdef Q_OS_UNIX
QString reasonForErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return notFound();
    case EACCES:
    case EPERM:
        return noPermission();
    case ENXIO: // a socket, or a device without a driver
    case ENODEV:
        return notRegular();
    case ENAMETOOLONG:
        return QStringLiteral("文件路径太长");
    case ELOOP:
        return QStringLiteral("文件路径里的符号链接太多");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件太多，请稍后再试");
    default:
        return QStringLiteral("无法打开这个文件（%1）").arg(qt_error_string(error));
    }
}
#endif

QString reasonForReadError(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return notFound();
    case QImageReader::DeviceError:
        return readFailed();
    case QImageReader::UnsupportedFormatError:
        return notAPicture();
    case QImageReader::InvalidDataError:
        return damaged();
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("无法读取这张图片");
}

// Name of a format for the user: "JPEG", "PPM", ...
QString formatName(const QByteArray& format)
{
    if (format == "jpg")
        return QStringLiteral("JPEG");
    return QString::fromLatin1(format).toUpper();
}

bool isAcceptedFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg" || format == "bmp" || format == "gif" || format == "png";
}

// The smallest size with the picture's aspect ratio that covers `display`; never larger than
// the picture. Integer arithmetic so that one side comes out exactly at the display's.
QSize coverSize(QSize picture, QSize display)
{
    if (!display.isValid() || display.isEmpty())
        return picture;
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 dw = display.width();
    const qint64 dh = display.height();
    if (dw >= w || dh >= h)
        return picture;
    if (dw * h >= dh * w)
        return QSize(int(dw), int(std::min(h, (h * dw + w - 1) / w)));
    return QSize(int(std::min(w, (w * dh + h - 1) / h)), int(dh));
}

// hasAlphaChannel() says yes for any palette that was ever grown by setColorCount(), which
// Qt's BMP and GIF readers do before filling it in: look at the colours themselves.
bool isOpaque(const QImage& image)
{
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB) {
        const QList<QRgb> colours = image.colorTable();
        return std::all_of(colours.begin(), colours.end(), [](QRgb c) { return qAlpha(c) == 255; });
    }
    return !image.hasAlphaChannel();
}

qint64 pixels(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The size libjpeg decodes at when Qt asks for `scaled`: the smallest M/8 of the picture
// (M = 1..8) that still covers it; Qt then scales that to `scaled`. Mirrors Qt's JPEG handler.
QSize jpegIntermediateSize(QSize picture, QSize scaled)
{
    const double f = std::min(double(picture.width()) / scaled.width(), double(picture.height()) / scaled.height());
    const int m = std::clamp(int(std::ceil(8 / f)), 1, 8);
    return QSize(int((qint64(picture.width()) * m + 7) / 8), int((qint64(picture.height()) * m + 7) / 8));
}

struct JpegLayout {
    qint64 coefficientBytes = 0; // kept by libjpeg besides the image; 0 when it streams
    int scans = 0;               // of a progressive JPEG, counted up to just past the limit
};

// Walks the JPEG header segments up to the first scan, leaving the device where it was, to
// find out whether libjpeg will keep every DCT coefficient of the picture in memory: it does
// when the picture arrives in several scans (progressive, or components sent one after
// another), at full resolution even when decoding at 1/8. That memory is not an image, so
// Qt's allocation limit does not see it. nullopt when the header could not be followed.
std::optional<JpegLayout> jpegLayout(QIODevice& device)
{
    const bool sequential = device.isSequential();
    const qint64 start = device.pos();
    // A device without seek is read from a look-ahead window instead.
    const QByteArray window = sequential ? device.peek(512 * 1024) : QByteArray();
    auto readAt = [&](qint64 at, int length) -> QByteArray {
        if (sequential)
            return at < window.size() ? window.mid(at, length) : QByteArray();
        if (start + at >= device.size() || !device.seek(start + at))
            return {};
        return device.read(length);
    };

    struct Component {
        int h;
        int v;
    };
    QList<Component> components;
    int width = 0;
    int height = 0;
    bool progressive = false;
    std::optional<JpegLayout> result;

    qint64 offset = 2; // after the start-of-image marker
    for (int segment = 0; segment < 1000 && !result; ++segment) {
        QByteArray marker = readAt(offset, 2);
        // Any number of 0xFF fill bytes may come before a marker code.
        while (marker.size() == 2 && uchar(marker[0]) == 0xff && uchar(marker[1]) == 0xff)
            marker = readAt(++offset, 2);
        if (marker.size() < 2 || uchar(marker[0]) != 0xff)
            break;
        const uchar code = uchar(marker[1]);
        offset += 2;
        if ((code >= 0xd0 && code <= 0xd7) || code == 0x01) // markers without a length
            continue;
        if (code == 0xd9)
            break;
        const QByteArray lengthBytes = readAt(offset, 2);
        if (lengthBytes.size() < 2)
            break;
        const int length = (uchar(lengthBytes[0]) << 8) | uchar(lengthBytes[1]);
        if (length < 2)
            break;
        const bool frame = code >= 0xc0 && code <= 0xcf && code != 0xc4 && code != 0xc8 && code != 0xcc;
        if (frame) {
            const QByteArray sof = readAt(offset + 2, std::min(length - 2, 6 + 3 * 255));
            if (sof.size() < 6)
                break;
            height = (uchar(sof[1]) << 8) | uchar(sof[2]);
            width = (uchar(sof[3]) << 8) | uchar(sof[4]);
            const int count = uchar(sof[5]);
            if (sof.size() < 6 + 3 * count)
                break;
            components.clear();
            for (int i = 0; i < count; ++i) {
                const uchar sampling = uchar(sof[6 + 3 * i + 1]);
                components.append({sampling >> 4, sampling & 0x0f});
            }
            progressive = (code & 0x03) == 0x02; // SOF2, SOF6, SOF10, SOF14
        } else if (code == 0xda) {
            const QByteArray sos = readAt(offset + 2, 1);
            if (sos.isEmpty() || components.isEmpty() || width <= 0 || height <= 0)
                break;
            if (!progressive && uchar(sos[0]) >= components.size()) {
                result = JpegLayout{};
                break;
            }
            int maxH = 1;
            int maxV = 1;
            bool usable = true;
            for (const Component& c : components) {
                usable = usable && c.h >= 1 && c.h <= 4 && c.v >= 1 && c.v <= 4;
                maxH = std::max(maxH, c.h);
                maxV = std::max(maxV, c.v);
            }
            if (!usable) // libjpeg refuses such sampling factors
                break;
            // Per component: blocks of 8×8 two-byte coefficients, padded to whole MCUs.
            qint64 bytes = 0;
            for (const Component& c : components) {
                const qint64 columns = (qint64(width) * c.h + maxH - 1) / maxH;
                const qint64 rows = (qint64(height) * c.v + maxV - 1) / maxV;
                const qint64 blocksAcross = ((columns + 7) / 8 + c.h - 1) / c.h * c.h;
                const qint64 blocksDown = ((rows + 7) / 8 + c.v - 1) / c.v * c.v;
                bytes += blocksAcross * blocksDown * 64 * 2;
            }
            result = JpegLayout{bytes, 0};
            if (progressive) {
                // Every later scan starts with an SOS marker; in the compressed data a 0xFF
                // is always followed by 0x00 or a marker, so counting byte pairs is enough.
                char previous = 0;
                for (qint64 at = offset - 2; result->scans <= kMaxProgressiveScans;) {
                    const QByteArray chunk = readAt(at, 64 * 1024);
                    if (chunk.isEmpty())
                        break;
                    for (const char c : chunk) {
                        if (uchar(previous) == 0xff && uchar(c) == 0xda)
                            ++result->scans;
                        previous = c;
                    }
                    at += chunk.size();
                }
            }
            break;
        }
        offset += length;
    }
    if (!sequential)
        device.seek(start);
    return result;
}

} // namespace

LoadedPicture decodePicture(QIODevice& device, QSize displaySize)
{
    if (!device.isOpen() || !device.isReadable())
        return failure(readFailed());
    if (!device.isSequential() && device.size() - device.pos() <= 0)
        return failure(emptyFile());

    // Before the reader moves the device on: libjpeg's memory beyond the image itself.
    std::optional<JpegLayout> jpeg;
    if (device.peek(2) == QByteArray("\xff\xd8", 2))
        jpeg = jpegLayout(device);

    // Qt refuses single images above this; keep it no stricter than what is allowed below.
    // QT_IMAGEIO_MAXALLOC, when set, still wins inside Qt: its refusals come back from read().
    if (QImageReader::allocationLimit() != kAllocationLimitMb)
        QImageReader::setAllocationLimit(kAllocationLimitMb);

    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true); // a JPEG renamed to .gif is still a JPEG
    reader.setAutoTransform(true);

    const QByteArray format = reader.format().toLower();
    if (format.isEmpty()) {
        const QImageReader::ImageReaderError error = reader.error();
        return failure(error == QImageReader::DeviceError ? readFailed() : notAPicture());
    }
    if (!isAcceptedFormat(format)) {
        return failure(
            QStringLiteral("不支持的图片格式（%1），请选择 JPEG、BMP、GIF 或 PNG 图片").arg(formatName(format)));
    }

    const QSize picture = reader.size();
    if (!picture.isValid() || picture.isEmpty())
        return failure(damaged());
    if (picture.width() > kMaxSide || picture.height() > kMaxSide || pixels(picture) > kMaxPixels)
        return failure(tooLarge(picture));

    const bool isJpeg = format == "jpeg" || format == "jpg";
    qint64 coefficientBytes = 0;
    if (isJpeg) {
        // A header this walk cannot follow but libjpeg can (stray bytes between segments)
        // is counted as the worst case: four components, every one at full resolution.
        coefficientBytes = jpeg ? jpeg->coefficientBytes : pixels(picture) * 4 * 2;
        if (jpeg && jpeg->scans > kMaxProgressiveScans) {
            return failure(
                QStringLiteral("这张 JPEG 图片的渐进扫描多得不正常（超过 %1 次），无法载入").arg(kMaxProgressiveScans));
        }
    }

    // The reader's sizes are those of the file; the orientation tag may turn them.
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const bool turned = transformation.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = turned ? picture.transposed() : picture;
    const QSize target = coverSize(shown, displaySize);
    const QSize targetInFile = turned ? target.transposed() : target;
    const bool reduce = target != shown;
    // Only libjpeg decodes at a reduced size cheaply. PNG's handler takes a scaled size too but
    // decodes in full first, which is what happens here for every other format anyway.
    const bool scaledDecode = reduce && isJpeg && reader.supportsOption(QImageIOHandler::ScaledSize);

    // What the decode will hold at its peak, counted before anything is allocated.
    const QSize decoded = scaledDecode ? jpegIntermediateSize(picture, targetInFile) : picture;
    qint64 needed = pixels(decoded) * kBytesPerPixel + coefficientBytes;
    const qint64 largestImage = pixels(decoded) * kBytesPerPixel;
    if (reduce)
        needed += pixels(target) * kBytesPerPixel; // the scaled copy
    if (transformation != QImageIOHandler::TransformationNone)
        needed += pixels(target) * kBytesPerPixel; // the turned copy
    const QPixelFormat native = QImage::toPixelFormat(reader.imageFormat());
    if (reader.imageFormat() != QImage::Format_Invalid && native.bitsPerPixel() < 32)
        needed += pixels(decoded) * kBytesPerPixel; // converted to 32 bits to scale or display
    if (needed > kMaxDecodedBytes)
        return failure(tooLarge(shown));

    if (scaledDecode)
        reader.setScaledSize(targetInFile);

    QImage image;
    if (format == "bmp" && reader.imageFormat() != QImage::Format_Invalid) {
        // Qt leaves the pixels a BMP does not cover (a cut-off file, RLE skips) as they were
        // in memory. read() reuses an image of the right size and format: hand it a zeroed one.
        image = QImage(picture, reader.imageFormat());
        if (!image.isNull())
            image.fill(0);
    }
    if (!reader.read(&image) || image.isNull()) {
        const int limitMb = QImageReader::allocationLimit();
        if (reader.error() == QImageReader::InvalidDataError && limitMb > 0 &&
            largestImage > qint64(limitMb) * kMebibyte) {
            // Refused by Qt under a lower limit from the environment, not damaged.
            return failure(QStringLiteral("图片太大（%1 × %2 像素），超出了 QT_IMAGEIO_MAXALLOC 设定的 %3 MB 限制")
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(limitMb));
        }
        return failure(reasonForReadError(reader.error()));
    }

    const bool opaque = isOpaque(image);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The formats QPainter draws fastest; convertTo works in place where it can.
    image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return failure(tooLarge(shown));
    return LoadedPicture{image, QString()};
}

LoadedPicture LoadPicture(const QString& path, QSize displaySize)
{
    if (path.isEmpty())
        return {}; // the file dialog was cancelled: no background picture

#ifdef Q_OS_UNIX
    // Look at what the path is before reading a byte of it. O_NONBLOCK keeps the open of a
    // FIFO without a writer from waiting forever; on a regular file it changes nothing.
    const QByteArray nativePath = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failure(reasonForErrno(errno));

    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(reasonForErrno(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return failure(S_ISDIR(status.st_mode) ? isDirectory() : notRegular());
    }
    if (status.st_size == 0) {
        ::close(fd);
        return failure(emptyFile());
    }

    QFile file;
    // On failure the descriptor is left alone rather than risk closing it twice.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failure(readFailed());
#else
    const QFileInfo info(path);
    if (!info.exists())
        return failure(notFound());
    if (info.isDir())
        return failure(isDirectory());
    if (!info.isFile())
        return failure(notRegular());
    if (info.size() == 0)
        return failure(emptyFile());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        switch (file.error()) {
        case QFileDevice::PermissionsError:
            return failure(noPermission());
        default:
            return failure(readFailed());
        }
    }
    if (file.isSequential())
        return failure(notRegular());
#endif

    return decodePicture(file, displaySize);
}

QString pictureLoadMessage(const QString& path, const QString& reason)
{
    // One arg() call for both, so a "%1" inside the path is not taken for a placeholder.
    return QStringLiteral("无法载入图片“%1”：%2。\n当前的背景图片保持不变。")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace tikora::forms
