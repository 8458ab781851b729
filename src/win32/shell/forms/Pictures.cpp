#include "Pictures.h"

#include "PictureRules.h"
#include "Text.h"

// Defines the GUIDs that wincodec.h declares.
#include <initguid.h>
// After initguid.h.
#include "PicturesWic.h"

#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace tikora::forms {

using Microsoft::WRL::ComPtr;

namespace {

namespace reason = pictures::reason;

LoadedPicture failure(std::string why)
{
    return LoadedPicture{Picture{}, std::move(why)};
}

// COM for one scope of a thread; the decoders are free-threaded.
class ComScope {
public:
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope()
    {
        if (initialised_)
            CoUninitialize();
    }

private:
    bool initialised_;
};

bool isAcceptedFormat(const GUID& format)
{
    return format == GUID_ContainerFormatJpeg || format == GUID_ContainerFormatBmp ||
           format == GUID_ContainerFormatGif || format == GUID_ContainerFormatPng;
}

// Area-averaging reduction of a `source`-sized picture to `target`: every source pixel counts
// for its share of the target pixel. The source rows are fetched a band at a time by
// `rows(y0, y1, band)`, so the full-size picture never needs a copy of its own. Nothing when a
// fetch fails.
template <typename Rows> std::optional<Picture> reduced(PixelSize source, PixelSize target, Rows&& rows)
{
    Picture out{target.width, target.height, std::vector<std::uint32_t>(size_t(target.width) * size_t(target.height))};
    std::vector<std::uint32_t> band;
    std::vector<std::array<std::uint64_t, 4>> sums(size_t(target.width));
    std::vector<std::uint64_t> counts(size_t(target.width));
    for (int ty = 0; ty < target.height; ++ty) {
        const int y0 = int(static_cast<long long>(ty) * source.height / target.height);
        const int y1 = std::max(y0 + 1, int(static_cast<long long>(ty + 1) * source.height / target.height));
        if (!rows(y0, y1, band))
            return std::nullopt;
        std::fill(sums.begin(), sums.end(), std::array<std::uint64_t, 4>{});
        std::fill(counts.begin(), counts.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = band.data() + size_t(y - y0) * size_t(source.width);
            for (int tx = 0; tx < target.width; ++tx) {
                const int x0 = int(static_cast<long long>(tx) * source.width / target.width);
                const int x1 = std::max(x0 + 1, int(static_cast<long long>(tx + 1) * source.width / target.width));
                auto& sum = sums[size_t(tx)];
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = row[x];
                    for (int c = 0; c < 4; ++c)
                        sum[size_t(c)] += (p >> (8 * c)) & 0xFF;
                }
                counts[size_t(tx)] += std::uint64_t(x1 - x0);
            }
        }
        std::uint32_t* outRow = out.pixels.data() + size_t(ty) * size_t(target.width);
        for (int tx = 0; tx < target.width; ++tx) {
            std::uint32_t p = 0;
            const std::uint64_t n = counts[size_t(tx)];
            for (int c = 0; c < 4; ++c)
                p |= std::uint32_t((sums[size_t(tx)][size_t(c)] + n / 2) / n) << (8 * c);
            outRow[tx] = p;
        }
    }
    return out;
}

// Turns the pixels as the EXIF orientation tag (1-8) says.
Picture oriented(Picture source, int orientation)
{
    if (orientation <= 1 || orientation > 8)
        return source;
    const bool swap = orientation >= 5;
    Picture out{swap ? source.height : source.width, swap ? source.width : source.height,
                std::vector<std::uint32_t>(source.pixels.size())};
    const int w = source.width;
    const int h = source.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int ox = x;
            int oy = y;
            switch (orientation) {
            case 2:
                ox = w - 1 - x;
                break; // mirrored
            case 3:
                ox = w - 1 - x;
                oy = h - 1 - y;
                break; // upside down
            case 4:
                oy = h - 1 - y;
                break; // mirrored upside down
            case 5:
                ox = y;
                oy = x;
                break; // transposed
            case 6:
                ox = h - 1 - y;
                oy = x;
                break; // turned a quarter clockwise
            case 7:
                ox = h - 1 - y;
                oy = w - 1 - x;
                break; // transversed
            case 8:
                ox = y;
                oy = w - 1 - x;
                break; // turned a quarter anticlockwise
            default:
                break;
            }
            out.pixels[size_t(oy) * size_t(out.width) + size_t(ox)] = source.pixels[size_t(y) * size_t(w) + size_t(x)];
        }
    }
    return out;
}

// Transparent parts take the white behind the picture.
void layOverWhite(Picture& picture)
{
    for (std::uint32_t& p : picture.pixels) {
        const std::uint32_t alpha = p >> 24;
        if (alpha == 0xFF)
            continue;
        std::uint32_t out = 0xFF000000;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t premultiplied = (p >> (8 * c)) & 0xFF;
            out |= std::min<std::uint32_t>(255, premultiplied + (255 - alpha)) << (8 * c);
        }
        p = out;
    }
}

ComPtr<IWICImagingFactory> makeFactory()
{
    ComPtr<IWICImagingFactory> factory;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    return factory;
}

std::string reasonForOpenError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return reason::notFound();
    case ERROR_ACCESS_DENIED:
        return reason::noPermission();
    case ERROR_SHARING_VIOLATION: // opened by another program that shares nothing
    case ERROR_LOCK_VIOLATION:
        return reason::inUse();
    case ERROR_INVALID_PARAMETER: // what opening a pipe or device file as a file gives
    case ERROR_PIPE_BUSY:
    case ERROR_BAD_PIPE:
        return reason::notRegular();
    case ERROR_FILENAME_EXCED_RANGE:
        return reason::pathTooLong();
    case ERROR_CANT_RESOLVE_FILENAME: // a loop of symbolic links
        return reason::tooManyLinks();
    case ERROR_TOO_MANY_OPEN_FILES:
        return reason::tooManyOpenFiles();
    default:
        return reason::cannotOpen("错误 " + std::to_string(error));
    }
}

// Stops a load: cancelled from another thread, or out of time.
class Stop {
public:
    explicit Stop(const LoadControl& control)
        : deadline_(control.timeLimitMs ? GetTickCount64() + control.timeLimitMs : 0)
        , cancelled_(control.cancelled)
    {
    }
    bool now()
    {
        if (stopped_)
            return true;
        if (cancelled_ && cancelled_->load(std::memory_order_relaxed))
            stopped_ = true;
        else if (deadline_ != 0 && GetTickCount64() >= deadline_)
            stopped_ = timedOut_ = true;
        return stopped_;
    }
    bool stopped() const { return stopped_; }
    std::string why() const { return timedOut_ ? reason::takesTooLong() : reason::unknown(); }

private:
    ULONGLONG deadline_;
    const std::atomic<bool>* cancelled_;
    bool stopped_ = false;
    bool timedOut_ = false;
};

// The file's bytes for a WIC decoder, read through a stream that fails once the load has to
// stop: every decoder gives up on a failed read.
class StoppableStream final : public IStream {
public:
    StoppableStream(std::span<const std::uint8_t> bytes, Stop& stop) : bytes_(bytes), stop_(stop) {}
    StoppableStream(const StoppableStream&) = delete;
    StoppableStream& operator=(const StoppableStream&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void* out, ULONG size, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (stop_.now())
            return E_ABORT;
        const std::uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        const ULONG count = ULONG(std::min<std::uint64_t>(size, left));
        std::memcpy(out, bytes_.data() + position_, count);
        position_ += count;
        if (read)
            *read = count;
        return count == size ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        const std::int64_t base = origin == STREAM_SEEK_SET   ? 0
                                  : origin == STREAM_SEEK_CUR ? std::int64_t(position_)
                                                              : std::int64_t(bytes_.size());
        const std::int64_t to = base + move.QuadPart;
        if (to < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = std::uint64_t(to);
        if (position)
            position->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override
    {
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ~StoppableStream() = default;

    std::span<const std::uint8_t> bytes_;
    Stop& stop_;
    std::uint64_t position_ = 0;
    std::atomic<ULONG> references_{1};
};

// Bits a pixel a WIC decoder keeps its picture at.
int bitsOf(const WICPixelFormatGUID& format)
{
    if (format == GUID_WICPixelFormat24bppBGR || format == GUID_WICPixelFormat24bppRGB)
        return 24;
    if (format == GUID_WICPixelFormat8bppGray || format == GUID_WICPixelFormat8bppIndexed ||
        format == GUID_WICPixelFormat4bppIndexed || format == GUID_WICPixelFormat2bppIndexed ||
        format == GUID_WICPixelFormat1bppIndexed || format == GUID_WICPixelFormatBlackWhite)
        return 8;
    if (format == GUID_WICPixelFormat16bppBGR555 || format == GUID_WICPixelFormat16bppBGR565 ||
        format == GUID_WICPixelFormat16bppGray)
        return 16;
    if (format == GUID_WICPixelFormat48bppRGB)
        return 48;
    if (format == GUID_WICPixelFormat64bppRGBA || format == GUID_WICPixelFormat64bppBGRA ||
        format == GUID_WICPixelFormat64bppPRGBA)
        return 64;
    return 32;
}

std::uint64_t pictureBytes(std::int64_t width, std::int64_t height, int bits)
{
    return pictures::rowBytes(width, bits) * std::uint64_t(height);
}

// What a GIF's logical screen shows where its first frame does not cover it, as a viewer
// draws it: the background colour, or nothing where that is the transparent colour.
std::uint32_t gifBackground(std::span<const std::uint8_t> b, const pictures::Header& header)
{
    const bool table = b[10] & 0x80;
    const std::size_t index = b[11];
    const std::size_t colours = std::size_t(2) << (b[10] & 0x07);
    const std::size_t control = header.gif.controlAt;
    const bool transparent = control != 0 && (b[control + 3] & 1) && b[control + 6] == index;
    if (!table || index >= colours || transparent || 13 + 3 * index + 2 >= b.size())
        return 0;
    const std::uint8_t* c = b.data() + 13 + 3 * index;
    return 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
}

// Whether this system's JPEG decoder reduces a picture while decoding it (Windows' own does,
// 1/2 to 1/8; Wine's does not and keeps every picture at full size): asked once, of a small
// JPEG made with WIC's own encoder.
bool jpegDecoderScales(IWICImagingFactory& factory)
{
    static const bool scales = [&factory] {
        constexpr UINT kSide = 64;
        ComPtr<IWICBitmap> bitmap;
        ComPtr<IStream> memory;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> encoded;
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        const LARGE_INTEGER start{};
        if (FAILED(factory.CreateBitmap(kSide, kSide, format, WICBitmapCacheOnLoad, &bitmap)) ||
            FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &memory)) ||
            FAILED(factory.CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
            FAILED(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache)) ||
            FAILED(encoder->CreateNewFrame(&encoded, nullptr)) || FAILED(encoded->Initialize(nullptr)) ||
            FAILED(encoded->SetSize(kSide, kSide)) || FAILED(encoded->SetPixelFormat(&format)) ||
            FAILED(encoded->WriteSource(bitmap.Get(), nullptr)) || FAILED(encoded->Commit()) ||
            FAILED(encoder->Commit()) || FAILED(memory->Seek(start, STREAM_SEEK_SET, nullptr)))
            return false;
        ComPtr<IWICBitmapDecoder> decoder;
        ComPtr<IWICBitmapFrameDecode> frame;
        ComPtr<IWICBitmapSourceTransform> transform;
        UINT width = kSide / 8;
        UINT height = kSide / 8;
        return SUCCEEDED(
                   factory.CreateDecoderFromStream(memory.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
               SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame.As(&transform)) &&
               SUCCEEDED(transform->GetClosestSize(&width, &height)) && width < kSide;
    }();
    return scales;
}

// The decoder's smallest own size that still covers `out`, or the picture's size when it has
// none smaller. It is asked for the size needed and for 1/8, 1/4 and 1/2 of the picture, so
// that its sizes are found whichever way it rounds one it cannot make, and however it rounds
// its fractions of an odd size. Only sizes it gave can be asked of CopyPixels.
PixelSize decoderCover(IWICBitmapSourceTransform& transform, UINT width, UINT height, PixelSize out)
{
    PixelSize best{int(width), int(height)};
    const auto consider = [&](UINT w, UINT h) {
        if (FAILED(transform.GetClosestSize(&w, &h)) || w == 0 || h == 0 || w > width || h > height)
            return;
        if (int(w) >= out.width && int(h) >= out.height &&
            std::uint64_t(w) * h < std::uint64_t(best.width) * std::uint64_t(best.height))
            best = {int(w), int(h)};
    };
    consider(UINT(out.width), UINT(out.height));
    for (const UINT divisor : {8u, 4u, 2u})
        consider((width + divisor - 1) / divisor, (height + divisor - 1) / divisor);
    return best;
}

// Bits a pixel of `format` takes, as WIC knows it; 0 for a format it does not know.
int formatBits(IWICImagingFactory& factory, const WICPixelFormatGUID& format)
{
    ComPtr<IWICComponentInfo> component;
    ComPtr<IWICPixelFormatInfo> info;
    UINT bits = 0;
    if (FAILED(factory.CreateComponentInfo(format, &component)) || FAILED(component.As(&info)) ||
        FAILED(info->GetBitsPerPixel(&bits)))
        return 0;
    return int(bits);
}

// Whether WIC's converter takes pixels of `format` to premultiplied BGRA: tried on one pixel.
bool convertsToBgra(IWICImagingFactory& factory, const WICPixelFormatGUID& format)
{
    ComPtr<IWICBitmap> pixel;
    ComPtr<IWICFormatConverter> converter;
    return SUCCEEDED(factory.CreateBitmap(1, 1, format, WICBitmapCacheOnLoad, &pixel)) &&
           SUCCEEDED(factory.CreateFormatConverter(&converter)) &&
           SUCCEEDED(converter->Initialize(pixel.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                           0, WICBitmapPaletteTypeCustom));
}

// Why a decoder's reduced decode failed, when it was not stopped.
std::string reasonForDecodeError(HRESULT error, pictures::Size shown)
{
    const bool memory = error == E_OUTOFMEMORY || error == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
    return memory ? reason::tooLarge(shown) : reason::damaged();
}

// Bits a pixel a WIC decoder keeps a picture of this header at, at most.
int keptBits(const pictures::Header& header)
{
    if (header.format == pictures::Format::Jpeg)
        return header.jpeg.components == 1 ? 8 : header.jpeg.components == 3 ? 24 : 32;
    return header.decodedBitsPerPixel;
}

LoadedPicture finish(std::optional<Picture> picture, Stop& stop, int orientation)
{
    if (!picture)
        return failure(stop.stopped() ? stop.why() : reason::damaged());
    // Averaging premultiplied pixels and laying them over white afterwards is the same as the
    // other way round.
    layOverWhite(*picture);
    return {oriented(std::move(*picture), orientation), {}};
}

LoadedPicture decode(std::span<const std::uint8_t> bytes, PixelSize display, Stop& stop, FrameSource* framesGiven);

} // namespace

bool FrameSource::jpegReduces(IWICImagingFactory& factory)
{
    return jpegDecoderScales(factory);
}

HRESULT FrameSource::firstFrame(IWICBitmapDecoder& decoder, IWICBitmapFrameDecode** frame)
{
    return decoder.GetFrame(0, frame);
}

LoadedPicture LoadPicture(const std::wstring& path, PixelSize display, const LoadControl& control, FrameSource* frames)
{
    if (path.empty())
        return {}; // the file dialog was cancelled: no background picture

    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure(reasonForOpenError(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failure(reason::isDirectory());
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return failure(reasonForOpenError(GetLastError()));
    }
    // Pipes and devices are refused before a byte is read: reading them may never end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(reason::notRegular());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return failure(reason::readFailed());
    if (size.QuadPart == 0)
        return failure(reason::emptyFile());
    // The file is held in memory while it is decoded, and counts against the same limit.
    if (std::uint64_t(size.QuadPart) > pictures::kMaxDecodedBytes)
        return failure(reason::fileTooLarge());
    std::vector<std::uint8_t> bytes(size_t(size.QuadPart));
    // In slices, so that a stop is noticed on a slow disk or network drive.
    constexpr DWORD kSlice = 1 << 20;
    Stop stop(control);
    size_t done = 0;
    while (done < bytes.size()) {
        if (stop.now())
            return failure(stop.why());
        DWORD read = 0;
        const DWORD want = DWORD(std::min<size_t>(kSlice, bytes.size() - done));
        if (!ReadFile(file.get(), bytes.data() + done, want, &read, nullptr))
            return failure(reason::readFailed());
        if (read == 0)
            break;
        done += read;
    }
    bytes.resize(done);
    return decode(bytes, display, stop, frames);
}

namespace {

// Under one time limit and cancel flag, whether the bytes were read from a file first or not.
LoadedPicture decode(std::span<const std::uint8_t> bytes, PixelSize display, Stop& stop, FrameSource* framesGiven)
{
    if (bytes.empty())
        return failure(reason::emptyFile());
    // Everything is decided from the bytes before a decoder sees them: some decoders allocate
    // whatever size a header claims.
    const pictures::Format format = pictures::sniffFormat(bytes);
    if (format == pictures::Format::Unknown) {
        const std::string_view other = pictures::otherFormatName(bytes);
        return failure(other.empty() ? reason::notAPicture() : reason::unsupportedFormat(other));
    }
    const std::optional<pictures::Header> header = pictures::readHeader(bytes);
    if (!header)
        return failure(reason::damaged());
    const int orientation = format == pictures::Format::Jpeg ? header->jpeg.orientation : 1;
    const bool turned = orientation >= 5;
    const pictures::Size shown = turned ? header->size.transposed() : header->size;
    if (const std::optional<std::string> why = pictures::refusal(*header, shown))
        return failure(*why);
    // Arithmetic coding: WIC does not decode it, and its data cannot be checked here.
    if (format == pictures::Format::Jpeg && header->jpeg.arithmetic)
        return failure(reason::unsupportedJpeg("算术编码"));

    const pictures::Size target = pictures::coverSize(shown, {display.width, display.height});
    const pictures::Size targetInFile = turned ? target.transposed() : target;
    const PixelSize out{int(targetInFile.width), int(targetInFile.height)};
    const std::uint64_t outBytes = pictureBytes(out.width, out.height, 32) * (orientation > 1 ? 2 : 1);

    if (format == pictures::Format::Bmp && header->bmp.byMasks) {
        // Colour masks of any width, read by the shared rules straight from the file.
        if (bytes.size() + outBytes + pictureBytes(header->size.width, 2 * header->size.height / out.height + 2, 32) >
            pictures::kMaxDecodedBytes)
            return failure(reason::tooLarge(shown));
        auto rows = [&](int y0, int y1, std::vector<std::uint32_t>& band) {
            if (stop.now())
                return false;
            band.resize(size_t(header->size.width) * size_t(y1 - y0));
            pictures::bmpMaskedRows(bytes, *header, y0, y1, band.data());
            return true;
        };
        return finish(reduced({int(header->size.width), int(header->size.height)}, out, rows), stop, orientation);
    }

    // Only what is shown goes to the decoder: a GIF's first frame, a PNG without large text.
    const std::vector<std::uint8_t> part = pictures::displayedPart(bytes, *header);
    const std::span<const std::uint8_t> input = part.empty() ? bytes : std::span<const std::uint8_t>(part);

    ComScope com;
    const ComPtr<IWICImagingFactory> factory = makeFactory();
    if (!factory)
        return failure(reason::unknown());
    FrameSource systemFrames;
    FrameSource& frames = framesGiven ? *framesGiven : systemFrames;
    // A decoder that cannot reduce keeps the whole picture, from the moment it is opened on
    // some systems (Wine decodes it there): counted before it is opened.
    const bool reducing = out.width < header->size.width || out.height < header->size.height;
    if (!(format == pictures::Format::Jpeg && reducing && frames.jpegReduces(*factory.Get())) &&
        bytes.size() + part.size() + header->jpeg.coefficientBytes + outBytes +
                pictureBytes(header->size.width, header->size.height, keptBits(*header)) >
            pictures::kMaxDecodedBytes)
        return failure(reason::tooLarge(shown));

    ComPtr<IStream> stream;
    stream.Attach(new StoppableStream(input, stop));
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return failure(stop.stopped() ? stop.why() : reason::notAPicture());
    GUID container{};
    if (FAILED(decoder->GetContainerFormat(&container)) || !isAcceptedFormat(container))
        return failure(reason::notAPicture());
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(frames.firstFrame(*decoder.Get(), &frame)) || !frame)
        return failure(stop.stopped() ? stop.why() : reason::damaged());
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return failure(reason::damaged());
    // The decoder must see the picture the header described: a GIF's first frame, or the whole.
    const bool gif = format == pictures::Format::Gif;
    const pictures::Size expected = gif ? pictures::Size{header->gif.width, header->gif.height} : header->size;
    if (std::int64_t(width) != expected.width || std::int64_t(height) != expected.height)
        return failure(reason::damaged());
    WICPixelFormatGUID native{};
    frame->GetPixelFormat(&native);

    // Reduced by the decoder itself where it can (JPEG: 1/2 to 1/8 of the size), to the
    // smallest of its sizes that still covers the display, in a format of its choice that WIC
    // then converts as it converts any frame (CMYK, say).
    ComPtr<IWICBitmapSourceTransform> transform;
    PixelSize scaled{int(width), int(height)};
    WICPixelFormatGUID scaledFormat = GUID_WICPixelFormat32bppPBGRA;
    int scaledBits = 0;
    if (format == pictures::Format::Jpeg && reducing && SUCCEEDED(frame.As(&transform))) {
        scaled = decoderCover(*transform.Get(), width, height, out);
        BOOL plain = FALSE;
        if (SUCCEEDED(transform->GetClosestPixelFormat(&scaledFormat)))
            scaledBits = formatBits(*factory.Get(), scaledFormat);
        if (scaled.width == int(width) || scaledBits == 0 || !convertsToBgra(*factory.Get(), scaledFormat) ||
            FAILED(transform->DoesSupportTransform(WICBitmapTransformRotate0, &plain)) || !plain) {
            transform.Reset();
            scaled = {int(width), int(height)};
        }
    }

    // What this path really holds at its peak, counted before any pixel is decoded: the file
    // (and the part given to the decoder), the decoder's coefficients for a multi-scan JPEG,
    // then either the decoder's reduced picture, or the full picture the decoder keeps; the
    // band being reduced; and the result, twice when it is turned.
    std::uint64_t peak = bytes.size() + part.size() + header->jpeg.coefficientBytes + outBytes +
                         pictureBytes(scaled.width, scaled.height / out.height + 2, 32);
    if (transform)
        peak += pictureBytes(scaled.width, scaled.height, scaledBits);
    else
        peak += pictureBytes(width, height, bitsOf(native));
    if (gif)
        peak += pictureBytes(width, std::int64_t(height) / out.height + 2, 32); // the frame's rows
    if (peak > pictures::kMaxDecodedBytes)
        return failure(reason::tooLarge(shown));

    // The pixels are read from the frame, or from the decoder's reduced picture.
    ComPtr<IWICBitmapSource> source = frame;
    if (transform) {
        ComPtr<IWICBitmap> reducedByDecoder;
        if (FAILED(factory->CreateBitmap(UINT(scaled.width), UINT(scaled.height), scaledFormat, WICBitmapCacheOnLoad,
                                         &reducedByDecoder)))
            return failure(reason::tooLarge(shown));
        ComPtr<IWICBitmapLock> lock;
        const WICRect all{0, 0, scaled.width, scaled.height};
        UINT stride = 0;
        UINT size = 0;
        BYTE* buffer = nullptr;
        if (FAILED(reducedByDecoder->Lock(&all, WICBitmapLockWrite, &lock)) || FAILED(lock->GetStride(&stride)) ||
            FAILED(lock->GetDataPointer(&size, &buffer)))
            return failure(reason::unknown());
        // The rectangle is in the reduced picture's coordinates: reduction comes first.
        const HRESULT copied = transform->CopyPixels(&all, UINT(scaled.width), UINT(scaled.height), &scaledFormat,
                                                     WICBitmapTransformRotate0, stride, size, buffer);
        lock.Reset();
        if (FAILED(copied))
            return failure(stop.stopped() ? stop.why() : reasonForDecodeError(copied, shown));
        source = reducedByDecoder;
    }

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return failure(stop.stopped() ? stop.why() : reason::damaged());
    const UINT sourceWidth = UINT(scaled.width);
    auto frameRows = [&](int y0, int y1, std::uint32_t* into) {
        const WICRect rect{0, y0, INT(sourceWidth), y1 - y0};
        return SUCCEEDED(converter->CopyPixels(&rect, sourceWidth * 4, sourceWidth * 4 * UINT(y1 - y0),
                                               reinterpret_cast<BYTE*>(into)));
    };
    if (!gif) {
        auto rows = [&](int y0, int y1, std::vector<std::uint32_t>& band) {
            if (stop.now())
                return false;
            band.resize(size_t(sourceWidth) * size_t(y1 - y0));
            return frameRows(y0, y1, band.data());
        };
        return finish(reduced(scaled, out, rows), stop, orientation);
    }
    // The first frame where it lies on its logical screen, as a viewer draws it.
    const pictures::GifFrame& place = header->gif;
    const std::uint32_t background = gifBackground(bytes, *header);
    const int screenWidth = int(header->size.width);
    std::vector<std::uint32_t> frameBand;
    auto rows = [&](int y0, int y1, std::vector<std::uint32_t>& band) {
        if (stop.now())
            return false;
        band.assign(size_t(screenWidth) * size_t(y1 - y0), background);
        const int from = std::max(y0, int(place.top));
        const int to = std::min(y1, int(place.top + place.height));
        if (from >= to)
            return true;
        frameBand.resize(size_t(width) * size_t(to - from));
        if (!frameRows(from - int(place.top), to - int(place.top), frameBand.data()))
            return false;
        // Transparent pixels of the frame leave the screen's background showing.
        for (int y = from; y < to; ++y) {
            const std::uint32_t* source = frameBand.data() + size_t(y - from) * width;
            std::uint32_t* target = band.data() + size_t(y - y0) * size_t(screenWidth) + size_t(place.left);
            for (UINT x = 0; x < width; ++x) {
                if (source[x] >> 24)
                    target[x] = source[x];
            }
        }
        return true;
    };
    return finish(reduced({screenWidth, int(header->size.height)}, out, rows), stop, orientation);
}

} // namespace

LoadedPicture decodeBytes(std::span<const std::uint8_t> bytes, PixelSize display, const LoadControl& control,
                          FrameSource* frames)
{
    Stop stop(control);
    return decode(bytes, display, stop, frames);
}

Picture resourcePicture(HINSTANCE instance, int id)
{
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!resource)
        return {};
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD length = SizeofResource(instance, resource);
    if (!bytes || length == 0)
        return {};

    ComScope com;
    const ComPtr<IWICImagingFactory> factory = makeFactory();
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    if (!factory || FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(bytes)), length)) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return {};
    GUID format{};
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    UINT width = 0;
    UINT height = 0;
    // Icons keep their transparency; the background is laid over white, at its own size.
    const bool forIcon = SUCCEEDED(decoder->GetContainerFormat(&format)) && format == GUID_ContainerFormatPng;
    if (FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)) ||
        FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(),
                                     forIcon ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)))
        return {};
    Picture picture{int(width), int(height), std::vector<std::uint32_t>(size_t(width) * height)};
    if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(picture.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(picture.pixels.data()))))
        return {};
    if (forIcon)
        return picture;
    layOverWhite(picture);
    const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(bytes), length);
    const std::optional<pictures::Header> header = pictures::readHeader(data);
    return oriented(std::move(picture), header ? header->jpeg.orientation : 1);
}

std::string pictureLoadMessage(const std::wstring& path, const std::string& why)
{
    return pictures::loadFailureMessage(narrow(path), why);
}

Bitmap toBitmap(const Picture& picture)
{
    if (picture.empty())
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (bitmap && bits)
        std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * sizeof(std::uint32_t));
    return bitmap;
}

Icon toIcon(const Picture& picture)
{
    Bitmap colour = toBitmap(picture);
    if (!colour)
        return {};
    // With a 32-bit colour bitmap the mask is ignored, but one must be given.
    Bitmap mask(CreateBitmap(picture.width, picture.height, 1, 1, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return Icon(CreateIconIndirect(&info));
}

} // namespace tikora::forms
