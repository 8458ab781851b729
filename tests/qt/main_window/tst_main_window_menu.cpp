// The main window's menu: built from its description, each item's shortcut working with the menu
// closed, the restart question, the custom length, always on top, the pause shown, and settings
// remembered across two windows.

#include "Application.h"
#include "Form1.h"
#include "Form1Description.h"
#include "ImageBox.h"
#include "Label.h"
#include "MainMenu.h"
#include "MainWindowMenu.h"
#include "SettingsFile.h"
#include "TestFiles.h"
#include "Timer.h"

#include <QAccessible>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace tikora;
using countdown::State;
using main_menu::Command;
using main_menu::ItemKind;
using main_menu::MenuItem;
using tikora::testing::contentsOf;
using tikora::testing::writeFile;

Q_DECLARE_METATYPE(State)

namespace {

// Answers each modal window that opens while it lives, in turn, with the next of `answers`;
// the ones beyond them are closed. Nothing is left waiting when the test ends.
class Modals {
public:
    using Answer = std::function<void(QWidget*)>;
    explicit Modals(QList<Answer> answers = {}) : answers_(std::move(answers))
    {
        poll_ = new QTimer(qApp);
        QObject::connect(poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_)
                return;
            last_ = modal;
            seen.append(modal->windowTitle());
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                texts.append(box->text());
            else if (auto* input = qobject_cast<QInputDialog*>(modal))
                texts.append(input->textValue());
            const int index = int(seen.size()) - 1;
            if (index < answers_.size())
                answers_[index](modal);
            else
                modal->close();
        });
        poll_->start(10);
    }
    ~Modals() { delete poll_; }
    Modals(const Modals&) = delete;
    Modals& operator=(const Modals&) = delete;

    QStringList seen;  // window titles
    QStringList texts; // a box's text, a dialog's field as it opened

private:
    QList<Answer> answers_;
    QTimer* poll_ = nullptr;
    QPointer<QWidget> last_;
};

Modals::Answer press(QMessageBox::StandardButton which)
{
    return [which](QWidget* modal) { static_cast<QMessageBox*>(modal)->button(which)->click(); };
}

Modals::Answer type(const QString& text)
{
    return [text](QWidget* modal) {
        auto* dialog = static_cast<QInputDialog*>(modal);
        dialog->setTextValue(text);
        dialog->accept();
    };
}

const Modals::Answer cancel = [](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); };

std::vector<const MenuItem*> commandItems(std::span<const MenuItem> items = main_menu::kItems)
{
    std::vector<const MenuItem*> found;
    for (const MenuItem& item : items) {
        if (item.kind == ItemKind::Command)
            found.push_back(&item);
        const auto inner = commandItems(item.submenu);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}

const MenuItem& itemFor(Command command, int minutes = 0)
{
    for (const MenuItem* item : commandItems())
        if (item->command == command && item->minutes == minutes)
            return *item;
    throw std::logic_error("no such item");
}

QAction* actionFor(const Form1& form, Command command, int minutes = 0)
{
    return form.menu().action(itemFor(command, minutes).id);
}

QKeySequence keysOf(const MenuItem& item)
{
    return QKeySequence(QString::fromStdString(main_menu::shortcutText(item.shortcut)), QKeySequence::PortableText);
}

// Presses the item's shortcut in the active window, as a user would with the menu closed.
void pressShortcut(Form1& form, const MenuItem& item)
{
    const QKeyCombination keys = keysOf(item)[0];
    QTest::keyClick(&form, keys.key(), keys.keyboardModifiers());
}

QString figures(const Form1& form)
{
    return form.Controls().widget<forms::Label>("Labfen")->text() + " " +
           form.Controls().widget<forms::Label>("Labmiao")->text() + " " +
           form.Controls().widget<forms::Label>("Labhm")->text();
}

void activate(Form1& form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Start, then a few seconds and hundredths; a pause or a whole count on request.
void reach(Form1& form, State state)
{
    if (state == State::Idle)
        return;
    form.Controls().widget<QPushButton>("Comok")->click();
    for (int i = 0; i < 3; ++i)
        emit form.Controls().timer("Timer1")->timer();
    emit form.Controls().timer("Timer2")->timer();
    if (state == State::Paused)
        actionFor(form, Command::PauseContinue)->trigger();
    if (state == State::Finished) {
        Modals timeUp;
        while (form.countdown().state() == State::Running)
            emit form.Controls().timer("Timer1")->timer();
        // The time-up box had the focus.
        activate(form);
    }
    QCOMPARE(form.countdown().state(), state);
}

} // namespace

class TestMainWindowMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpApplication(*qApp); }

    void builtFromTheDescription()
    {
        Form1 form;
        const std::function<void(QMenu*, std::span<const MenuItem>)> compare = [&](QMenu* menu,
                                                                                   std::span<const MenuItem> items) {
            const QList<QAction*> actions = menu->actions();
            QCOMPARE(actions.size(), qsizetype(items.size()));
            for (size_t i = 0; i < items.size(); ++i) {
                const MenuItem& item = items[i];
                QAction* action = actions[qsizetype(i)];
                QCOMPARE(action->isSeparator(), item.kind == ItemKind::Separator);
                if (item.kind == ItemKind::Separator)
                    continue;
                QCOMPARE(action->text(), QString::fromUtf8(item.text));
                if (item.kind == ItemKind::Submenu) {
                    QVERIFY(action->menu());
                    compare(action->menu(), item.submenu);
                    continue;
                }
                QCOMPARE(action, form.menu().action(item.id));
                QCOMPARE(action->shortcut(), keysOf(item));
                QCOMPARE(action->isCheckable(), item.checkable);
                // Also an action of the window: its shortcut works with the menu closed.
                QVERIFY(form.actions().contains(action));
            }
        };
        compare(form.menu().menu(), main_menu::kItems);
        // As the window opens: the design's ten minutes, nothing else on.
        QVERIFY(actionFor(form, Command::Length, 10)->isChecked());
        QVERIFY(!actionFor(form, Command::PauseContinue)->isEnabled());
        QVERIFY(!actionFor(form, Command::AlwaysOnTop)->isChecked());
        // With nowhere to remember to, remembering cannot be turned on.
        QVERIFY(!actionFor(form, Command::Remember)->isEnabled());
    }

    // While it is open, the menu is found from the application, as a screen reader walks the
    // tree; Qt lists windows only. A submenu stays under its item.
    void openMenuIsListedUnderTheApplication()
    {
        Form1 form;
        activate(form);
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(app);
        const int windows = app->childCount();
        QMenu* menu = form.menu().menu();
        menu->popup(form.mapToGlobal(QPoint(100, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(app->childCount(), windows + 1);
        QAccessibleInterface* listed = app->child(windows);
        QVERIFY(listed);
        QCOMPARE(listed->object(), menu);
        QCOMPARE(listed->role(), QAccessible::PopupMenu);
        QCOMPARE(listed->parent()->object(), qApp);
        QCOMPARE(app->indexOfChild(listed), windows);
        QAccessibleInterface* onTop =
            listed->child(int(menu->actions().indexOf(actionFor(form, Command::AlwaysOnTop))));
        QCOMPARE(onTop->text(QAccessible::Name), QStringLiteral("窗口置顶"));
        QCOMPARE(onTop->role(), QAccessible::MenuItem);
        QVERIFY(!onTop->state().checked);

        auto* lengths = qobject_cast<QMenu*>(actionFor(form, Command::Length, 10)->parent());
        QVERIFY(lengths);
        lengths->popup(form.mapToGlobal(QPoint(200, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(lengths));
        QCOMPARE(app->childCount(), windows + 1);
        menu->hide();
        lengths->hide();
        QCOMPARE(app->childCount(), windows);
        QCOMPARE(app->child(windows), nullptr);
    }

    // Every item's shortcut reaches its item, and that alone: none is taken twice.
    void everyShortcutWorksWithTheMenuClosed()
    {
        QTemporaryDir dir;
        SettingsFile file(dir.filePath("tikora.ini"));
        Form1 form;
        form.rememberWith(file);
        activate(form);
        form.Controls().widget<QPushButton>("Comok")->click();
        QList<int> triggered;
        connect(&form.menu(), &MainWindowMenu::triggered, this,
                [&](const MenuItem& item) { triggered.append(item.id); });
        for (const MenuItem* item : commandItems()) {
            Modals close;
            triggered.clear();
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            pressShortcut(form, *item);
            QCOMPARE(triggered, QList<int>{item->id});
        }
    }

    void showsThePauseInTheTitleAndTellsScreenReaders()
    {
        Form1 form;
        activate(form);
        const QString caption = QStringLiteral("Tikora软件1.0版");
        const MenuItem& pause = itemFor(Command::PauseContinue);
        form.Controls().widget<QPushButton>("Comok")->click();
        emit form.Controls().timer("Timer1")->timer();
        QSignalSpy renamed(&form, &QWidget::windowTitleChanged);
        pressShortcut(form, pause);
        QCOMPARE(form.countdown().state(), State::Paused);
        QCOMPARE(form.windowTitle(), caption + "（已暂停）");
        // Once: screen readers hear each new name (through AT-SPI in the end-to-end test).
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(form.menu().action(pause.id)->text(), QStringLiteral("继续"));
        QVERIFY(!form.Controls().timer("Timer1")->isEnabled());
        QVERIFY(!form.Controls().timer("Timer2")->isEnabled());
        // Paused, not stopped: they go on with the time that was left to their next ticks.
        QVERIFY(form.Controls().timer("Timer1")->isPaused());
        QVERIFY(form.Controls().timer("Timer2")->isPaused());
        QCOMPARE(figures(form), QStringLiteral("9: 59: 00"));
        // Seen with no title bar too: Start reads 继续.
        QCOMPARE(form.Controls().widget<QPushButton>("Comok")->text(), QStringLiteral("继续"));
        // Start goes on from the pause, as 继续 does.
        form.Controls().widget<QPushButton>("Comok")->click();
        QCOMPARE(form.countdown().state(), State::Running);
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(form.Controls().widget<QPushButton>("Comok")->text(), QStringLiteral("开始"));
        QCOMPARE(form.menu().action(pause.id)->text(), QStringLiteral("暂停"));
        emit form.Controls().timer("Timer1")->timer();
        QCOMPARE(figures(form), QStringLiteral("9: 58: 00"));
        pressShortcut(form, pause);
        pressShortcut(form, pause);
        QCOMPARE(form.countdown().state(), State::Running);
        QCOMPARE(form.windowTitle(), caption);
    }

    // Restart asks first while a count is under way, and not otherwise.
    void restartAsksOnlyWhileCounting_data()
    {
        QTest::addColumn<State>("from");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("idle") << State::Idle << false << false << true;
        QTest::newRow("running, no") << State::Running << false << true << false;
        QTest::newRow("running, yes") << State::Running << true << true << true;
        QTest::newRow("paused, no") << State::Paused << false << true << false;
        QTest::newRow("paused, yes") << State::Paused << true << true << true;
        QTest::newRow("after time-up") << State::Finished << false << false << true;
    }
    void restartAsksOnlyWhileCounting()
    {
        QFETCH(State, from);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(bool, restarted);
        Form1 form;
        activate(form);
        reach(form, from);
        const QString before = figures(form);
        QString defaultButton;
        Modals answer({[&](QWidget* modal) {
            auto* box = static_cast<QMessageBox*>(modal);
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->buttons(),
                     QList<QAbstractButton*>({box->button(QMessageBox::Yes), box->button(QMessageBox::No)}));
            defaultButton = box->defaultButton()->text();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }});
        pressShortcut(form, itemFor(Command::Restart));
        QCOMPARE(answer.seen.size(), qsizetype(asked));
        if (asked) {
            QCOMPARE(answer.seen[0], QStringLiteral("Tikora1.0版"));
            QCOMPARE(answer.texts[0], QString::fromUtf8(main_menu::kRestartQuestion.data(),
                                                        qsizetype(main_menu::kRestartQuestion.size())));
            // A stray Enter keeps the count.
            QCOMPARE(defaultButton, QMessageBox(QMessageBox::Question, "", "", QMessageBox::No).buttons()[0]->text());
        }
        if (restarted) {
            QCOMPARE(form.countdown().state(), State::Idle);
            QCOMPARE(figures(form), QStringLiteral("10: 00: 00"));
            QVERIFY(!form.Controls().timer("Timer1")->isEnabled());
            QVERIFY(!form.Controls().timer("Timer2")->isEnabled());
            QCOMPARE(form.windowTitle(), QStringLiteral("Tikora软件1.0版"));
        } else {
            QCOMPARE(form.countdown().state(), from);
            QCOMPARE(form.Controls().timer("Timer1")->isEnabled(), from == State::Running);
            // The count went on behind the question, its hundredths at least.
            if (from == State::Paused)
                QCOMPARE(figures(form), before);
            else
                QVERIFY(figures(form).startsWith("9: 57:"));
        }
    }

    void customLength_data()
    {
        QTest::addColumn<QStringList>("typed"); // "" cancels
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("refusals");
        QTest::newRow("25") << QStringList{"25"} << 25 << 0;
        QTest::newRow("full-width digits") << QStringList{"１５"} << 15 << 0;
        QTest::newRow("a listed length") << QStringList{"30"} << 30 << 0;
        QTest::newRow("cancelled") << QStringList{""} << 10 << 0;
        QTest::newRow("0, then cancelled") << QStringList{"0", ""} << 10 << 1;
        QTest::newRow("100, then 99") << QStringList{"100", "99"} << 99 << 1;
        QTest::newRow("words, a fraction, then 7") << QStringList{"十分钟", "7.5", "7"} << 7 << 2;
    }
    void customLength()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, minutes);
        QFETCH(int, refusals);
        Form1 form;
        activate(form);
        QList<Modals::Answer> answers;
        for (const QString& text : typed) {
            answers.append(text.isEmpty() ? cancel : type(text));
            if (!text.isEmpty() && !main_menu::parseMinutes(text.toStdString()))
                answers.append(press(QMessageBox::Ok));
        }
        Modals dialogs(answers);
        pressShortcut(form, itemFor(Command::CustomLength));
        QCOMPARE(dialogs.seen.size(), typed.size() + refusals);
        QCOMPARE(dialogs.seen[0], QStringLiteral("自定义倒计时时长"));
        // Opens with the length as it is, and again with what was refused, to put right.
        QCOMPARE(dialogs.texts[0], QStringLiteral("10"));
        if (refusals > 0) {
            QCOMPARE(dialogs.texts[1], QString::fromStdString(main_menu::lengthRefusal(10)));
            QCOMPARE(dialogs.texts[2], typed[0]);
        }
        QCOMPARE(form.countdown().length(), minutes);
        QCOMPARE(figures(form), QString::number(minutes) + ": 00: 00");
        QCOMPARE(actionFor(form, Command::CustomLength)->isChecked(), !main_menu::isListedLength(minutes));
        QCOMPARE(actionFor(form, Command::Length, 10)->isChecked(), minutes == 10);
    }

    void newLengthWaitsForTheNextCount()
    {
        Form1 form;
        activate(form);
        reach(form, State::Running);
        const QString counting = figures(form);
        pressShortcut(form, itemFor(Command::Length, 5));
        QCOMPARE(figures(form), counting);
        QCOMPARE(form.countdown().state(), State::Running);
        QVERIFY(actionFor(form, Command::Length, 5)->isChecked());
        Modals yes({press(QMessageBox::Yes)});
        pressShortcut(form, itemFor(Command::Restart));
        QCOMPARE(figures(form), QStringLiteral("5: 00: 00"));
        form.Controls().widget<QPushButton>("Comok")->click();
        emit form.Controls().timer("Timer1")->timer();
        QCOMPARE(figures(form), QStringLiteral("4: 59: 00"));
    }

    // The window stays shown where it was, through full screen and back.
    void alwaysOnTop()
    {
        Form1 form;
        activate(form);
        const QRect place = form.geometry();
        const MenuItem& onTop = itemFor(Command::AlwaysOnTop);
        pressShortcut(form, onTop);
        QVERIFY(form.isAlwaysOnTop());
        QVERIFY(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form.isVisible());
        QCOMPARE(form.geometry(), place);
        QVERIFY(actionFor(form, Command::AlwaysOnTop)->isChecked());
        pressShortcut(form, itemFor(Command::FullScreen));
        QTRY_COMPARE(form.geometry(), form.screen()->geometry());
        QVERIFY(actionFor(form, Command::FullScreen)->isChecked());
        QTest::keyClick(&form, Qt::Key_Escape);
        QTRY_COMPARE(form.geometry(), place);
        QVERIFY(form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!actionFor(form, Command::FullScreen)->isChecked());
        pressShortcut(form, onTop);
        QVERIFY(!form.isAlwaysOnTop());
        QVERIFY(!form.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form.isVisible());
    }

    void aboutNamesTheProgramItsVersionAndLicence()
    {
        Form1 form;
        activate(form);
        QString details;
        Modals about({[&](QWidget* modal) {
            details = static_cast<QMessageBox*>(modal)->detailedText();
            modal->close();
        }});
        pressShortcut(form, itemFor(Command::About));
        QCOMPARE(about.seen, QStringList{"关于 Tikora软件"});
        QVERIFY(about.texts[0].contains("Tikora软件"));
        QVERIFY(about.texts[0].contains("版本 1.0.0.31"));
        QVERIFY(about.texts[0].contains("MIT 许可证"));
        QVERIFY(details.startsWith("MIT License"));
    }

    // Off, as designed: nothing is written, whatever changes.
    void nothingWrittenWhileRememberingIsOff()
    {
        QTemporaryDir dir;
        SettingsFile file(dir.filePath("tikora/tikora.ini"));
        Form1 form;
        form.rememberWith(file);
        activate(form);
        QVERIFY(!actionFor(form, Command::Remember)->isChecked());
        form.setTitle(QStringLiteral("第一场"));
        pressShortcut(form, itemFor(Command::Length, 5));
        pressShortcut(form, itemFor(Command::AlwaysOnTop));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void rememberedAcrossTwoWindows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tikora/tikora.ini");
        const QString picture = dir.filePath("海报.png");
        QImage poster(80, 60, QImage::Format_RGB32);
        poster.fill(QColor(200, 40, 160));
        QVERIFY(poster.save(picture));
        {
            SettingsFile file(path);
            Form1 form;
            form.rememberWith(file);
            activate(form);
            pressShortcut(form, itemFor(Command::Remember));
            QVERIFY(actionFor(form, Command::Remember)->isChecked());
            QVERIFY(QFile::exists(path));
            form.setTitle(QStringLiteral("第二场 \"秒杀\""));
            pressShortcut(form, itemFor(Command::Length, 5));
            pressShortcut(form, itemFor(Command::AlwaysOnTop));
            QSignalSpy loaded(&form, &Form1::backgroundLoaded);
            form.loadBackground(picture);
            QTRY_COMPARE(loaded.size(), 1);
        }
        const settings::Interpreted kept = settings::interpret(SettingsFile(path).read().values);
        QCOMPARE(kept.values, (settings::Remembered{"第二场 \"秒杀\"", picture.toStdString(), 5, true}));

        SettingsFile file(path);
        Form1 form;
        QSignalSpy loaded(&form, &Form1::backgroundLoaded);
        Modals none;
        form.rememberWith(file);
        activate(form);
        QCOMPARE(form.Labbt().text(), QStringLiteral("第二场 \"秒杀\""));
        QCOMPARE(form.Labbt().font().pointSizeF(), 50.0);
        QCOMPARE(figures(form), QStringLiteral("5: 00: 00"));
        QVERIFY(form.isAlwaysOnTop());
        QVERIFY(actionFor(form, Command::Remember)->isChecked());
        QVERIFY(actionFor(form, Command::Length, 5)->isChecked());
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(form.Image1().picture().pixelColor(0, 0), QColor(200, 40, 160));
        QVERIFY(none.seen.isEmpty());
        // Turning it off deletes what was kept, folder and all.
        pressShortcut(form, itemFor(Command::Remember));
        QVERIFY(!QFileInfo::exists(dir.filePath("tikora")));
    }

    // A damaged file: told once, the design's values, the file as it was until a change.
    void damagedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tikora.ini");
        const QByteArray damaged("[Tikora]\nversion=1\ntitle=\"unterminated\nlength=5\n");
        writeFile(path, damaged);
        SettingsFile file(path);
        Form1 form;
        Modals told;
        form.rememberWith(file);
        form.show();
        QTRY_COMPARE(told.seen.size(), 1);
        activate(form);
        QCOMPARE(told.seen[0], QStringLiteral("Tikora1.0版"));
        QVERIFY2(told.texts[0].contains("已损坏") && told.texts[0].contains(path), qPrintable(told.texts[0]));
        QCOMPARE(figures(form), QStringLiteral("10: 00: 00"));
        QCOMPARE(form.Labbt().text(), QStringLiteral("倒计时标题"));
        QVERIFY(actionFor(form, Command::Remember)->isChecked());
        QCOMPARE(contentsOf(path), damaged);
        pressShortcut(form, itemFor(Command::Length, 3));
        QCOMPARE(contentsOf(path), QByteArray("[Tikora]\nlength=3\ntopmost=false\nversion=1\n"));
        QCOMPARE(told.seen.size(), 1);
    }

    // A remembered picture that has gone: the built-in one, a message naming the file, and the
    // path still kept when something else changes.
    void rememberedPictureGone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tikora.ini");
        const QString gone = dir.filePath("已删除.jpg");
        writeFile(path, "[Tikora]\nversion=1\npicture=\"" + gone.toUtf8() + "\"\n");
        SettingsFile file(path);
        Form1 form;
        QSignalSpy loaded(&form, &Form1::backgroundLoaded);
        Modals told;
        form.rememberWith(file);
        form.show();
        QTRY_COMPARE(told.seen.size(), 1);
        QVERIFY2(told.texts[0].contains(gone) && told.texts[0].contains("内置"), qPrintable(told.texts[0]));
        QCOMPARE(form.Image1().picture().size(), QSize(1024, 727));
        form.setTitle(QStringLiteral("新标题"));
        QCOMPARE(settings::interpret(SettingsFile(path).read().values).values.picture, gone.toStdString());
    }

    // Saving fails: remembering stays off, the user is told, the count goes on.
    void savingFails()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("config"), "a file where the folder would be");
        SettingsFile file(dir.filePath("config/tikora/tikora.ini"));
        Form1 form;
        form.rememberWith(file);
        activate(form);
        form.Controls().widget<QPushButton>("Comok")->click();
        Modals told;
        pressShortcut(form, itemFor(Command::Remember));
        QCOMPARE(told.seen.size(), 1);
        QVERIFY2(told.texts[0].contains("无法保存设置"), qPrintable(told.texts[0]));
        QVERIFY(!actionFor(form, Command::Remember)->isChecked());
        QCOMPARE(form.countdown().state(), State::Running);
        QVERIFY(form.Controls().timer("Timer1")->isEnabled());
    }
};

QTEST_MAIN(TestMainWindowMenu)
#include "tst_main_window_menu.moc"
