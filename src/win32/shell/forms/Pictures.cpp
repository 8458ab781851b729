#include "Pictures.h"

#include "PictureRules.h"
#include "Text.h"

#include <initguid.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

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

// The orientation tag (1-8) of a JPEG's EXIF block among its first bytes; 1 when there is
// none. Read by hand: not every WIC implementation offers a JPEG's metadata.
int jpegOrientation(const unsigned char* bytes, size_t length)
{
    auto be16 = [&](size_t at) { return at + 2 <= length ? (bytes[at] << 8) | bytes[at + 1] : -1; };
    size_t at = 2;
    while (at + 4 <= length && bytes[at] == 0xFF) {
        const int marker = bytes[at + 1];
        const int segment = be16(at + 2);
        if (marker == 0xDA || marker == 0xD9 || segment < 2)
            break; // the picture data starts: no EXIF block before it
        const size_t body = at + 4;
        const size_t end = std::min(length, at + 2 + size_t(segment));
        if (marker == 0xE1 && end >= body + 14 && std::memcmp(bytes + body, "Exif\0\0", 6) == 0) {
            const unsigned char* tiff = bytes + body + 6;
            const size_t size = end - body - 6;
            const bool little = tiff[0] == 'I';
            auto u16 = [&](size_t i) -> unsigned {
                return i + 2 > size ? 0 : little ? tiff[i] | tiff[i + 1] << 8 : tiff[i] << 8 | tiff[i + 1];
            };
            auto u32 = [&](size_t i) -> size_t {
                return size_t(u16(little ? i : i + 2)) | size_t(u16(little ? i + 2 : i)) << 16;
            };
            const size_t ifd = u32(4);
            const unsigned entries = u16(ifd);
            for (unsigned e = 0; e < entries; ++e) {
                const size_t entry = ifd + 2 + size_t(e) * 12;
                if (entry + 12 > size)
                    break;
                if (u16(entry) == 0x0112) {
                    const unsigned value = u16(entry + 8);
                    return value >= 1 && value <= 8 ? int(value) : 1;
                }
            }
            return 1;
        }
        at = at + 2 + size_t(segment);
    }
    return 1;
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

struct Decoded {
    Picture picture;
    std::string reason;
};

// Decodes the first frame at full size, then reduces it to `target` (a size in the file's
// orientation; empty for the full size) and turns it as `orientation` says. `expected` is the
// size the header was checked for: a decoder that sees another picture is not trusted.
Decoded decode(IWICImagingFactory& factory, IWICBitmapDecoder& decoder, std::optional<pictures::Size> expected,
               pictures::Size target, bool forIcon, int orientation)
{
    GUID format{};
    if (FAILED(decoder.GetContainerFormat(&format)) || !isAcceptedFormat(format))
        return {{}, reason::notAPicture()};
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder.GetFrame(0, &frame)))
        return {{}, reason::damaged()};
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return {{}, reason::damaged()};
    if (expected && (std::int64_t(width) > expected->width || std::int64_t(height) > expected->height))
        return {{}, reason::damaged()};

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory.CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(),
                                     forIcon ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)))
        return {{}, reason::damaged()};
    const bool reduce = !forIcon && target.width > 0 && target.height > 0 &&
                        (target.width < std::int64_t(width) || target.height < std::int64_t(height));
    if (!reduce) {
        Picture full{int(width), int(height), std::vector<std::uint32_t>(size_t(width) * height)};
        if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(full.pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(full.pixels.data()))))
            return {{}, reason::damaged()};
        if (forIcon)
            return {std::move(full), {}};
        layOverWhite(full);
        return {oriented(std::move(full), orientation), {}};
    }
    auto rows = [&](int y0, int y1, std::vector<std::uint32_t>& band) {
        band.resize(size_t(width) * size_t(y1 - y0));
        const WICRect rect{0, y0, INT(width), y1 - y0};
        return SUCCEEDED(
            converter->CopyPixels(&rect, width * 4, UINT(band.size() * 4), reinterpret_cast<BYTE*>(band.data())));
    };
    std::optional<Picture> picture = reduced({int(width), int(height)}, {int(target.width), int(target.height)}, rows);
    if (!picture)
        return {{}, reason::damaged()};
    // Averaging premultiplied pixels and laying them over white afterwards is the same as the
    // other way round.
    layOverWhite(*picture);
    return {oriented(std::move(*picture), orientation), {}};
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
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return reason::noPermission();
    case ERROR_INVALID_PARAMETER: // what opening a pipe or device file as a file gives
    case ERROR_PIPE_BUSY:
    case ERROR_BAD_PIPE:
        return reason::notRegular();
    case ERROR_FILENAME_EXCED_RANGE:
        return reason::pathTooLong();
    case ERROR_TOO_MANY_OPEN_FILES:
        return reason::tooManyOpenFiles();
    default:
        return reason::cannotOpen("错误 " + std::to_string(error));
    }
}

} // namespace

LoadedPicture LoadPicture(const std::wstring& path, PixelSize display)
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
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr))
        return failure(reason::readFailed());
    bytes.resize(read);
    return decodeBytes(bytes, display);
}

LoadedPicture decodeBytes(std::span<const std::uint8_t> bytes, PixelSize display)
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
    const int orientation = format == pictures::Format::Jpeg ? jpegOrientation(bytes.data(), bytes.size()) : 1;
    const bool turned = orientation >= 5;
    const pictures::Size shown = turned ? header->size.transposed() : header->size;
    if (const std::optional<std::string> why = pictures::refusal(*header, shown))
        return failure(*why);

    const pictures::Size target = pictures::coverSize(shown, {display.width, display.height});
    const pictures::Size targetInFile = turned ? target.transposed() : target;
    // WIC may decode in full into a buffer of its own (counted at 32 bits a pixel); a reduced
    // picture is made from it a band at a time, one at full size is copied out whole; a turned
    // one is copied once more.
    pictures::DecodePlan plan;
    plan.inputBytes = bytes.size();
    plan.decoderBytes = header->jpeg.coefficientBytes;
    plan.decoded = header->size;
    plan.decodedBitsPerPixel = std::max(32, header->decodedBitsPerPixel);
    plan.decoderScales = !(targetInFile == header->size);
    plan.scaled = targetInFile;
    plan.workBitsPerPixel = 32;
    plan.convertsInPlace = false;
    plan.turned = orientation > 1;
    if (pictures::peakBytes(plan) > pictures::kMaxDecodedBytes)
        return failure(reason::tooLarge(shown));

    ComScope com;
    const ComPtr<IWICImagingFactory> factory = makeFactory();
    if (!factory)
        return failure(reason::unknown());
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()))))
        return failure(reason::readFailed());
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return failure(reason::notAPicture());
    Decoded decoded = decode(*factory.Get(), *decoder.Get(), header->size, targetInFile, false, orientation);
    if (!decoded.reason.empty())
        return failure(std::move(decoded.reason));
    return {std::move(decoded.picture), {}};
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
    decoder->GetContainerFormat(&format);
    // Icons keep their transparency; the background is decoded like a file, at its own size.
    const bool forIcon = format == GUID_ContainerFormatPng;
    const auto* data = static_cast<const unsigned char*>(bytes);
    return decode(*factory.Get(), *decoder.Get(), std::nullopt, {}, forIcon,
                  forIcon ? 1 : jpegOrientation(data, length))
        .picture;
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
