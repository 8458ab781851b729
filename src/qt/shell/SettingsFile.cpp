#include "SettingsFile.h"

#include "IniText.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

namespace tikora {

namespace {

bool readIni(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray text = device.read(qint64(settings::kMaxIniBytes) + 1);
    const std::optional<settings::Values> values =
        settings::parseIni(std::string_view(text.constData(), size_t(text.size())), settings::kSection);
    if (!values)
        return false;
    for (const auto& [key, value] : *values)
        map.insert(QString::fromStdString(key), QString::fromStdString(value));
    return true;
}

bool writeIni(QIODevice& device, const QSettings::SettingsMap& map)
{
    settings::Values values;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.emplace(it.key().toStdString(), it.value().toString().toStdString());
    const std::string text = settings::writeIni(values, settings::kSection);
    return device.write(text.data(), qint64(text.size())) == qint64(text.size());
}

QSettings::Format iniFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    return format;
}

} // namespace

SettingsFile::SettingsFile() : path_(defaultPath()) {}

SettingsFile::SettingsFile(const QString& path) : path_(path) {}

QString SettingsFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tikora/tikora.ini");
}

std::string SettingsFile::location() const
{
    return QDir::toNativeSeparators(path_).toStdString();
}

settings::Store::Contents SettingsFile::read()
{
    Contents contents;
    const QFileInfo file(path_);
    if (!file.exists() && !file.isSymLink())
        return contents;
    contents.status = Status::Unreadable;
    // Checked before QSettings opens it: a pipe or a device would never end.
    if (!file.exists()) {
        contents.detail = "这个文件是一个指向不存在的文件的链接。";
        return contents;
    }
    if (!file.isFile()) {
        contents.detail = "这不是一个普通文件。";
        return contents;
    }
    if (file.size() > qint64(settings::kMaxIniBytes)) {
        contents.status = Status::Damaged;
        return contents;
    }
    if (!file.isReadable()) {
        contents.detail = "没有读取这个文件的权限。";
        return contents;
    }
    QSettings store(path_, iniFormat());
    const QStringList keys = store.allKeys();
    switch (store.status()) {
    case QSettings::NoError:
        break;
    case QSettings::FormatError:
        contents.status = Status::Damaged;
        return contents;
    case QSettings::AccessError:
        contents.detail = "读取这个文件时出错。";
        return contents;
    }
    contents.status = Status::Present;
    for (const QString& key : keys)
        contents.values.emplace(key.toStdString(), store.value(key).toString().toStdString());
    return contents;
}

std::optional<std::string> SettingsFile::write(const settings::Values& values)
{
    const QFileInfo file(path_);
    if (file.exists() && !file.isFile())
        return "这不是一个普通文件。";
    {
        // A file that cannot be read is replaced as a whole; QSettings would keep reporting
        // what it found in it rather than how the writing went.
        QSettings existing(path_, iniFormat());
        if (existing.status() != QSettings::NoError && !QFile::remove(path_))
            return writeFailure();
    }
    QSettings store(path_, iniFormat());
    store.clear();
    for (const auto& [key, value] : values)
        store.setValue(QString::fromStdString(key), QString::fromStdString(value));
    store.sync();
    if (store.status() != QSettings::NoError)
        return writeFailure();
    return std::nullopt;
}

std::string SettingsFile::writeFailure() const
{
    const QFileInfo file(path_);
    QFileInfo folder(file.absolutePath());
    // The nearest folder that exists is where the file or its folders would be made.
    while (!folder.exists() && !folder.isRoot())
        folder.setFile(folder.absolutePath());
    const QStorageInfo disk(folder.absoluteFilePath());
    if (disk.isValid() && disk.bytesAvailable() == 0)
        return "磁盘已满。";
    if (disk.isValid() && disk.isReadOnly())
        return "磁盘是只读的。";
    if (file.exists() && !file.isWritable())
        return "这个文件是只读的。";
    if (!folder.isWritable())
        return "没有写入文件夹“" + QDir::toNativeSeparators(folder.absoluteFilePath()).toStdString() + "”的权限。";
    return "写入这个文件时出错。";
}

std::optional<std::string> SettingsFile::erase()
{
    const QFileInfo file(path_);
    if (file.exists() || file.isSymLink()) {
        if (!QFile::remove(path_))
            return QFileInfo(file.absolutePath()).isWritable() ? "删除这个文件时出错。" : "没有删除这个文件的权限。";
    }
    // The folder goes too, if nothing else is in it.
    QDir().rmdir(file.absolutePath());
    return std::nullopt;
}

} // namespace tikora
