#include "Application.h"
#include "Dialogs.h"
#include "Form1.h"
#include "Form2Description.h"
#include "Identity.h"

#include "NextModal.h"
#include <QApplication>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tikora;

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Whatever the user's own locale, the program speaks Chinese.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setUpApplication(*qApp);
    }

    void identity()
    {
        QCOMPARE(QApplication::applicationName(), QString("Tikora软件"));
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().territory(), QLocale::China);
        QCOMPARE(forms::toQString(kApplicationTitle), QString("Tikora1.0版"));
        QCOMPARE(Form1().windowTitle(), QString("Tikora软件1.0版"));
    }

    void windowTitlesGetNothingAppended()
    {
        // Qt appends the display name to every window title once one is set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QApplication::applicationName());
        QVERIFY(!QGuiApplication::applicationDisplayName().contains("1.0版"));
    }

    void icon()
    {
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (int size : {16, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        Form1 form;
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.windowIcon().availableSizes(), sizes);
    }

    void messageBoxSpeaksChinese()
    {
        QString okText, title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            okText = box->button(QMessageBox::Ok)->text();
            box->accept();
        });
        forms::showInformation(nullptr, forms::toQString(kApplicationTitle), QStringLiteral("团购时间到！！！"));
        QCOMPARE(title, QString("Tikora1.0版"));
        QCOMPARE(okText.remove('&'), QString("确定"));
    }

    void fileDialogSpeaksChinese()
    {
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            for (const auto* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            for (const auto* button : dialog->findChildren<QPushButton*>())
                texts << button->text();
            dialog->reject();
        });
        forms::choosePictureFile(nullptr, form2::kPictureFiles);
        const QString all = texts.join('|');
        for (const char* english : {"Look in", "File name", "Cancel", "Open", "Files of type"})
            QVERIFY2(!all.contains(english), qPrintable(all));
        QVERIFY2(all.contains("取消"), qPrintable(all));
        QVERIFY2(all.contains("文件名"), qPrintable(all));
    }

    void fileListSpeaksChineseUnderAnyLocale()
    {
        // The tests run under the C locale: sizes, kinds and dates must not come out in English.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        QFile picture(folder.filePath(QStringLiteral("a.jpg")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray(3000, 'x'));
        picture.close();

        QStringList shown;
        testing::onNextModal<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(folder.path());
            auto* view = dialog->findChild<QTreeView*>();
            QVERIFY(view);
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 4; ++column)
                    shown << view->model()->index(row, column, view->rootIndex()).data().toString();
            dialog->reject();
        });
        forms::choosePictureFile(nullptr, form2::kPictureFiles);
        const QString all = shown.join('|');
        QVERIFY2(all.contains(QStringLiteral("文件夹")), qPrintable(all));
        // Only the file names, a size's unit (kB, as Chinese writes it too) and the MIME kind (JPEG)
        // may hold Latin letters.
        QString rest = all;
        for (const char* allowed : {"sub", "a.jpg", "kB", "JPEG"})
            rest.remove(QLatin1String(allowed));
        QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(all));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
