#include "ProportionalLayout.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tikora::layout;

Q_DECLARE_METATYPE(Rect)

namespace {

// The main window at its design size, in pixels: 765 x 510, and two of its controls.
constexpr Size kDesign{765, 510};
constexpr Rect kStart{648, 440, 121, 33};       // a button reaching past the right edge
constexpr Rect kPicture{-128, -144, 1024, 727}; // the background, larger than the window

LayoutRatio ratioOf(const Rect& r)
{
    return recordRatio(r.left, r.top, Size{r.width, r.height}, kDesign);
}

} // namespace

class TestProportionalLayout : public QObject {
    Q_OBJECT
private slots:
    void recordsFractionsOfTheClientArea()
    {
        const LayoutRatio r = ratioOf(kStart);
        QCOMPARE(r.leftRatio, 648.0f / 765.0f);
        QCOMPARE(r.topRatio, 440.0f / 510.0f);
        QCOMPARE(r.widthRatio, 121.0f / 765.0f);
        QCOMPARE(r.heightRatio, 33.0f / 510.0f);
    }

    void controlWithoutSizeRecordsOnlyItsPosition()
    {
        const LayoutRatio r = recordRatio(32, 456, std::nullopt, kDesign);
        QCOMPARE(r.widthRatio, 0.0f);
        QCOMPARE(r.heightRatio, 0.0f);
        QCOMPARE(r.leftRatio, 32.0f / 765.0f);
    }

    void emptyClientAreaRecordsZero()
    {
        const LayoutRatio r = recordRatio(10, 20, Size{30, 40}, Size{0, 0});
        QCOMPARE(r.leftRatio, 0.0f);
        QCOMPARE(r.topRatio, 0.0f);
        QCOMPARE(r.widthRatio, 0.0f);
        QCOMPARE(r.heightRatio, 0.0f);
    }

    void placesControls_data()
    {
        QTest::addColumn<Rect>("recorded");
        QTest::addColumn<int>("clientWidth");
        QTest::addColumn<int>("clientHeight");
        QTest::addColumn<Rect>("expected");
        QTest::newRow("design size, button") << kStart << 765 << 510 << kStart;
        QTest::newRow("design size, picture") << kPicture << 765 << 510 << kPicture;
        QTest::newRow("twice, button") << kStart << 1530 << 1020 << Rect{1296, 880, 242, 66};
        QTest::newRow("twice, picture") << kPicture << 1530 << 1020 << Rect{-256, -288, 2048, 1454};
        QTest::newRow("half, rounded") << kStart << 382 << 255 << Rect{324, 220, 60, 17};
        QTest::newRow("minimised") << kStart << 0 << 0 << Rect{0, 0, 0, 0};
        QTest::newRow("very narrow") << kStart << 40 << 510 << Rect{34, 440, 6, 33};
        QTest::newRow("full HD") << kPicture << 1920 << 1080 << Rect{-321, -305, 2570, 1540};
        QTest::newRow("very large") << kPicture << 7680 << 4320 << Rect{-1285, -1220, 10280, 6158};
    }
    void placesControls()
    {
        QFETCH(Rect, recorded);
        QFETCH(int, clientWidth);
        QFETCH(int, clientHeight);
        QFETCH(Rect, expected);
        const auto placed = placeControl(ratioOf(recorded), Size{clientWidth, clientHeight});
        QVERIFY(placed);
        QCOMPARE(*placed, expected);
    }

    void restoringAfterMinimiseGivesTheSamePlaces()
    {
        const LayoutRatio r = ratioOf(kStart);
        QCOMPARE(*placeControl(r, Size{0, 0}), (Rect{0, 0, 0, 0}));
        QCOMPARE(*placeControl(r, kDesign), kStart);
    }

    void impossibleProductsLeaveTheControlAlone_data()
    {
        QTest::addColumn<float>("ratio");
        QTest::addColumn<int>("client");
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("infinite") << inf << 100;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 100;
        QTest::newRow("infinite times zero") << inf << 0;
        QTest::newRow("beyond int") << 3.0e9f << 1;
    }
    void impossibleProductsLeaveTheControlAlone()
    {
        QFETCH(float, ratio);
        QFETCH(int, client);
        LayoutRatio r = ratioOf(kStart);
        r.widthRatio = ratio;
        QVERIFY(!placeControl(r, Size{client, client}));
    }
};

QTEST_APPLESS_MAIN(TestProportionalLayout)
#include "tst_proportional_layout.moc"
