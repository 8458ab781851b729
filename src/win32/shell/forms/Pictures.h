#pragma once

#include "Gdi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tikora::forms {

// Decoded pixels, 32-bit BGRA top-down; straight alpha for icons, opaque for backgrounds.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool empty() const { return pixels.empty(); }
};

struct LoadedPicture {
    Picture picture;    // empty for an empty path: no picture
    std::string reason; // empty on success; otherwise why the file could not be used, in Chinese
    bool ok() const { return reason.empty(); }
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// Bounds one load in time, and lets another thread stop it: the decoder's next read of the
// file fails, and the reduction stops between bands.
struct LoadControl {
    DWORD timeLimitMs = 0; // 0: no limit
    const std::atomic<bool>* cancelled = nullptr;
};

class FrameSource; // PicturesWic.h

// Reads a JPEG, BMP, GIF or PNG file for display at about `display` pixels: decoded with WIC
// (large JPEGs at a reduced size by the decoder itself where it can), reduced to the smallest
// size that still covers the display, turned as its orientation tag says and laid over white
// (the window's back colour). Only regular files are opened. Safe to call from any thread. An
// empty path gives an empty picture. The frames come from the system's decoders unless
// `frames` says otherwise.
LoadedPicture LoadPicture(const std::wstring& path, PixelSize display, const LoadControl& control = {},
                          FrameSource* frames = nullptr);

// The decoding part of LoadPicture, from the file's bytes.
LoadedPicture decodeBytes(std::span<const std::uint8_t> bytes, PixelSize display, const LoadControl& control = {},
                          FrameSource* frames = nullptr);

// A picture built into the program file (raw data resource `id`), at its own size; transparent
// pixels are kept for icons.
Picture resourcePicture(HINSTANCE instance, int id);

// The sentence shown to the user when `path` could not be used for `reason`.
std::string pictureLoadMessage(const std::wstring& path, const std::string& why);

// The pixels as a bitmap GDI can draw, or as an icon for a button.
Bitmap toBitmap(const Picture& picture);
Icon toIcon(const Picture& picture);

} // namespace tikora::forms
