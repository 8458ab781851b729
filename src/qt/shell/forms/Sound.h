#pragma once

#include <QString>

#include <initializer_list>
#include <memory>

struct ca_context;

namespace tikora::forms {

// Sounds of the desktop's sound theme, named by their event (freedesktop sound naming), as
// Windows sounds its message boxes. No sound device, no sound server or no theme is no error:
// then nothing sounds.
class EventSound {
public:
    EventSound();
    ~EventSound();
    EventSound(const EventSound&) = delete;
    EventSound& operator=(const EventSound&) = delete;

    // Starts the first of `events` the theme has and returns at once; false if none sounds.
    bool play(std::initializer_list<const char*> events, const QString& description);

private:
    struct Release {
        void operator()(ca_context* context) const;
    };
    std::unique_ptr<ca_context, Release> context_;
};

} // namespace tikora::forms
