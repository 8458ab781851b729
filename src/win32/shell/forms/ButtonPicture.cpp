#include "ButtonPicture.h"

#include "FormDescription.h"

#include <algorithm>
#include <cstdint>

namespace tikora::forms {

namespace {

// How much of source cell [index, index + 1) the destination cell covers, along one axis, for
// destination cell `at` of `to` cells over `from` source cells.
double coverage(int index, int at, int from, int to)
{
    const double start = double(at) * from / to;
    const double end = double(at + 1) * from / to;
    return std::max(0.0, std::min(end, index + 1.0) - std::max(start, double(index)));
}

} // namespace

Picture scaledPicture(const Picture& picture, int width, int height)
{
    if (picture.empty() || width <= 0 || height <= 0)
        return {};
    if (width == picture.width && height == picture.height)
        return picture;
    Picture scaled{width, height, std::vector<std::uint32_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y) {
        const int top = y * picture.height / height;
        const int bottom = std::min(picture.height, (y + 1) * picture.height / height + 1);
        for (int x = 0; x < width; ++x) {
            const int left = x * picture.width / width;
            const int right = std::min(picture.width, (x + 1) * picture.width / width + 1);
            double sum[4] = {};
            double area = 0;
            for (int sy = top; sy < bottom; ++sy) {
                const double wy = coverage(sy, y, picture.height, height);
                for (int sx = left; sx < right; ++sx) {
                    const double w = wy * coverage(sx, x, picture.width, width);
                    if (w <= 0)
                        continue;
                    const std::uint32_t p = picture.pixels[size_t(sy) * size_t(picture.width) + size_t(sx)];
                    const double alpha = double(p >> 24) * w;
                    sum[0] += double(p & 0xFF) * alpha;
                    sum[1] += double((p >> 8) & 0xFF) * alpha;
                    sum[2] += double((p >> 16) & 0xFF) * alpha;
                    sum[3] += alpha;
                    area += w;
                }
            }
            std::uint32_t out = 0;
            if (sum[3] > 0) {
                const auto channel = [&](int i) {
                    return std::uint32_t(std::clamp(sum[i] / sum[3] + 0.5, 0.0, 255.0));
                };
                const auto alpha = std::uint32_t(std::clamp(sum[3] / area + 0.5, 0.0, 255.0));
                out = channel(0) | channel(1) << 8 | channel(2) << 16 | alpha << 24;
            }
            scaled.pixels[size_t(y) * size_t(width) + size_t(x)] = out;
        }
    }
    return scaled;
}

ImageList setButtonPicture(HWND button, const Picture& picture, UINT dpi)
{
    const int width = MulDiv(picture.width, int(dpi), kDesignDotsPerInch);
    const int height = MulDiv(picture.height, int(dpi), kDesignDotsPerInch);
    const Icon icon = toIcon(scaledPicture(picture, width, height));
    ImageList list(ImageList_Create(width, height, ILC_COLOR32, 1, 0));
    if (!icon || !list || ImageList_AddIcon(list.get(), icon.get()) < 0)
        return {};
    BUTTON_IMAGELIST images{};
    images.himl = list.get();
    images.uAlign = BUTTON_IMAGELIST_ALIGN_TOP;
    SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    return list;
}

} // namespace tikora::forms
