#include "Accessibility.h"
#include "Application.h"
#include "CommandButton.h"
#include "ImageBox.h"
#include "Label.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

using tikora::forms::ImageBox;
using tikora::forms::Label;

namespace {

// A window built straight on QWidget, as the main window is.
class PlainWindow : public QWidget {
    Q_OBJECT
};

// The texts a label told assistive technology of, in order.
struct Told : QObject {
    explicit Told(Label& label) : label_(label)
    {
        connect(label.findChild<tikora::forms::TextAnnouncer*>(), &tikora::forms::TextAnnouncer::announced, this,
                [this] { texts.append(label_.text()); });
    }
    Label& label_;
    QStringList texts;
};

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tikora::setUpApplication(*qApp); }

    void labelIsStaticTextNamedByItsText()
    {
        QWidget window;
        Label label(&window);
        label.setText(QStringLiteral("倒计时标题"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("倒计时标题"));
        label.setText(QStringLiteral("限时\n团购"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("限时团购"));
    }

    void pictureIsAGraphicWithADescription()
    {
        QWidget window;
        ImageBox box(&window);
        box.setAccessibleDescription(QStringLiteral("背景图片"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
        QCOMPARE(iface->role(), QAccessible::Graphic);
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("背景图片"));
        QVERIFY(iface->imageInterface());
        QCOMPARE(iface->imageInterface()->imageDescription(), QStringLiteral("背景图片"));
    }

    void fieldIsNamedByItsPrompt()
    {
        QWidget window;
        Label prompt(&window);
        prompt.setText(QStringLiteral("输入软件上方标题—>"));
        QLineEdit field(&window);
        tikora::forms::setLabelFor(prompt, field);
        // Named without the arrow, which a voice would read out.
        QCOMPARE(QAccessible::queryAccessibleInterface(&field)->text(QAccessible::Name),
                 QStringLiteral("输入软件上方标题"));
        const auto relations = QAccessible::queryAccessibleInterface(&prompt)->relations(QAccessible::Labelled);
        QCOMPARE(relations.size(), 1);
        QCOMPARE(relations.first().first->object(), &field);
    }

    void commandButtonIsAButtonThatPressesAndDescribesFromItsSource()
    {
        QWidget window;
        tikora::forms::CommandButton button(QStringLiteral("开始"), &window);
        int asked = 0;
        button.setDescriptionSource([&asked] { return QStringLiteral("第 %1 次").arg(++asked); });
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("开始"));
        // Asked at each reading: current without telling of each change.
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("第 1 次"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("第 2 次"));
        button.setAccessibleDescription(QStringLiteral("说明"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("说明"));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QVERIFY(iface->actionInterface());
        QCOMPARE(iface->actionInterface()->actionNames().first(), QAccessibleActionInterface::pressAction());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Not within the call: a dialog the click opens would hold the screen reader's call.
        QCOMPARE(clicked.size(), 0);
        QTRY_COMPARE(clicked.size(), 1);
        button.setEnabled(false);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(300);
        QCOMPARE(clicked.size(), 1);
    }

    void plainWindowIsAFrameNamedByItsCaptionDialogsStayDialogs()
    {
        PlainWindow window;
        window.setWindowTitle(QStringLiteral("Tikora软件1.0版"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->text(QAccessible::Name), window.windowTitle());
        QWidget inner(&window);
        QCOMPARE(QAccessible::queryAccessibleInterface(&inner)->role(), QAccessible::Client);
        QDialog dialog(&window);
        QCOMPARE(QAccessible::queryAccessibleInterface(&dialog)->role(), QAccessible::Dialog);
        QMainWindow main;
        QCOMPARE(QAccessible::queryAccessibleInterface(&main)->role(), QAccessible::Window);
    }

    void eachNotificationKeepsItsOwnText()
    {
        QWidget window;
        tikora::forms::Notifier notifier(window);
        window.show();
        QCOMPARE(QAccessible::queryAccessibleInterface(&notifier)->role(), QAccessible::StatusBar);
        const QStringList texts{"剩余 10 秒", "9", "8"};
        for (const QString& text : texts)
            notifier.say(text);
        QCOMPARE(notifier.lastSaid(), QStringLiteral("8"));
        // A screen reader that gets to the earlier ones late still reads what they said.
        QStringList named;
        QStringList shown;
        for (QWidget* n : notifier.findChildren<QWidget*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(n);
            QCOMPARE(iface->role(), QAccessible::Notification);
            named << iface->text(QAccessible::Name);
            if (n->isVisible())
                shown << iface->text(QAccessible::Name);
        }
        for (const QString& text : texts)
            QVERIFY2(named.contains(text), qPrintable(text));
        QCOMPARE(shown, QStringList{"8"});
        // Nothing to see or click.
        QVERIFY(notifier.size().isEmpty());
        QCOMPARE(notifier.focusPolicy(), Qt::NoFocus);
    }

    void changesAreToldAtMostOnceASecond()
    {
        QWidget window;
        Label seconds(&window);
        Told told(seconds);
        seconds.setText(QStringLiteral("59:"));
        QCOMPARE(told.texts, QStringList{"59:"});
        // Changes in quick succession: only the last is told, a second after the first.
        seconds.setText(QStringLiteral("58:"));
        seconds.setText(QStringLiteral("57:"));
        QCOMPARE(told.texts.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(told.texts.size(), 2, 5000);
        QCOMPARE(told.texts.last(), QStringLiteral("57:"));
        QTest::qWait(1200);
        QCOMPARE(told.texts.size(), 2);
    }

    void unannouncedLabelNeverTellsButReads()
    {
        QWidget window;
        Label hundredths(&window);
        Told told(hundredths);
        hundredths.setAnnounced(false);
        for (int i = 99; i > 0; --i)
            hundredths.setText(QString::number(i));
        QTest::qWait(1200);
        QVERIFY(told.texts.isEmpty());
        QCOMPARE(QAccessible::queryAccessibleInterface(&hundredths)->text(QAccessible::Name), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
