#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tikora::forms {

// The character sets a font is asked for with, by their Windows numbers.
enum class CharacterSet : std::uint8_t { Ansi = 0, Gb2312 = 134 };

// A face the windows name and the faces that may stand in for it, most alike first. The face
// itself comes first in the chain; its fall-backs follow.
struct FontChain {
    const char* face = ""; // UTF-8, as the window descriptions name it
    CharacterSet characterSet = CharacterSet::Ansi;
    std::span<const char* const> fallbacks; // UTF-8
};

// The first face of `chain` (the face itself, then its fall-backs in order) that `installed`
// reports; the face itself when none is, so that the platform's own substitution applies.
std::string_view chooseFace(const FontChain& chain, const std::function<bool(std::string_view)>& installed);

// The chain of `face` among `chains`; none for a face without one.
const FontChain* findChain(std::span<const FontChain> chains, std::string_view face);

} // namespace tikora::forms
