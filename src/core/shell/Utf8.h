#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tikora::text {

// The characters of strict UTF-8, or nothing when `bytes` is not: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short.
std::optional<std::u32string> decodeUtf8(std::string_view bytes);

} // namespace tikora::text
