#include "Application.h"

#include "Accessibility.h"
#include "BoldTextStyle.h"
#include "Conversions.h"
#include "FontChains.h"
#include "Fonts.h"
#include "Identity.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>

namespace tikora {

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icon/hicolor/%1x%1/apps/tikora.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void setUpPlatform()
{
    // While counting, nearly all this window repaints is a figure or two, fifty times a second.
    // Through shared memory with the X server, Qt waits for a round trip to the server before
    // each such paint (the server may still be reading those pixels), which wakes the program
    // twice more per frame; sending the few kilobytes over the connection instead costs the
    // program and the server less (see bench/run.sh). Qt reads only whether the variable is set.
    qputenv("QT_XCB_NO_MITSHM", "1");
}

void setUpApplication(QApplication& app)
{
    // No display name is set: Qt would append it to every window title.
    // On X11 the application name is the window class, which the desktop entry names in
    // StartupWMClass so that task bars put the window under the entry's icon: ASCII, like the
    // command. Wayland compositors match the desktop file name instead.
    QApplication::setApplicationName(QStringLiteral("Tikora"));
    QApplication::setApplicationVersion(QStringLiteral(TIKORA_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral(TIKORA_APP_ID));
    QApplication::setWindowIcon(applicationIcon());

    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own buttons and dialogs (OK, Cancel, the file dialog) speak Chinese whatever the
    // user's locale is.
    auto* translator = new QTranslator(&app);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);

    forms::installFontSubstitutes(fonts::kChains);
    // Over the style the user chose, if any; the application takes it over.
    QApplication::setStyle(new forms::BoldTextStyle(QApplication::style()->name()));
    forms::installAccessibility();
}

} // namespace tikora
