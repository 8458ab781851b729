// Picture loading for the main window's background: every way a chosen file can be unusable
// must end in a short Chinese reason, never a crash, a hang or a huge allocation.

#include "PictureFixtures.h"
#include "PictureLoader.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tikora::forms::decodePicture;
using tikora::forms::LoadPicture;
using tikora::forms::pictureLoadMessage;
namespace fixtures = tikora::fixtures;

namespace {

// Set in the child process that runs with a tiny QT_IMAGEIO_MAXALLOC.
constexpr char kChildMarker[] = "TIKORA_PICTURE_LOADER_LIMIT_CHILD";

const QSize kSmall(160, 120);

QByteArray randomBytes(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The same bytes, seen through a device that cannot seek, like a pipe or a network stream.
class SequentialDevice : public QIODevice {
public:
    explicit SequentialDevice(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return bytes_.size() - position_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(bytes_.size()) - position_);
        memcpy(data, bytes_.constData() + position_, size_t(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 position_ = 0;
};

} // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void refused_data();
    void refused();
    void loads_data();
    void loads();
    void gifFrameOnItsScreen_data();
    void gifFrameOnItsScreen();
    void decodeSizeCoversDisplay_data();
    void decodeSizeCoversDisplay();
    void largeJpegDecodesAtReducedSize_data();
    void largeJpegDecodesAtReducedSize();
    void exifOrientation_data();
    void exifOrientation();
    void rleBmpShowsNoLeftoverMemory();
    void stopsWhenTooSlowOrCancelled();
    void emptyPathClearsThePicture();
    void decodeFromDevice_data();
    void decodeFromDevice();
    void environmentLimitDoesNotWeakenOurs();
    void underEnvironmentLimit_data();
    void underEnvironmentLimit();
    void message_data();
    void message();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QString makeFixture(const QString& kind);

    QTemporaryDir dir_;
    QImage picture_;
};

void TestPictureLoader::initTestCase()
{
    // Qt reads the variable once, at the first image it reads: the child that tests it has
    // its own process, and every other test runs with Qt's default.
    if (!qEnvironmentVariableIsSet(kChildMarker))
        qunsetenv("QT_IMAGEIO_MAXALLOC");
    QVERIFY(dir_.isValid());
    picture_ = fixtures::photoLike(kSmall);
    QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
    QVERIFY(QImageReader::supportedImageFormats().contains("gif"));
}

QString TestPictureLoader::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString TestPictureLoader::makeFixture(const QString& kind)
{
    const QByteArray jpeg = fixtures::encode(picture_, "jpeg");
    const QByteArray png = fixtures::encode(picture_, "png");
    const QByteArray bmp = fixtures::encode(picture_, "bmp");
    const QByteArray gif = fixtures::encodeGif(picture_);

    // Refused
    if (kind == "random bytes")
        return write("photo.jpg", randomBytes(4096, 7));
    if (kind == "JPEG marker then random bytes")
        return write("photo.jpg", QByteArray("\xff\xd8\xff", 3) + randomBytes(4096, 8));
    if (kind == "PNG cut in the middle")
        return write("cut.png", png.left(png.size() / 2));
    if (kind == "PNG cut inside its header")
        return write("cut.png", png.left(20));
    if (kind == "JPEG cut inside its header")
        return write("cut.jpg", jpeg.left(fixtures::jpegScanDataOffset(jpeg) - 20));
    if (kind == "BMP cut inside its header")
        return write("cut.bmp", bmp.left(30));
    if (kind == "GIF cut inside its header")
        return write("cut.gif", gif.left(10));
    if (kind == "zero bytes")
        return write("empty.jpg", {});
    if (kind == "directory") {
        QDir(dir_.path()).mkdir("folder.jpg");
        return dir_.filePath("folder.jpg");
    }
    if (kind == "link to a directory") {
        QDir(dir_.path()).mkdir("target");
        QFile::link(dir_.filePath("target"), dir_.filePath("link.jpg"));
        return dir_.filePath("link.jpg");
    }
    if (kind == "FIFO") {
        const QString path = dir_.filePath("pipe.jpg");
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return {};
        return path;
    }
    if (kind == "socket") {
        const QString path = dir_.filePath("s.jpg");
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof(address.sun_path))
            return {};
        memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket file stays behind after close, which is all the test needs.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound ? path : QString();
    }
    if (kind == "character device")
        return QStringLiteral("/dev/null");
    if (kind == "missing file")
        return dir_.filePath("no-such-picture.jpg");
    if (kind == "dangling link") {
        QFile::link(dir_.filePath("gone.jpg"), dir_.filePath("dangling.jpg"));
        return dir_.filePath("dangling.jpg");
    }
    if (kind == "path through a file")
        return write("plain.png", png) + "/inside.png";
    if (kind == "unreadable file") {
        const QString path = write("locked.png", png);
        QFile::setPermissions(path, QFileDevice::Permissions());
        return path;
    }
    if (kind == "PNG claiming 20000 × 20000")
        return write("huge.png", fixtures::pngClaimingSize(QSize(20000, 20000)));
    if (kind == "PNG claiming 31000 × 10")
        return write("wide.png", fixtures::pngClaimingSize(QSize(31000, 10)));
    if (kind == "PNG claiming 6000 × 6000") // 144 MB in full, and PNG cannot decode smaller
        return write("big.png", fixtures::pngClaimingSize(QSize(6000, 6000)));
    if (kind == "progressive JPEG claiming 8000 × 6000") {
        QByteArray bytes = fixtures::progressiveJpeg(picture_);
        // Patch the frame header (SOF2) to the large size.
        const qsizetype sof = bytes.indexOf("\xff\xc2");
        if (sof < 0)
            return {};
        bytes[sof + 5] = char(6000 >> 8);
        bytes[sof + 6] = char(6000 & 0xff);
        bytes[sof + 7] = char(8000 >> 8);
        bytes[sof + 8] = char(8000 & 0xff);
        return write("progressive.jpg", bytes);
    }
    if (kind == "progressive JPEG with 600 scans") {
        QByteArray bytes = fixtures::progressiveJpeg(picture_);
        // Repeat the last scan, header and data, until the end-of-image marker.
        const qsizetype last = bytes.lastIndexOf("\xff\xda");
        const qsizetype end = bytes.size() - 2;
        if (last < 0 || !bytes.endsWith("\xff\xd9"))
            return {};
        const QByteArray scan = bytes.mid(last, end - last);
        return write("many-scans.jpg", bytes.left(end) + scan.repeated(590) + bytes.mid(end));
    }
    if (kind == "baseline JPEG with 20000 scans")
        return write("many-scans.jpg", fixtures::withTinyScans(jpeg, 20000));
    if (kind == "16-bit RGBA PNG claiming 4096 × 4000") // 131 MB decoded at 8 bytes a pixel
        return write("deep.png", fixtures::pngClaimingSize(QSize(4096, 4000), 16, 6));
    if (kind == "16-bit RGBA PNG claiming 5000 × 5000")
        return write("deep.png", fixtures::pngClaimingSize(QSize(5000, 5000), 16, 6));
    if (kind == "JPEG cut in its data") // libjpeg would fill in grey
        return write("cut.jpg", jpeg.left(fixtures::jpegScanDataOffset(jpeg) + 200));
    if (kind == "GIF cut in its data") // Qt would keep the rows it got
        return write("cut.gif", gif.left(gif.size() / 2));
    if (kind == "BMP cut in its data") // likewise
        return write("cut.bmp", bmp.left(bmp.size() / 2));
    if (kind == "JPEG with a broken Huffman table") {
        // Code counts that add up to far more than 256 codes.
        QByteArray bytes = jpeg;
        const qsizetype dht = bytes.indexOf("\xff\xc4");
        if (dht < 0)
            return {};
        for (int i = 5; i < 21; ++i)
            bytes[dht + i] = char(0xff);
        return write("bad-table.jpg", bytes);
    }
    // What libjpeg would fill with grey, each judged by the rules or by libjpeg's warnings.
    if (kind == "JPEG, big frame with a tiny body")
        return write("tiny-body.jpg", fixtures::withFrame(jpeg, -1, -1, QSize(6400, 6400)));
    if (kind == "progressive JPEG, scans with almost no data")
        return write("thin.jpg", fixtures::withScanDataCut(fixtures::progressiveJpeg(picture_), 1));
    if (kind == "progressive JPEG, AC scans with almost no data") // not counted by the rules: libjpeg's warnings
        return write("thin-ac.jpg", fixtures::withScanDataCut(fixtures::progressiveJpeg(picture_), 2, 2));
    if (kind == "JPEG of three scans, a byte each")
        return write("byte-scans.jpg",
                     fixtures::withScanDataCut(fixtures::encodeJpeg(picture_, {{{0}}, {{1}}, {{2}}}), 1));
    if (kind == "JPEG, restart interval without markers")
        return write("no-restarts.jpg", fixtures::withoutRestartMarkers(fixtures::encodeJpeg(picture_, {}, 2)));
    if (kind == "12-bit JPEG")
        return write("deep.jpg", fixtures::withFrame(jpeg, 0xc1, 12));
    if (kind == "lossless JPEG")
        return write("lossless.jpg", fixtures::withFrame(jpeg, 0xc3));
    if (kind == "GIF with a 65535 × 65535 screen")
        return write("screen.gif", fixtures::encodeGifOnScreen(QImage(1, 1, QImage::Format_RGB32), {65535, 65535}, {}));
    if (kind == "GIF with a 20000 × 20000 frame")
        return write("frame.gif", fixtures::gifOfOneColour({16, 16}, {20000, 20000}));
    if (kind == "GIF whose data ends before its frame is filled") {
        QByteArray bytes = fixtures::encodeGifOnScreen(picture_, {160, 240}, {});
        bytes[13 + 3 * 256 + 7] = char(240); // the frame's height: twice what its data covers
        return write("short.gif", bytes);
    }
    if (kind == "GIF with LZW code size 12")
        return write("code-size.gif", fixtures::encodeGifOnScreen(picture_, {}, {}, 12));
    if (kind == "BMP with indices beyond its palette")
        return write("indices.bmp", fixtures::palettedBmp(picture_, 16));
    if (kind == "BMP claiming 300 colours")
        return write("colours.bmp", fixtures::palettedBmp(picture_, 256, 300));
    if (kind == "SVG named .jpg")
        return write("drawing.jpg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                    "width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>\n");
    if (kind == "PPM named .jpg")
        return write("picture.jpg", fixtures::encode(picture_, "ppm"));
    if (kind == "XPM named .png")
        return write("picture.png", fixtures::encode(picture_, "xpm"));
    if (kind == "ICO named .bmp")
        return write("picture.bmp", fixtures::encode(picture_.scaled(64, 48), "ico"));
    if (kind == "PBM named .gif")
        return write("picture.gif", fixtures::encode(picture_.convertToFormat(QImage::Format_Mono), "pbm"));

    // Loaded
    if (kind == "JPEG")
        return write("picture.jpg", jpeg);
    if (kind == "progressive JPEG") {
        QByteArray bytes = fixtures::progressiveJpeg(picture_);
        return write("progressive.jpg", bytes);
    }
    if (kind == "greyscale JPEG")
        return write("grey.jpg", fixtures::encode(picture_.convertToFormat(QImage::Format_Grayscale8), "jpeg"));
    if (kind == "BMP")
        return write("picture.bmp", bmp);
    if (kind == "palette BMP")
        return write("palette.bmp", fixtures::encode(picture_.convertToFormat(QImage::Format_Indexed8), "bmp"));
    if (kind == "GIF")
        return write("picture.gif", gif);
    if (kind == "PNG")
        return write("picture.png", png);
    if (kind == "PNG with transparency") {
        QImage translucent = picture_.convertToFormat(QImage::Format_ARGB32);
        translucent.setPixel(0, 0, qRgba(10, 20, 30, 40));
        return write("translucent.png", fixtures::encode(translucent, "png"));
    }
    if (kind == "JPEG named .gif")
        return write("really-a-jpeg.gif", jpeg);
    if (kind == "PNG named .jpg")
        return write("really-a-png.jpg", png);
    if (kind == "JPEG without extension")
        return write("picture", jpeg);
    if (kind == "Chinese file name")
        return write("团购背景图片.jpg", jpeg);
    if (kind == "top-down BMP")
        return write("top-down.bmp", fixtures::topDownBmp(picture_));
    if (kind == "BMP with 11-10-11 colour masks")
        return write("masks.bmp", fixtures::maskedBmp(picture_, 0xffe00000, 0x001ff800, 0x000007ff));
    if (kind == "BMP with 5-6-5 colour masks")
        return write("masks.bmp", fixtures::maskedBmp(picture_, 0xf800, 0x07e0, 0x001f));
    if (kind == "BMP with a 16-colour palette")
        return write("sixteen.bmp",
                     fixtures::palettedBmp(
                         picture_.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).scaled(kSmall), 256));
    if (kind == "JPEG with restart markers")
        return write("restarts.jpg", fixtures::encodeJpeg(picture_, {}, 3));
    if (kind == "JPEG of three scans")
        return write("three-scans.jpg", fixtures::encodeJpeg(picture_, {{{0}}, {{1}}, {{2}}}));
    if (kind == "progressive JPEG of 490 scans")
        return write("long-script.jpg", fixtures::encodeJpeg(picture_, fixtures::longProgressiveScript(3, 490)));
    return {};
}

void TestPictureLoader::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    const QString notAPicture = QStringLiteral("不是可以识别的图片");
    const QString damaged = QStringLiteral("图片数据不完整或已损坏");
    const QString notRegular = QStringLiteral("这不是普通文件（可能是管道或设备）");
    const QString missing = QStringLiteral("文件不存在");
    const QString folder = QStringLiteral("这是一个文件夹，不是图片文件");
    const QString incomplete = QStringLiteral("图片数据不完整，文件可能没有下载或复制完");

    QTest::newRow("random bytes named .jpg") << "random bytes" << notAPicture;
    QTest::newRow("JPEG marker, then random bytes") << "JPEG marker then random bytes" << damaged;
    QTest::newRow("PNG cut in the middle") << "PNG cut in the middle" << incomplete;
    QTest::newRow("JPEG cut in its data") << "JPEG cut in its data" << incomplete;
    QTest::newRow("GIF cut in its data") << "GIF cut in its data" << incomplete;
    QTest::newRow("BMP cut in its data") << "BMP cut in its data" << incomplete;
    QTest::newRow("PNG cut inside its header") << "PNG cut inside its header" << damaged;
    QTest::newRow("JPEG cut inside its header") << "JPEG cut inside its header" << damaged;
    QTest::newRow("BMP cut inside its header") << "BMP cut inside its header" << damaged;
    QTest::newRow("GIF cut inside its header") << "GIF cut inside its header" << damaged;
    QTest::newRow("zero bytes") << "zero bytes" << QStringLiteral("文件是空的");
    QTest::newRow("directory named .jpg") << "directory" << folder;
    QTest::newRow("link to a directory") << "link to a directory" << folder;
    QTest::newRow("FIFO without a writer") << "FIFO" << notRegular;
    QTest::newRow("socket") << "socket" << notRegular;
    QTest::newRow("character device") << "character device" << notRegular;
    QTest::newRow("missing file") << "missing file" << missing;
    QTest::newRow("dangling link") << "dangling link" << missing;
    QTest::newRow("path through a file") << "path through a file" << missing;
    QTest::newRow("unreadable file") << "unreadable file" << QStringLiteral("没有读取这个文件的权限");
    QTest::newRow("PNG claiming 20000 × 20000")
        << "PNG claiming 20000 × 20000" << QStringLiteral("图片太大（20000 × 20000 像素），超出了可以载入的范围");
    QTest::newRow("PNG claiming 31000 × 10")
        << "PNG claiming 31000 × 10" << QStringLiteral("图片太大（31000 × 10 像素）");
    QTest::newRow("PNG claiming 6000 × 6000")
        << "PNG claiming 6000 × 6000" << QStringLiteral("图片太大（6000 × 6000 像素）");
    // Its data, made for 160 × 120, cannot cover the size its header claims.
    QTest::newRow("progressive JPEG claiming 8000 × 6000") << "progressive JPEG claiming 8000 × 6000" << damaged;
    QTest::newRow("progressive JPEG with 600 scans")
        << "progressive JPEG with 600 scans" << QStringLiteral("渐进扫描多得不正常（超过 500 次）");
    QTest::newRow("baseline JPEG with 20000 scans")
        << "baseline JPEG with 20000 scans"
        << QStringLiteral("这张 JPEG 图片的扫描段多得不正常（20001 段，而它只有 3 个颜色分量），无法载入");
    QTest::newRow("16-bit RGBA PNG claiming 4096 × 4000")
        << "16-bit RGBA PNG claiming 4096 × 4000"
        << QStringLiteral("图片太大（4096 × 4000 像素），超出了可以载入的范围");
    QTest::newRow("16-bit RGBA PNG claiming 5000 × 5000")
        << "16-bit RGBA PNG claiming 5000 × 5000" << QStringLiteral("图片太大（5000 × 5000 像素）");
    QTest::newRow("JPEG with a broken Huffman table") << "JPEG with a broken Huffman table" << damaged;
    QTest::newRow("PPM named .jpg") << "PPM named .jpg"
                                    << QStringLiteral("不支持的图片格式（PPM），请选择 JPEG、BMP、GIF 或 PNG 图片");
    QTest::newRow("XPM named .png") << "XPM named .png" << QStringLiteral("不支持的图片格式（XPM）");
    QTest::newRow("ICO named .bmp") << "ICO named .bmp" << QStringLiteral("不支持的图片格式（ICO）");
    QTest::newRow("PBM named .gif") << "PBM named .gif" << QStringLiteral("不支持的图片格式（PBM）");
    QTest::newRow("SVG named .jpg") << "SVG named .jpg" << QStringLiteral("不支持的图片格式（SVG）");
    for (const char* kind : {"JPEG, big frame with a tiny body", "progressive JPEG, scans with almost no data",
                             "progressive JPEG, AC scans with almost no data", "JPEG of three scans, a byte each",
                             "JPEG, restart interval without markers", "GIF with LZW code size 12",
                             "GIF whose data ends before its frame is filled", "BMP with indices beyond its palette",
                             "BMP claiming 300 colours"})
        QTest::newRow(kind) << kind << damaged;
    QTest::newRow("12-bit JPEG") << "12-bit JPEG" << QStringLiteral("不支持这种 JPEG（12 位）");
    QTest::newRow("lossless JPEG") << "lossless JPEG" << QStringLiteral("不支持这种 JPEG（无损）");
    QTest::newRow("GIF with a 65535 × 65535 screen")
        << "GIF with a 65535 × 65535 screen" << QStringLiteral("图片太大（65535 × 65535 像素）");
    QTest::newRow("GIF with a 20000 × 20000 frame")
        << "GIF with a 20000 × 20000 frame" << QStringLiteral("图片太大（20000 × 20000 像素）");
}

void TestPictureLoader::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString path = makeFixture(kind);
    QVERIFY2(!path.isEmpty(), "could not make the file");
    if (kind == "unreadable file") {
        // Root (as in containers and CI) reads files whatever their mode.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd >= 0) {
            ::close(fd);
            QSKIP("running with the right to read any file (root), so a mode of 000 does not stop reading");
        }
    }

    const tikora::forms::LoadedPicture result = LoadPicture(path, QSize(800, 600));
    QVERIFY(!result.ok());
    QVERIFY(result.image.isNull());
    QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
}

void TestPictureLoader::loads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("transparent");

    QTest::newRow("JPEG") << "JPEG" << false;
    QTest::newRow("progressive JPEG") << "progressive JPEG" << false;
    QTest::newRow("greyscale JPEG") << "greyscale JPEG" << false;
    QTest::newRow("BMP") << "BMP" << false;
    QTest::newRow("palette BMP") << "palette BMP" << false;
    QTest::newRow("GIF") << "GIF" << false;
    QTest::newRow("PNG") << "PNG" << false;
    QTest::newRow("PNG with transparency") << "PNG with transparency" << true;
    QTest::newRow("JPEG named .gif") << "JPEG named .gif" << false;
    QTest::newRow("PNG named .jpg") << "PNG named .jpg" << false;
    QTest::newRow("JPEG without extension") << "JPEG without extension" << false;
    QTest::newRow("Chinese file name") << "Chinese file name" << false;
    QTest::newRow("top-down BMP") << "top-down BMP" << false;
    QTest::newRow("BMP with 11-10-11 colour masks") << "BMP with 11-10-11 colour masks" << false;
    QTest::newRow("BMP with 5-6-5 colour masks") << "BMP with 5-6-5 colour masks" << false;
    QTest::newRow("JPEG with restart markers") << "JPEG with restart markers" << false;
    QTest::newRow("JPEG of three scans") << "JPEG of three scans" << false;
    QTest::newRow("progressive JPEG of 490 scans") << "progressive JPEG of 490 scans" << false;
}

void TestPictureLoader::loads()
{
    QFETCH(QString, kind);
    QFETCH(bool, transparent);

    const QString path = makeFixture(kind);
    QVERIFY2(!path.isEmpty(), "could not make the file");

    const tikora::forms::LoadedPicture result = LoadPicture(path, QSize());
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(result.image.size(), kSmall);
    QCOMPARE(result.image.format(), transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Lossless files come back pixel for pixel, right side up; colour masks as near as their
    // widths allow; JPEGs near enough that a grey or black picture could not pass.
    if (kind == "BMP" || kind == "top-down BMP" || kind == "PNG" || kind == "BMP with 11-10-11 colour masks")
        QCOMPARE(result.image, picture_);
    const QImage expected =
        kind.startsWith("greyscale")
            ? picture_.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32)
            : picture_;
    const int tolerance = kind.contains("5-6-5") ? 8 : kind.contains("JPEG") ? 10 : 0;
    if (tolerance > 0) {
        qint64 sum = 0;
        for (int y = 0; y < kSmall.height(); ++y) {
            for (int x = 0; x < kSmall.width(); ++x) {
                const QRgb a = result.image.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        const double mean = double(sum) / (3.0 * kSmall.width() * kSmall.height());
        QVERIFY2(mean <= tolerance, qPrintable(QStringLiteral("differs by %1 on average").arg(mean)));
    }
}

void TestPictureLoader::gifFrameOnItsScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("frame");

    QTest::newRow("small frame on a 2:1 screen") << QSize(2400, 1200) << QRect(0, 0, 200, 150);
    QTest::newRow("frame off centre") << QSize(4000, 2000) << QRect(1000, 0, 3000, 2000);
    QTest::newRow("frame in the middle") << QSize(600, 400) << QRect(200, 100, 100, 100);
}

void TestPictureLoader::gifFrameOnItsScreen()
{
    // A still picture is the first frame where it lies on its logical screen, at the screen's
    // shape; what the frame does not cover has the screen's background colour (black here).
    QFETCH(QSize, screen);
    QFETCH(QRect, frame);
    QImage red(frame.size(), QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString path = write("screen.gif", fixtures::encodeGifOnScreen(red, screen, frame.topLeft()));
    const QSize display(screen.width() / 4, screen.height() / 4);
    const tikora::forms::LoadedPicture result = LoadPicture(path, display);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(result.image.size(), display);
    const QPoint inside = (frame.topLeft() + frame.bottomRight()) / 8;
    QCOMPARE(result.image.pixel(inside), qRgb(255, 0, 0));
    const QRect shownFrame(frame.topLeft() / 4, frame.size() / 4);
    const QPoint outside = shownFrame.left() > 4 ? QPoint(1, 1) : QPoint(display.width() - 2, display.height() - 2);
    QVERIFY(!shownFrame.adjusted(-2, -2, 2, 2).contains(outside));
    QCOMPARE(result.image.pixel(outside), qRgb(0, 0, 0));
}

void TestPictureLoader::decodeSizeCoversDisplay_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QSize>("expected");

    for (const char* format : {"jpeg", "png", "gif"}) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", format, name) << QByteArray(format);
        };
        row("narrower display") << QSize(400, 300) << QSize(100, 100) << QSize(134, 100);
        row("wider display") << QSize(400, 300) << QSize(200, 50) << QSize(200, 150);
        row("same aspect") << QSize(400, 300) << QSize(200, 150) << QSize(200, 150);
        row("display larger: no upscaling") << QSize(400, 300) << QSize(800, 600) << QSize(400, 300);
        row("one side larger: full size") << QSize(400, 300) << QSize(500, 100) << QSize(400, 300);
        row("display equal") << QSize(400, 300) << QSize(400, 300) << QSize(400, 300);
        row("no display size") << QSize(400, 300) << QSize() << QSize(400, 300);
        row("empty display size") << QSize(400, 300) << QSize(0, 0) << QSize(400, 300);
        row("negative display size") << QSize(400, 300) << QSize(-5, -5) << QSize(400, 300);
        row("one pixel display") << QSize(401, 301) << QSize(1, 1) << QSize(2, 1);
        row("tall sliver") << QSize(3, 1000) << QSize(1, 1) << QSize(1, 334);
        row("portrait display, landscape picture") << QSize(400, 300) << QSize(90, 160) << QSize(214, 160);
    }
}

void TestPictureLoader::decodeSizeCoversDisplay()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, picture);
    QFETCH(QSize, display);
    QFETCH(QSize, expected);

    const QImage image = fixtures::photoLike(picture);
    const QByteArray bytes = format == "gif" ? fixtures::encodeGif(image) : fixtures::encode(image, format);
    const QString path = write("sized." + format, bytes);
    QVERIFY(!path.isEmpty());

    const tikora::forms::LoadedPicture result = LoadPicture(path, display);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(result.image.size(), expected);
}

void TestPictureLoader::largeJpegDecodesAtReducedSize_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QString>("reason");

    QTest::newRow("full HD screen") << QSize(1920, 1080) << QSize(1920, 1440) << QString();
    QTest::newRow("small window") << QSize(640, 300) << QSize(640, 480) << QString();
    QTest::newRow("thumbnail beyond 1/8") << QSize(40, 30) << QSize(40, 30) << QString();
    // 192 MB in full: more than a picture may take, so no size means no picture.
    QTest::newRow("no display size") << QSize() << QSize() << QStringLiteral("图片太大（8000 × 6000 像素）");
}

void TestPictureLoader::largeJpegDecodesAtReducedSize()
{
    QFETCH(QSize, display);
    QFETCH(QSize, expected);
    QFETCH(QString, reason);

    const QString path = dir_.filePath("large.jpg");
    if (!QFile::exists(path)) {
        const QByteArray jpeg = fixtures::encode(fixtures::photoLike(QSize(8000, 6000)), "jpeg", 85);
        QVERIFY(!write("large.jpg", jpeg).isEmpty());
    }

    const tikora::forms::LoadedPicture result = LoadPicture(path, display);
    if (!reason.isEmpty()) {
        QVERIFY(!result.ok());
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(result.image.size(), expected);
    QVERIFY(result.image.width() >= display.width());
    QVERIFY(result.image.height() >= display.height());
    QVERIFY(result.image.sizeInBytes() * 10 < qsizetype(8000) * 6000 * 4);
}

void TestPictureLoader::exifOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QSize>("expected");
    // Where the picture's red top-left quarter ends up: 0 top left, 1 top right,
    // 2 bottom right, 3 bottom left.
    QTest::addColumn<int>("redCorner");

    QTest::newRow("1: as stored") << 1 << QSize() << QSize(160, 120) << 0;
    QTest::newRow("2: mirrored") << 2 << QSize() << QSize(160, 120) << 1;
    QTest::newRow("3: turned 180°") << 3 << QSize() << QSize(160, 120) << 2;
    QTest::newRow("4: flipped") << 4 << QSize() << QSize(160, 120) << 3;
    QTest::newRow("5: transposed") << 5 << QSize() << QSize(120, 160) << 0;
    QTest::newRow("6: turned 90° clockwise") << 6 << QSize() << QSize(120, 160) << 1;
    QTest::newRow("7: transversed") << 7 << QSize() << QSize(120, 160) << 2;
    QTest::newRow("8: turned 90° anticlockwise") << 8 << QSize() << QSize(120, 160) << 3;
    // Reduced decoding is asked for in the file's orientation, the cover in the shown one.
    QTest::newRow("6, reduced") << 6 << QSize(60, 40) << QSize(60, 80) << 1;
    QTest::newRow("8, reduced") << 8 << QSize(30, 80) << QSize(60, 80) << 3;
    QTest::newRow("3, reduced") << 3 << QSize(80, 30) << QSize(80, 60) << 2;
}

void TestPictureLoader::exifOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, display);
    QFETCH(QSize, expected);
    QFETCH(int, redCorner);

    QImage stored(kSmall, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < kSmall.height() / 2; ++y)
        for (int x = 0; x < kSmall.width() / 2; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    const QByteArray jpeg = fixtures::withExifOrientation(fixtures::encode(stored, "jpeg", 95), orientation);
    const QString path = write("oriented.jpg", jpeg);
    QVERIFY(!path.isEmpty());

    const tikora::forms::LoadedPicture result = LoadPicture(path, display);
    QVERIFY2(result.ok(), qPrintable(result.reason));
    QCOMPARE(result.image.size(), expected);

    const int right = result.image.width() - 3;
    const int bottom = result.image.height() - 3;
    const QPoint corners[] = {{2, 2}, {right, 2}, {right, bottom}, {2, bottom}};
    for (int corner = 0; corner < 4; ++corner) {
        const QRgb pixel = result.image.pixel(corners[corner]);
        const bool red = qRed(pixel) > 200 && qBlue(pixel) < 60;
        QVERIFY2(red == (corner == redCorner),
                 qPrintable(QStringLiteral("corner %1 is #%2").arg(corner).arg(pixel, 8, 16, QLatin1Char('0'))));
    }
}

void TestPictureLoader::rleBmpShowsNoLeftoverMemory()
{
    // An RLE BMP may end its pixels early; Qt does not write the rows it leaves out (the top
    // ones: rows are stored bottom up). What is there must be the zero index (black), not old
    // heap contents.
    QByteArray bmp("BM", 2);
    const auto le = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char(value >> (8 * i)));
    };
    le(0, 4);
    le(0, 4);
    le(14 + 40 + 8, 4); // the pixels follow two palette entries
    le(40, 4);
    le(64, 4);
    le(64, 4);
    le(1, 2);
    le(8, 2);
    le(1, 4); // RLE8
    le(0, 4);
    le(0, 4);
    le(0, 4);
    le(2, 4);
    le(0, 4);
    le(0x000000, 4); // index 0: black
    le(0xffffff, 4); // index 1: white
    for (int row = 0; row < 24; ++row)
        bmp.append(QByteArray("\x40\x01\0\0", 4)); // 64 white pixels, end of line
    bmp.append(QByteArray("\0\x01", 2));           // end of bitmap
    for (int round = 0; round < 3; ++round) {
        // Leave freed memory full of a recognisable pattern for the decoder to be given.
        QByteArray litter(64 * 64 * 4, char(0x5a));
        litter.clear();
        const QString path = write("early-end.bmp", bmp);
        const tikora::forms::LoadedPicture result = LoadPicture(path, QSize());
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(result.image.pixel(10, 0), qRgb(0, 0, 0));
        QCOMPARE(result.image.pixel(10, 39), qRgb(0, 0, 0));
        QCOMPARE(result.image.pixel(10, 40), qRgb(255, 255, 255));
        QCOMPARE(result.image.pixel(10, 63), qRgb(255, 255, 255));
    }
}

void TestPictureLoader::stopsWhenTooSlowOrCancelled()
{
    // A progressive JPEG with hundreds of scans: libjpeg runs over the whole picture once per
    // scan, and the stop is checked between its rows.
    const QByteArray jpeg =
        fixtures::encodeJpeg(fixtures::photoLike(QSize(1024, 768)), fixtures::longProgressiveScript(3, 490));
    const QString path = write("slow.jpg", jpeg);
    QVERIFY(!path.isEmpty());

    // However fast this machine decodes it, a fifth of that time is too little.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(LoadPicture(path, QSize(800, 600)).ok());
    tikora::forms::LoadControl quick;
    quick.timeLimit = std::chrono::milliseconds(std::max<qint64>(1, timer.elapsed() / 5));
    const tikora::forms::LoadedPicture late = LoadPicture(path, QSize(800, 600), quick);
    QVERIFY(!late.ok());
    QVERIFY2(late.reason.contains("打开的时间太长"), qPrintable(late.reason));

    std::atomic<bool> cancelled{true};
    tikora::forms::LoadControl stopped;
    stopped.cancelled = &cancelled;
    const tikora::forms::LoadedPicture none = LoadPicture(path, QSize(800, 600), stopped);
    QVERIFY(!none.ok());
    QVERIFY(none.image.isNull());
}

void TestPictureLoader::emptyPathClearsThePicture()
{
    const tikora::forms::LoadedPicture result = LoadPicture(QString(), QSize(800, 600));
    QVERIFY(result.ok());
    QVERIFY(result.image.isNull());
    QVERIFY(result.reason.isEmpty());
}

void TestPictureLoader::decodeFromDevice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: loads

    QTest::newRow("JPEG after other data") << "JPEG after other data" << QString();
    QTest::newRow("JPEG from a device without seek") << "JPEG, sequential" << QString();
    QTest::newRow("PNG from a device without seek") << "PNG, sequential" << QString();
    QTest::newRow("progressive JPEG from a device without seek") << "progressive JPEG, sequential" << QString();
    QTest::newRow("closed device") << "closed" << QStringLiteral("读取文件时出错");
    QTest::newRow("empty buffer") << "empty" << QStringLiteral("文件是空的");
    QTest::newRow("buffer at its end") << "at end" << QStringLiteral("文件是空的");
}

void TestPictureLoader::decodeFromDevice()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QByteArray jpeg = fixtures::encode(picture_, "jpeg");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    std::unique_ptr<QIODevice> sequential;
    QIODevice* device = &buffer;
    if (kind == "JPEG after other data") {
        bytes = QByteArray("container header") + jpeg;
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(16);
    } else if (kind == "JPEG, sequential" || kind == "PNG, sequential" || kind == "progressive JPEG, sequential") {
        QByteArray content = kind.startsWith("PNG") ? fixtures::encode(picture_, "png") : jpeg;
        if (kind.startsWith("progressive")) {
            QBuffer out(&content);
            content.clear();
            out.open(QIODevice::WriteOnly);
            QImageWriter writer(&out, "jpeg");
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(picture_));
        }
        sequential = std::make_unique<SequentialDevice>(content);
        sequential->open(QIODevice::ReadOnly);
        device = sequential.get();
    } else if (kind == "closed") {
        bytes = jpeg;
    } else if (kind == "empty") {
        buffer.open(QIODevice::ReadOnly);
    } else if (kind == "at end") {
        bytes = jpeg;
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(bytes.size());
    }

    const tikora::forms::LoadedPicture result = decodePicture(*device, QSize(80, 60));
    if (reason.isEmpty()) {
        QVERIFY2(result.ok(), qPrintable(result.reason));
        QCOMPARE(result.image.size(), QSize(80, 60));
    } else {
        QVERIFY(!result.ok());
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    }
}

void TestPictureLoader::environmentLimitDoesNotWeakenOurs()
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        QSKIP("this is the child");
    // Qt reads QT_IMAGEIO_MAXALLOC once per process, so the checks run in a child of their own.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_IMAGEIO_MAXALLOC", "1");
    environment.insert(kChildMarker, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"underEnvironmentLimit"});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(-1));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(" 0 failed, 0 skipped"), qPrintable(output));
}

void TestPictureLoader::underEnvironmentLimit_data()
{
    QTest::addColumn<QSize>("claimed");
    QTest::addColumn<QString>("reason");

    // Refused by the loader's own check before Qt is asked for anything.
    QTest::newRow("PNG claiming 20000 × 20000")
        << QSize(20000, 20000) << QStringLiteral("图片太大（20000 × 20000 像素），超出了可以载入的范围");
    // Within the loader's limit, refused by Qt under the environment's: said as such.
    QTest::newRow("PNG claiming 1000 × 1000")
        << QSize(1000, 1000) << QStringLiteral("超出了 QT_IMAGEIO_MAXALLOC 设定的 1 MB 限制");
}

void TestPictureLoader::underEnvironmentLimit()
{
    if (!qEnvironmentVariableIsSet(kChildMarker))
        QSKIP("runs in a child process started by environmentLimitDoesNotWeakenOurs");
    QFETCH(QSize, claimed);
    QFETCH(QString, reason);

    QCOMPARE(qgetenv("QT_IMAGEIO_MAXALLOC"), QByteArray("1"));
    const QString path = write("claiming.png", fixtures::pngClaimingSize(claimed));
    const tikora::forms::LoadedPicture result = LoadPicture(path, QSize(800, 600));
    QCOMPARE(QImageReader::allocationLimit(), 1);
    QVERIFY(!result.ok());
    QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
}

void TestPictureLoader::message_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "/home/user/图片/背景.jpg" << QStringLiteral("文件不存在")
                           << QStringLiteral(
                                  "无法载入图片“/home/user/图片/背景.jpg”：文件不存在。\n当前的背景图片保持不变。");
    QTest::newRow("placeholders in the path")
        << "/tmp/%1 %2.jpg" << QStringLiteral("文件是空的")
        << QStringLiteral("无法载入图片“/tmp/%1 %2.jpg”：文件是空的。\n当前的背景图片保持不变。");
    QTest::newRow("quotes in the path")
        << "/tmp/\"x\".png" << QStringLiteral("图片数据不完整或已损坏")
        << QStringLiteral("无法载入图片“/tmp/\"x\".png”：图片数据不完整或已损坏。\n当前的背景图片保持不变。");
}

void TestPictureLoader::message()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(QString, expected);

    QCOMPARE(pictureLoadMessage(path, reason), expected);
}

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "test_picture_loader.moc"
