#include "SettingsFile.h"

#include "Gdi.h"
#include "IniText.h"
#include "Text.h"

#include <shlobj.h>

#include <string_view>

namespace tikora {

namespace reason = settings::reason;

namespace {

bool isMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// CreateFileW's failure is INVALID_HANDLE_VALUE, not null: owned as null, the last error kept.
forms::Handle owned(HANDLE file)
{
    return forms::Handle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

std::wstring folderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// What CreateDirectoryW's failure means: 0 when there is a folder there after all, and
// ERROR_DIRECTORY when a file is in its way.
DWORD folderError(const std::wstring& folder, DWORD error)
{
    if (error != ERROR_ALREADY_EXISTS)
        return error;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_DIRECTORY;
}

// The folder and every folder above it that is missing; the error of the first that could not
// be made, or 0.
DWORD makeFolders(const std::wstring& folder)
{
    if (folder.empty() || CreateDirectoryW(folder.c_str(), nullptr))
        return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_PATH_NOT_FOUND)
        return folderError(folder, error);
    const std::wstring parent = folderOf(folder);
    if (parent.empty() || parent == folder)
        return error;
    if (const DWORD above = makeFolders(parent))
        return above;
    if (CreateDirectoryW(folder.c_str(), nullptr))
        return 0;
    return folderError(folder, GetLastError());
}

} // namespace

SettingsFile::SettingsFile(std::wstring path) : path_(std::move(path)) {}

std::wstring SettingsFile::defaultPath()
{
    // Found, not made: with remembering off nothing is created.
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0])
        return {};
    return std::wstring(folder) + L"\\Tikora\\tikora.ini";
}

std::string SettingsFile::location() const
{
    return forms::narrow(path_);
}

settings::Store::Contents SettingsFile::read()
{
    Contents contents;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(path_.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = GetLastError();
        if (isMissing(error))
            return contents;
        contents.status = Status::Unreadable;
        contents.detail = error == ERROR_ACCESS_DENIED ? reason::noReadPermission() : reason::readFailed(error);
        return contents;
    }
    contents.status = Status::Unreadable;
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        contents.detail = reason::notRegular();
        return contents;
    }
    const ULONGLONG size = (ULONGLONG(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    if (size > settings::kMaxIniBytes) {
        contents.status = Status::Damaged;
        return contents;
    }
    const forms::Handle file =
        owned(CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        contents.detail = error == ERROR_ACCESS_DENIED       ? reason::noReadPermission()
                          : error == ERROR_SHARING_VIOLATION ? reason::inUse()
                                                             : reason::readFailed(error);
        return contents;
    }
    // Checked before reading: a device would never end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        contents.detail = reason::notRegular();
        return contents;
    }
    // One byte more than allowed tells a file that grew since it was measured.
    std::string text(settings::kMaxIniBytes + 1, '\0');
    size_t filled = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), text.data() + filled, DWORD(text.size() - filled), &got, nullptr)) {
            contents.detail = reason::readFailed(GetLastError());
            return contents;
        }
        if (got == 0)
            break;
        filled += got;
        if (filled == text.size())
            break;
    }
    text.resize(filled);
    const std::optional<settings::Values> values =
        text.size() > settings::kMaxIniBytes ? std::nullopt : settings::parseIni(text, settings::kSection);
    if (!values) {
        contents.status = Status::Damaged;
        return contents;
    }
    contents.status = Status::Present;
    contents.values = *values;
    return contents;
}

std::optional<std::string> SettingsFile::write(const settings::Values& values)
{
    const DWORD attributes = GetFileAttributesW(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return reason::notRegular();
    if (const DWORD error = makeFolders(folderOf(path_)))
        return writeFailure(error);
    // Written beside the file, then put in its place: a full disk or a crash half way leaves
    // the file as it was.
    const std::wstring fresh = path_ + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    const std::string text = settings::writeIni(values, settings::kSection);
    DWORD error = 0;
    {
        const forms::Handle file =
            owned(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return writeFailure(GetLastError());
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr))
            error = GetLastError();
        else if (written != text.size())
            error = ERROR_DISK_FULL;
        else if (!FlushFileBuffers(file.get()))
            error = GetLastError();
    }
    if (!error && !MoveFileExW(fresh.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error) {
        DeleteFileW(fresh.c_str());
        return writeFailure(error);
    }
    return std::nullopt;
}

std::string SettingsFile::writeFailure(DWORD error) const
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return reason::diskFull();
    case ERROR_WRITE_PROTECT:
        return reason::readOnlyDisk();
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return reason::inUse();
    case ERROR_DIRECTORY: {
        // The first of the file's folders that is a file.
        std::wstring folder = folderOf(path_);
        for (std::wstring above = folderOf(folder); !above.empty(); above = folderOf(above)) {
            const DWORD attributes = GetFileAttributesW(above.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                break;
            folder = above;
        }
        return reason::folderIsAFile(forms::narrow(folder));
    }
    case ERROR_ACCESS_DENIED: {
        const DWORD attributes = GetFileAttributesW(path_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return reason::readOnlyFile();
        // The nearest folder that exists is where the file or its folders would be made.
        std::wstring folder = folderOf(path_);
        while (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
            folder = folderOf(folder);
        return reason::noFolderPermission(forms::narrow(folder));
    }
    default:
        return reason::writeFailed(error);
    }
}

std::optional<std::string> SettingsFile::erase()
{
    if (!DeleteFileW(path_.c_str())) {
        const DWORD error = GetLastError();
        if (!isMissing(error))
            return error == ERROR_ACCESS_DENIED ? reason::noDeletePermission() : reason::deleteFailed(error);
    }
    // The folder goes too, if nothing else is in it.
    RemoveDirectoryW(folderOf(path_).c_str());
    return std::nullopt;
}

} // namespace tikora
