#include "FontFallback.h"

#include <algorithm>

namespace tikora::forms {

std::string_view chooseFace(const FontChain& chain, const std::function<bool(std::string_view)>& installed)
{
    if (installed(chain.face))
        return chain.face;
    for (const char* fallback : chain.fallbacks) {
        if (installed(fallback))
            return fallback;
    }
    return chain.face;
}

const FontChain* findChain(std::span<const FontChain> chains, std::string_view face)
{
    const auto it = std::find_if(chains.begin(), chains.end(), [face](const FontChain& c) { return c.face == face; });
    return it == chains.end() ? nullptr : &*it;
}

} // namespace tikora::forms
