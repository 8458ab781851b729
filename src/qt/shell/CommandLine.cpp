#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace tikora {

namespace {

constexpr int usageError = 1;

// The name the window and the desktop entry show; the command itself is tikora.
QString programName()
{
    return QStringLiteral("Tikora软件");
}

QString helpText(const QString& command)
{
    return QStringLiteral("用法：%1 [选项]\n"
                          "%2：团购倒计时时钟。十分钟倒计时以红色大字显示在背景图片上，\n"
                          "可以设置标题文字和背景图片；F11 全屏，Esc 退出全屏。\n"
                          "右键单击窗口打开菜单：暂停、重新开始、倒计时时长、窗口置顶、记住标题和背景。\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help     显示本帮助并退出\n"
                          "  -v, --version  显示版本并退出\n")
        .arg(command, programName());
}

CommandLineAnswer refuse(const QString& command, const QString& problem)
{
    return {.startClock = false,
            .exitCode = usageError,
            .output = {},
            .error = QStringLiteral("%1：%2\n请用“%1 --help”查看可用的选项。\n").arg(command, problem)};
}

} // namespace

CommandLineAnswer readCommandLine(const QStringList& arguments)
{
    const QString command = QStringLiteral("tikora");

    QCommandLineParser parser;
    // "-abc" would otherwise be read as three short options, and an unknown "-platform" as
    // eight of them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                  QStringLiteral("显示本帮助并退出"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("显示版本并退出"));
    parser.addOption(help);
    parser.addOption(version);

    if (!parser.parse(arguments)) {
        // An unknown option, or a value given to one of these two: either way the argument
        // is shown as the user typed it, without a value.
        const QString name =
            parser.unknownOptionNames().isEmpty() ? QString() : parser.unknownOptionNames().constFirst();
        for (const QString& argument : arguments.mid(1)) {
            const QString option = argument.section(QLatin1Char('='), 0, 0);
            if (!option.startsWith(QLatin1Char('-')))
                continue;
            if (!name.isEmpty() && option.mid(option.startsWith(QStringLiteral("--")) ? 2 : 1) == name)
                return refuse(command, QStringLiteral("未知的选项“%1”。").arg(option));
            if (name.isEmpty() && argument.contains(QLatin1Char('=')))
                return refuse(command, QStringLiteral("选项“%1”不带值。").arg(option));
        }
        return refuse(command, QStringLiteral("无法识别命令行“%1”。").arg(arguments.mid(1).join(QLatin1Char(' '))));
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(command, QStringLiteral("不接受参数“%1”。").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(help))
        return {.startClock = false, .exitCode = 0, .output = helpText(command), .error = {}};
    if (parser.isSet(version))
        return {.startClock = false,
                .exitCode = 0,
                .output = QStringLiteral("%1 %2\n").arg(programName(), QStringLiteral(TIKORA_VERSION_TEXT)),
                .error = {}};
    return {};
}

QStringList commandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace tikora
