#include "Dialogs.h"

#include "Identity.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tikora::forms {

namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void showInformation(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Information, text);
}

void showWarning(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Warning, text);
}

QString pictureFileFilter()
{
    // File names are case-sensitive here, so the upper-case forms are listed as well.
    return QStringLiteral("所有图片文件 (*.jpg *.jpeg *.bmp *.gif *.png *.JPG *.JPEG *.BMP *.GIF *.PNG)");
}

QString choosePictureFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(pictureFileFilter());
#ifndef Q_OS_WIN
    // Qt's own dialog speaks the program's language whatever desktop it runs on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace tikora::forms
