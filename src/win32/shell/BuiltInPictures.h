#pragma once

#include "ResourceIds.h"

#include <string_view>

namespace tikora {

// The resource holding a built-in picture that a window description names; 0 for none.
constexpr int builtInPicture(std::string_view name)
{
    if (name == "background")
        return IDR_BACKGROUND;
    if (name == "comgjsz")
        return IDR_COMGJSZ;
    if (name == "comok")
        return IDR_COMOK;
    return 0;
}

} // namespace tikora
