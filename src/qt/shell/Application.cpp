#include "Application.h"

#include "Accessibility.h"
#include "BoldTextStyle.h"
#include "Conversions.h"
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

void setUpApplication(QApplication& app)
{
    // No display name is set: Qt would append it to every window title.
    QApplication::setApplicationName(forms::toQString(kExecutableName));
    QApplication::setApplicationVersion(QStringLiteral(TIKORA_VERSION_TEXT));
    QApplication::setDesktopFileName(QStringLiteral("tikora"));
    QApplication::setWindowIcon(applicationIcon());

    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own buttons and dialogs (OK, Cancel, the file dialog) speak Chinese whatever the
    // user's locale is.
    auto* translator = new QTranslator(&app);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);

    forms::installFontSubstitutes();
    // Over the style the user chose, if any; the application takes it over.
    QApplication::setStyle(new forms::BoldTextStyle(QApplication::style()->name()));
    forms::installAccessibility();
}

} // namespace tikora
