#include "Accessibility.h"
#include "Application.h"
#include "Form1.h"
#include "Form1Description.h"
#include "ImageBox.h"
#include "Label.h"
#include "NextModal.h"
#include "Timer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace tikora;

namespace {

QString textOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const forms::Label*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    return {};
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }

    void windowAsDesigned()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Tikora软件1.0版"));
        QCOMPARE(form.size(), QSize(765, 510));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(form.autoFillBackground());
        QCOMPARE(QFontInfo(form.font()).family(), QString("AR PL KaitiM GB"));
        const QRect available = form.screen()->availableGeometry();
        QVERIFY(qAbs(form.frameGeometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(form.frameGeometry().center().y() - available.center().y()) <= 1);
    }

    void controlsAsDesigned()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Controls().count(), int(std::size(form1::kControls)));
        for (const forms::ControlSpec& spec : form1::kControls) {
            const forms::Control& control = form.Controls().find(spec.name);
            QCOMPARE(control.spec, &spec);
            if (spec.kind == forms::Kind::Timer) {
                QVERIFY(control.timer);
                QVERIFY(!control.timer->isEnabled());
                continue;
            }
            QWidget* w = control.widget;
            QVERIFY2(w, spec.name);
            QCOMPARE(w->parentWidget(), &form);
            QCOMPARE(w->geometry(), forms::toPixels(spec.rect));
            QVERIFY(w->isVisible());
            QVERIFY(!w->autoFillBackground());
            if (spec.foreColour)
                QCOMPARE(w->palette().color(QPalette::WindowText), *forms::toColour(*spec.foreColour));
            if (spec.font) {
                QCOMPARE(w->font().family(), QString::fromUtf8(spec.font->face));
                QCOMPARE(w->font().bold(), spec.font->bold);
            }
            if (spec.kind == forms::Kind::Label) {
                // The program's own label, which shows text as plain text only.
                auto* label = qobject_cast<forms::Label*>(w);
                QVERIFY(label);
                // The figures centred, the title from the left; both from the top.
                const Qt::Alignment across =
                    spec.alignment == forms::Alignment::Centre ? Qt::AlignHCenter : Qt::AlignLeft;
                QCOMPARE(label->alignment(), across | Qt::AlignTop);
                QCOMPARE(label->focusPolicy(), Qt::NoFocus);
            }
        }
        // Texts after Load: the clock's starting figures replace the stored ones.
        QCOMPARE(textOf(&form.Labbt()), QString("倒计时标题"));
        QCOMPARE(textOf(form.Controls().widget<forms::Label>("Labfen")), QString("10:"));
        QCOMPARE(textOf(form.Controls().widget<forms::Label>("Labmiao")), QString("00:"));
        QCOMPARE(textOf(form.Controls().widget<forms::Label>("Labhm")), QString("00"));
        QCOMPARE(textOf(form.Controls().widget<QPushButton>("Comok")), QString("开始"));
        QCOMPARE(textOf(form.Controls().widget<QPushButton>("Comgjsz")), QString("自定义设置"));
        QVERIFY(!form.Controls().widget<QPushButton>("Comgjsz")->icon().isNull());
        QVERIFY(!form.Image1().picture().isNull());
        QCOMPARE(form.Image1().picture().size(), QSize(1024, 727));
    }

    void fontsAfterLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("resolvedFamily");
        QTest::newRow("minutes") << "Labfen" << 100.0 << "Liberation Sans";
        QTest::newRow("seconds") << "Labmiao" << 100.0 << "Liberation Sans";
        QTest::newRow("hundredths") << "Labhm" << 100.0 << "Liberation Sans";
        QTest::newRow("title, window's font") << "Labbt" << 24.0 << "AR PL KaitiM GB";
        QTest::newRow("start") << "Comok" << 15.0 << "AR PL KaitiM GB";
        QTest::newRow("settings") << "Comgjsz" << 15.0 << "AR PL KaitiM GB";
    }
    void fontsAfterLoad()
    {
        QFETCH(QString, name);
        QFETCH(double, points);
        QFETCH(QString, resolvedFamily);
        Form1 form;
        const QWidget* w = form.Controls().find(name.toUtf8().constData()).widget;
        QCOMPARE(w->font().pointSizeF(), points);
        QVERIFY(w->font().bold());
        QCOMPARE(QFontInfo(w->font()).family(), resolvedFamily);
    }

    void stackedFrontToBack()
    {
        Form1 form;
        QStringList stacking; // bottom to top
        for (QObject* child : form.children())
            if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
                stacking.prepend(w->objectName());
        QStringList designed;
        for (const auto& spec : form1::kControls)
            if (spec.kind != forms::Kind::Timer)
                designed << QString::fromUtf8(spec.name);
        // Behind them all, taking no room: what speaks to screen readers.
        designed << form.findChild<forms::Notifier*>()->objectName();
        QCOMPARE(stacking, designed);
    }

    void startHasTheFocusAndSpacePressesIt()
    {
        Form1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* start = form.Controls().widget<QPushButton>("Comok");
        QCOMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(start, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Controls().widget<QPushButton>("Comgjsz"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), start);
        QCOMPARE(form.countdown().state(), countdown::State::Idle);
        QTest::keyClick(start, Qt::Key_Space);
        QCOMPARE(form.countdown().state(), countdown::State::Running);
        QVERIFY(form.Controls().timer("Timer1")->isEnabled());
        QVERIFY(form.Controls().timer("Timer2")->isEnabled());
    }

    void screenReadersFindAFrameAndTheTimeLeftOnTheButtons()
    {
        Form1 form;
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("Tikora软件1.0版"));
        const auto description = [&form](const char* button) {
            return QAccessible::queryAccessibleInterface(form.Controls().widget<QPushButton>(button))
                ->text(QAccessible::Description);
        };
        for (const char* button : {"Comok", "Comgjsz"})
            QCOMPARE(description(button), QString("未开始，共 10 分钟"));
        auto* seconds = form.Controls().timer("Timer1");
        form.Controls().widget<QPushButton>("Comok")->click();
        QCOMPARE(description("Comok"), QString("倒计时进行中，剩余 10 分钟"));
        for (int i = 0; i < 14; ++i)
            emit seconds->timer();
        // As the figures read: 9 and 46.
        QCOMPARE(form.Controls().widget<forms::Label>("Labmiao")->text(), QString("46:"));
        for (const char* button : {"Comok", "Comgjsz"})
            QCOMPARE(description(button), QString("倒计时进行中，剩余 9 分 46 秒"));
        for (int i = 0; i < 576; ++i)
            emit seconds->timer();
        testing::onNextModal<QMessageBox>([&](QMessageBox* box) {
            QCOMPARE(description("Comok"), QString("时间到"));
            box->button(QMessageBox::Ok)->click();
        });
        emit seconds->timer();
        QCOMPARE(description("Comok"), QString("时间到"));
    }

    void announcementsReachScreenReaders()
    {
        Form1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* notifier = form.findChild<forms::Notifier*>();
        QVERIFY(notifier);
        QCOMPARE(QAccessible::queryAccessibleInterface(notifier)->role(), QAccessible::StatusBar);
        form.Controls().widget<QPushButton>("Comok")->click();
        QCOMPARE(notifier->lastSaid(), QString("倒计时开始，共 10 分钟"));
        // The shown notification says it, as a notification.
        QAccessibleInterface* shown = nullptr;
        for (auto* child : notifier->findChildren<QWidget*>())
            if (child->isVisible())
                shown = QAccessible::queryAccessibleInterface(child);
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::Notification);
        QCOMPARE(shown->text(QAccessible::Name), QString("倒计时开始，共 10 分钟"));

        auto* seconds = form.Controls().timer("Timer1");
        for (int i = 0; i < 60; ++i)
            emit seconds->timer();
        QTRY_COMPARE(notifier->lastSaid(), QString("剩余 8 分钟"));
        form.Labbt().setText(QStringLiteral("双十一 Sale"));
        QTRY_COMPARE(notifier->lastSaid(), QString("新标题：双十一 Sale"));
        // The hundredths never speak.
        auto* hundredths = form.Controls().timer("Timer2");
        for (int i = 0; i < 300; ++i)
            emit hundredths->timer();
        QTest::qWait(700);
        QCOMPARE(notifier->lastSaid(), QString("新标题：双十一 Sale"));
    }

    void timersSetUpByLoad()
    {
        Form1 form;
        QCOMPARE(form.Controls().timer("Timer1")->interval(), 1000);
        QCOMPARE(form.Controls().timer("Timer2")->interval(), 10);
        QCOMPARE(form.countdown().f, std::int16_t(9));
        QCOMPARE(form.countdown().m, std::int16_t(59));
        QCOMPARE(form.countdown().hm, std::int16_t(99));
    }

    void ticksReachTheLabels()
    {
        Form1 form;
        form.Controls().widget<QPushButton>("Comok")->click();
        emit form.Controls().timer("Timer1")->timer();
        emit form.Controls().timer("Timer2")->timer();
        QCOMPARE(form.Controls().widget<forms::Label>("Labfen")->text(), QString("9:"));
        QCOMPARE(form.Controls().widget<forms::Label>("Labmiao")->text(), QString("59:"));
        QCOMPARE(form.Controls().widget<forms::Label>("Labhm")->text(), QString("99"));
    }

    void timeUpShowsTheMessageOverZeros()
    {
        Form1 form;
        form.show();
        form.Controls().widget<QPushButton>("Comok")->click();
        auto* seconds = form.Controls().timer("Timer1");
        for (int i = 0; i < 590; ++i)
            emit seconds->timer();
        QString title, text;
        QMessageBox::Icon icon{};
        QString hundredthsWhileOpen;
        testing::onNextModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // Give the fast timer time to run if it were still enabled.
            QTest::qWait(100);
            hundredthsWhileOpen = form.Controls().widget<forms::Label>("Labhm")->text();
            box->button(QMessageBox::Ok)->click();
        });
        emit seconds->timer();
        QCOMPARE(title, QString("Tikora1.0版"));
        QCOMPARE(text, QString("团购时间到！！！"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(hundredthsWhileOpen, QString("00"));
        QCOMPARE(form.Controls().widget<forms::Label>("Labfen")->text(), QString("00 :"));
        QCOMPARE(form.Controls().widget<forms::Label>("Labmiao")->text(), QString("00 :"));
        QVERIFY(!seconds->isEnabled());
        QVERIFY(!form.Controls().timer("Timer2")->isEnabled());
        QCOMPARE(form.countdown().state(), countdown::State::Finished);
        // The zeros reach the screen, and after them nothing is left to wake the program.
        for (const char* name : {"Labfen", "Labmiao", "Labhm"}) {
            const auto* label = form.Controls().widget<forms::Label>(name);
            QTRY_COMPARE(label->shownText(), label->text());
        }
        // (A last announcement to screen readers may still be due: it goes once, then all stop.)
        const QList<QTimer*> timers = form.findChildren<QTimer*>();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); }), 10000);
    }

    void timeUpBoxIsSizedForItsWindow_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::newRow("design size") << QSize(765, 510);
        QTest::newRow("full HD") << QSize(1920, 1080);
        QTest::newRow("4K") << QSize(3840, 2160);
    }
    void timeUpBoxIsSizedForItsWindow()
    {
        QFETCH(QSize, client);
        Form1 form;
        form.resize(client);
        form.show();
        form.Controls().widget<QPushButton>("Comok")->click();
        auto* seconds = form.Controls().timer("Timer1");
        for (int i = 0; i < 590; ++i)
            emit seconds->timer();
        int textPixels = 0, iconHeight = 0, buttons = 0;
        QString title, text;
        testing::onNextModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            buttons = int(box->buttons().size());
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                textPixels = QFontInfo(label->font()).pixelSize();
            if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
                iconHeight = int(icon->pixmap().deviceIndependentSize().height());
            box->button(QMessageBox::Ok)->click();
        });
        emit seconds->timer();
        QCOMPARE(title, QString("Tikora1.0版"));
        QCOMPARE(text, QString("团购时间到！！！"));
        QCOMPARE(buttons, 1);
        // Legible across a room when the clock fills a screen: a 24th of the window's height.
        QVERIFY2(
            textPixels >= client.height() / 24 && textPixels <= client.height() / 12,
            qPrintable(QStringLiteral("text of %1 px in a window %2 px high").arg(textPixels).arg(client.height())));
        QVERIFY2(iconHeight >= textPixels, qPrintable(QStringLiteral("icon %1 px high").arg(iconHeight)));
    }

    void resizeKeepsEveryControlInProportion_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::newRow("design size") << QSize(765, 510);
        QTest::newRow("twice") << QSize(1530, 1020);
        QTest::newRow("full HD") << QSize(1920, 1080);
        QTest::newRow("half") << QSize(382, 255);
        QTest::newRow("very narrow") << QSize(60, 510);
    }
    void resizeKeepsEveryControlInProportion()
    {
        QFETCH(QSize, client);
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(client);
        QTRY_COMPARE(form.size(), client);
        const double sx = client.width() / 765.0, sy = client.height() / 510.0;
        for (const forms::Control& control : form.Controls()) {
            if (!control.widget)
                continue;
            const QRect designed = forms::toPixels(control.spec->rect);
            const QRect actual = control.widget->geometry();
            // Each edge within a pixel of the exact scaled value.
            QVERIFY2(qAbs(actual.x() - designed.x() * sx) <= 1 && qAbs(actual.y() - designed.y() * sy) <= 1 &&
                         qAbs(actual.width() - designed.width() * sx) <= 1 &&
                         qAbs(actual.height() - designed.height() * sy) <= 1,
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                    .arg(control.spec->name)
                                    .arg(actual.x())
                                    .arg(actual.y())
                                    .arg(actual.width())
                                    .arg(actual.height())));
        }
        // Fonts keep their sizes.
        QCOMPARE(form.Controls().widget<forms::Label>("Labfen")->font().pointSizeF(), 100.0);
        form.resize(765, 510);
        QTRY_COMPARE(form.Controls().widget<QPushButton>("Comok")->geometry(), QRect(648, 440, 121, 33));
    }

    void f11TogglesFullScreenAndEscLeavesIt()
    {
        Form1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QRect normal = form.geometry();
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Escape);
        QVERIFY(!form.isFullScreen());
        QTest::keyClick(focused, Qt::Key_F11);
        QVERIFY(form.isFullScreen());
        QTRY_COMPARE(form.geometry(), form.screen()->geometry());
        // The layout fills the screen by the same fractions.
        const QRect start = form.Controls().widget<QPushButton>("Comok")->geometry();
        QVERIFY(qAbs(start.x() + start.width() - form.width() * (9720.0 + 1815.0) / 11475.0) <= 1);
        QVERIFY(qAbs(start.y() + start.height() - form.height() * (6600.0 + 495.0) / 7650.0) <= 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!form.isFullScreen());
        QTRY_COMPARE(form.geometry(), normal);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
        QVERIFY(form.isFullScreen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
        QVERIFY(!form.isFullScreen());
        QCOMPARE(form.countdown().state(), countdown::State::Idle);
    }

    void leavingFullScreenRestoresTheStateBefore_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void leavingFullScreenRestoresTheStateBefore()
    {
        QFETCH(bool, maximised);
        Form1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QRect normal = form.geometry();
        if (maximised) {
            form.showMaximized();
            QTRY_VERIFY(form.isMaximized());
            QTRY_VERIFY(form.geometry() != normal);
        }
        const QRect before = form.geometry();
        const Qt::WindowStates state = form.windowState() & ~Qt::WindowActive;

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
        QTRY_COMPARE(form.geometry(), form.screen()->geometry());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(form.windowState() & ~Qt::WindowActive, state);
        QTRY_COMPARE(form.geometry(), before);
        // And un-maximising still goes back to the size and place it had before (the place to a
        // device pixel: at a fractional scale a logical position may not round-trip exactly).
        form.showNormal();
        QTRY_COMPARE(form.size(), QSize(765, 510));
        QTRY_VERIFY2((form.geometry().topLeft() - normal.topLeft()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("at %1, %2, was %3, %4")
                                    .arg(form.geometry().x())
                                    .arg(form.geometry().y())
                                    .arg(normal.x())
                                    .arg(normal.y())));
    }

    void focusShowsOnBothButtonsAtAnySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("designed") << QSize(765, 510);
        QTest::newRow("small") << QSize(320, 213);
        QTest::newRow("full HD") << QSize(1920, 1080);
    }
    void focusShowsOnBothButtonsAtAnySize()
    {
        QFETCH(QSize, size);
        Form1 form;
        form.resize(size);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto* start = form.Controls().widget<QPushButton>("Comok");
        auto* settings = form.Controls().widget<QPushButton>("Comgjsz");
        const QRect startPlace = start->geometry();
        const QRect settingsPlace = settings->geometry();
        for (QPushButton* button : {start, settings}) {
            QPushButton* other = button == start ? settings : start;
            other->setFocus();
            QTRY_VERIFY(other->hasFocus());
            const QRect shown = button->geometry() & form.rect();
            const QImage without = form.grab(shown).toImage();
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
            const QImage with = form.grab(shown).toImage();
            // Plainly changed pixels, around the button's shown part: a frame, not a tint.
            int changed = 0;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x) {
                    const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                    changed += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 150;
                }
            const qreal ratio = with.devicePixelRatio();
            const int perimeter = int(2 * (shown.width() + shown.height()) * ratio);
            QVERIFY2(changed > perimeter,
                     qPrintable(QStringLiteral("%1: %2 pixels changed, around a shown part of %3x%4")
                                    .arg(button->objectName())
                                    .arg(changed)
                                    .arg(shown.width())
                                    .arg(shown.height())));
        }
        // Where the layout put them.
        QCOMPARE(start->geometry(), startPlace);
        QCOMPARE(settings->geometry(), settingsPlace);
    }

    void layoutRecordedOnceAtLoad()
    {
        Form1 form;
        const auto before = form.layoutRatios();
        QCOMPARE(before.size(), size_t(form.Controls().count()));
        form.Labbt().setFont(QFont("隶书", 50));
        form.Image1().setPicture(QImage(10, 10, QImage::Format_RGB32));
        form.resize(1000, 700);
        const auto after = form.layoutRatios();
        for (size_t i = 0; i < before.size(); ++i)
            QCOMPARE(after[i].widthRatio, before[i].widthRatio);
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
