#include "Application.h"
#include "Label.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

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

    void newTextRepaintsOnlyTheTextBoxes()
    {
        QWidget window;
        window.resize(1400, 500);
        Label label(&window);
        label.setGeometry(0, 0, 1400, 500);
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(100);
        font.setBold(true);
        label.setFont(font);
        label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label.setText("99");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        PaintSpy spy;
        label.installEventFilter(&spy);
        label.setText("98");
        QTRY_VERIFY(!spy.painted.isEmpty());
        const QRect box = spy.painted.boundingRect();
        QVERIFY2(box.width() < label.width() / 2 && box.height() < label.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        QVERIFY(box.contains(QRect(label.width() / 2 - 20, 10, 40, 100)));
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
