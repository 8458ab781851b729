#include "ImageBox.h"

#include <QPainter>
#include <QTest>

using tikora::forms::ImageBox;

namespace {

// A picture with edges everywhere, sixteen squares across whatever its size, so that a shift
// or a stretch of more than a fraction of a pixel shows.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int square = qMax(1, size.width() / 16);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / size.width(), y * 255 / size.height(), (x / square + y / square) % 2 * 200));
    return image;
}

// The colour a grab shows at a point given in the widget's own (logical) pixels.
QColor colourAt(const QImage& grab, int x, int y)
{
    return grab.pixelColor((QPointF(x, y) * grab.devicePixelRatio()).toPoint());
}

} // namespace

class TestImageBox : public QObject {
    Q_OBJECT
private slots:
    void showsTheStretchedPictureWherePartlyOutside_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("pictureSize");
        QTest::newRow("overhanging, enlarged") << QRect(-128, -144, 1024, 727) << QSize(700, 500);
        QTest::newRow("overhanging, reduced") << QRect(-40, -30, 400, 300) << QSize(1600, 1200);
        QTest::newRow("inside, odd sizes") << QRect(13, 7, 333, 211) << QSize(97, 61);
        QTest::newRow("the window's design") << QRect(-128, -144, 1024, 727) << QSize(1024, 727);
    }
    void showsTheStretchedPictureWherePartlyOutside()
    {
        QFETCH(QRect, geometry);
        QFETCH(QSize, pictureSize);
        QWidget window;
        window.resize(765, 510);
        ImageBox box(&window);
        box.setGeometry(geometry);
        const QImage picture = pattern(pictureSize);
        box.setPicture(picture);
        const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // What the whole picture stretched to the control looks like, placed the same way, in
        // device pixels at the grab's pixel ratio.
        const qreal ratio = shown.devicePixelRatio();
        const QPoint topLeft = (QPointF(geometry.topLeft()) * ratio).toPoint();
        QImage expected(shown.size(), QImage::Format_RGB32);
        expected.fill(shown.pixel(0, 0));
        QPainter painter(&expected);
        painter.drawImage(topLeft, picture.scaled((QSizeF(geometry.size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
        painter.end();

        // Only the device pixels the control covers: at a fractional ratio its size rounded on
        // its own can reach one past its far edge, which belongs to what lies behind.
        const QPoint end =
            (QPointF(geometry.x() + geometry.width(), geometry.y() + geometry.height()) * ratio).toPoint();
        const QRect visible = QRect(topLeft, end - QPoint(1, 1)) & shown.rect();
        qint64 total = 0;
        int worst = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                const int d = qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
                total += d;
                worst = qMax(worst, d);
            }
        const double mean = double(total) / (visible.width() * visible.height());
        // Scaling a part rather than the whole moves nothing by more than rounding.
        QVERIFY2(mean < 6, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
        QVERIFY2(worst < 400, qPrintable(QStringLiteral("worst difference %1").arg(worst)));
    }

    void followsItsSizeAndPlace()
    {
        QWidget window;
        window.resize(400, 300);
        ImageBox box(&window);
        box.setGeometry(-50, -50, 500, 400);
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        box.setPicture(red);
        QCOMPARE(colourAt(window.grab().toImage(), 200, 150), QColor(Qt::red));
        box.setGeometry(0, 0, 100, 100);
        const QImage after = window.grab().toImage();
        QCOMPARE(colourAt(after, 50, 50), QColor(Qt::red));
        QVERIFY(colourAt(after, 200, 150) != QColor(Qt::red));
    }

    void nullPictureShowsWhatIsBehind()
    {
        QWidget window;
        window.resize(100, 100);
        window.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        ImageBox box(&window);
        box.setGeometry(window.rect());
        QImage blue(4, 4, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        box.setPicture(blue);
        QCOMPARE(colourAt(window.grab().toImage(), 50, 50), QColor(Qt::blue));
        box.setPicture(QImage());
        QVERIFY(!box.testAttribute(Qt::WA_OpaquePaintEvent));
        QCOMPARE(colourAt(window.grab().toImage(), 50, 50), QColor(Qt::white));
    }
};

QTEST_MAIN(TestImageBox)
#include "tst_image_box.moc"
