#include "Utf8.h"

namespace tikora::text {

std::optional<std::u32string> decodeUtf8(std::string_view bytes)
{
    std::u32string characters;
    characters.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        int extra = 0;
        char32_t c = 0, least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (bytes.size() - at <= size_t(extra))
            return std::nullopt;
        for (int i = 1; i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + size_t(i)]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        characters += c;
        at += size_t(extra) + 1;
    }
    return characters;
}

} // namespace tikora::text
