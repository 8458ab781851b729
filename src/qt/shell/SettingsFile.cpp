#include "SettingsFile.h"

#include "IniText.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>

namespace tikora {

namespace reason = settings::reason;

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
        contents.detail = reason::danglingLink();
        return contents;
    }
    if (!file.isFile()) {
        contents.detail = reason::notRegular();
        return contents;
    }
    if (file.size() > qint64(settings::kMaxIniBytes)) {
        contents.status = Status::Damaged;
        return contents;
    }
    if (!file.isReadable()) {
        contents.detail = reason::noReadPermission();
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
        contents.detail = reason::readFailed();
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
        return reason::notRegular();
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
        return reason::diskFull();
    if (disk.isValid() && disk.isReadOnly())
        return reason::readOnlyDisk();
    if (file.exists() && !file.isWritable())
        return reason::readOnlyFile();
    if (!folder.isWritable())
        return reason::noFolderPermission(QDir::toNativeSeparators(folder.absoluteFilePath()).toStdString());
    return reason::writeFailed();
}

std::optional<std::string> SettingsFile::erase()
{
    const QFileInfo file(path_);
    if (file.exists() || file.isSymLink()) {
        if (!QFile::remove(path_))
            return QFileInfo(file.absolutePath()).isWritable() ? reason::deleteFailed() : reason::noDeletePermission();
    }
    // The folder goes too, if nothing else is in it.
    QDir().rmdir(file.absolutePath());
    return std::nullopt;
}

} // namespace tikora
