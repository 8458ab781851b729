// Time and peak memory of loading each kind of picture a user might pick, good or hostile.
//
// Every case is made in a child process (so making it never counts), then loaded in another
// child that has already loaded a tiny picture (so plugins and libraries do not count either):
// it prints the outcome, the time taken and how far its peak resident memory rose. The cap is
// 128 MiB; the figures show how close each case comes. Figures only; no verdict.
//
//   bench_picture_cases [WORD]      only the cases whose name has WORD

#include "PictureFixtures.h"
#include "PictureLoader.h"
#include "ProcessMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fixtures = tikora::fixtures;
using tikora::bench::inChild;
using tikora::bench::resetPeak;
using tikora::bench::statusKiB;

namespace {

bool store(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Case {
    const char* name;
    QSize display;
    std::function<QByteArray()> make;
};

QImage deepImage(QSize size)
{
    QImage image = fixtures::photoLike(size).convertToFormat(QImage::Format_RGBA64);
    image.setPixelColor(0, 0, QColor(1, 2, 3, 4)); // keeps the alpha channel in the file
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // A word of a case's name runs only the cases that have it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const QString tiny = dir.filePath("tiny.png");
    if (!store(tiny, fixtures::encode(fixtures::photoLike(QSize(16, 16)), "png")))
        return 1;
    const QSize screen(1920, 1080);

    const std::vector<Case> cases{
        {"JPEG 8000x6000 to screen", screen,
         [] { return fixtures::encode(fixtures::photoLike(QSize(8000, 6000)), "jpeg", 90); }},
        {"JPEG cut off after 20 KB", screen,
         [] { return fixtures::encode(fixtures::photoLike(QSize(1600, 1200)), "jpeg", 90).left(20 * 1024); }},
        {"baseline JPEG 5000x4000, 20000 tiny scans", screen,
         [] {
             return fixtures::withTinyScans(fixtures::encode(fixtures::photoLike(QSize(5000, 4000)), "jpeg", 20),
                                            20000);
         }},
        {"progressive JPEG 5000x4000, 490 tiny scans", screen,
         [] {
             return fixtures::withTinyScans(fixtures::progressiveJpeg(fixtures::photoLike(QSize(5000, 4000))), 480);
         }},
        {"grey progressive JPEG 6400x6400, 490 scans", screen,
         [] {
             return fixtures::encodeJpeg(
                 fixtures::photoLike(QSize(6400, 6400)).convertToFormat(QImage::Format_Grayscale8),
                 fixtures::longProgressiveScript(1, 490));
         }},
        {"JPEG 6400x6400 frame, 1 KB of data", screen,
         [] {
             return fixtures::withFrame(fixtures::encode(fixtures::photoLike(QSize(64, 64)), "jpeg"), -1, -1,
                                        {6400, 6400});
         }},
        {"phone photo JPEG 8160x6120", screen,
         [] { return fixtures::encode(fixtures::photoLike(QSize(8160, 6120)), "jpeg", 92); }},
        {"noisy JPEG 6000x4000", screen,
         [] { return fixtures::encode(fixtures::photoLike(QSize(6000, 4000)), "jpeg", 92); }},
        {"GIF 2400x1200, 200x150 first frame", screen,
         [] {
             QImage red(200, 150, QImage::Format_RGB32);
             red.fill(Qt::red);
             return fixtures::encodeGifOnScreen(red, {2400, 1200}, {});
         }},
        {"BMP 4000x3000, 11-10-11 colour masks", screen,
         [] { return fixtures::maskedBmp(fixtures::photoLike(QSize(4000, 3000)), 0xffe00000, 0x001ff800, 0x7ff); }},
        {"progressive JPEG 5000x4000", screen,
         [] { return fixtures::progressiveJpeg(fixtures::photoLike(QSize(5000, 4000))); }},
        {"RGBA PNG 5400x5400 to screen", screen,
         [] {
             QImage image(QSize(5400, 5400), QImage::Format_ARGB32);
             image.fill(QColor(10, 120, 200, 128));
             return fixtures::encode(image, "png");
         }},
        {"16-bit RGBA PNG 4096x4000", screen, [] { return fixtures::encode(deepImage(QSize(4096, 4000)), "png"); }},
        {"16-bit RGBA PNG 3000x2000 to screen", screen,
         [] { return fixtures::encode(deepImage(QSize(3000, 2000)), "png"); }},
        {"palette PNG 6000x5000", screen,
         [] {
             return fixtures::encode(fixtures::photoLike(QSize(6000, 5000)).convertToFormat(QImage::Format_Indexed8),
                                     "png");
         }},
        {"top-down BMP 2000x1500", screen, [] { return fixtures::topDownBmp(fixtures::photoLike(QSize(2000, 1500))); }},
        {"GIF 1200x900 cut in half", screen,
         [] {
             const QByteArray gif = fixtures::encodeGif(fixtures::photoLike(QSize(1200, 900)));
             return gif.left(gif.size() / 2);
         }},
        {"JPEG 4000x3000 turned (Exif 6)", screen,
         [] {
             return fixtures::withExifOrientation(fixtures::encode(fixtures::photoLike(QSize(4000, 3000)), "jpeg", 90),
                                                  6);
         }},
    };

    std::printf("peak reset %s; cap %.0f MiB; time limit %d ms\n", resetPeak() ? "works" : "NOT available",
                double(tikora::forms::kMaxDecodedBytes) / (1024 * 1024), tikora::pictures::kDecodeTimeLimitMs);
    std::printf("%-44s %9s %9s %10s  %s\n", "case", "file KiB", "ms", "peak MiB", "outcome");
    // Made once per case in a child: the largest take a few seconds to draw and encode.
    int index = 0;
    for (const Case& c : cases) {
        if (!only.isEmpty() && !QString::fromUtf8(c.name).contains(only))
            continue;
        const QString path = dir.filePath(QStringLiteral("case%1").arg(index++));
        if (!inChild([&] { return store(path, c.make()); })) {
            std::printf("%-44s could not be made\n", c.name);
            continue;
        }
        const double fileKiB = double(QFileInfo(path).size()) / 1024;
        inChild([&] {
            tikora::forms::LoadPicture(tiny, QSize(8, 8));
            resetPeak();
            const long before = statusKiB("VmRSS");
            QElapsedTimer timer;
            timer.start();
            const tikora::forms::LoadedPicture picture = tikora::forms::LoadPicture(path, c.display);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            const double peak = double(statusKiB("VmHWM") - before) / 1024;
            const QString outcome =
                picture.ok() ? QStringLiteral("%1 x %2").arg(picture.image.width()).arg(picture.image.height())
                             : picture.reason;
            std::printf("%-44s %9.0f %9.1f %10.1f  %s\n", c.name, fileKiB, ms, peak, qPrintable(outcome));
            return true;
        });
    }
    return 0;
}
