#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The remembered settings as text, for a store that keeps them in a file: one section of
// `key=value` lines, UTF-8.
//
// Read: an optional byte-order mark; lines end in LF or CR LF; blank lines and lines starting
// with ';' or '#' are skipped; "[name]" starts a section; "key = value" with spaces around
// both trimmed. A value in double quotes takes the escapes \\ \" \n \r \t and \xHH; any other
// value is taken as written, backslashes included, as a hand-edited Windows path has them.
// Other sections and keys before the first section are left alone. The text is damaged, and
// nothing of it is used, when it is larger than kMaxIniBytes, is not UTF-8, holds a NUL byte,
// has a line that is none of the above, a key of other characters than letters, digits, '_',
// '-' and '.', a quoted value that does not end with its quote or holds an unknown escape, or
// the same key twice in the section read.
namespace tikora::settings {

using Values = std::map<std::string, std::string, std::less<>>;

inline constexpr std::size_t kMaxIniBytes = 1024 * 1024;

// The values of `section` (empty if it has none), or nothing when the text is damaged.
std::optional<Values> parseIni(std::string_view text, std::string_view section);

// `values` as the one section `section`, read back by parseIni exactly: words and numbers
// as they are, other values quoted with escapes for the quote, the backslash and control
// characters.
std::string writeIni(const Values& values, std::string_view section);

} // namespace tikora::settings
