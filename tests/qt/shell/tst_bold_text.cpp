#include "Application.h"
#include "Form1.h"
#include "Form2.h"
#include "LineEdit.h"

#include <QApplication>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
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

// The dialog's title box: its face, red text on white. The selection is white with blue text, so
// that the ink of either part stands out from the same background.
void setUpTitleBox(QLineEdit& edit)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(14.25);
    font.setBold(true);
    edit.setFont(font);
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::red);
    palette.setColor(QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::HighlightedText, Qt::blue);
    edit.setPalette(palette);
    edit.setGeometry(10, 10, 353, 33);
}

// Inside the frame, where the text is drawn; in device pixels.
QImage textArea(QLineEdit& edit)
{
    const QImage image = edit.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect inside = edit.rect().adjusted(3, 3, -3, -3);
    return image.copy(QRect((QPointF(inside.topLeft()) * ratio).toPoint(), (QSizeF(inside.size()) * ratio).toSize()));
}

// How much ink a pixel holds: red and blue ink alike lack green, the white background has it all.
bool isInk(QRgb pixel)
{
    return qGreen(pixel) < 128;
}
bool isSolidInk(QRgb pixel)
{
    return qGreen(pixel) < 64;
}
bool isAnyInk(QRgb pixel)
{
    return qGreen(pixel) < 250;
}

struct InkComparison {
    int plain = 0;      // ink of the plain rendering
    int thickened = 0;  // ink of the thickened one
    int stray = 0;      // solid ink of the thickened one off the plain one's
    int recoloured = 0; // ink in both, but red in one and blue in the other
};

// The thickened text is drawn over the plain one, so it covers the plain glyphs wherever it is
// drawn. What shows a misplaced thickening is solid ink that is not next to any of the plain
// glyphs' ink: a thickening reaches less than a device pixel further at these sizes.
InkComparison compareInk(const QImage& plain, const QImage& thickened)
{
    const auto nextToInk = [&plain](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (plain.valid(x + dx, y + dy) && isAnyInk(plain.pixel(x + dx, y + dy)))
                    return true;
        return false;
    };
    InkComparison c;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb p = plain.pixel(x, y);
            const QRgb t = thickened.pixel(x, y);
            c.plain += isInk(p);
            c.thickened += isInk(t);
            c.stray += isSolidInk(t) && !nextToInk(x, y);
            c.recoloured += isInk(p) && isInk(t) && (qRed(p) > qBlue(p)) != (qRed(t) > qBlue(t));
        }
    return c;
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

    // A text box draws its text itself. At any ratio but 1 its bold text is thickened over the
    // very glyphs Qt drew, wherever they are scrolled or aligned to; at 1:1, while disabled and
    // when it shows only its placeholder, it is drawn exactly as a plain QLineEdit draws it.
    void textBoxBoldAtAnyPixelRatio_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("leftMargin");
        QTest::addColumn<bool>("cursorAtEnd");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("echoMode");
        const QString shortText = QStringLiteral("限时团购五折优惠");
        const QString longText = QStringLiteral("限时团购五折优惠，数量有限，先到先得，欢迎选购团购商品");
        const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
        const int centred = int(Qt::AlignCenter);
        const int normal = int(QLineEdit::Normal);
        QTest::newRow("short") << shortText << left << 0 << false << -1 << 0 << true << normal;
        QTest::newRow("centred, after a margin") << shortText << centred << 24 << false << -1 << 0 << true << normal;
        QTest::newRow("Latin and Chinese")
            << QStringLiteral("Tikora 团购 2026") << left << 0 << false << -1 << 0 << true << normal;
        QTest::newRow("scrolled to its end, after a margin")
            << longText << left << 24 << true << -1 << 0 << true << normal;
        QTest::newRow("with a selection") << shortText << left << 0 << false << 2 << 3 << true << normal;
        QTest::newRow("scrolled, with a selection")
            << longText << left << 0 << false << int(longText.size()) - 6 << 4 << true << normal;
        QTest::newRow("disabled") << shortText << left << 0 << false << -1 << 0 << false << normal;
        QTest::newRow("password") << shortText << left << 0 << true << -1 << 0 << true << int(QLineEdit::Password);
        QTest::newRow("placeholder") << QString() << left << 0 << false << -1 << 0 << true << normal;
    }
    void textBoxBoldAtAnyPixelRatio()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(int, leftMargin);
        QFETCH(bool, cursorAtEnd);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(bool, enabled);
        QFETCH(int, echoMode);
        QWidget window;
        window.resize(400, 60);
        tikora::forms::LineEdit thickened(QString(), &window);
        QLineEdit plain(&window);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&thickened), &plain}) {
            setUpTitleBox(*edit);
            edit->setAlignment(Qt::Alignment(alignment));
            edit->setTextMargins(leftMargin, 0, 0, 0);
            edit->setText(text);
            if (cursorAtEnd)
                edit->end(false);
            else
                edit->home(false);
            if (selectionStart >= 0)
                edit->setSelection(selectionStart, selectionLength);
            edit->setEnabled(enabled);
            edit->setEchoMode(QLineEdit::EchoMode(echoMode));
            edit->setPlaceholderText(QStringLiteral("请输入标题"));
        }
        if (text.size() > 20)
            QVERIFY2(plain.fontMetrics().horizontalAdvance(text) > plain.width(), "the long text fits");
        const QImage plainImage = textArea(plain);
        const QImage thickenedImage = textArea(thickened);
        if (qApp->devicePixelRatio() == 1.0 || !enabled || text.isEmpty()) {
            QCOMPARE(thickenedImage, plainImage);
            return;
        }
        const InkComparison ink = compareInk(plainImage, thickenedImage);
        const QString figures = QStringLiteral("plain %1, thickened %2, stray %3, recoloured %4 at ratio %5")
                                    .arg(ink.plain)
                                    .arg(ink.thickened)
                                    .arg(ink.stray)
                                    .arg(ink.recoloured)
                                    .arg(qApp->devicePixelRatio());
        QVERIFY2(ink.plain > 0, "no text drawn");
        // Qt's own thickening adds next to nothing at these ratios; a bold's adds about as much
        // again as the thin strokes hold. A password's dots are solid: only their rims grow.
        const double gain = echoMode == QLineEdit::Normal ? 1.5 : 1.05;
        QVERIFY2(ink.thickened > ink.plain * gain, qPrintable(figures));
        // A device pixel off, either way, strays by a few hundredths.
        QVERIFY2(ink.stray < ink.plain / 200, qPrintable(figures));
        QVERIFY2(ink.recoloured < ink.plain / 50, qPrintable(figures));
    }

    // While an input method composes, Qt lays the composed part out with the text, where the
    // box cannot see it: the text is left as Qt draws it until the composition is committed.
    void textBoxWhileComposing()
    {
        QWidget window;
        tikora::forms::LineEdit thickened(QString(), &window);
        QLineEdit plain(&window);
        for (QLineEdit* edit : {static_cast<QLineEdit*>(&thickened), &plain}) {
            setUpTitleBox(*edit);
            edit->setText(QStringLiteral("限时团购"));
            edit->home(false);
            QInputMethodEvent composing(QStringLiteral("五折"), {});
            QApplication::sendEvent(edit, &composing);
        }
        QCOMPARE(textArea(thickened), textArea(plain));

        for (QLineEdit* edit : {static_cast<QLineEdit*>(&thickened), &plain}) {
            QInputMethodEvent committed;
            committed.setCommitString(QStringLiteral("五折"));
            QApplication::sendEvent(edit, &committed);
        }
        QCOMPARE(thickened.text(), QStringLiteral("五折限时团购"));
        if (qApp->devicePixelRatio() == 1.0) {
            QCOMPARE(textArea(thickened), textArea(plain));
            return;
        }
        const InkComparison ink = compareInk(textArea(plain), textArea(thickened));
        QVERIFY2(
            ink.thickened > ink.plain * 1.5 && ink.stray < ink.plain / 200,
            qPrintable(
                QStringLiteral("plain %1, thickened %2, stray %3").arg(ink.plain).arg(ink.thickened).arg(ink.stray)));
    }

    // The settings dialog's title box is such a text box.
    void dialogTitleBoxBold()
    {
        tikora::Form1 form;
        tikora::Form2 dialog(form);
        auto* titleBox = dialog.Controls().widget<QLineEdit>("Textbt");
        QVERIFY(titleBox);
        titleBox->setText(QStringLiteral("限时团购五折优惠"));
        QLineEdit plain(&dialog);
        plain.setFont(titleBox->font());
        plain.setPalette(titleBox->palette());
        plain.setGeometry(titleBox->geometry());
        plain.setText(titleBox->text());
        plain.setCursorPosition(titleBox->cursorPosition());
        const QImage plainImage = textArea(plain);
        const QImage titleImage = textArea(*titleBox);
        if (qApp->devicePixelRatio() == 1.0) {
            QCOMPARE(titleImage, plainImage);
            return;
        }
        const InkComparison ink = compareInk(plainImage, titleImage);
        QVERIFY2(ink.plain > 0, "no text drawn");
        QVERIFY2(ink.thickened > ink.plain * 1.5,
                 qPrintable(QStringLiteral("plain %1, thickened %2").arg(ink.plain).arg(ink.thickened)));
    }
};

QTEST_MAIN(TestBoldText)
#include "tst_bold_text.moc"
