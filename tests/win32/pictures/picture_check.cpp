// Loads pictures through the Windows program's own loader (WIC, the shared rules), as a console
// program under Wine, and prints what came of each, for the Windows picture tests and the
// benchmark.
//
//   tikora-picture-check MANIFEST [--time-limit]
//
// Each line of the manifest: name, file, display width, display height, then any of: "lock" to
// hold the file open unshared first, "limit=MS" for a time limit of its own, "decoder=HOW" to
// decode JPEGs through a decoder that reduces while decoding (ReducingDecoder.h; HOW is a
// comma-separated list of "up", "down" or "nearest" for its rounding, "truncates", "fails" for a copy
// that fails as on damaged data, "out-of-memory"); tabs between. --time-limit gives each load
// the program's time limit, as its main window does; without it a slow machine cannot change
// an outcome.
//
// Each answer is one UTF-8 line: the name, then "ok WIDTH HEIGHT", the pixels at the centre,
// the top-left and the bottom-right corner (0xAARRGGBB) and the mean colours of the top-left,
// top-right, bottom-left and bottom-right quarters (RRGGBB), or "refused REASON"; for a
// reducing decoder, "decoder: " and its copies and breaches of its contract, "asked: " and
// the questions it was asked, "wrapped: " and the MiB Wine's decoder held for it; then the
// milliseconds taken and the process's peak working set in MiB so far.
#include "PictureRules.h"
#include "Pictures.h"
#include "ReducingDecoder.h"
#include "Text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

double peakMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

std::string hex(std::uint32_t pixel)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", unsigned(pixel));
    return text;
}

// The mean colour of the pixels in [x0, x1) × [y0, y1).
std::string mean(const tikora::forms::Picture& p, int x0, int y0, int x1, int y1)
{
    std::uint64_t sums[3] = {};
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t pixel = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            for (int c = 0; c < 3; ++c)
                sums[c] += (pixel >> (8 * c)) & 0xFF;
        }
    }
    const std::uint64_t n = std::max<std::uint64_t>(1, std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0));
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x", unsigned((sums[2] + n / 2) / n), unsigned((sums[1] + n / 2) / n),
                  unsigned((sums[0] + n / 2) / n));
    return text;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The decoder a "decoder=HOW" option describes.
std::unique_ptr<tikora::testing::ReducingFrames> reducingDecoder(const std::string& how)
{
    tikora::testing::ReducingBehaviour behaviour;
    for (const std::string& word : split(how, ',')) {
        if (word == "down")
            behaviour.rounding = tikora::testing::ReducingBehaviour::Rounding::Down;
        else if (word == "nearest")
            behaviour.rounding = tikora::testing::ReducingBehaviour::Rounding::Nearest;
        else if (word == "truncates")
            behaviour.truncates = true;
        else if (word == "fails")
            behaviour.copyFailure = WINCODEC_ERR_BADIMAGE;
        else if (word == "out-of-memory")
            behaviour.copyFailure = E_OUTOFMEMORY;
    }
    return std::make_unique<tikora::testing::ReducingFrames>(behaviour);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || (argc == 3 && std::wstring(argv[2]) != L"--time-limit") || argc > 3) {
        std::fprintf(stderr, "usage: tikora-picture-check MANIFEST [--time-limit]\n");
        return 2;
    }
    const bool timeLimit = argc == 3;
    std::ifstream manifest(argv[1]);
    std::string line;
    while (std::getline(manifest, line)) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 4)
            continue;
        const std::wstring path = tikora::forms::widen(fields[1]);
        tikora::forms::Handle lock;
        tikora::forms::LoadControl control;
        if (timeLimit)
            control.timeLimitMs = DWORD(tikora::pictures::kDecodeTimeLimitMs);
        std::unique_ptr<tikora::testing::ReducingFrames> decoder;
        for (size_t i = 4; i < fields.size(); ++i) {
            const std::string& option = fields[i];
            if (option == "lock")
                lock.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            else if (option.rfind("limit=", 0) == 0)
                control.timeLimitMs = DWORD(std::stoul(option.substr(6)));
            else if (option.rfind("decoder=", 0) == 0)
                decoder = reducingDecoder(option.substr(8));
        }
        LARGE_INTEGER frequency{};
        LARGE_INTEGER start{};
        LARGE_INTEGER end{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        const tikora::forms::LoadedPicture loaded =
            tikora::forms::LoadPicture(path, {std::stoi(fields[2]), std::stoi(fields[3])}, control, decoder.get());
        QueryPerformanceCounter(&end);
        const double ms = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
        std::string answer = fields[0] + "\t";
        if (loaded.ok()) {
            const tikora::forms::Picture& p = loaded.picture;
            const auto at = [&](int x, int y) { return hex(p.pixels[size_t(y) * size_t(p.width) + size_t(x)]); };
            const int w = p.width;
            const int h = p.height;
            answer += "ok\t" + std::to_string(w) + "\t" + std::to_string(h) + "\t" + at(w / 2, h / 2) + "\t" +
                      at(0, 0) + "\t" + at(w - 1, h - 1) + "\t" + mean(p, 0, 0, w / 2, h / 2) + "\t" +
                      mean(p, w / 2, 0, w, h / 2) + "\t" + mean(p, 0, h / 2, w / 2, h) + "\t" +
                      mean(p, w / 2, h / 2, w, h);
        } else {
            answer += "refused\t" + loaded.reason;
        }
        if (decoder) {
            const tikora::testing::TransformLog& log = decoder->log();
            std::string asked;
            for (const std::string& question : log.questions)
                asked += (asked.empty() ? "" : "; ") + question;
            char wrapped[32];
            std::snprintf(wrapped, sizeof wrapped, "%.1f MiB", double(log.wrappedBytes) / (1024.0 * 1024.0));
            answer += "\tdecoder: " + log.summary() + "\tasked: " + asked + "\twrapped: " + wrapped;
        }
        char figures[64];
        std::snprintf(figures, sizeof figures, "\t%.1f ms\t%.1f MiB", ms, peakMiB());
        answer += figures;
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        if (lock.get() == INVALID_HANDLE_VALUE)
            lock.release();
    }
    return 0;
}
