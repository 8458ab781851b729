#pragma once

// What makes a chosen file safe to use as the background picture, decided from its bytes
// before any decoder sees them: the format by content, the size and memory the decode will
// take, whether the data is all there, and the reasons given to the user. Plain C++, so that
// every front end applies the same rules with the same Chinese messages.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tikora::pictures {

using Bytes = std::span<const std::uint8_t>;

// Most memory loading one picture may take at its peak: the file's bytes, the decoder's own
// buffers, the decoded picture and every copy made to convert, scale and turn it.
inline constexpr std::uint64_t kMaxDecodedBytes = 128ULL * 1024 * 1024;
// Headers that claim more than this are refused before any arithmetic on them.
inline constexpr std::int64_t kMaxSide = 30000;
inline constexpr std::int64_t kMaxPixels = 500LL * 1000 * 1000;
// libjpeg passes over every coefficient of the picture once per scan of a progressive JPEG,
// and a scan can be a few bytes. Encoders write about ten; libjpeg-turbo suggests 500 as the
// limit for untrusted files.
inline constexpr int kMaxProgressiveScans = 500;
// How long one picture may take to open before the user is told so.
inline constexpr int kDecodeTimeLimitMs = 5000;

enum class Format { Unknown, Jpeg, Png, Gif, Bmp };

struct Size {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t pixels() const { return width * height; }
    Size transposed() const { return {height, width}; }
    bool operator==(const Size&) const = default;
};

// The format the first bytes announce, whatever the file is called.
Format sniffFormat(Bytes bytes);

// Another format a decoder might still recognise ("PPM", "ICO", ...), or empty: for telling
// the user which format is not supported rather than that the file is not a picture.
std::string_view otherFormatName(Bytes bytes);

struct JpegScans {
    int components = 0;
    bool progressive = false;
    // The first scan carries fewer than all components: libjpeg then keeps every DCT
    // coefficient of the picture in memory and runs over them once per scan.
    bool multiScan = false;
    int scans = 0;
    std::uint64_t coefficientBytes = 0; // kept by libjpeg besides the image; 0 when it streams
    int precision = 8;                  // bits a sample
    bool lossless = false;              // a predictive frame (SOF3, 7, 11, 15)
    bool hierarchical = false;          // a differential frame (SOF5-7, 13-15)
    bool arithmetic = false;            // arithmetic rather than Huffman coding
    // What a decoder would have to make up: a scan whose data holds fewer bits than its blocks
    // need at the least, or restart markers missing or out of order.
    bool dataShort = false;
    bool restartsWrong = false;
    bool badProgression = false; // scans out of order or out of step with one another
    int orientation = 1;         // the Exif orientation tag, 1-8
};

// The first frame of a GIF and where it lies in the file: what a still picture shows.
struct GifFrame {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::size_t screenEnd = 0; // end of the logical screen and its colour table
    std::size_t controlAt = 0; // its graphic control extension, or 0
    std::size_t imageAt = 0;   // its image descriptor
    std::size_t imageEnd = 0;  // after its data
    bool onlyFrame = false;    // nothing but the trailer follows it
};

// How a BMP stores its pixels.
struct BmpLayout {
    int bits = 0;
    std::uint32_t compression = 0;
    std::uint64_t pixelOffset = 0;
    bool topDown = false;
    // 16- and 32-bit pixels read through colour masks: red, green, blue, alpha.
    bool byMasks = false;
    std::array<std::uint32_t, 4> masks{};
    bool alpha = false; // the alpha mask is set and some pixel uses it
};

struct Header {
    Format format = Format::Unknown;
    Size size;                    // as stored, before any orientation tag; top-down BMPs too
    int decodedBitsPerPixel = 32; // what a decoder produces: 16-bit PNGs decode to 64
    bool complete = false;        // the data runs to its end marker or covers every row
    bool damaged = false;         // whole, but what it holds cannot be shown as it is
    JpegScans jpeg;
    GifFrame gif;
    BmpLayout bmp;
};

// Reads the header of a JPEG, PNG, GIF or BMP file and walks its structure to the end of the
// (first) picture. nullopt when the header itself is missing, cut or impossible.
std::optional<Header> readHeader(Bytes bytes);

// The bytes a decoder needs for the picture that is shown: a GIF's first frame alone; a PNG
// without ancillary chunks that could inflate or are large, except transparency. Empty when
// the file is that already. Decoders may decode every frame or inflate every text on opening.
std::vector<std::uint8_t> displayedPart(Bytes bytes, const Header& header);

// Rows [first, last) of a BMP read through colour masks (`header.bmp.byMasks`), counted from
// the top, into `out` (width × rows) as premultiplied 0xAARRGGBB. Each channel is scaled from
// its mask's width to 8 bits, whatever that width is.
void bmpMaskedRows(Bytes bytes, const Header& header, std::int64_t first, std::int64_t last, std::uint32_t* out);

// What kind of JPEG no decoder here reads ("12 位", "无损", ...), or empty.
std::string unsupportedJpegKind(const JpegScans& jpeg);

// libjpeg decodes at M/8 (M = 1..8): the smallest M whose size still covers `scaled`, the size
// at M, and the two together.
int jpegEighths(Size picture, Size scaled);
Size jpegSizeAt(Size picture, int eighths);
Size jpegReducedSize(Size picture, Size scaled);

// The smallest size with the picture's aspect ratio that covers `display`; never larger than
// the picture. An empty display means the picture's own size.
Size coverSize(Size picture, Size display);

// What loading one picture keeps in memory, step by step, in the order it happens.
struct DecodePlan {
    std::uint64_t inputBytes = 0;   // the file, held in memory throughout
    std::uint64_t decoderBytes = 0; // the decoder's own buffers while it runs (JPEG coefficients)
    Size decoded;                   // what the decoder hands over
    int decodedBitsPerPixel = 32;
    Size scaled;                 // the picture at display size, in the file's orientation
    int workBitsPerPixel = 32;   // the format scaling works in: 32, or 64 for 16-bit pictures
    bool convertsInPlace = true; // decoded to work format reuses the same buffer
    bool turned = false;         // the orientation tag asks for a turned copy
};

// The highest total any step of `plan` holds at once, in bytes.
std::uint64_t peakBytes(const DecodePlan& plan);

// Bytes of one row of `width` pixels at `bitsPerPixel`, padded to 32 bits as images are.
std::uint64_t rowBytes(std::int64_t width, int bitsPerPixel);

// Why a file could not be used, in Chinese, for the message below.
namespace reason {
std::string notFound();
std::string isDirectory();
std::string notRegular();
std::string noPermission();
std::string inUse();
std::string pathTooLong();
std::string tooManyLinks();
std::string tooManyOpenFiles();
std::string cannotOpen(std::string_view systemError);
std::string emptyFile();
std::string notAPicture();
std::string damaged();
std::string incomplete();
std::string fileTooLarge();
std::string readFailed();
std::string unknown();
std::string takesTooLong();
std::string unsupportedFormat(std::string_view name);
std::string unsupportedJpeg(std::string_view kind);
std::string tooLarge(Size shown);
std::string tooLargeForEnvironment(Size shown, int limitMb);
std::string tooManyScans(const JpegScans& jpeg);
} // namespace reason

// The sentence shown to the user when `path` (as the platform writes it) could not be used.
std::string loadFailureMessage(std::string_view path, std::string_view why);

// Decides from the bytes alone whether a picture may be decoded for `display` device pixels
// (empty: at full size): the reason to refuse it, or nullopt. `shown` is the picture's size
// after its orientation tag, for the message.
std::optional<std::string> refusal(const Header& header, Size shown);

} // namespace tikora::pictures
