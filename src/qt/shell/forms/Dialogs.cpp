#include "Dialogs.h"

#include "Conversions.h"

#include "Sound.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

#include <algorithm>

namespace tikora::forms {

namespace {

// The time-up text is a 24th of its window's height, or the usual size if that is larger.
constexpr int kWindowHeightsPerTextLine = 24;

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The box's text and icon sized for the window it belongs to, so that a clock filling a shop's
// screen shows a message that can be read from across the room.
void fitToWindow(QMessageBox& box, const QWidget& window)
{
    QFont font = box.font();
    const int pixels = std::max(QFontInfo(font).pixelSize(), window.height() / kWindowHeightsPerTextLine);
    font.setPixelSize(pixels);
    box.setFont(font);
    // Qt's own name for the box's icon; left as it is if that ever changes.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        const QSize side(pixels * 2, pixels * 2);
        const qreal ratio = box.devicePixelRatioF();
        QPixmap pixmap = box.style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &box).pixmap(side, ratio);
        // A theme's largest picture may be smaller than that.
        if (pixmap.deviceIndependentSize().height() < side.height()) {
            pixmap = pixmap.scaled(side * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            pixmap.setDevicePixelRatio(ratio);
        }
        icon->setPixmap(pixmap);
    }
}

// The file list's size, kind and date columns in Chinese. Qt writes sizes and dates in the
// system's locale, which may be C (English), and has no Chinese for "Folder".
class FileColumnsInChinese : public QIdentityProxyModel {
public:
    explicit FileColumnsInChinese(QObject* parent) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        enum Column { Size = 1, Kind = 2, Date = 3 };
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < Size || index.column() > Date)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo file = files->fileInfo(mapToSource(index));
        const QLocale chinese;
        switch (index.column()) {
        case Size:
            if (file.isFile())
                return chinese.formattedDataSize(file.size(), 2, QLocale::DataSizeTraditionalFormat);
            break;
        case Kind:
            if (file.isDir())
                return QStringLiteral("文件夹");
            break;
        case Date:
            return chinese.toString(file.lastModified(), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void showInformation(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (parent)
        fitToWindow(box, *parent->window());
    EventSound sound;
    sound.play({"alarm-clock-elapsed", "dialog-information"}, text);
    box.exec();
}

void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    showBox(parent, QMessageBox::Warning, title, text);
}

bool askYesNo(QWidget* parent, const QString& title, const QString& question)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> askText(QWidget* parent, const QString& title, const QString& prompt, const QString& text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void showAbout(QWidget* parent, const QString& title, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QApplication::windowIcon().pixmap(QSize(64, 64), box.devicePixelRatioF()));
    box.setDetailedText(details);
    box.exec();
}

QString choosePictureFile(QWidget* parent, const FileFilter& filter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(toNameFilter(filter));
#ifndef Q_OS_WIN
    // Qt's own dialog speaks the program's language whatever desktop it runs on.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FileColumnsInChinese(&dialog));
#endif
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace tikora::forms
