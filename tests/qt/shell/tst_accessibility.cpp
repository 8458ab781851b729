#include "Accessibility.h"
#include "Application.h"
#include "ImageBox.h"
#include "Label.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

using tikora::forms::ImageBox;
using tikora::forms::Label;

namespace {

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
        QCOMPARE(QAccessible::queryAccessibleInterface(&field)->text(QAccessible::Name), prompt.text());
        const auto relations = QAccessible::queryAccessibleInterface(&prompt)->relations(QAccessible::Labelled);
        QCOMPARE(relations.size(), 1);
        QCOMPARE(relations.first().first->object(), &field);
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
