#pragma once

#include "Countdown.h"
#include "IniText.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the clock remembers between runs when the user turns remembering on: the title, the
// background picture's path, the length of a count and always on top. Off by default, and
// then nothing is read beyond finding that nothing is kept, and nothing is written.
//
// The values live in a store of string keys and values: a file (see IniText.h) or the
// registry, whatever the platform keeps settings in. Everything read is checked before use;
// what cannot be used gives way to the design's value and is told to the user once.
namespace tikora::settings {

// The section of a settings file the values are in.
inline constexpr std::string_view kSection = "Tikora";
// Written with every save; a store of a later version is not read.
inline constexpr int kFormatVersion = 1;
// Longest title or path used, in characters: what a text box holds.
inline constexpr std::size_t kMaxTextCharacters = 32767;

namespace key {
inline constexpr const char* kVersion = "version";
inline constexpr const char* kTitle = "title";
inline constexpr const char* kPicture = "picture";
inline constexpr const char* kLength = "length";
inline constexpr const char* kAlwaysOnTop = "topmost";
} // namespace key

struct Remembered {
    // Set by the settings dialog's OK; none: the design's title.
    std::optional<std::string> title;
    // The background picture's path; empty when the user cancelled the file dialog and the
    // background went empty; none: the built-in picture.
    std::optional<std::string> picture;
    int lengthMinutes = countdown::Countdown::kDesignMinutes;
    bool alwaysOnTop = false;
    friend bool operator==(const Remembered&, const Remembered&) = default;
};

struct Interpreted {
    Remembered values;
    // No version, or none that can be read: nothing is used.
    bool damaged = false;
    // Kept by a later version of the program: nothing is used.
    bool newer = false;
    // Keys whose values could not be used and gave way to the design's, in key order.
    std::vector<std::string> refused;
};

// Checks what a store holds. Unknown keys are left alone.
Interpreted interpret(const Values& values);

// Everything to keep, the version included.
Values toValues(const Remembered& remembered);

// Where the values are kept.
class Store {
public:
    enum class Status {
        Absent,    // nothing is kept
        Present,   // read
        Damaged,   // there, but not as the program writes it
        Unreadable // there, but could not be read
    };
    struct Contents {
        Status status = Status::Absent;
        Values values;
        // For Unreadable: why, in Chinese.
        std::string detail;
    };

    virtual ~Store() = default;
    // Reads what is kept, creating and changing nothing.
    virtual Contents read() = 0;
    // Replaces everything kept by `values`; why it could not, in Chinese, on failure.
    virtual std::optional<std::string> write(const Values& values) = 0;
    // Deletes everything kept; why it could not, in Chinese, on failure.
    virtual std::optional<std::string> erase() = 0;
    // Where the values are kept, as the user would look for them: a path, a registry key.
    virtual std::string location() const = 0;
};

// Remembering as the user turns it on and off: on at start when something is kept; turning
// it on saves the present settings, turning it off deletes what was kept; while on, each
// change is saved. What is kept is never written without a change by the user, so a damaged
// or newer store stays as it is until then.
class Keeper {
public:
    explicit Keeper(Store& store) : store_(store) {}
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    struct Restored {
        bool remembering = false;
        // To apply at start; the design's values where nothing usable is kept.
        Remembered values;
        // What to tell the user, in Chinese; empty when all was well.
        std::string message;
    };
    // Reads the store once, at start.
    Restored restore();

    bool isRemembering() const { return remembering_; }

    // The settings are now `now`: saved while remembering, if they differ from those in use.
    // Returns what to tell the user when saving failed, or empty.
    std::string changed(const Remembered& now);

    // Turns remembering on (saving `now`) or off (deleting what was kept). Returns what to
    // tell the user when that failed, or empty; on failure to save, remembering stays off.
    std::string setRemembering(bool on, const Remembered& now);

private:
    Store& store_;
    bool remembering_ = false;
    // What was last saved or read; what differs from it is a change to save.
    Remembered inUse_;
};

// The message when a remembered picture cannot be used at start: the built-in one shows, and
// the path stays kept until the user picks another picture.
std::string rememberedPictureMessage(std::string_view path, std::string_view why);

// Why a store's file could not be read, written or deleted: the sentence after the file's
// place in the messages above. `windowsError`: the Windows error number, where it tells more.
namespace reason {
std::string danglingLink();
std::string notRegular();
std::string noReadPermission();
std::string inUse();
std::string readFailed(std::optional<unsigned long> windowsError = std::nullopt);
std::string diskFull();
std::string readOnlyDisk();
std::string readOnlyFile();
std::string noFolderPermission(std::string_view folder);
std::string folderIsAFile(std::string_view folder);
std::string writeFailed(std::optional<unsigned long> windowsError = std::nullopt);
std::string noDeletePermission();
std::string deleteFailed(std::optional<unsigned long> windowsError = std::nullopt);
} // namespace reason

} // namespace tikora::settings
