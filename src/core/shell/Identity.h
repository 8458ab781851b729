#pragma once

#include <string_view>

namespace tikora {

// Title of message boxes that have no title of their own (UTF-8).
inline constexpr std::string_view kApplicationTitle = "Tikora1.0版";

// The program file's name, without extension.
inline constexpr std::string_view kExecutableName = "Tikora软件";

} // namespace tikora
