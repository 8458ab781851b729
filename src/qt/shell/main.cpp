#include "Application.h"
#include "CommandLine.h"
#include "Form1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Read before the application exists: --help and --version need no display.
    const tikora::CommandLineAnswer answer = tikora::readCommandLine(tikora::commandLineArguments(argc, argv));
    if (!answer.startClock) {
        std::fputs(answer.output.toUtf8().constData(), stdout);
        std::fputs(answer.error.toUtf8().constData(), stderr);
        return answer.exitCode;
    }

    tikora::setUpPlatform();
    QApplication app(argc, argv);
    tikora::setUpApplication(app);
    tikora::Form1 window;
    window.show();
    return QApplication::exec();
}
