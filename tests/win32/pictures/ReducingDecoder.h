#pragma once

// A JPEG decoder that reduces pictures while decoding them, as Windows' own does through
// IWICBitmapSourceTransform (1/2, 1/4 and 1/8 of the size, its own pixel format) and Wine's
// does not: it stands in front of Wine's frame, makes the reduced picture from it a few rows
// at a time, and holds its callers to the interface's documented contract. Every question
// and copy is logged, and every breach of the contract is refused with E_INVALIDARG and
// logged too, for the picture tests.

#include "PicturesWic.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tikora::testing {

// The freedom a decoder has within the contract.
struct ReducingBehaviour {
    // Asked for a size it cannot make, it gives the next larger of its own sizes, the next
    // smaller, or the nearest (by the sum of the two sides' differences).
    enum class Rounding { Up, Down, Nearest } rounding = Rounding::Up;
    // Its halves, quarters and eighths of a side that does not divide are rounded down
    // (libjpeg rounds them up).
    bool truncates = false;
    // What a valid CopyPixels returns instead of the pixels, when it fails.
    HRESULT copyFailure = S_OK;
};

struct TransformLog {
    std::vector<std::string> questions; // GetClosestSize, GetClosestPixelFormat, DoesSupportTransform
    std::vector<std::string> copies;    // each CopyPixels: size, format, rectangle unless whole, outcome
    std::vector<std::string> violations;
    std::uint64_t wrappedBytes = 0; // the whole picture, which Wine's decoder holds all along

    // The copies ("none" without any), then any breaches of the contract.
    std::string summary() const;
};

class ReducingFrames final : public forms::FrameSource {
public:
    explicit ReducingFrames(ReducingBehaviour behaviour);
    bool jpegReduces(IWICImagingFactory&) override { return true; }
    // JPEG frames only; others are the decoder's own.
    HRESULT firstFrame(IWICBitmapDecoder& decoder, IWICBitmapFrameDecode** frame) override;
    const TransformLog& log() const { return *log_; }

private:
    ReducingBehaviour behaviour_;
    std::shared_ptr<TransformLog> log_ = std::make_shared<TransformLog>();
};

} // namespace tikora::testing
