// The graphical buttons of the two windows, at their design sizes: the picture centred above the
// text, both inside the part of the button its window shows.

#include "Application.h"
#include "CommandButton.h"
#include "Form1.h"
#include "Form2.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QTest>

#include <cmath>
#include <memory>

using namespace tikora;

namespace {

// The part of the button inside its window, in its own coordinates.
QRect shownArea(const QWidget& button)
{
    return button.rect() & QRect(button.mapFromParent(QPoint(0, 0)), button.parentWidget()->size());
}

int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 96)
                ++dark;
        }
    }
    return dark;
}

} // namespace

class TestCommandButton : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }

    void pictureAboveText_data()
    {
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // The main window's button overhangs the window's right and bottom edges by design.
        QTest::newRow("settings button of the main window") << false << "Comgjsz"
                                                            << "自定义设置";
        QTest::newRow("OK of the settings dialog") << true << "Comok"
                                                   << "确 定";
    }
    void pictureAboveText()
    {
        QFETCH(bool, inDialog);
        QFETCH(QString, name);
        QFETCH(QString, text);
        Form1 form;
        std::unique_ptr<Form2> dialog;
        QWidget* window = &form;
        if (inDialog) {
            dialog = std::make_unique<Form2>(form);
            window = dialog.get();
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto& controls = inDialog ? dialog->Controls() : form.Controls();
        auto* button = controls.widget<forms::CommandButton>(name.toUtf8().constData());
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        QVERIFY(!button->icon().isNull());

        const QRect shown = shownArea(*button);
        const QRect picture = button->pictureArea();
        const QFontMetrics metrics(button->font());
        const QRect line = button->textArea();
        const QRect ink = metrics.tightBoundingRect(text).translated(line.left(), line.top() + metrics.ascent());
        QCOMPARE(picture.size(), QSize(16, 16));
        QVERIFY2(shown.contains(picture), qPrintable(QStringLiteral("picture outside the shown part")));
        QVERIFY2(shown.contains(ink), qPrintable(QStringLiteral("text's ink %1,%2 %3x%4 outside the shown part %5x%6")
                                                     .arg(ink.x())
                                                     .arg(ink.y())
                                                     .arg(ink.width())
                                                     .arg(ink.height())
                                                     .arg(shown.width())
                                                     .arg(shown.height())));
        QVERIFY(ink.top() > picture.bottom());
        QVERIFY(std::abs(picture.center().x() - shown.center().x()) <= 1);
        // The text by its advance, as text is centred; its ink may lean by a glyph's bearing.
        QVERIFY(std::abs(line.center().x() - shown.center().x()) <= 1);

        // Drawn where it says: the picture differs from the bare button where it should be (a
        // picture beside the text would leave the bare button there); the text is dark ink.
        const QImage drawn = button->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        const auto device = [ratio](const QRect& r) {
            return QRect(
                QPoint(int(std::ceil(r.left() * ratio)), int(std::ceil(r.top() * ratio))),
                QPoint(int(std::floor((r.right() + 1) * ratio)) - 1, int(std::floor((r.bottom() + 1) * ratio)) - 1));
        };
        const QRect pictureDevice = device(picture);
        const QRgb bare = drawn.pixel(device(shown).left() + int(4 * ratio), pictureDevice.center().y());
        const auto differing = [&](const QRect& area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb p = drawn.pixel(x, y);
                    if (std::abs(qRed(p) - qRed(bare)) + std::abs(qGreen(p) - qGreen(bare)) +
                            std::abs(qBlue(p) - qBlue(bare)) >
                        60)
                        ++count;
                }
            }
            return count;
        };
        QVERIFY(differing(pictureDevice) > pictureDevice.width() * pictureDevice.height() / 4);
        const QRect inkDevice = device(ink);
        QVERIFY(darkPixels(drawn, inkDevice) > inkDevice.width() * inkDevice.height() / 20);
    }
};

QTEST_MAIN(TestCommandButton)
#include "tst_command_button.moc"
