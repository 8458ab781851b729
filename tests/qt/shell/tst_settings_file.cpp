// The remembered settings' file through QSettings: what reading finds, what writing and
// deleting leave behind, and files that are not what they should be.

#include "IniText.h"
#include "SettingsFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tikora;
using settings::Store;
using settings::Values;
using tikora::testing::contentsOf;
using tikora::testing::writeFile;

// Lets Store::Status be a column in the data-driven reading test.
Q_DECLARE_METATYPE(Store::Status)

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void inTheUsersConfigFolder()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // The path is the user's generic config folder with "tikora/tikora.ini" under it.
        QCOMPARE(SettingsFile::defaultPath(), config + "/tikora/tikora.ini");
        QCOMPARE(SettingsFile().path(), SettingsFile::defaultPath());
    }

    // What is at the path before anything is read.
    void reading_data()
    {
        // "what" picks what to put at the path before reading: "nothing", "file", "folder", "pipe"
        // or "dangling"; "bytes" is used only for "file".
        QTest::addColumn<QString>("what");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Store::Status>("status");
        QTest::addColumn<QString>("detail");
        QTest::newRow("nothing") << "nothing" << QByteArray() << Store::Status::Absent << "";
        QTest::newRow("as written") << "file" << QByteArray("[Tikora]\nversion=1\nlength=5\n") << Store::Status::Present
                                    << "";
        // A file with no bytes is Present with no values, not Damaged.
        QTest::newRow("empty file") << "file" << QByteArray() << Store::Status::Present << "";
        QTest::newRow("damaged") << "file" << QByteArray("[Tikora]\nversion 1\n") << Store::Status::Damaged << "";
        QTest::newRow("binary") << "file" << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\r", 12) << Store::Status::Damaged
                                << "";
        // One byte past settings::kMaxIniBytes, so the size alone makes it Damaged, whatever the
        // bytes hold.
        QTest::newRow("too large") << "file" << QByteArray(int(settings::kMaxIniBytes) + 1, ';')
                                   << Store::Status::Damaged << "";
        // A folder and a pipe get the same detail text; only the dangling link gets its own.
        QTest::newRow("folder") << "folder" << QByteArray() << Store::Status::Unreadable << "这不是一个普通文件。";
        // Read as it is, it would never end.
        QTest::newRow("pipe") << "pipe" << QByteArray() << Store::Status::Unreadable << "这不是一个普通文件。";
        QTest::newRow("link to nothing") << "dangling" << QByteArray() << Store::Status::Unreadable
                                         << "这个文件是一个指向不存在的文件的链接。";
    }
    void reading()
    {
        QFETCH(QString, what);
        QFETCH(QByteArray, bytes);
        QFETCH(Store::Status, status);
        QFETCH(QString, detail);
        QTemporaryDir dir;
        // The file sits in its own subfolder, so the entry count at the end checks that folder
        // alone.
        const QString path = dir.filePath("tikora/tikora.ini");
        // The subfolder is made for every row, "nothing" too, so that row can show reading added
        // no file.
        QDir().mkpath(dir.filePath("tikora"));
        if (what == "file")
            writeFile(path, bytes);
        else if (what == "folder")
            QDir().mkpath(path);
        else if (what == "pipe")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (what == "dangling")
            QVERIFY(QFile::link(dir.filePath("gone.ini"), path));
        SettingsFile file(path);
        const Store::Contents contents = file.read();
        QCOMPARE(contents.status, status);
        QCOMPARE(QString::fromStdString(contents.detail), detail);
        // Only the row with content has values; every other status, and the empty file, must give
        // none.
        if (status == Store::Status::Present && !bytes.isEmpty())
            QCOMPARE(contents.values, (Values{{"version", "1"}, {"length", "5"}}));
        else
            QVERIFY(contents.values.empty());
        // Reading changed nothing.
        if (what == "file")
            QCOMPARE(contentsOf(path), bytes);
        // QDir::System is needed for the pipe and the dangling link to be counted; 0 for "nothing"
        // shows reading created no file, and 1 otherwise shows it made no extra one.
        QCOMPARE(QDir(dir.filePath("tikora")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(),
                 what == "nothing" ? 0 : 1);
    }

    // QSettings' own INI would decode these into pictures, regions, anything it can stream.
    void valuesStayText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tikora.ini");
        // Written unquoted as the title's value; reading must give back these exact bytes, not a
        // decoded value.
        const QByteArray hostile = "@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQImage\\0)";
        writeFile(path, "[Tikora]\nversion=1\ntitle=" + hostile + "\npicture=\"@ByteArray(x)\"\n");
        const Store::Contents contents = SettingsFile(path).read();
        QCOMPARE(contents.status, Store::Status::Present);
        QCOMPARE(QByteArray::fromStdString(contents.values.at("title")), hostile);
        // The quotes around this value are taken off, but what is inside stays text.
        QCOMPARE(contents.values.at("picture"), std::string("@ByteArray(x)"));
    }

    void writeMakesTheFolderAndReadsBack()
    {
        QTemporaryDir dir;
        // Two folder levels that do not exist yet; write must make both.
        const QString path = dir.filePath("config/tikora/tikora.ini");
        SettingsFile file(path);
        const Values values{{"version", "1"}, {"title", "第 2 场 \"秒杀\"\n"}, {"picture", "/图片/a b.jpg"}};
        // write returns std::nullopt on success and a message on failure.
        QCOMPARE(file.write(values), std::nullopt);
        // The file's bytes are exactly what settings::writeIni makes for the same values and
        // section.
        QCOMPARE(QString::fromStdString(settings::writeIni(values, settings::kSection)).toUtf8(), contentsOf(path));
        // The quotes, newline and spaces in the values survive a full write and read.
        QCOMPARE(SettingsFile(path).read().values, values);
        // Everything is replaced: a key not written again is gone.
        QCOMPARE(file.write({{"version", "1"}}), std::nullopt);
        QCOMPARE(SettingsFile(path).read().values, (Values{{"version", "1"}}));
        // No lock file is left beside the settings once writing ends.
        QVERIFY(!QFile::exists(path + ".lock"));
    }

    void writeReplacesADamagedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tikora.ini");
        writeFile(path, "garbage without equals\n[Tikora]\nversion=1\n");
        SettingsFile file(path);
        // The line without an equals sign makes the whole file Damaged.
        QCOMPARE(file.read().status, Store::Status::Damaged);
        QCOMPARE(file.write({{"version", "1"}, {"length", "3"}}), std::nullopt);
        // The damaged text is gone, and keys come out in sorted order, length before version.
        QCOMPARE(contentsOf(path), QByteArray("[Tikora]\nlength=3\nversion=1\n"));
    }

    // Somewhere nothing can be written, for root too: a file where a folder should be.
    void writeFailureIsTold()
    {
        QTemporaryDir dir;
        // A plain file named "config" stands where the folder must be made, so making the folders
        // fails whatever the permissions.
        writeFile(dir.filePath("config"), "not a folder");
        SettingsFile file(dir.filePath("config/tikora/tikora.ini"));
        const std::optional<std::string> failure = file.write({{"version", "1"}});
        QVERIFY(failure);
        // The message must contain one of these two words; it is also printed when the check
        // fails.
        QVERIFY2(QString::fromStdString(*failure).contains("权限") || QString::fromStdString(*failure).contains("出错"),
                 failure->c_str());
        // The file in the way was left untouched.
        QCOMPARE(contentsOf(dir.filePath("config")), QByteArray("not a folder"));
        // Nothing was written, so the settings read as Absent, not Damaged.
        QCOMPARE(file.read().status, Store::Status::Absent);
    }

    void eraseTakesTheEmptyFolderToo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tikora/tikora.ini");
        SettingsFile file(path);
        QCOMPARE(file.write({{"version", "1"}}), std::nullopt);
        QCOMPARE(file.erase(), std::nullopt);
        // The tikora folder left empty by the erase is removed as well.
        QVERIFY(!QFileInfo::exists(dir.filePath("tikora")));
        QCOMPARE(file.read().status, Store::Status::Absent);
        // Nothing to delete is no failure; a folder with other files in it stays.
        QCOMPARE(file.erase(), std::nullopt);
        QCOMPARE(file.write({{"version", "1"}}), std::nullopt);
        writeFile(dir.filePath("tikora/mine.txt"), "keep");
        // The settings file goes, but the folder is kept because mine.txt is still in it.
        QCOMPARE(file.erase(), std::nullopt);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(dir.filePath("tikora/mine.txt")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
