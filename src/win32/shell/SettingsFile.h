#pragma once

#include "RememberedSettings.h"

#include <windows.h>

#include <string>

namespace tikora {

// The remembered settings in an INI file, the core's INI text: by default Tikora\tikora.ini in
// the user's roaming application data folder (%APPDATA%), which follows the user from PC to PC
// where the profile roams. Read only when it exists; written whole through a file beside it
// that then takes its place, so that a failed save leaves the old file as it was.
class SettingsFile final : public settings::Store {
public:
    explicit SettingsFile(std::wstring path);

    // Empty when Windows cannot tell where the folder is.
    static std::wstring defaultPath();
    const std::wstring& path() const { return path_; }

    Contents read() override;
    std::optional<std::string> write(const settings::Values& values) override;
    std::optional<std::string> erase() override;
    std::string location() const override;

private:
    // Why writing failed with Windows error `error`, as well as can be told.
    std::string writeFailure(DWORD error) const;

    std::wstring path_;
};

} // namespace tikora
