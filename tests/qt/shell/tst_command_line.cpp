#include "CommandLine.h"

#include <QTest>

using namespace tikora;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("startClock");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // the start of standard output
        QTest::addColumn<QString>("error");  // a part of standard error

        const QString usage = QStringLiteral("用法：tikora [选项]\n");
        const QString version = QStringLiteral("Tikora软件 1.0.0.31\n");
        const QString none;
        QTest::newRow("nothing") << QStringList{"tikora"} << true << 0 << none << none;
        QTest::newRow("only the end of options") << QStringList{"tikora", "--"} << true << 0 << none << none;
        QTest::newRow("--help") << QStringList{"tikora", "--help"} << false << 0 << usage << none;
        QTest::newRow("-h") << QStringList{"tikora", "-h"} << false << 0 << usage << none;
        QTest::newRow("-?") << QStringList{"tikora", "-?"} << false << 0 << usage << none;
        QTest::newRow("--version") << QStringList{"tikora", "--version"} << false << 0 << version << none;
        QTest::newRow("-v") << QStringList{"tikora", "-v"} << false << 0 << version << none;
        QTest::newRow("help before version")
            << QStringList{"tikora", "--version", "--help"} << false << 0 << usage << none;

        const auto refused = [&](const char* name, const QStringList& arguments, const char* error) {
            QTest::newRow(name) << arguments << false << 1 << none << QString::fromUtf8(error);
        };
        refused("unknown long option", {"tikora", "--fullscreen"}, "tikora：未知的选项“--fullscreen”。");
        refused("unknown short option", {"tikora", "-x"}, "tikora：未知的选项“-x”。");
        refused("Qt's own option is not taken", {"tikora", "-platform", "offscreen"}, "未知的选项“-platform”");
        refused("unknown option with a value", {"tikora", "--title=限时"}, "未知的选项“--title”");
        refused("unknown option wins over help", {"tikora", "--help", "--foo"}, "未知的选项“--foo”");
        refused("value given to an option", {"tikora", "--version=2"}, "tikora：选项“--version”不带值。");
        refused("argument", {"tikora", "背景.jpg"}, "tikora：不接受参数“背景.jpg”。");
        refused("option after the end of options", {"tikora", "--", "--help"}, "不接受参数“--help”");
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, startClock);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, error);

        const CommandLineAnswer answer = readCommandLine(arguments);
        QCOMPARE(answer.startClock, startClock);
        QCOMPARE(answer.exitCode, exitCode);
        QVERIFY2(answer.output.startsWith(output), qPrintable(answer.output));
        QCOMPARE(answer.output.isEmpty(), output.isEmpty());
        QVERIFY2(answer.error.contains(error), qPrintable(answer.error));
        QCOMPARE(answer.error.isEmpty(), error.isEmpty());
        // Every refusal says where to look next.
        if (!error.isEmpty())
            QVERIFY2(answer.error.contains("tikora --help"), qPrintable(answer.error));
    }

    void helpNamesEveryOption()
    {
        const QString help = readCommandLine({"tikora", "--help"}).output;
        for (const char* option : {"-h, --help", "-v, --version", "Tikora软件"})
            QVERIFY2(help.contains(QString::fromUtf8(option)), option);
        QVERIFY(help.endsWith('\n'));
    }

    void argumentsFromArgv()
    {
        char program[] = "tikora";
        char title[] = "限时团购";
        char* argv[] = {program, title, nullptr};
        QCOMPARE(commandLineArguments(2, argv), (QStringList{"tikora", "限时团购"}));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
