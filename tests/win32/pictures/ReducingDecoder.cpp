/*
 * Wraps the first frame of a JPEG decoder so that it also offers IWICBitmapSourceTransform, as a
 * decoder that can reduce pictures does, and checks how the code under test uses it.
 * ReducingFrames::firstFrame decides whether to wrap: only JPEG frames in a listed format with a
 * nonzero byte depth are wrapped; any other frame is passed back as it came. The wrapper answers
 * size, format and transform questions as ReducingBehaviour says and notes each answer; its
 * CopyPixels accepts only what it said it could do and writes block averages of the wrapped frame.
 * Every question, copy and breach goes into a TransformLog that the frame shares with
 * ReducingFrames, and TransformLog::summary turns it into one line.
 */
#include "ReducingDecoder.h"

#include <initguid.h>
// After initguid.h, so that the GUIDs it names are defined here.
#include "PicturesWic.h"

#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <optional>

namespace tikora::testing {

using Microsoft::WRL::ComPtr;

namespace {

// Ties a pixel format to the name used in the log and to its bits per pixel.
struct FormatName {
    const GUID* format;
    const char* name;
    int bits; // 0: not one the reduction averages byte by byte
};

// 32bppPBGRA has bits 0, so firstFrame never wraps a frame in that format.
constexpr std::array kFormats{
    FormatName{&GUID_WICPixelFormat8bppGray, "8bppGray", 8},
    FormatName{&GUID_WICPixelFormat24bppBGR, "24bppBGR", 24},
    FormatName{&GUID_WICPixelFormat24bppRGB, "24bppRGB", 24},
    FormatName{&GUID_WICPixelFormat32bppBGR, "32bppBGR", 32},
    FormatName{&GUID_WICPixelFormat32bppBGRA, "32bppBGRA", 32},
    FormatName{&GUID_WICPixelFormat32bppPBGRA, "32bppPBGRA", 0},
    FormatName{&GUID_WICPixelFormat32bppCMYK, "32bppCMYK", 32},
};

// Linear search by GUID value; nullptr for any format not listed.
const FormatName* known(const GUID& format)
{
    for (const FormatName& f : kFormats) {
        if (*f.format == format)
            return &f;
    }
    return nullptr;
}

// A listed format gives its name; any other prints only its first three GUID fields followed by
// "...", which needs at most 24 characters and fits in the buffer.
std::string nameOf(const GUID& format)
{
    if (const FormatName* f = known(format))
        return f->name;
    char text[48];
    std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-...}", static_cast<unsigned long>(format.Data1),
                  unsigned(format.Data2), unsigned(format.Data3));
    return text;
}

// For example, 640 and 480 give "640x480".
std::string sizeText(UINT width, UINT height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

struct Size {
    UINT width = 0;
    UINT height = 0;
    // The defaulted comparison lets std::find look sizes up in given_.
    bool operator==(const Size&) const = default;
};

// Wine's frame, reduced as a decoder that has the transform reduces it.
class ReducingFrame final : public IWICBitmapFrameDecode, public IWICBitmapSourceTransform {
public:
    // bits / 8 gives the bytes per pixel: 8 gives 1, 24 gives 3, and 32 gives 4.
    ReducingFrame(ComPtr<IWICBitmapFrameDecode> inner, Size size, GUID format, int bits, ReducingBehaviour behaviour,
                  std::shared_ptr<TransformLog> log)
        : inner_(std::move(inner))
        , size_(size)
        , format_(format)
        , bytesPerPixel_(UINT(bits / 8))
        , behaviour_(behaviour)
        , log_(std::move(log))
    {
        // Computed in 64 bits so that a large picture cannot overflow: 4000x3000 at 3 bytes gives
        // 36,000,000.
        log_->wrappedBytes = std::uint64_t(size.width) * size.height * bytesPerPixel_;
    }
    // One object counts references for both interfaces, so it must never be copied.
    ReducingFrame(const ReducingFrame&) = delete;
    ReducingFrame& operator=(const ReducingFrame&) = delete;

    // IUnknown, once for both interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IUnknown is answered through the frame interface each time, so every query for IUnknown
        // gives the same pointer.
        if (iid == IID_IUnknown || iid == IID_IWICBitmapSource || iid == IID_IWICBitmapFrameDecode)
            *out = static_cast<IWICBitmapFrameDecode*>(this);
        else if (iid == __uuidof(IWICBitmapSourceTransform))
            *out = static_cast<IWICBitmapSourceTransform*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // Each interface handed out holds a reference, which the caller gives back with Release.
        AddRef();
        return S_OK;
    }
    // Starts at 1, so the reference made by new in firstFrame is the one returned to the caller.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        // The destructor is private, so Release is the only way the frame gets deleted.
        if (left == 0)
            delete this;
        return left;
    }

    // The frame as it is, from Wine's.
    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override { return inner_->GetSize(width, height); }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override
    {
        return inner_->GetPixelFormat(format);
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override { return inner_->GetResolution(x, y); }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override { return inner_->CopyPalette(palette); }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override
    {
        return inner_->CopyPixels(rect, stride, size, buffer);
    }
    HRESULT STDMETHODCALLTYPE GetMetadataQueryReader(IWICMetadataQueryReader** reader) override
    {
        return inner_->GetMetadataQueryReader(reader);
    }
    HRESULT STDMETHODCALLTYPE GetColorContexts(UINT count, IWICColorContext** contexts, UINT* actual) override
    {
        return inner_->GetColorContexts(count, contexts, actual);
    }
    HRESULT STDMETHODCALLTYPE GetThumbnail(IWICBitmapSource** thumbnail) override
    {
        return inner_->GetThumbnail(thumbnail);
    }

    // The transform.
    HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) override
    {
        if (!width || !height)
            return breach("GetClosestSize without somewhere to answer");
        const Size asked{*width, *height};
        // Its own sizes, largest first.
        std::optional<Size> answer;
        // Divisors 1, 2, 4 and 8 give its own sizes, from full size down to an eighth.
        for (const UINT divisor : {1u, 2u, 4u, 8u}) {
            const Size own = reducedBy(divisor);
            switch (behaviour_.rounding) {
            case ReducingBehaviour::Rounding::Up:
                // With truncating sides, a 1000x750 picture asked for 300x200 gets 500x375,
                // because 250x187 is too narrow.
                if (own.width >= asked.width && own.height >= asked.height)
                    answer = own; // the last that still covers is the smallest
                break;
            case ReducingBehaviour::Rounding::Down:
                // For the same question this gives 250x187, the largest size that fits inside
                // 300x200.
                if (!answer && own.width <= asked.width && own.height <= asked.height)
                    answer = own; // the first that fits is the largest
                break;
            case ReducingBehaviour::Rounding::Nearest:
                // With the same numbers, the distances are 1250, 375, 63 and 282, so 250x187 wins;
                // the strict comparison keeps the larger size on a tie.
                if (!answer || distance(own, asked) < distance(*answer, asked))
                    answer = own;
                break;
            }
        }
        // Up finds nothing when more than full size is asked for, and Down finds nothing when less
        // than an eighth is asked; Nearest always has an answer.
        if (!answer) // nothing rounds that way: the nearest it has
            answer = behaviour_.rounding == ReducingBehaviour::Rounding::Up ? size_ : reducedBy(8);
        *width = answer->width;
        *height = answer->height;
        // Every size given is remembered, so a later CopyPixels may use any of them, not only the
        // last.
        given_.push_back(*answer);
        log_->questions.push_back("size " + sizeText(asked.width, asked.height) + " -> " +
                                  sizeText(answer->width, answer->height));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) override
    {
        if (!format)
            return breach("GetClosestPixelFormat without somewhere to answer");
        // As Windows' JPEG decoder: always its frame's own format.
        log_->questions.push_back("format " + nameOf(*format) + " -> " + nameOf(format_));
        *format = format_;
        formatGiven_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) override
    {
        if (!supported)
            return breach("DoesSupportTransform without somewhere to answer");
        *supported = transform == WICBitmapTransformRotate0;
        if (*supported)
            transformsGiven_.push_back(transform);
        log_->questions.push_back("transform " + std::to_string(int(transform)) + (*supported ? " -> yes" : " -> no"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height, WICPixelFormatGUID* format,
                                         WICBitmapTransformOptions transform, UINT stride, UINT size,
                                         BYTE* buffer) override
    {
        const Size scaled{width, height};
        std::string call = sizeText(width, height) + " " + (format ? nameOf(*format) : std::string("no format"));
        // Reduction comes first: the rectangle is in the reduced picture.
        const WICRect whole{0, 0, INT(width), INT(height)};
        const WICRect r = rect ? *rect : whole;
        // The rectangle goes into the log only when it is given and is not the whole picture.
        if (rect && (r.X != 0 || r.Y != 0 || r.Width != INT(width) || r.Height != INT(height)))
            call += " rect " + std::to_string(r.X) + "," + std::to_string(r.Y) + "," + std::to_string(r.Width) + "," +
                    std::to_string(r.Height);
        log_->copies.push_back(call);
        // Each refusal or failure below is added to this entry, so the log shows how each copy
        // ended.
        std::string& outcome = log_->copies.back();

        // The checks run in order: size, then format, then transform, then rectangle, then stride,
        // then buffer; the first that fails is the only one logged.
        if (std::find(given_.begin(), given_.end(), scaled) == given_.end()) {
            outcome += ": refused";
            return breach("CopyPixels at " + sizeText(width, height) + ", a size GetClosestSize never gave");
        }
        if (!format || !formatGiven_ || *format != format_) {
            outcome += ": refused";
            return breach("CopyPixels in " + (format ? nameOf(*format) : std::string("no format")) +
                          ", not a format GetClosestPixelFormat gave");
        }
        if (std::find(transformsGiven_.begin(), transformsGiven_.end(), transform) == transformsGiven_.end()) {
            outcome += ": refused";
            return breach("CopyPixels with transform " + std::to_string(int(transform)) +
                          ", not one DoesSupportTransform said it does");
        }
        // Fails for empty or negative rectangles and for those reaching past the reduced size; the
        // sums are unsigned, so a negative X or Y must be caught first.
        if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || UINT(r.X) + UINT(r.Width) > width ||
            UINT(r.Y) + UINT(r.Height) > height) {
            outcome += ": refused";
            return breach("CopyPixels of a rectangle outside the " + sizeText(width, height) + " picture");
        }
        const std::uint64_t rowBytes = std::uint64_t(r.Width) * bytesPerPixel_;
        if (stride < rowBytes) {
            outcome += ": refused";
            return breach("CopyPixels with stride " + std::to_string(stride) + " for rows of " +
                          std::to_string(rowBytes) + " bytes");
        }
        // The last row needs only its own bytes, not a whole stride: 3 rows of 1500 bytes with
        // stride 1504 need 1504*2+1500 = 4508.
        if (!buffer || size < std::uint64_t(stride) * UINT(r.Height - 1) + rowBytes) {
            outcome += ": refused";
            return breach("CopyPixels into " + std::to_string(size) + " bytes, too few for " +
                          std::to_string(r.Height) + " rows of stride " + std::to_string(stride));
        }
        // An injected failure is returned only after the call has passed every check, so a
        // malformed call is still reported as a breach.
        if (FAILED(behaviour_.copyFailure)) {
            outcome += ": failed";
            return behaviour_.copyFailure;
        }
        // The reduced size is mapped back to its divisor, so the averaging matches the size that
        // was given.
        const HRESULT copied = reduce(r, divisorFor(scaled), stride, buffer);
        outcome += SUCCEEDED(copied) ? "" : ": wrapped frame failed";
        return copied;
    }

private:
    ~ReducingFrame() = default;

    // Width difference plus height difference, in 64 bits.
    static std::uint64_t distance(Size a, Size b)
    {
        const auto apart = [](UINT x, UINT y) { return std::uint64_t(x > y ? x - y : y - x); };
        return apart(a.width, b.width) + apart(a.height, b.height);
    }

    Size reducedBy(UINT divisor) const
    {
        const auto side = [&](UINT whole) {
            // truncates rounds each side down, otherwise up: 1001 by 8 gives 125 or 126; no side
            // is ever less than 1.
            return std::max(1u, behaviour_.truncates ? whole / divisor : (whole + divisor - 1) / divisor);
        };
        return {side(size_.width), side(size_.height)};
    }

    UINT divisorFor(Size scaled) const
    {
        // The smallest divisor whose size matches is used, which matters when clamping to 1 makes
        // two divisors give the same size.
        for (const UINT divisor : {1u, 2u, 4u, 8u}) {
            if (reducedBy(divisor) == scaled)
                return divisor;
        }
        return 1;
    }

    // Logs what went wrong and answers E_INVALIDARG, as an invalid call would get.
    HRESULT breach(std::string what)
    {
        log_->violations.push_back(std::move(what));
        return E_INVALIDARG;
    }

    // Each reduced pixel is the mean of the block it stands for, channel by channel; the
    // wrapped frame is read one block row at a time, so that no copy of the picture is made.
    HRESULT reduce(const WICRect& rect, UINT divisor, UINT stride, BYTE* buffer)
    {
        // Wrapped rows are read packed, with no padding between them.
        const UINT innerStride = size_.width * bytesPerPixel_;
        // Room for one block row, divisor full-width rows, reused for every output row.
        std::vector<BYTE> band(std::size_t(innerStride) * divisor);
        std::vector<std::uint32_t> sums(std::size_t(rect.Width) * bytesPerPixel_);
        for (INT y = rect.Y; y < rect.Y + rect.Height; ++y) {
            const UINT y0 = UINT(y) * divisor;
            // The last block row is cut off at the picture's bottom edge and may hold fewer rows.
            const UINT y1 = std::min(y0 + divisor, size_.height);
            const WICRect rows{0, INT(y0), INT(size_.width), INT(y1 - y0)};
            // Reads only the rows of this block row from the wrapped frame; its failure is passed
            // back unchanged.
            const HRESULT read = inner_->CopyPixels(&rows, innerStride, innerStride * (y1 - y0), band.data());
            if (FAILED(read))
                return read;
            BYTE* out = buffer + std::size_t(y - rect.Y) * stride;
            for (INT x = rect.X; x < rect.X + rect.Width; ++x) {
                const UINT x0 = UINT(x) * divisor;
                const UINT x1 = std::min(x0 + divisor, size_.width);
                // Blocks on the right and bottom edges may be smaller, so each block is divided by
                // its own pixel count.
                const UINT count = (x1 - x0) * (y1 - y0);
                for (UINT c = 0; c < bytesPerPixel_; ++c) {
                    std::uint32_t sum = 0;
                    for (UINT row = 0; row < y1 - y0; ++row) {
                        const BYTE* p = band.data() + std::size_t(row) * innerStride + std::size_t(x0) * bytesPerPixel_;
                        for (UINT i = 0; i < x1 - x0; ++i)
                            sum += p[std::size_t(i) * bytesPerPixel_ + c];
                    }
                    // Adding half the count rounds to the nearest value: a sum of 5 over 2 pixels
                    // gives 3.
                    out[std::size_t(x - rect.X) * bytesPerPixel_ + c] = BYTE((sum + count / 2) / count);
                }
            }
        }
        return S_OK;
    }

    ComPtr<IWICBitmapFrameDecode> inner_;
    Size size_;
    GUID format_;
    UINT bytesPerPixel_;
    ReducingBehaviour behaviour_;
    std::shared_ptr<TransformLog> log_;
    // What it has said it can do; CopyPixels may ask for nothing else.
    std::vector<Size> given_;
    // Set once GetClosestPixelFormat has answered; CopyPixels refuses any format before that.
    bool formatGiven_ = false;
    std::vector<WICBitmapTransformOptions> transformsGiven_;
    // Atomic, so AddRef and Release may be called from more than one thread.
    std::atomic<ULONG> references_{1};
};

} // namespace

// Copies joined by "; ", or "none" when there were none, followed by each violation; for example
// "320x240 24bppBGR; 100x100 24bppBGR: refused | VIOLATION: CopyPixels at 100x100, ...".
std::string TransformLog::summary() const
{
    std::string text;
    for (const std::string& copy : copies)
        text += (text.empty() ? "" : "; ") + copy;
    if (text.empty())
        text = "none";
    for (const std::string& violation : violations)
        text += " | VIOLATION: " + violation;
    return text;
}

ReducingFrames::ReducingFrames(ReducingBehaviour behaviour) : behaviour_(behaviour) {}

HRESULT ReducingFrames::firstFrame(IWICBitmapDecoder& decoder, IWICBitmapFrameDecode** frame)
{
    ComPtr<IWICBitmapFrameDecode> inner;
    const HRESULT opened = FrameSource::firstFrame(decoder, &inner);
    GUID container{};
    UINT width = 0;
    UINT height = 0;
    WICPixelFormatGUID format{};
    const FormatName* averaged = nullptr;
    // The conditions stop at the first failure, so inner is asked for its size only once the frame
    // has opened.
    if (SUCCEEDED(opened) && SUCCEEDED(decoder.GetContainerFormat(&container)) &&
        container == GUID_ContainerFormatJpeg && SUCCEEDED(inner->GetSize(&width, &height)) &&
        SUCCEEDED(inner->GetPixelFormat(&format)))
        averaged = known(format);
    // A frame that is not wrapped goes back as it came, and so does the result of opening it,
    // failure included.
    if (!averaged || averaged->bits == 0) {
        *frame = inner.Detach();
        return opened;
    }
    *frame = new ReducingFrame(std::move(inner), {width, height}, format, averaged->bits, behaviour_, log_);
    return S_OK;
}

} // namespace tikora::testing
