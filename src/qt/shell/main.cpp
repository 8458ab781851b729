#include "Application.h"
#include "CommandLine.h"
#include "Form1.h"
#include "SettingsFile.h"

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
    // Read only to find whether the user asked for settings to be remembered.
    tikora::SettingsFile settingsFile;
    tikora::Form1 window;
#ifdef TIKORA_SHORT_COUNT_SECONDS
    // Test build: every count is its last seconds only.
    window.setTrialCount({0, TIKORA_SHORT_COUNT_SECONDS});
#endif
    window.rememberWith(settingsFile);
    window.show();
    return QApplication::exec();
}
