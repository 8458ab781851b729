#include "Pictures.h"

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

// Headers that claim more than this are refused before anything is decoded; every decoded
// buffer is counted at 32 bits a pixel.
constexpr int kMaxSide = 30000;
constexpr long long kMaxDecodedBytes = 128LL * 1024 * 1024;
constexpr long long kBytesPerPixel = 4;

const char* notFound()
{
    return "文件不存在";
}
const char* isDirectory()
{
    return "这是一个文件夹，不是图片文件";
}
const char* notRegular()
{
    return "这不是普通文件（可能是管道或设备），不能作为图片打开";
}
const char* noPermission()
{
    return "没有读取这个文件的权限";
}
const char* emptyFile()
{
    return "文件是空的";
}
const char* notAPicture()
{
    return "不是可以识别的图片，或者文件已经损坏";
}
const char* damaged()
{
    return "图片数据不完整或已损坏";
}
const char* readFailed()
{
    return "读取文件时出错";
}

std::string tooLarge(UINT width, UINT height)
{
    return "图片太大（" + std::to_string(width) + " × " + std::to_string(height) + " 像素），超出了可以载入的范围";
}

LoadedPicture failure(std::string reason)
{
    return LoadedPicture{Picture{}, std::move(reason)};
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

// The size a JPEG, PNG, GIF or BMP header claims, read from the bytes before any decoder sees
// them; nothing when the bytes are no such picture or the header is cut off.
std::optional<PixelSize> headerSize(const unsigned char* b, size_t n)
{
    using Wide = long long;
    auto be16 = [&](size_t i) { return i + 2 <= n ? Wide(b[i]) << 8 | b[i + 1] : -1LL; };
    auto be32 = [&](size_t i) { return i + 4 <= n ? Wide(be16(i)) << 16 | be16(i + 2) : -1LL; };
    auto le16 = [&](size_t i) { return i + 2 <= n ? Wide(b[i + 1]) << 8 | b[i] : -1LL; };
    auto le32 = [&](size_t i) { return i + 4 <= n ? Wide(le16(i + 2)) << 16 | le16(i) : -1LL; };
    auto startsWith = [&](std::initializer_list<unsigned char> magic) {
        return n >= magic.size() && std::equal(magic.begin(), magic.end(), b);
    };
    if (startsWith({0xFF, 0xD8, 0xFF})) {
        size_t at = 2;
        while (at + 4 <= n && b[at] == 0xFF) {
            const int marker = b[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            const Wide length = be16(at + 2);
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                const Wide height = be16(at + 5);
                const Wide width = be16(at + 7);
                if (width <= 0 || height < 0)
                    return std::nullopt;
                return PixelSize{int(width), int(height)};
            }
            if (marker == 0xDA || length < 2)
                return std::nullopt;
            at += 2 + size_t(length);
        }
        return std::nullopt;
    }
    if (startsWith({0x89, 'P', 'N', 'G'})) {
        const Wide width = be32(16);
        const Wide height = be32(20);
        if (width < 0 || height < 0)
            return std::nullopt;
        return PixelSize{int(std::min(width, Wide(kMaxSide) + 1)), int(std::min(height, Wide(kMaxSide) + 1))};
    }
    if (startsWith({'G', 'I', 'F', '8'})) {
        const Wide width = le16(6);
        const Wide height = le16(8);
        if (width < 0 || height < 0)
            return std::nullopt;
        return PixelSize{int(width), int(height)};
    }
    if (startsWith({'B', 'M'})) {
        const Wide width = le32(18);
        Wide height = le32(22);
        if (width < 0 || height < 0)
            return std::nullopt;
        // A negative height (two's complement) means the rows are stored top-down.
        if (height > 0x7FFFFFFFLL)
            height = 0x100000000LL - height;
        if (width > 0x7FFFFFFFLL)
            return std::nullopt;
        return PixelSize{int(std::min(width, Wide(kMaxSide) + 1)), int(std::min(height, Wide(kMaxSide) + 1))};
    }
    return std::nullopt;
}

// The smallest size with the picture's aspect ratio that covers `display`; never larger than
// the picture.
PixelSize coverSize(PixelSize picture, PixelSize display)
{
    if (display.width <= 0 || display.height <= 0)
        return picture;
    const long long w = picture.width;
    const long long h = picture.height;
    const long long dw = display.width;
    const long long dh = display.height;
    if (dw >= w || dh >= h)
        return picture;
    if (dw * h >= dh * w)
        return {int(dw), int(std::min(h, (h * dw + w - 1) / w))};
    return {int(std::min(w, (w * dh + h - 1) / h)), int(dh)};
}

// Area-averaging reduction: every source pixel counts for its share of the target pixel.
Picture reduced(const Picture& source, PixelSize target)
{
    if (target.width >= source.width && target.height >= source.height)
        return source;
    Picture out{target.width, target.height, std::vector<std::uint32_t>(size_t(target.width) * size_t(target.height))};
    std::vector<std::array<std::uint32_t, 4>> sums(size_t(target.width));
    std::vector<std::uint32_t> counts(size_t(target.width));
    for (int ty = 0; ty < target.height; ++ty) {
        const int y0 = int(static_cast<long long>(ty) * source.height / target.height);
        const int y1 = std::max(y0 + 1, int(static_cast<long long>(ty + 1) * source.height / target.height));
        std::fill(sums.begin(), sums.end(), std::array<std::uint32_t, 4>{});
        std::fill(counts.begin(), counts.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t* row = source.pixels.data() + size_t(y) * size_t(source.width);
            for (int tx = 0; tx < target.width; ++tx) {
                const int x0 = int(static_cast<long long>(tx) * source.width / target.width);
                const int x1 = std::max(x0 + 1, int(static_cast<long long>(tx + 1) * source.width / target.width));
                auto& sum = sums[size_t(tx)];
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = row[x];
                    for (int c = 0; c < 4; ++c)
                        sum[size_t(c)] += (p >> (8 * c)) & 0xFF;
                }
                counts[size_t(tx)] += std::uint32_t(x1 - x0);
            }
        }
        std::uint32_t* outRow = out.pixels.data() + size_t(ty) * size_t(target.width);
        for (int tx = 0; tx < target.width; ++tx) {
            std::uint32_t p = 0;
            for (int c = 0; c < 4; ++c)
                p |= ((sums[size_t(tx)][size_t(c)] + counts[size_t(tx)] / 2) / counts[size_t(tx)]) << (8 * c);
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

Decoded decode(IWICImagingFactory& factory, IWICBitmapDecoder& decoder, PixelSize display, bool forIcon,
               int orientation)
{
    GUID format{};
    if (FAILED(decoder.GetContainerFormat(&format)) || !isAcceptedFormat(format))
        return {{}, notAPicture()};
    ComPtr<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder.GetFrame(0, &frame)))
        return {{}, damaged()};
    UINT width = 0;
    UINT height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return {{}, damaged()};
    if (width > UINT(kMaxSide) || height > UINT(kMaxSide) ||
        static_cast<long long>(width) * height * kBytesPerPixel > kMaxDecodedBytes)
        return {{}, tooLarge(width, height)};

    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory.CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(),
                                     forIcon ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppPBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)))
        return {{}, damaged()};
    Picture full{int(width), int(height), std::vector<std::uint32_t>(size_t(width) * height)};
    if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(full.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(full.pixels.data()))))
        return {{}, damaged()};
    if (forIcon)
        return {std::move(full), {}};

    layOverWhite(full);
    // The display is measured upright; a picture lying on its side is reduced before it is turned.
    const PixelSize target = orientation >= 5 ? PixelSize{display.height, display.width} : display;
    Picture picture = reduced(full, coverSize({full.width, full.height}, target));
    return {oriented(std::move(picture), orientation), {}};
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
        return notFound();
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return noPermission();
    case ERROR_INVALID_PARAMETER: // what opening a pipe or device file as a file gives
    case ERROR_PIPE_BUSY:
    case ERROR_BAD_PIPE:
        return notRegular();
    default:
        return "无法打开这个文件（错误 " + std::to_string(error) + "）";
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
        return failure(isDirectory());
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return failure(reasonForOpenError(GetLastError()));
    }
    // Pipes and devices are refused before a byte is read: reading them may never end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return failure(notRegular());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return failure(readFailed());
    if (size.QuadPart == 0)
        return failure(emptyFile());
    // The file is held in memory while it is decoded, and counts against the same limit.
    if (size.QuadPart > kMaxDecodedBytes)
        return failure("文件太大（" + std::to_string(size.QuadPart / (1024 * 1024)) + " MB），超出了可以载入的范围");
    std::vector<unsigned char> bytes(size_t(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), DWORD(bytes.size()), &read, nullptr))
        return failure(readFailed());
    bytes.resize(read);

    // The header is read before any decoder sees the file: some decoders allocate whatever
    // size a header claims.
    const std::optional<PixelSize> claimed = headerSize(bytes.data(), bytes.size());
    if (!claimed)
        return failure(bytes.size() < 32 ? damaged() : notAPicture());
    if (claimed->width > kMaxSide || claimed->height > kMaxSide ||
        static_cast<long long>(claimed->width) * claimed->height * kBytesPerPixel > kMaxDecodedBytes)
        return failure(tooLarge(UINT(claimed->width), UINT(claimed->height)));
    const int orientation = jpegOrientation(bytes.data(), bytes.size());

    ComScope com;
    const ComPtr<IWICImagingFactory> factory = makeFactory();
    if (!factory)
        return failure("系统的图片解码组件 (WIC) 不可用");
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(bytes.data(), DWORD(bytes.size()))))
        return failure(readFailed());
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)))
        return failure(notAPicture());
    Decoded decoded = decode(*factory.Get(), *decoder.Get(), display, false, orientation);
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
    return decode(*factory.Get(), *decoder.Get(), {}, forIcon, forIcon ? 1 : jpegOrientation(data, length)).picture;
}

std::string pictureLoadMessage(const std::wstring& path, const std::string& reason)
{
    return "无法载入图片“" + narrow(path) + "”：" + reason + "。\n当前的背景图片保持不变。";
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
