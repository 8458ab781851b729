#pragma once

#include <QString>

namespace tikora {

// Title of message boxes that have no title of their own.
inline QString applicationTitle()
{
    return QStringLiteral("Tikora1.0版");
}
// Caption of the main window.
inline QString mainWindowCaption()
{
    return QStringLiteral("Tikora软件1.0版");
}
// The program file's name, without extension.
inline QString executableName()
{
    return QStringLiteral("Tikora软件");
}

} // namespace tikora
