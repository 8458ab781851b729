#pragma once

#include <QString>
#include <QStringList>

namespace tikora {

// What the command line asks for: start the clock, or print a text and end.
struct CommandLineAnswer {
    bool startClock = true;
    int exitCode = 0;
    QString output; // for standard output: help or version
    QString error;  // for standard error: what was wrong with the command line
};

// Reads the program's arguments (the first is the program itself). The clock takes only
// --help and --version; anything else is refused with a message in Chinese.
CommandLineAnswer readCommandLine(const QStringList& arguments);

// argv as strings, before any application object exists.
QStringList commandLineArguments(int argc, char* argv[]);

} // namespace tikora
