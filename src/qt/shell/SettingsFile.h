#pragma once

#include "RememberedSettings.h"

#include <QString>

namespace tikora {

// The remembered settings in an INI file, through QSettings: by default tikora/tikora.ini in
// the user's config folder ($XDG_CONFIG_HOME, or ~/.config). QSettings reads and writes it with
// the core's INI text, so a damaged file is reported rather than half read, and no value is
// ever decoded into anything but text.
class SettingsFile final : public settings::Store {
public:
    SettingsFile();
    explicit SettingsFile(const QString& path);

    static QString defaultPath();
    QString path() const { return path_; }

    Contents read() override;
    std::optional<std::string> write(const settings::Values& values) override;
    std::optional<std::string> erase() override;
    std::string location() const override;

private:
    // Why writing at path_ failed, as well as can be told.
    std::string writeFailure() const;

    QString path_;
};

} // namespace tikora
