// What a change of window size costs the main window, and what one hundredths tick costs at
// each size.
//
//   bench_resize [ROUNDS=5] [--label-repaints N=100]
//
// The real main window is shown on the offscreen platform (unless QT_QPA_PLATFORM says
// otherwise) and taken round 765x510 -> 1920x1080 -> 3840x2160 ROUNDS times. For each size:
//   resize()     the whole call that changes the size, the resize event within it
//   layout       the resize event: every control placed anew
//   first paint  the whole window painted right after the change, the background picture
//                scaled to its new size included
//   drain        whatever the platform's own answer to the change costs afterwards
//   full paint   the whole window painted again, the scaled picture now reused
//   scale all    the picture scaled, smoothly, to the whole of Image1 as the first paint does
//   scale shown  only the part of it inside the window scaled to its size on screen: Image1 is
//                larger than the window on every side, so much of the scaled copy is never seen
//   tick         the hundredths label given its next figure, its frame raised and the window's
//                pending update painted, as happens once per screen refresh while counting
//   label paint  the same area repainted with no change of text
//   digits paint only the box the two digits are drawn in repainted, no change of text: next
//                to label paint, what a tick would save if the figure updated its text's area
//                rather than its whole rectangle (the font keeps its size when the window
//                grows, the rectangle does not)
// Times are min / median / max in milliseconds over the rounds (the last three over N
// repaints per round).
//
#include "Application.h"
#include "Form1.h"
#include "FramePacer.h"
#include "ImageBox.h"
#include "Label.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The main window with its re-layout timed.
class MeasuredForm : public tikora::Form1 {
public:
    double lastLayoutMs = 0;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QElapsedTimer clock;
        clock.start();
        tikora::Form1::resizeEvent(event);
        lastLayoutMs = msSince(clock);
    }
};

// Counts the paint events a widget gets and the area they cover.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    int events = 0;
    long long pixels = 0;

    void reset()
    {
        events = 0;
        pixels = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++events;
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            pixels += (long long)r.width() * r.height();
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Stats {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    std::string text() const
    {
        if (values.empty())
            return "-";
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const double med = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%7.3f / %7.3f / %7.3f", v.front(), med, v.back());
        return buffer;
    }
};

struct SizeResults {
    Stats layout, resizeCall, firstPaint, drain, fullPaint, tick, labelPaint, digitsPaint, scaleAll, scaleShown;
    QSize shownSize;
    long long tickImagePixels = 0;
    int tickImagePaints = 0;
    long long tickFormPixels = 0;
    int tickFormPaints = 0;
    int ticks = 0;
    QRect labelRect, imageRect, digitsRect;
};

void drain()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int labelRepaints = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--label-repaints") == 0 && i + 1 < argc) {
            labelRepaints = std::max(1, std::atoi(argv[++i]));
        } else if (std::atoi(argv[i]) > 0) {
            rounds = std::atoi(argv[i]);
        } else {
            std::fprintf(stderr, "usage: %s [ROUNDS=5] [--label-repaints N]\n", argv[0]);
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    tikora::setUpApplication(app);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    MeasuredForm form;
    auto* labhm = form.findChild<tikora::forms::Label*>(QStringLiteral("Labhm"));
    auto* pacer = form.findChild<tikora::forms::FramePacer*>();
    auto* image = form.findChild<tikora::forms::ImageBox*>(QStringLiteral("Image1"));
    if (!labhm || !image) {
        std::fprintf(stderr, "the main window has no Labhm or Image1\n");
        return 1;
    }
    PaintCounter imagePaints;
    image->installEventFilter(&imagePaints);
    PaintCounter formPaints;
    form.installEventFilter(&formPaints);

    form.show();
    drain();
    form.repaint();
    drain();

    const QSize sizes[] = {{765, 510}, {1920, 1080}, {3840, 2160}};
    std::map<int, SizeResults> results; // by width
    int figure = 99;
    QElapsedTimer clock;

    std::printf("platform %s, picture %dx%d, %d rounds, %d label repaints per size and round\n",
                qPrintable(QApplication::platformName()), image->picture().width(),
                image->picture().height(), rounds, labelRepaints);

    for (int round = 0; round < rounds; ++round) {
        for (const QSize& size : sizes) {
            SizeResults& r = results[size.width()];

            clock.start();
            form.resize(size);
            r.resizeCall.add(msSince(clock));
            if (form.size() != size) {
                std::fprintf(stderr, "the window did not take %dx%d (it is %dx%d)\n", size.width(),
                             size.height(), form.width(), form.height());
                return 1;
            }
            r.layout.add(form.lastLayoutMs);

            clock.start();
            form.repaint();
            r.firstPaint.add(msSince(clock));

            clock.start();
            drain();
            r.drain.add(msSince(clock));

            clock.start();
            form.repaint();
            r.fullPaint.add(msSince(clock));

            imagePaints.reset();
            formPaints.reset();
            for (int i = 0; i < labelRepaints; ++i) {
                figure = figure == 0 ? 99 : figure - 1;
                clock.start();
                labhm->setText(QString::number(figure));
                // The figure reaches the screen with the next frame; here every tick gets one.
                if (pacer)
                    emit pacer->frame();
                QCoreApplication::sendPostedEvents(&form, QEvent::UpdateRequest);
                r.tick.add(msSince(clock));
            }
            r.tickImagePaints += imagePaints.events;
            r.tickFormPaints += formPaints.events;
            r.tickFormPixels += formPaints.pixels;
            r.tickImagePixels += imagePaints.pixels;
            r.ticks += labelRepaints;

            for (int i = 0; i < labelRepaints; ++i) {
                clock.start();
                labhm->repaint();
                r.labelPaint.add(msSince(clock));
            }
            // The two digits' box in the window, as the label lays them out (digits are all
            // of one width in the clock font's substitutes).
            const QRect digits =
                QFontMetrics(labhm->font())
                    .boundingRect(labhm->rect(), int(labhm->alignment()), QStringLiteral("88"))
                    .intersected(labhm->rect());
            for (int i = 0; i < labelRepaints; ++i) {
                clock.start();
                labhm->repaint(digits);
                r.digitsPaint.add(msSince(clock));
            }
            r.digitsRect = digits;

            // The part of the picture inside the window, in the picture's own pixels.
            const QImage& picture = image->picture();
            const QRect shown = image->rect().intersected(QRect(image->mapFrom(&form, QPoint(0, 0)), form.size()));
            const double sx = double(picture.width()) / image->width();
            const double sy = double(picture.height()) / image->height();
            const QRect source = QRectF(shown.x() * sx, shown.y() * sy, shown.width() * sx, shown.height() * sy)
                                     .toAlignedRect()
                                     .intersected(picture.rect());
            clock.start();
            const QPixmap all =
                QPixmap::fromImage(picture.scaled(image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            r.scaleAll.add(msSince(clock));
            clock.start();
            const QPixmap part = QPixmap::fromImage(
                picture.copy(source).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            r.scaleShown.add(msSince(clock));
            r.shownSize = part.size();
            r.labelRect = labhm->geometry();
            r.imageRect = image->geometry();
            drain();
        }
    }

    for (const QSize& size : sizes) {
        const SizeResults& r = results[size.width()];
        std::printf("\n%dx%d  (Labhm %dx%d at %d,%d; Image1 %dx%d = %.1f MB scaled)\n", size.width(),
                    size.height(), r.labelRect.width(), r.labelRect.height(), r.labelRect.x(),
                    r.labelRect.y(), r.imageRect.width(), r.imageRect.height(),
                    double(r.imageRect.width()) * r.imageRect.height() * 4 / 1e6);
        std::printf("                 min / median /  max ms\n");
        std::printf("  resize()     %s\n", r.resizeCall.text().c_str());
        std::printf("  layout       %s\n", r.layout.text().c_str());
        std::printf("  first paint  %s\n", r.firstPaint.text().c_str());
        std::printf("  drain        %s\n", r.drain.text().c_str());
        std::printf("  full paint   %s\n", r.fullPaint.text().c_str());
        std::printf("  scale all    %s   (%dx%d = %.1f MB)\n", r.scaleAll.text().c_str(), r.imageRect.width(),
                    r.imageRect.height(), double(r.imageRect.width()) * r.imageRect.height() * 4 / 1e6);
        std::printf("  scale shown  %s   (%dx%d = %.1f MB)\n", r.scaleShown.text().c_str(), r.shownSize.width(),
                    r.shownSize.height(), double(r.shownSize.width()) * r.shownSize.height() * 4 / 1e6);
        std::printf("  tick         %s\n", r.tick.text().c_str());
        std::printf("  label paint  %s\n", r.labelPaint.text().c_str());
        std::printf("  digits paint %s   (%dx%d = %d px)\n", r.digitsPaint.text().c_str(), r.digitsRect.width(),
                    r.digitsRect.height(), r.digitsRect.width() * r.digitsRect.height());
        if (r.ticks) {
            std::printf("  per tick: picture painted %.2f times, %.0f px; window background %.2f times, %.0f px"
                        " (label area %d px)\n",
                        double(r.tickImagePaints) / r.ticks, double(r.tickImagePixels) / r.ticks,
                        double(r.tickFormPaints) / r.ticks, double(r.tickFormPixels) / r.ticks,
                        r.labelRect.width() * r.labelRect.height());
        }
    }
    return 0;
}
