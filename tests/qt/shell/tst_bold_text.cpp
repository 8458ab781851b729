#include "Application.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

namespace {

// Dark pixels of a widget's rendering.
int inkOf(QWidget& widget)
{
    const QImage image = widget.grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 100;
    return ink;
}

int inkOf(const QString& kind, const QString& face, double points, bool bold)
{
    QWidget window;
    window.resize(420, 160);
    QFont font(face);
    font.setPointSizeF(points);
    font.setBold(bold);
    QWidget* control = nullptr;
    if (kind == QLatin1String("button"))
        control = new QPushButton(QStringLiteral("自定义设置"), &window);
    else
        control = new QGroupBox(QStringLiteral("自定义设置"), &window);
    control->setFont(font);
    control->setGeometry(0, 0, 400, 150);
    return inkOf(*control);
}

} // namespace

// Texts of buttons and frame titles in the windows' faces, which have no bold of their own.
class TestBoldText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tikora::setUpApplication(*qApp); }

    void boldAtAnyPixelRatio_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::newRow("main window's buttons") << "button"
                                               << "楷体_GB2312" << 15.0;
        QTest::newRow("dialog's frame") << "frame"
                                        << "宋体" << 14.25;
        QTest::newRow("dialog's picture button") << "button"
                                                 << "宋体" << 12.0;
    }
    void boldAtAnyPixelRatio()
    {
        QFETCH(QString, kind);
        QFETCH(QString, face);
        QFETCH(double, points);
        const int regular = inkOf(kind, face, points, false);
        const int bold = inkOf(kind, face, points, true);
        QVERIFY2(regular > 0, "no text drawn");
        // At 1:1 the thickened strokes about double the ink; Qt's own thickening at a ratio of
        // 2 adds less than half.
        QVERIFY2(bold > regular * 1.75, qPrintable(QStringLiteral("regular %1, bold %2 at ratio %3")
                                                       .arg(regular)
                                                       .arg(bold)
                                                       .arg(qApp->devicePixelRatio())));
    }
};

QTEST_MAIN(TestBoldText)
#include "tst_bold_text.moc"
