#include "PictureLoader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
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

namespace reason = pictures::reason;
using pictures::Format;

constexpr qint64 kMebibyte = 1024 * 1024;
constexpr int kAllocationLimitMb = int((kMaxDecodedBytes + kMebibyte - 1) / kMebibyte);
constexpr qint64 kReadChunk = 256 * 1024;

LoadedPicture failure(const std::string& why)
{
    return LoadedPicture{QImage(), QString::fromStdString(why)};
}

// Whether a load has to stop: cancelled from another thread, or out of time.
class Stop {
public:
    explicit Stop(const LoadControl& control)
        : deadline_(control.timeLimit.count() > 0 ? QDeadlineTimer(control.timeLimit) : QDeadlineTimer::Forever)
        , cancelled_(control.cancelled)
    {}
    bool now()
    {
        if (cancelled_ && cancelled_->load(std::memory_order_relaxed))
            stopped_ = true;
        else if (deadline_.hasExpired())
            stopped_ = timedOut_ = true;
        return stopped_;
    }
    bool stopped() const { return stopped_; }
    std::string why() const { return timedOut_ ? reason::takesTooLong() : reason::unknown(); }

private:
    QDeadlineTimer deadline_;
    const std::atomic<bool>* cancelled_;
    bool stopped_ = false;
    bool timedOut_ = false;
};

// The file's bytes for the decoders. A read after the load has to stop fails, and every
// decoder gives up on a failed read: that is what bounds a decode in time. Not a QBuffer, which
// Qt's JPEG reader would take its bytes from directly, never reading again; unbuffered, so
// that every read of a decoder comes here.
class StoppableReader : public QIODevice {
public:
    StoppableReader(const QByteArray& bytes, Stop& stop) : bytes_(bytes), stop_(stop)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (stop_.now())
            return -1;
        const qint64 at = pos();
        const qint64 count = std::clamp<qint64>(bytes_.size() - at, 0, maxSize);
        std::copy_n(bytes_.constData() + at, count, data);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    Stop& stop_;
};

#ifdef Q_OS_UNIX
std::string reasonForErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return reason::notFound();
    case EACCES:
    case EPERM:
        return reason::noPermission();
    case ENXIO: // a socket, or a device without a driver
    case ENODEV:
        return reason::notRegular();
    case ENAMETOOLONG:
        return reason::pathTooLong();
    case ELOOP:
        return reason::tooManyLinks();
    case EMFILE:
    case ENFILE:
        return reason::tooManyOpenFiles();
    default:
        return reason::cannotOpen(qt_error_string(error).toStdString());
    }
}
#endif

std::string reasonForReadError(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return reason::notFound();
    case QImageReader::DeviceError:
        return reason::readFailed();
    case QImageReader::UnsupportedFormatError:
        return reason::notAPicture();
    case QImageReader::InvalidDataError:
        return reason::damaged();
    case QImageReader::UnknownError:
        break;
    }
    return reason::unknown();
}

const char* qtFormat(Format format)
{
    switch (format) {
    case Format::Jpeg:
        return "jpeg";
    case Format::Png:
        return "png";
    case Format::Gif:
        return "gif";
    case Format::Bmp:
        return "bmp";
    case Format::Unknown:
        break;
    }
    return "";
}

QSize toQSize(pictures::Size s)
{
    return QSize(int(s.width), int(s.height));
}
pictures::Size toSize(QSize s)
{
    return {s.width(), s.height()};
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

bool is64Bit(QImage::Format format)
{
    return format == QImage::Format_RGBA64 || format == QImage::Format_RGBX64 ||
           format == QImage::Format_RGBA64_Premultiplied;
}

// Brings `image` to the format smooth scaling works in, in place where the depth allows:
// 16-bit pictures stay at 64 bits, so that no 32-bit copy of the full size is ever made.
void toWorkFormat(QImage& image, bool opaque)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return;
    case QImage::Format_RGBA64:
        image.convertTo(QImage::Format_RGBA64_Premultiplied);
        return;
    default:
        image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    }
}

// The orientation tag applied at display size, where the turned copy is cheap. Mirroring
// first, then a quarter turn clockwise, as the tag's values are defined.
QImage oriented(QImage image, QImageIOHandler::Transformations transformation)
{
    const bool horizontal = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool vertical = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (horizontal || vertical)
        image.mirror(horizontal, vertical);
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

LoadedPicture decodeBytes(const QByteArray& bytes, QSize displaySize, Stop& stop)
{
    if (bytes.isEmpty())
        return failure(reason::emptyFile());
    const pictures::Bytes span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));

    // Qt refuses single images above this; keep it no stricter than what is allowed below.
    // QT_IMAGEIO_MAXALLOC, when set, still wins inside Qt: its refusals come back from read().
    // Once per process: loads run on worker threads, and the limit is one global.
    [[maybe_unused]] static const bool limitSet = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();

    StoppableReader device(bytes, stop);
    const Format format = pictures::sniffFormat(span);
    if (format == Format::Unknown) {
        // Not one of ours: name the format when a decoder would know it.
        const std::string_view other = pictures::otherFormatName(span);
        if (!other.empty())
            return failure(reason::unsupportedFormat(other));
        QImageReader probe(&device);
        const QByteArray name = probe.format().toUpper();
        if (!name.isEmpty())
            return failure(reason::unsupportedFormat(name == "JPG" ? "JPEG" : name.toStdString()));
        return failure(reason::notAPicture());
    }
    const std::optional<pictures::Header> header = pictures::readHeader(span);
    if (!header)
        return failure(reason::damaged());

    // Content decides the format: a JPEG renamed to .gif is still a JPEG.
    QImageReader reader(&device, qtFormat(format));
    reader.setAutoTransform(false); // turned at display size below, not at full size

    // Qt's own idea of the size, when it has one (a top-down BMP's is negative); the header's
    // otherwise. The larger counts for memory.
    const QSize qtSize = reader.size();
    const pictures::Size picture = qtSize.isValid() && !qtSize.isEmpty() ? toSize(qtSize) : header->size;
    const QImageIOHandler::Transformations transformation = reader.transformation();
    const bool turned = transformation.testFlag(QImageIOHandler::TransformationRotate90);
    const pictures::Size shown = turned ? picture.transposed() : picture;

    pictures::Header checked = *header;
    checked.size = {std::max(picture.width, header->size.width), std::max(picture.height, header->size.height)};
    if (const std::optional<std::string> why = pictures::refusal(checked, shown))
        return failure(*why);

    const pictures::Size target = pictures::coverSize(shown, toSize(displaySize));
    const pictures::Size targetInFile = turned ? target.transposed() : target;
    // Only libjpeg decodes at a reduced size cheaply. PNG's handler takes a scaled size too but
    // decodes in full first, which is what happens here for every other format anyway.
    const bool scaledDecode =
        !(target == shown) && format == Format::Jpeg && reader.supportsOption(QImageIOHandler::ScaledSize);

    // What the decode and every copy after it hold at the peak, counted before anything is
    // allocated, with the larger of the header's and Qt's idea of the decoded depth.
    // Qt's JPEG handler answers with an uninitialised value when the header is broken (found
    // by fuzzing), and the header walk knows what libjpeg decodes to anyway. Any other answer
    // outside the enumeration is not used either.
    QImage::Format native = format == Format::Jpeg ? QImage::Format_Invalid : reader.imageFormat();
    if (native <= QImage::Format_Invalid || native >= QImage::NImageFormats)
        native = QImage::Format_Invalid;
    const int nativeBits = native == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(native).bitsPerPixel();
    pictures::DecodePlan plan;
    plan.inputBytes = std::uint64_t(bytes.size());
    plan.decoderBytes = header->jpeg.coefficientBytes;
    plan.decoded = scaledDecode ? pictures::jpegReducedSize(checked.size, targetInFile) : checked.size;
    plan.decodedBitsPerPixel = std::max(nativeBits, header->decodedBitsPerPixel);
    plan.decoderScales = scaledDecode && !(plan.decoded == targetInFile);
    plan.scaled = targetInFile;
    plan.workBitsPerPixel = is64Bit(native) || plan.decodedBitsPerPixel == 64 ? 64 : 32;
    plan.convertsInPlace = plan.decodedBitsPerPixel == plan.workBitsPerPixel;
    plan.turned = transformation != QImageIOHandler::TransformationNone;
    if (pictures::peakBytes(plan) > pictures::kMaxDecodedBytes)
        return failure(reason::tooLarge(shown));

    if (scaledDecode)
        reader.setScaledSize(toQSize(targetInFile));

    QImage image;
    if (format == Format::Bmp && native != QImage::Format_Invalid && qtSize.isValid()) {
        // Qt leaves the pixels an RLE BMP skips as they were in memory. read() reuses an image
        // of the right size and format: hand it a zeroed one.
        image = QImage(qtSize, native);
        if (!image.isNull())
            image.fill(0);
    }
    const bool read = reader.read(&image);
    if (stop.stopped())
        return failure(stop.why());
    if (!read || image.isNull()) {
        const int limitMb = QImageReader::allocationLimit();
        const std::uint64_t largest = pictures::rowBytes(plan.decoded.width, 32) * std::uint64_t(plan.decoded.height);
        if (reader.error() == QImageReader::InvalidDataError && limitMb > 0 && largest > std::uint64_t(limitMb) * kMebibyte)
            return failure(reason::tooLargeForEnvironment(shown, limitMb)); // a lower limit from the environment
        return failure(reasonForReadError(reader.error()));
    }

    const bool opaque = isOpaque(image);
    if (image.size() != toQSize(targetInFile)) {
        toWorkFormat(image, opaque);
        image = image.scaled(toQSize(targetInFile), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // The formats QPainter draws fastest; convertTo works in place where it can.
    image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image = oriented(std::move(image), transformation);
    if (image.isNull())
        return failure(reason::tooLarge(shown));
    return LoadedPicture{image, QString()};
}

// Reads what is left on `device`, in chunks so that a stop is noticed; at most the cap.
std::optional<std::string> readAll(QIODevice& device, Stop& stop, QByteArray& bytes)
{
    while (true) {
        if (stop.now())
            return stop.why();
        const qint64 room = kMaxDecodedBytes + 1 - bytes.size();
        if (room <= 0)
            return reason::fileTooLarge();
        const QByteArray chunk = device.read(std::min(kReadChunk, room));
        if (chunk.isEmpty()) {
            if (device.atEnd() || device.isSequential())
                return std::nullopt;
            return reason::readFailed();
        }
        bytes += chunk;
    }
}

} // namespace

LoadedPicture decodePicture(QIODevice& device, QSize displaySize, const LoadControl& control)
{
    if (!device.isOpen() || !device.isReadable())
        return failure(reason::readFailed());
    Stop stop(control);
    QByteArray bytes;
    if (!device.isSequential()) {
        const qint64 left = device.size() - device.pos();
        if (left <= 0)
            return failure(reason::emptyFile());
        if (left > kMaxDecodedBytes)
            return failure(reason::fileTooLarge());
        bytes.reserve(left);
    }
    if (const std::optional<std::string> why = readAll(device, stop, bytes))
        return failure(*why);
    return decodeBytes(bytes, displaySize, stop);
}

LoadedPicture LoadPicture(const QString& path, QSize displaySize, const LoadControl& control)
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
        return failure(S_ISDIR(status.st_mode) ? reason::isDirectory() : reason::notRegular());
    }
    if (status.st_size == 0) {
        ::close(fd);
        return failure(reason::emptyFile());
    }

    QFile file;
    // On failure the descriptor is left alone rather than risk closing it twice.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failure(reason::readFailed());
#else
    const QFileInfo info(path);
    if (!info.exists())
        return failure(reason::notFound());
    if (info.isDir())
        return failure(reason::isDirectory());
    if (!info.isFile())
        return failure(reason::notRegular());
    if (info.size() == 0)
        return failure(reason::emptyFile());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        switch (file.error()) {
        case QFileDevice::PermissionsError:
            return failure(reason::noPermission());
        default:
            return failure(reason::readFailed());
        }
    }
    if (file.isSequential())
        return failure(reason::notRegular());
#endif

    return decodePicture(file, displaySize, control);
}

QString pictureLoadMessage(const QString& path, const QString& reason)
{
    return QString::fromStdString(
        pictures::loadFailureMessage(QDir::toNativeSeparators(path).toStdString(), reason.toStdString()));
}

} // namespace tikora::forms
