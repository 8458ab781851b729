/*
 * Qt Test cases drive the Form2 settings dialog against a real Form1 main window. They check the
 * dialog's layout against the form2::kControls table, its tab order and key handling, and that OK
 * copies the typed title onto Form1's Labbt. The picture button's file-dialog flow is covered end
 * to end. The cases also exercise Form1's background loading: loads run on the global thread pool,
 * report through backgroundLoaded, and can be replaced, timed out or cancelled when the window
 * ends. Modal dialogs are answered through testing::onNextModal, whose callback each case
 * registers before the click that opens the dialog.
 */
#include "Application.h"
#include "Form1.h"
#include "Form2.h"
#include "Form2Description.h"
#include "ImageBox.h"
#include "Label.h"
#include "NextModal.h"
#include "PictureLoader.h"
#include "Timer.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace tikora;

namespace {

// Looks a push button up by object name in the dialog's control registry; the cases pass "Comok"
// and "Comimg".
QPushButton* button(const Form2& dialog, const char* name)
{
    return dialog.Controls().widget<QPushButton>(name);
}

// The title entry box, registered as "Textbt"; every title case reads and writes through it.
QLineEdit* titleBox(const Form2& dialog)
{
    return dialog.Controls().widget<QLineEdit>("Textbt");
}

// Types a path into the file dialog's name box and accepts, as a user would.
void choose(QFileDialog* files, const QString& path)
{
    // QVERIFY returns from this helper when the name box is not found, which marks the running
    // test failed.
    auto* name = files->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setText(path);
    // QFileDialog's accept is not public, so it is reached through QDialog; virtual dispatch still
    // runs the file dialog's own accept, which takes up the typed name.
    static_cast<QDialog*>(files)->accept();
}

// One colour over the whole 64×48 image, so sampling pixel (10, 10) shows which file ended up
// displayed.
QImage solid(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first case, on the application object created by QTEST_MAIN.
    void initTestCase() { setUpApplication(*qApp); }

    // The dialog must show the designed caption, the fixed 734×483 size and only a close button.
    // It must sit centred on the screen's available area. Each kControls entry must match its
    // widget's geometry, parent, font and colour.
    void dialogAsDesigned()
    {
        Form1 form;
        Form2 dialog(form);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QString("自定义设置"));
        QCOMPARE(dialog.size(), QSize(734, 483));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const QRect available = dialog.screen()->availableGeometry();
        // One pixel of slack, because halving an odd width or height rounds down on one side and
        // not the other.
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(dialog.frameGeometry().center().y() - available.center().y()) <= 1);

        // Combined with the by-name lookup of each spec below, an equal count means the registry
        // holds no control the table does not list.
        QCOMPARE(dialog.Controls().count(), int(std::size(form2::kControls)));
        for (const forms::ControlSpec& spec : form2::kControls) {
            QWidget* w = dialog.Controls().find(spec.name).widget;
            QVERIFY2(w, spec.name);
            QCOMPARE(w->geometry(), forms::toPixels(spec.rect));
            // A spec without a container expects a parent whose object name is empty.
            QCOMPARE(w->parentWidget()->objectName(), QString::fromUtf8(spec.container ? spec.container : ""));
            QCOMPARE(w->font().family(), QString::fromUtf8(spec.font->face));
            QCOMPARE(w->font().pointSizeF(), spec.font->points);
            // Every listed control must be bold, so the spec's font entries are expected to be
            // bold ones.
            QVERIFY(w->font().bold());
            // A spec without foreColour expects the application palette's window text. Otherwise
            // its colour goes through forms::toColour and is dereferenced, so each listed colour
            // must convert.
            const QColor expected = spec.foreColour ? *forms::toColour(*spec.foreColour)
                                                    : QApplication::palette().color(QPalette::WindowText);
            QCOMPARE(w->palette().color(QPalette::WindowText), expected);
            // QFontInfo gives the family actually resolved, so this checks what the machine
            // renders, not just what was requested.
            QCOMPARE(QFontInfo(w->font()).family(), QString("AR PL SungtiL GB"));
        }
        QCOMPARE(dialog.Controls().widget<QGroupBox>("Frame1")->title(), QString("自定义设置"));
        QCOMPARE(dialog.Controls().widget<forms::Label>("Label1")->text(), QString("输入软件上方标题—>"));
        QCOMPARE(button(dialog, "Comok")->text(), QString("确 定"));
        QVERIFY(!button(dialog, "Comok")->icon().isNull());
        QCOMPARE(button(dialog, "Comimg")->text(), QString("自定义图片"));
        QCOMPARE(titleBox(dialog)->text(), QString());
        QCOMPARE(titleBox(dialog)->palette().color(QPalette::Text), QColor(Qt::red));
        // Neither button may be default or auto-default. In a QDialog, either would let Enter in
        // the title box press it.
        for (const char* name : {"Comok", "Comimg"}) {
            QVERIFY(!button(dialog, name)->isDefault());
            QVERIFY(!button(dialog, name)->autoDefault());
        }
    }

    // Focus must start in the title box, and Tab must cycle title box, OK, picture button and back
    // to the title box.
    void tabOrderStartsInTheTitleBox()
    {
        Form1 form;
        Form2 dialog(form);
        dialog.show();
        // The focus widget is only meaningful once the window is active, so activation is forced
        // and then awaited.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), titleBox(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(dialog, "Comok"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button(dialog, "Comimg"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), titleBox(dialog));
    }

    // Rows cover mixed text, an empty title, and strings with HTML markup and entities, which must
    // reach Labbt literally rather than rendered or decoded.
    void okSetsTheTitle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("text") << "双十二大促 50% off";
        QTest::newRow("empty") << "";
        QTest::newRow("markup stays text") << "<b>粗</b><img src=\"file:///etc/passwd\"><a href=x>link</a>";
        QTest::newRow("entities stay text") << "&lt;&amp;&#x4e00;";
    }
    void okSetsTheTitle()
    {
        QFETCH(QString, typed);
        Form1 form;
        Form2 dialog(form);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Typed text or pasted: key events carry Latin-1 only.
        titleBox(dialog)->insert(typed);
        QCOMPARE(titleBox(dialog)->text(), typed);
        // OK must hide the dialog with Accepted and restyle Labbt, even when the text is empty.
        button(dialog, "Comok")->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Exact equality shows the label neither interpreted nor escaped the markup and entities.
        QCOMPARE(form.Labbt().text(), typed);
        QCOMPARE(form.Labbt().font().pointSizeF(), 50.0);
        QCOMPARE(form.Labbt().font().family(), QString("隶书"));
        QVERIFY(form.Labbt().font().bold());
        QCOMPARE(form.Labbt().palette().color(QPalette::WindowText), QColor(Qt::red));
    }

    // Return, Enter and Escape in the title box, and Escape on the dialog itself, must all leave
    // the dialog open and Labbt at its starting text.
    void enterAndEscDoNothing()
    {
        Form1 form;
        Form2 dialog(form);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(titleBox(dialog), "abc");
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(titleBox(dialog), Qt::Key(key));
            QVERIFY(dialog.isVisible());
        }
        // Sent to the dialog directly, where QDialog's own handling would otherwise reject it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        // Labbt's starting text, unchanged because OK was never pressed.
        QCOMPARE(form.Labbt().text(), QString("倒计时标题"));
    }

    // Closing discards the typed title, but a picture chosen through the picture button stays on
    // Image1: the choice is applied at once, not on OK.
    void closeBoxKeepsTheTitleButNotThePicture()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("green.png");
        QVERIFY(solid(Qt::green).save(path));
        Form1 form;
        Form2 dialog(form);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        titleBox(dialog)->insert("不会用到");
        // Registered before the click, so it answers the file dialog that the click opens and
        // picks the green file.
        testing::onNextModal<QFileDialog>([&](QFileDialog* files) { choose(files, path); });
        button(dialog, "Comimg")->click();
        // wjm already holds the path when click returns, while the pixels arrive later, hence the
        // polling compare with a 20-second limit.
        QCOMPARE(dialog.wjm, path);
        QTRY_COMPARE_WITH_TIMEOUT(form.Image1().picture().pixelColor(10, 10), QColor(Qt::green), 20000);
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(form.Labbt().text(), QString("倒计时标题"));
        // 24 pt is Labbt's untouched size here; OK would have made it 50.
        QCOMPARE(form.Labbt().font().pointSizeF(), 24.0);
        QCOMPARE(form.Image1().picture().pixelColor(10, 10), QColor(Qt::green));
    }

    // The dialog is never shown: the picture button works without it. The file dialog must offer
    // exactly one filter.
    void fileDialogOffersThePictureFilter()
    {
        Form1 form;
        Form2 dialog(form);
        QStringList filters;
        testing::onNextModal<QFileDialog>([&](QFileDialog* files) {
            filters = files->nameFilters();
            files->reject();
        });
        button(dialog, "Comimg")->click();
        QCOMPARE(filters.size(), 1);
        // Upper case too: file names are case-sensitive here.
        QCOMPARE(filters.first(),
                 QString("所有图片文件 (*.jpg *.jpeg *.bmp *.gif *.png *.JPG *.JPEG *.BMP *.GIF *.PNG)"));
    }

    // Rejecting the file dialog leaves wjm empty and clears a picture that was present at start.
    void cancellingTheFileDialogClearsTheBackground()
    {
        Form1 form;
        Form2 dialog(form);
        QVERIFY(!form.Image1().picture().isNull());
        testing::onNextModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
        button(dialog, "Comimg")->click();
        QCOMPARE(dialog.wjm, QString());
        QVERIFY(form.Image1().picture().isNull());
    }

    // Three failures: text saved as .jpg, a zero-length .gif, and a .bmp never written. The
    // content "-" means "create no file".
    void badFileIsReportedAndThePictureKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("just some text, not a picture\n");
        QTest::newRow("empty") << "empty.gif" << QByteArray();
        QTest::newRow("vanished") << "missing.bmp" << QByteArray("-");
    }
    void badFileIsReportedAndThePictureKept()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // For the "vanished" row nothing is written, so the chosen path does not exist.
        if (content != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        Form1 form;
        const QImage before = form.Image1().picture();
        Form2 dialog(form);
        QString title, text;
        QMessageBox::Icon icon{};
        // The message-box callback is registered inside the file-dialog callback, so it is pending
        // only after the file has been chosen.
        testing::onNextModal<QFileDialog>([&](QFileDialog* files) {
            testing::onNextModal<QMessageBox>([&](QMessageBox* box) {
                title = box->windowTitle();
                text = box->text();
                icon = box->icon();
                box->accept();
            });
            // The dialog does not insist on an existing file.
            choose(files, path);
        });
        button(dialog, "Comimg")->click();
        // The file is read on a worker thread; the message comes when it is done.
        QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), 20000);
        QCOMPARE(title, QString("Tikora1.0版"));
        QCOMPARE(icon, QMessageBox::Warning);
        // The message may quote the native path or just the file name; either is accepted.
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)) || text.contains(name), qPrintable(text));
        QVERIFY2(text.contains("保持不变"), qPrintable(text));
        // QImage equality compares pixel data, so the previous picture must remain exactly.
        QCOMPARE(form.Image1().picture(), before);
    }

    void chosenPictureArrivesDecodedAtScreenSize()
    {
        // Larger than the screen on both sides: decoded just large enough to cover it.
        QTemporaryDir dir;
        const QString path = dir.filePath("large.png");
        QVERIFY(QImage(QSize(4000, 3000), QImage::Format_RGB32).save(path));
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize screen = form.pictureDisplaySize();
        // The case only tests scaling when the display is smaller than 4000×3000 on both sides.
        QVERIFY(screen.width() < 4000 && screen.height() < 3000);
        QSignalSpy loaded(&form, &Form1::backgroundLoaded);
        Form2 dialog(form);
        testing::onNextModal<QFileDialog>([&](QFileDialog* files) { choose(files, path); });
        button(dialog, "Comimg")->click();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        // Argument 1 of backgroundLoaded is the error text, empty on success; argument 0 is the
        // path, as secondChoiceReplacesAPendingOne reads it.
        QCOMPARE(loaded.first().at(1).toString(), QString());
        const QSize size = form.Image1().picture().size();
        // Cover scaling: one side matches the screen and the other is at least as large. For a
        // 1920×1080 screen, the factor 1920/4000 = 0.48 gives 1920×1440, so width matches and 1440
        // ≥ 1080.
        QVERIFY2((size.width() == screen.width() && size.height() >= screen.height()) ||
                     (size.height() == screen.height() && size.width() >= screen.width()),
                 qPrintable(QStringLiteral("%1 × %2 for a screen of %3 × %4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // The 4:3 ratio must survive within rounding; for 1920×1440, 1920·3 − 1440·4 = 0.
        QVERIFY(qAbs(size.width() * 3 - size.height() * 4) < 4);
    }

    // Loading must not block the event loop. The countdown keeps ticking and the busy cursor
    // shows. Once released, the red picture appears and the override cursor is gone.
    void figuresKeepRunningWhileAPictureLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("slow.png");
        QVERIFY(solid(Qt::red).save(path));
        Form1 form;
        // A picture that takes as long as the test wants: held until released.
        auto release = std::make_shared<std::atomic<bool>>(false);
        // The flag is shared by pointer, so the loader's copy stays valid on the worker thread. It
        // waits until released or cancelled, then delegates to the real LoadPicture.
        form.setPictureLoader([release](const QString& file, QSize size, const forms::LoadControl& control) {
            while (!release->load() && !(control.cancelled && control.cancelled->load()))
                QThread::msleep(5);
            return forms::LoadPicture(file, size, control);
        });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Starts Form1's countdown so Labhm changes while the load is held.
        form.Controls().widget<QPushButton>("Comok")->click();
        auto* hundredths = form.Controls().widget<forms::Label>("Labhm");

        form.loadBackground(path);
        QVERIFY(form.isLoadingBackground());
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                 Qt::BusyCursor);
        QSet<QString> seen;
        // The comma expression records the label text at each poll; three distinct values mean it
        // changed at least twice during the load.
        QTRY_VERIFY_WITH_TIMEOUT((seen.insert(hundredths->text()), seen.size() >= 3), 20000);
        QVERIFY(form.isLoadingBackground());
        // The held load has not yet replaced the picture.
        QVERIFY(form.Image1().picture().pixelColor(10, 10) != QColor(Qt::red));

        release->store(true);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isLoadingBackground(), 20000);
        QCOMPARE(form.Image1().picture().pixelColor(10, 10), QColor(Qt::red));
        QVERIFY(!QApplication::overrideCursor());
    }

    // A second loadBackground while the first is still pending wins. Only one backgroundLoaded
    // arrives, for the second path. The first result, when it comes late, is dropped.
    void secondChoiceReplacesAPendingOne()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("first.png");
        const QString second = dir.filePath("second.png");
        QVERIFY(solid(Qt::red).save(first));
        QVERIFY(solid(Qt::blue).save(second));
        Form1 form;
        auto release = std::make_shared<std::atomic<bool>>(false);
        form.setPictureLoader([release](const QString& file, QSize size, const forms::LoadControl& control) {
            // Only the first is slow, and it does not notice being dropped.
            while (file.endsWith("first.png") && !release->load())
                QThread::msleep(5);
            return forms::LoadPicture(file, size, control);
        });
        QSignalSpy loaded(&form, &Form1::backgroundLoaded);
        form.loadBackground(first);
        form.loadBackground(second);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        QCOMPARE(loaded.first().at(0).toString(), second);
        QCOMPARE(form.Image1().picture().pixelColor(10, 10), QColor(Qt::blue));
        release->store(true);
        // Waiting on the pool lets the released first job finish, and processEvents delivers
        // anything it posted; the count staying at 1 shows the result was discarded.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(form.Image1().picture().pixelColor(10, 10), QColor(Qt::blue));
        QVERIFY(!QApplication::overrideCursor());
    }

    // The loader returns only after cancellation, with an empty LoadedPicture. A 50 ms limit must
    // produce the timeout text in both the signal and a message box, with the picture kept.
    void aPictureThatTakesTooLongIsGivenUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("never.png");
        QVERIFY(solid(Qt::red).save(path));
        Form1 form;
        const QImage before = form.Image1().picture();
        // A decoder that never reads again, so only the window's own limit can end the wait.
        form.setPictureLoader([](const QString&, QSize, const forms::LoadControl& control) {
            while (!(control.cancelled && control.cancelled->load()))
                QThread::msleep(5);
            return forms::LoadedPicture{};
        });
        form.setPictureTimeLimit(std::chrono::milliseconds(50));
        QSignalSpy loaded(&form, &Form1::backgroundLoaded);
        QString text;
        // Registered before the load starts, since the box may open as soon as the 50 ms limit
        // passes.
        testing::onNextModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->accept();
        });
        form.loadBackground(path);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        QVERIFY2(loaded.first().at(1).toString().contains("打开的时间太长"), qPrintable(loaded.first().at(1).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(text.contains("打开的时间太长"), 20000);
        QVERIFY(!form.isLoadingBackground());
        QCOMPARE(form.Image1().picture(), before);
        // The pool can only drain if the time limit set the cancelled flag, because this loader
        // would otherwise loop forever.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    }

    // Form1 is destroyed in the inner scope while its load waits. Its end must cancel the loader
    // and drain the pool, and it must not leave the busy cursor set.
    void closingWhileAPictureLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.png");
        QVERIFY(solid(Qt::red).save(path));
        std::atomic<bool> sawCancel{false};
        {
            Form1 form;
            // sawCancel is captured by reference; it outlives the pool wait below, which is what
            // keeps that capture valid.
            form.setPictureLoader([&sawCancel](const QString& file, QSize size, const forms::LoadControl& control) {
                while (!(control.cancelled && control.cancelled->load()))
                    QThread::msleep(5);
                sawCancel = true;
                return forms::LoadPicture(file, size, control);
            });
            Form2 dialog(form);
            dialog.show();
            form.loadBackground(path);
            dialog.close();
        }
        // The window's end stops the load; nothing is left running or pointing at it.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QVERIFY(sawCancel);
        QVERIFY(!QApplication::overrideCursor());
    }

    // Each click on Comgjsz must open a new modal Form2. The title typed in the first does not
    // show in the second, and no Form2 stays among Form1's children.
    void settingsButtonOpensAFreshDialogEachTime()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* settings = form.Controls().widget<QPushButton>("Comgjsz");
        QStringList seen;
        for (const QString& typed : {QString("第一次"), QString("第二次")}) {
            testing::onNextModal<Form2>([&](Form2* dialog) {
                QVERIFY(dialog->isModal());
                seen << titleBox(*dialog)->text();
                titleBox(*dialog)->insert(typed);
                dialog->close();
            });
            settings->click();
        }
        // Both openings saw an empty title box.
        QCOMPARE(seen, (QStringList{"", ""}));
        QVERIFY(form.findChildren<Form2*>().isEmpty());
    }

    void repeatedUseLeavesNothingBehind()
    {
        // Leaks themselves are caught by LeakSanitizer in the sanitizer run; here, nothing may
        // pile up among the main window's children.
        QTemporaryDir dir;
        const QString path = dir.filePath("picture.jpg");
        QVERIFY(solid(Qt::blue).save(path));
        Form1 form;
        // Baseline child count, taken before any dialog or load.
        const auto children = form.findChildren<QObject*>().size();
        for (int i = 0; i < 200; ++i) {
            // Each dialog lives on the stack for one iteration, so its destruction is part of what
            // is checked.
            Form2 dialog(form);
            dialog.show();
            titleBox(dialog)->insert(QString::number(i));
            dialog.close();
        }
        // LoadPicture is called directly and synchronously here, without the worker thread or the
        // window's loader.
        for (int i = 0; i < 50; ++i) {
            const forms::LoadedPicture loaded = forms::LoadPicture(path, form.pictureDisplaySize());
            QVERIFY(loaded.ok());
            form.Image1().setPicture(loaded.image);
            form.Image1().repaint();
        }
        // Objects released with deleteLater are only deleted once their deferred-delete events
        // run, so they are flushed before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form.findChildren<QObject*>().size(), children);
    }

    // The countdown must keep running while a modal Form2 is open. The checks run inside the
    // dialog's callback, while it is still showing.
    void countdownKeepsRunningBehindTheDialog()
    {
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Controls().widget<QPushButton>("Comok")->click();
        auto* seconds = form.Controls().widget<forms::Label>("Labmiao");
        auto* hundredths = form.Controls().widget<forms::Label>("Labhm");
        QString secondsWhileOpen, hundredthsWhileOpen;
        testing::onNextModal<Form2>([&](Form2* dialog) {
            // The real one-second timer: its first tick comes one second after Start.
            QTRY_VERIFY_WITH_TIMEOUT(seconds->text() != "00:", 5000);
            secondsWhileOpen = seconds->text();
            hundredthsWhileOpen = hundredths->text();
            dialog->close();
        });
        form.Controls().widget<QPushButton>("Comgjsz")->click();
        // A seconds reading such as "59:" ends in a colon; 59 or 58 allows one or two ticks before
        // the reading.
        QCOMPARE(secondsWhileOpen.right(1), QString(":"));
        QVERIFY(secondsWhileOpen.startsWith("59") || secondsWhileOpen.startsWith("58"));
        // A hundredths value away from "00" shows the fast counter is also moving behind the
        // dialog.
        QVERIFY(hundredthsWhileOpen != "00");
    }
};

// QTEST_MAIN creates the application and runs each private slot as a case; the .moc include is
// needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
