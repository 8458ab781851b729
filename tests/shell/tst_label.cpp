/*
 * Tests that a Label's bold text draws clearly more dark pixels than its regular text in the
 * title's face at several sizes and in a face with a real bold, and that text with markup is shown
 * as plain text. inkOf draws one label at a time inside a large window, grabs it as an image and
 * counts pixels darker than mid-grey; the test compares the counts for the same text drawn regular
 * and bold. initTestCase sets up the application once before any test.
 */
#include "Application.h"
#include "Label.h"

#include <QApplication>
#include <QTest>

using tikora::forms::Label;

namespace {

// Dark pixels of the text drawn by a label in `face` at `points`.
int inkOf(const char* face, double points, bool bold, const QString& text)
{
    // Wide and tall enough that the text at 100 points is not cut off, so the ink counted is the
    // whole text.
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

} // namespace

class TestLabel : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, so each label is drawn with the application already set up.
    void initTestCase() { tikora::setUpApplication(*qApp); }

    void boldStaysBoldAtEverySize_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        // The factor bold must beat: with 1.25 and 10000 regular pixels, bold needs more than
        // 12500.
        QTest::addColumn<double>("moreInk");
        // The title's face has no bold: it is thickened, by far more than a real bold adds.
        QTest::newRow("title, small") << "隶书" << 24.0 << 1.25;
        QTest::newRow("title, just cached") << "隶书" << 47.0 << 1.25;
        QTest::newRow("title after the settings dialog") << "隶书" << 50.0 << 1.25;
        QTest::newRow("title, very large") << "隶书" << 100.0 << 1.25;
        // A face that has its own bold gets the lower factor, 1.08.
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
        // Without this check, a face that draws nothing would show as a bold failure rather than a
        // drawing one.
        QVERIFY2(regular > 0, "nothing drawn");
        QVERIFY2(bold > regular * moreInk, qPrintable(QStringLiteral("regular %1, bold %2").arg(regular).arg(bold)));
    }

    void markupIsShownAsText()
    {
        QWidget window;
        Label label(&window);
        label.setText("<b>x</b>");
        // A plain text format shows the tags as characters rather than as bold.
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.text(), QString("<b>x</b>"));
    }
};

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
