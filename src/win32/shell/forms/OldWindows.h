#pragma once

// The test build that pretends to run on an old Windows: the functions newer than Windows 7
// SP1 are not found, high-resolution waitable timers are refused and the system timer ticks
// every 15.625 ms unless the program raises its resolution, as on Windows 7. Wine has all of
// them and precise timers besides, so only such a build shows the fall-backs at work. It
// writes what it does to standard error, for the tests; the program itself writes nothing.

#include <cstdarg>
#include <cstdio>

namespace tikora::forms {

#ifdef TIKORA_PRETEND_OLD_WINDOWS
inline constexpr bool kPretendOldWindows = true;
#else
inline constexpr bool kPretendOldWindows = false;
#endif

// One line on standard error, in the pretending test build only.
inline void traceForTests([[maybe_unused]] const char* format, ...)
{
    if constexpr (kPretendOldWindows) {
        std::va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

} // namespace tikora::forms
