// How much memory and time loading a large photo as the background takes.
//
// Makes an 8000 × 6000 photo-like JPEG, then prints for LoadPicture at 1920 × 1080 and for a
// plain full-size decode by Qt: the time taken and how far the peak resident memory rose above
// where it started. Then loads the picture 50 times and prints the resident memory before and
// after, which should differ by no more than allocator noise. Figures only; no verdict.

#include "PictureFixtures.h"
#include "PictureLoader.h"
#include "ProcessMemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

namespace {

using tikora::bench::resetPeak;
using tikora::bench::statusKiB;

double mib(long kib)
{
    return double(kib) / 1024.0;
}

// Resident size once the allocator has handed back what it keeps for reuse: glibc holds on to
// freed blocks below its (self-raising) mmap threshold, which looks like growth but is not.
long trimmedRssKiB()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    return statusKiB("VmRSS");
}

struct Measurement {
    double milliseconds = 0;
    long rssBeforeKiB = 0;
    long peakKiB = 0;
    long rssAfterKiB = 0;
};

template <typename Work> Measurement measure(Work work)
{
    Measurement m;
    resetPeak();
    m.rssBeforeKiB = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    work();
    m.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    m.peakKiB = statusKiB("VmHWM");
    m.rssAfterKiB = statusKiB("VmRSS");
    return m;
}

void print(const char* what, const Measurement& m)
{
    std::printf("%-44s %9.1f ms   peak +%7.1f MiB   (RSS %.1f -> peak %.1f -> %.1f MiB)\n", what, m.milliseconds,
                mib(m.peakKiB - m.rssBeforeKiB), mib(m.rssBeforeKiB), mib(m.peakKiB), mib(m.rssAfterKiB));
}

// Made in a child process, so that the 192 MB source image never counts in this one's peak.
bool makePicture(const QString& path, QSize size)
{
    return tikora::bench::inChild([&] {
        const QByteArray jpeg = tikora::fixtures::encode(tikora::fixtures::photoLike(size), "jpeg", 90);
        QFile file(path);
        return !jpeg.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
    });
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const QSize size(8000, 6000);
    const QSize screen(1920, 1080);
    const QString path = dir.filePath(QStringLiteral("photo-48mp.jpg"));
    if (!makePicture(path, size)) {
        std::fprintf(stderr, "could not make the test picture\n");
        return 1;
    }
    std::printf("picture: %d x %d JPEG, %.1f MiB on disk; peak reset %s\n", size.width(), size.height(),
                double(QFileInfo(path).size()) / (1024.0 * 1024.0),
                resetPeak() ? "works" : "NOT available (peaks are since start)");

    // Loads the libraries and plugins first, so that their pages do not count below.
    tikora::forms::LoadPicture(path, QSize(64, 48));

    QSize reduced;
    print("LoadPicture at 1920 x 1080", measure([&] {
              const tikora::forms::LoadedPicture picture = tikora::forms::LoadPicture(path, screen);
              reduced = picture.image.size();
          }));
    std::printf("  -> %d x %d, %.1f MiB kept\n", reduced.width(), reduced.height(),
                double(reduced.width()) * reduced.height() * 4 / (1024.0 * 1024.0));

    QString refusal;
    print("LoadPicture at full size", measure([&] { refusal = tikora::forms::LoadPicture(path, QSize()).reason; }));
    std::printf("  -> %s\n", refusal.isEmpty() ? "loaded" : qPrintable(refusal));

    // What a plain QImage(path) would cost without any limit, for comparison.
    QSize full;
    print("plain QImageReader, full size, no limit", measure([&] {
              QImageReader::setAllocationLimit(0);
              QImageReader reader(path);
              full = reader.read().size();
          }));
    std::printf("  -> %d x %d, %.1f MiB\n", full.width(), full.height(),
                double(full.width()) * full.height() * 4 / (1024.0 * 1024.0));

    const int rounds = 50;
    const long before = statusKiB("VmRSS");
    const long trimmedBefore = trimmedRssKiB();
    std::printf("%d loads at 1920 x 1080, RSS before: %.1f MiB (%.1f MiB trimmed)\n", rounds, mib(before),
                mib(trimmedBefore));
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= rounds; ++i) {
        const tikora::forms::LoadedPicture picture = tikora::forms::LoadPicture(path, screen);
        if (!picture.ok())
            std::printf("  load %d: %s\n", i, qPrintable(picture.reason));
        if (i == 1 || i % 10 == 0)
            std::printf("  after %2d: RSS %.1f MiB\n", i, mib(statusKiB("VmRSS")));
    }
    const double each = double(timer.elapsed()) / rounds;
    const long after = statusKiB("VmRSS");
    const long trimmedAfter = trimmedRssKiB();
    std::printf("  %.1f ms a load; RSS after: %.1f MiB (%+.1f), trimmed %.1f MiB (%+.1f)\n", each, mib(after),
                mib(after - before), mib(trimmedAfter), mib(trimmedAfter - trimmedBefore));
    return 0;
}
