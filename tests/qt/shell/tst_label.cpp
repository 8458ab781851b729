#include "Application.h"
#include "FramePacer.h"
#include "ImageBox.h"
#include "Label.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using tikora::forms::FramePacer;
using tikora::forms::ImageBox;
using tikora::forms::Label;

namespace {

// Dark pixels of the text drawn by a label in `face` at `points`.
int inkOf(const char* face, double points, bool bold, const QString& text)
{
    QWidget window;
    window.resize(1400, 300);
    Label label(&window);
    label.setGeometry(0, 0, 1400, 300);
    QFont font(QString::fromUtf8(face));
    font.setPointSizeF(points);
    font.setBold(bold);
    label.setFont(font);
    label.setText(text);
    const QImage image = label.grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// Gathers the areas a widget repaints.
struct PaintSpy : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

class TestLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tikora::setUpApplication(*qApp); }

    void boldStaysBoldAtEverySize_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("moreInk");
        // The title's face has no bold: it is thickened, by far more than a real bold adds.
        QTest::newRow("title, small") << "隶书" << 24.0 << 1.25;
        QTest::newRow("title, just cached") << "隶书" << 47.0 << 1.25;
        QTest::newRow("title after the settings dialog") << "隶书" << 50.0 << 1.25;
        QTest::newRow("title, very large") << "隶书" << 100.0 << 1.25;
        QTest::newRow("face with a bold of its own") << "Microsoft Sans Serif" << 100.0 << 1.08;
    }
    void boldStaysBoldAtEverySize()
    {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFETCH(double, moreInk);
        const QByteArray utf8 = face.toUtf8();
        const int regular = inkOf(utf8.constData(), points, false, "大促标题 10");
        const int bold = inkOf(utf8.constData(), points, true, "大促标题 10");
        QVERIFY2(regular > 0, "nothing drawn");
        QVERIFY2(bold > regular * moreInk, qPrintable(QStringLiteral("regular %1, bold %2").arg(regular).arg(bold)));
    }

    void markupIsShownAsText_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("shownAsRichText");
        QTest::newRow("bold tag") << "<b>x</b>"
                                  << "x";
        QTest::newRow("image") << "<img src=\"/nonexistent.png\">"
                               << "";
        QTest::newRow("entity") << "&lt;&lt;&lt;"
                                << "<<<";
    }
    void markupIsShownAsText()
    {
        QFETCH(QString, markup);
        QFETCH(QString, shownAsRichText);
        const int literal = inkOf("Microsoft Sans Serif", 24, false, markup);
        const int rich = shownAsRichText.isEmpty() ? 0 : inkOf("Microsoft Sans Serif", 24, false, shownAsRichText);
        // Every character of the markup is drawn, so there is much more ink than the markup's
        // rendering would have.
        QVERIFY2(literal > rich * 2 + 100, qPrintable(QStringLiteral("%1 vs %2").arg(literal).arg(rich)));
    }

    void largeFiguresLookAsQtDrawsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("minutes") << "10:";
        QTest::newRow("seconds") << "59:";
        QTest::newRow("time up") << "00 :";
        QTest::newRow("Chinese") << "团购";
    }
    void largeFiguresLookAsQtDrawsThem()
    {
        // Large characters are drawn from pictures of their own; the result must match what
        // Qt draws from the outlines.
        QFETCH(QString, text);
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(100);
        font.setBold(true);
        QWidget window;
        Label label(&window);
        label.setGeometry(0, 0, 600, 200);
        label.setFont(font);
        label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label.setText(text);
        const QImage stamped = label.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Compared in device pixels, at the grab's pixel ratio.
        QImage drawn(stamped.size(), QImage::Format_RGB32);
        drawn.setDevicePixelRatio(stamped.devicePixelRatio());
        drawn.fill(stamped.pixel(0, 0));
        QPainter painter(&drawn);
        painter.setFont(font);
        painter.setPen(label.palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, 0, 600, 200), Qt::AlignHCenter | Qt::AlignTop, text);
        painter.end();

        int ink = 0, stampedInk = 0, differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                ink += qGray(drawn.pixel(x, y)) < 128;
                stampedInk += qGray(stamped.pixel(x, y)) < 128;
                differing += qAbs(qGray(drawn.pixel(x, y)) - qGray(stamped.pixel(x, y))) > 96;
            }
        QVERIFY(ink > 1000);
        // Only glyph edges may differ, by a pixel's rounding; a misplaced glyph differs wholesale.
        QVERIFY2(qAbs(stampedInk - ink) < ink / 30, qPrintable(QStringLiteral("%1 vs %2").arg(stampedInk).arg(ink)));
        QVERIFY2(differing < ink / 20, qPrintable(QStringLiteral("%1 of %2 differ").arg(differing).arg(ink)));
    }

    void newTextRepaintsOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("leftDigitRepainted");
        QTest::addColumn<bool>("rightDigitRepainted");
        QTest::newRow("both digits") << "99" << "88" << true << true;
        QTest::newRow("last digit") << "98" << "97" << false << true;
        QTest::newRow("first digit") << "19" << "09" << true << false;
        // Centred text of another width moves every character.
        QTest::newRow("narrower") << "10:" << "9:" << true << true;
    }
    void newTextRepaintsOnlyWhatChanged()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, leftDigitRepainted);
        QFETCH(bool, rightDigitRepainted);
        QWidget window;
        window.resize(1400, 500);
        Label label(&window);
        label.setGeometry(0, 0, 1400, 500);
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(100);
        font.setBold(true);
        label.setFont(font);
        label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label.setText(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        PaintSpy spy;
        label.installEventFilter(&spy);
        label.setText(after);
        QTRY_VERIFY(!spy.painted.isEmpty());
        const QRect box = spy.painted.boundingRect();
        QVERIFY2(box.width() < label.width() / 2 && box.height() < label.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        // The middle of each of two digits centred in the label.
        const int digit = QFontMetrics(font).horizontalAdvance(u'8');
        const QRect left(label.width() / 2 - digit / 2 - 10, 40, 20, 40);
        const QRect right(label.width() / 2 + digit / 2 - 10, 40, 20, 40);
        QCOMPARE(spy.painted.intersects(left), leftDigitRepainted);
        QCOMPARE(spy.painted.intersects(right), rightDigitRepainted);
    }

    void pacedTextsGoOutTogetherAtTheNextFrame()
    {
        QWidget window;
        window.resize(900, 300);
        FramePacer pacer(&window);
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(100);
        font.setBold(true);
        Label seconds(&window);
        Label hundredths(&window);
        for (Label* label : {&seconds, &hundredths}) {
            label->setFont(font);
            label->setFramePacer(&pacer);
        }
        seconds.setGeometry(0, 0, 450, 300);
        hundredths.setGeometry(450, 0, 450, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy frames(&pacer, &FramePacer::frame);
        seconds.setText("59:");
        hundredths.setText("99");
        hundredths.setText("98");
        // Current at once, on screen with the frame.
        QCOMPARE(seconds.text(), QString("59:"));
        QCOMPARE(hundredths.text(), QString("98"));
        QVERIFY(pacer.isPending());
        QCOMPARE(hundredths.shownText(), QString());
        QTRY_COMPARE(hundredths.shownText(), QString("98"));
        QCOMPARE(seconds.shownText(), QString("59:"));
        QCOMPARE(frames.count(), 1);
        // Nothing more to show: no frame is waiting.
        QVERIFY(!pacer.isPending());
    }

    void figuresOverAPictureLookAsBlended_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("opaque");
        QTest::newRow("opaque picture") << QImage::Format_RGB32 << true;
        QTest::newRow("picture with transparency") << QImage::Format_ARGB32 << false;
    }
    void figuresOverAPictureLookAsBlended()
    {
        // Over an opaque picture the characters come from cells composed once with the
        // picture behind them; the window must look as if they were blended over it.
        QFETCH(QImage::Format, format);
        QFETCH(bool, opaque);
        QImage picture(160, 90, format);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x, 255 - y * 2, (x * y) % 256, 128 + (x + y) % 128));
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(100);
        font.setBold(true);
        const auto shown = [&](bool backdrop, const QStringList& texts) {
            QWidget window;
            window.resize(700, 320);
            Label label(&window);
            ImageBox image(&window);
            image.setGeometry(-40, -30, 780, 380);
            image.setPicture(picture);
            label.setGeometry(50, 40, 600, 240);
            label.setFont(font);
            QPalette red = label.palette();
            red.setColor(QPalette::WindowText, Qt::red);
            label.setPalette(red);
            label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label.raise();
            if (backdrop)
                label.setBackdrop(&image);
            QImage last;
            for (const QString& text : texts) {
                label.setText(text);
                last = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            }
            return std::pair{last, label.testAttribute(Qt::WA_OpaquePaintEvent)};
        };
        // The last text shown after others, as a clock shows it.
        const QStringList texts{"10:", "59:", "58:", "9:", "00 :"};
        const auto [blended, blendedOpaque] = shown(false, texts);
        const auto [celled, celledOpaque] = shown(true, texts);
        QVERIFY(!blendedOpaque);
        QCOMPARE(celledOpaque, opaque);
        int differing = 0, ink = 0;
        for (int y = 0; y < blended.height(); ++y)
            for (int x = 0; x < blended.width(); ++x) {
                ink += qRed(blended.pixel(x, y)) > 200 && qGreen(blended.pixel(x, y)) < 60;
                differing += blended.pixel(x, y) != celled.pixel(x, y);
            }
        QVERIFY(ink > 1000);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    void framesComeAtMostOncePerRefresh()
    {
        QWidget window;
        FramePacer pacer(&window);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> frameTimes;
        connect(&pacer, &FramePacer::frame, &window, [&] { frameTimes.append(clock.nsecsElapsed()); });
        // Changes every millisecond, ten times faster than any screen.
        QTimer changes;
        changes.setTimerType(Qt::PreciseTimer);
        int left = 200;
        connect(&changes, &QTimer::timeout, &window, [&] {
            pacer.request();
            if (--left == 0)
                changes.stop();
        });
        changes.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(left == 0 && !pacer.isPending(), 20000);
        QVERIFY(frameTimes.size() >= 2);
        const qint64 period = pacer.period().count();
        for (qsizetype i = 1; i < frameTimes.size(); ++i)
            QVERIFY2(frameTimes[i] - frameTimes[i - 1] >= period - 1'000'000,
                     qPrintable(QStringLiteral("frames %1 ns apart, one refresh is %2 ns")
                                    .arg(frameTimes[i] - frameTimes[i - 1])
                                    .arg(period)));
    }

    void lineBreaksShowAsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("pasted line") << QStringLiteral("限时\n团购五折优惠");
        QTest::newRow("Windows line end") << QStringLiteral("限时\r\n团购五折优惠");
        QTest::newRow("line separator") << QStringLiteral("限时\u2028团购五折优惠");
        QTest::newRow("paragraph separator") << QStringLiteral("限时\u2029团购五折优惠");
        QTest::newRow("several, at the ends") << QStringLiteral("\n限时\n\n团购五折优惠\r");
    }
    void lineBreaksShowAsNothing()
    {
        // As the one-line title box shows them: the line breaks leave nothing, the rest is one line.
        QFETCH(QString, typed);
        const QString shown = QStringLiteral("限时团购五折优惠");
        QWidget window;
        window.resize(700, 300);
        Label label(&window);
        label.setGeometry(0, 0, 700, 300);
        QFont font(QStringLiteral("隶书"));
        font.setPointSizeF(50);
        font.setBold(true);
        label.setFont(font);
        label.setText(typed);
        QCOMPARE(label.text(), shown);
        const QImage withBreaks = label.grab().toImage();
        label.setText(shown);
        QCOMPARE(label.grab().toImage(), withBreaks);

        // Whatever the text drew is repainted when a shorter one replaces it: no ghosts.
        label.setText(typed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = label.grab().toImage();
        const qreal ratio = before.devicePixelRatio();
        QRegion ink;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (qGray(before.pixel(x, y)) < 128)
                    ink += QRect(QPoint(int(x / ratio), int(y / ratio)), QSize(1, 1));
        QVERIFY(!ink.isEmpty());
        PaintSpy spy;
        label.installEventFilter(&spy);
        label.setText(QStringLiteral("AB"));
        QTRY_VERIFY(!spy.painted.isEmpty());
        const QRegion ghosts = ink - spy.painted;
        QVERIFY2(ghosts.isEmpty(), qPrintable(QStringLiteral("not repainted: %1 px around (%2, %3)")
                                                  .arg(ghosts.rectCount())
                                                  .arg(ghosts.boundingRect().x())
                                                  .arg(ghosts.boundingRect().y())));
    }

    void emojiShowInColour_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::newRow("title as designed") << 24.0 << true;
        QTest::newRow("title after the settings dialog") << 50.0 << true;
        QTest::newRow("large, not bold") << 100.0 << false;
    }
    void emojiShowInColour()
    {
        QFETCH(double, points);
        QFETCH(bool, bold);
        QWidget window;
        window.resize(900, 300);
        Label label(&window);
        label.setGeometry(window.rect());
        QFont font(QStringLiteral("隶书"));
        font.setPointSizeF(points);
        font.setBold(bold);
        label.setFont(font);
        label.setText(QStringLiteral("限时🎉团购"));
        const QImage image = label.grab().toImage();
        // The text is black: strongly coloured pixels are the emoji's.
        int colourful = 0, dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                colourful += c.hsvSaturation() > 120 && c.value() > 100;
                dark += qGray(c.rgb()) < 100;
            }
        QVERIFY2(dark > 100, "the text around the emoji is missing");
        QVERIFY2(colourful > 100, qPrintable(QStringLiteral("%1 coloured pixels").arg(colourful)));
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
