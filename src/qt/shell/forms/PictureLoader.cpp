#include "PictureLoader.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>

// libjpeg's header needs <cstdio> before it.
#include <jerror.h>
#include <jpeglib.h>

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
    {
    }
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

// JPEG through libjpeg directly: every warning it gives is seen (Qt's plugin only logs them
// while read() succeeds with grey made up for the missing data), the stop is checked between
// slices of input, iMCU rows and scanlines, and the picture is decoded at 1/8 to 8/8 of its
// size, whichever still covers the display.
struct JpegJob {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    pictures::Bytes bytes;
    std::size_t fed = 0;
    Stop* stop = nullptr;
    int scale = 8;        // eighths of the full size
    QImage image;         // the decoded picture
    int warning = 0;      // the warning that refused the picture: libjpeg had to invent data
    bool stopped = false; // the load had to stop
    int errorCode = 0;    // libjpeg's error, when it gave up
};

JpegJob& jobOf(j_common_ptr info)
{
    // Every manager points back to the job through the client data.
    return *static_cast<JpegJob*>(info->client_data);
}

[[noreturn]] void jpegError(j_common_ptr info)
{
    JpegJob& job = jobOf(info);
    job.errorCode = info->err->msg_code;
    std::longjmp(job.jump, 1);
}

// Warnings that change no pixel: an unknown JFIF revision or Adobe transform, a broken ICC
// profile (not used here), bytes left over after a scan's last block. Every other warning is
// data libjpeg had to make up or could not place: the picture is not what the file holds.
void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (info->err->msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_EXTRANEOUS_DATA:
        return;
    default:
        break;
    }
    JpegJob& job = jobOf(info);
    job.warning = info->err->msg_code;
    std::longjmp(job.jump, 1);
}

void jpegCheckStop(j_common_ptr info)
{
    JpegJob& job = jobOf(info);
    if (job.stop->now()) {
        job.stopped = true;
        std::longjmp(job.jump, 1);
    }
}

void jpegInitSource(j_decompress_ptr) {}
void jpegTermSource(j_decompress_ptr) {}

// Small slices, so that the stop is checked often even where little input carries much work.
boolean jpegFill(j_decompress_ptr info)
{
    constexpr std::size_t kSlice = 4096;
    JpegJob& job = jobOf(reinterpret_cast<j_common_ptr>(info));
    jpegCheckStop(reinterpret_cast<j_common_ptr>(info));
    if (job.fed >= job.bytes.size()) {
        // libjpeg's way for a file that ends early: warn, then an end-of-image marker. The
        // warning refuses the picture.
        static const JOCTET end[] = {0xff, JPEG_EOI};
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = end;
        info->src->bytes_in_buffer = 2;
        return TRUE;
    }
    const std::size_t count = std::min(kSlice, job.bytes.size() - job.fed);
    info->src->next_input_byte = job.bytes.data() + job.fed;
    info->src->bytes_in_buffer = count;
    job.fed += count;
    return TRUE;
}

void jpegSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    JpegJob& job = jobOf(reinterpret_cast<j_common_ptr>(info));
    jpeg_source_mgr& source = *info->src;
    std::size_t left = std::size_t(count);
    if (left <= source.bytes_in_buffer) {
        source.next_input_byte += left;
        source.bytes_in_buffer -= left;
        return;
    }
    left -= source.bytes_in_buffer;
    source.bytes_in_buffer = 0;
    job.fed = std::min(job.bytes.size(), job.fed + left);
}

// Runs the decode; false when libjpeg gave up, warned of made-up data, or the load stopped.
// Nothing with a destructor lives in this frame: the jumps come back into it.
bool runJpeg(JpegJob& job)
{
    jpeg_decompress_struct& info = job.info;
    info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = jpegError;
    job.errors.emit_message = jpegMessage;
    if (setjmp(job.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.client_data = &job;
    job.source.init_source = jpegInitSource;
    job.source.fill_input_buffer = jpegFill;
    job.source.skip_input_data = jpegSkip;
    job.source.resync_to_restart = jpeg_resync_to_restart;
    job.source.term_source = jpegTermSource;
    info.src = &job.source;
    job.progress.progress_monitor = jpegCheckStop;
    info.progress = &job.progress;
    // A backstop only: what is allowed was counted from the header before this.
    info.mem->max_memory_to_use = long(kMaxDecodedBytes);

    jpeg_read_header(&info, TRUE);
    info.scale_num = unsigned(job.scale);
    info.scale_denom = 8;
    const bool grey = info.num_components == 1;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);

    job.image = QImage(int(info.output_width), int(info.output_height),
                       grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (job.image.isNull()) {
        job.errorCode = JERR_OUT_OF_MEMORY;
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job.image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            // Adobe's inverted CMYK, as Photoshop writes it and Qt reads it.
            auto* pixel = reinterpret_cast<QRgb*>(row);
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const uchar* c = row + 4 * x;
                const int k = c[3];
                pixel[x] = qRgb(c[0] * k / 255, c[1] * k / 255, c[2] * k / 255);
            }
        }
    }
    // To the end-of-image marker: what comes after the last scanline can still be damaged.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

LoadedPicture decodeJpeg(pictures::Bytes bytes, int scale, Stop& stop)
{
    auto job = std::make_unique<JpegJob>();
    job->bytes = bytes;
    job->stop = &stop;
    job->scale = scale;
    if (runJpeg(*job))
        return LoadedPicture{std::move(job->image), QString()};
    if (job->stopped)
        return failure(stop.why());
    if (job->warning != 0)
        return failure(job->warning == JWRN_JPEG_EOF ? reason::incomplete() : reason::damaged());
    if (job->errorCode == JERR_OUT_OF_MEMORY)
        return failure(reason::tooLarge({job->info.image_width, job->info.image_height}));
    return failure(reason::damaged());
}

QImageIOHandler::Transformations fromOrientation(int tag)
{
    // The Exif values: 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 a quarter
    // clockwise, 7 transversed, 8 a quarter anticlockwise.
    switch (tag) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// A BMP read through colour masks by the shared rules, a band of rows at a time.
LoadedPicture decodeMaskedBmp(pictures::Bytes bytes, const pictures::Header& header, Stop& stop)
{
    constexpr int kBand = 64;
    QImage image(toQSize(header.size), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return failure(reason::tooLarge(header.size));
    for (int y = 0; y < image.height(); y += kBand) {
        if (stop.now())
            return failure(stop.why());
        const int last = std::min(image.height(), y + kBand);
        pictures::bmpMaskedRows(bytes, header, y, last, reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    }
    if (!header.bmp.alpha)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return LoadedPicture{image, QString()};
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

    const Format format = pictures::sniffFormat(span);
    if (format == Format::Unknown) {
        // Not one of ours: name the format when a decoder would know it.
        const std::string_view other = pictures::otherFormatName(span);
        if (!other.empty())
            return failure(reason::unsupportedFormat(other));
        StoppableReader device(bytes, stop);
        QImageReader probe(&device);
        const QByteArray name = probe.format().toUpper();
        if (!name.isEmpty())
            return failure(reason::unsupportedFormat(name == "JPG" ? "JPEG" : name.toStdString()));
        return failure(reason::notAPicture());
    }
    const std::optional<pictures::Header> header = pictures::readHeader(span);
    if (!header)
        return failure(reason::damaged());
    const bool jpeg = format == Format::Jpeg;
    const bool masked = format == Format::Bmp && header->bmp.byMasks;

    // Only what is shown goes to the decoder: a GIF's first frame, a PNG without large text.
    const std::vector<std::uint8_t> part = pictures::displayedPart(span, *header);
    const QByteArray shownBytes =
        part.empty() ? bytes
                     : QByteArray::fromRawData(reinterpret_cast<const char*>(part.data()), qsizetype(part.size()));
    StoppableReader device(shownBytes, stop);
    // Content decides the format: a JPEG renamed to .gif is still a JPEG.
    QImageReader reader(&device, qtFormat(format));
    reader.setAutoTransform(false); // turned at display size below, not at full size

    // The size comes from the header alone: a GIF's is its logical screen (with the first
    // frame on it), which is what a decoder draws, whatever size it reports beforehand.
    const pictures::Size picture = header->size;
    const QImageIOHandler::Transformations transformation = jpeg     ? fromOrientation(header->jpeg.orientation)
                                                            : masked ? QImageIOHandler::TransformationNone
                                                                     : reader.transformation();
    const bool turned = transformation.testFlag(QImageIOHandler::TransformationRotate90);
    const pictures::Size shown = turned ? picture.transposed() : picture;
    if (const std::optional<std::string> why = pictures::refusal(*header, shown))
        return failure(*why);

    pictures::Size target = pictures::coverSize(shown, toSize(displaySize));
    pictures::Size targetInFile = turned ? target.transposed() : target;

    // What the decode and every copy after it hold at the peak, counted before anything is
    // allocated, with the larger of the header's and Qt's idea of the decoded depth. Qt's
    // answer outside the enumeration is not used.
    QImage::Format native = jpeg || masked ? QImage::Format_Invalid : reader.imageFormat();
    if (native <= QImage::Format_Invalid || native >= QImage::NImageFormats)
        native = QImage::Format_Invalid;
    const int nativeBits = native == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(native).bitsPerPixel();
    pictures::DecodePlan plan;
    plan.inputBytes = std::uint64_t(bytes.size()) + part.size();
    plan.decoderBytes = header->jpeg.coefficientBytes;
    // libjpeg decodes at the eighth that still covers the display; the rest in full.
    const int eighths = jpeg ? pictures::jpegEighths(picture, targetInFile) : 8;
    plan.decoded = jpeg ? pictures::jpegSizeAt(picture, eighths) : picture;
    plan.decodedBitsPerPixel = std::max(nativeBits, header->decodedBitsPerPixel);
    plan.scaled = targetInFile;
    plan.workBitsPerPixel = is64Bit(native) || plan.decodedBitsPerPixel == 64 ? 64 : 32;
    plan.convertsInPlace = plan.decodedBitsPerPixel == plan.workBitsPerPixel;
    plan.turned = transformation != QImageIOHandler::TransformationNone;
    if (pictures::peakBytes(plan) > pictures::kMaxDecodedBytes)
        return failure(reason::tooLarge(shown));

    QImage image;
    if (jpeg) {
        LoadedPicture decoded = decodeJpeg(span, eighths, stop);
        if (!decoded.ok())
            return decoded;
        image = std::move(decoded.image);
    } else if (masked) {
        LoadedPicture decoded = decodeMaskedBmp(span, *header, stop);
        if (!decoded.ok())
            return decoded;
        image = std::move(decoded.image);
    } else {
        if (format == Format::Bmp && native != QImage::Format_Invalid) {
            // Qt leaves the pixels an RLE BMP skips as they were in memory. read() reuses an
            // image of the right size and format: hand it a zeroed one.
            image = QImage(toQSize(picture), native);
            if (!image.isNull())
                image.fill(0);
        }
        const bool read = reader.read(&image);
        if (stop.stopped())
            return failure(stop.why());
        if (!read || image.isNull()) {
            const int limitMb = QImageReader::allocationLimit();
            const std::uint64_t largest =
                pictures::rowBytes(plan.decoded.width, 32) * std::uint64_t(plan.decoded.height);
            if (reader.error() == QImageReader::InvalidDataError && limitMb > 0 &&
                largest > std::uint64_t(limitMb) * kMebibyte)
                return failure(reason::tooLargeForEnvironment(shown, limitMb)); // a lower limit from the environment
            return failure(reasonForReadError(reader.error()));
        }
    }

    // Never scaled to a size that disagrees with the decoded picture's own: one larger than
    // counted for is not what the header described; a smaller one is scaled for its own shape.
    if (image.size() != toQSize(plan.decoded)) {
        if (image.width() > plan.decoded.width || image.height() > plan.decoded.height)
            return failure(reason::damaged());
        const pictures::Size own = toSize(image.size());
        target = pictures::coverSize(turned ? own.transposed() : own, toSize(displaySize));
        targetInFile = turned ? target.transposed() : target;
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
