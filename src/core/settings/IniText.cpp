#include "IniText.h"

#include "Utf8.h"

namespace tikora::settings {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isKeyCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool isKey(std::string_view key)
{
    if (key.empty())
        return false;
    for (const char c : key)
        if (!isKeyCharacter(c))
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text between the quotes of `quoted`, escapes resolved; nothing when malformed.
std::optional<std::string> unquoted(std::string_view quoted)
{
    if (quoted.size() < 2 || quoted.back() != '"')
        return std::nullopt;
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    std::string value;
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (c == '"')
            return std::nullopt;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++i >= inner.size())
            return std::nullopt;
        switch (inner[i]) {
        case '\\':
        case '"':
            value += inner[i];
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'x': {
            if (i + 2 >= inner.size())
                return std::nullopt;
            const int high = hexDigit(inner[i + 1]);
            const int low = hexDigit(inner[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            value += char(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return value;
}

bool isPlain(std::string_view value)
{
    if (value.empty())
        return false;
    for (const char c : value)
        if (!isKeyCharacter(c) && c != '+')
            return false;
    return true;
}

// The length of the UTF-8 character at the start of `s`, or 0 when it is not one.
size_t characterLength(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s.front());
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    return length <= s.size() && text::decodeUtf8(s.substr(0, length)) ? length : 0;
}

std::string quoted(std::string_view value)
{
    std::string text = "\"";
    const auto escaped = [&text](unsigned char byte) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    };
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // Characters as they are; stray bytes escaped, so that the text stays UTF-8.
            if (const size_t length = characterLength(value.substr(i))) {
                text += value.substr(i, length);
                i += length - 1;
            } else {
                escaped(byte);
            }
            continue;
        }
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F)
                escaped(byte);
            else
                text += c;
        }
    }
    return text + "\"";
}

} // namespace

std::optional<Values> parseIni(std::string_view text, std::string_view section)
{
    if (text.size() > kMaxIniBytes || text.find('\0') != std::string_view::npos || !text::decodeUtf8(text))
        return std::nullopt;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());

    Values values;
    bool inSection = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return std::nullopt;
            const std::string_view name = trimmed(line.substr(1, line.size() - 2));
            if (name.empty())
                return std::nullopt;
            inSection = name == section;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view raw = trimmed(line.substr(equals + 1));
        if (!isKey(key))
            return std::nullopt;
        std::string value;
        if (raw.starts_with('"')) {
            std::optional<std::string> inner = unquoted(raw);
            if (!inner)
                return std::nullopt;
            value = std::move(*inner);
        } else {
            value = raw;
        }
        if (!inSection)
            continue;
        if (!values.emplace(std::string(key), std::move(value)).second)
            return std::nullopt;
    }
    return values;
}

std::string writeIni(const Values& values, std::string_view section)
{
    std::string text = "[" + std::string(section) + "]\n";
    for (const auto& [key, value] : values)
        text += key + "=" + (isPlain(value) ? value : quoted(value)) + "\n";
    return text;
}

} // namespace tikora::settings
