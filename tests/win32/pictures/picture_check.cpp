// Loads pictures through the Windows program's own loader (WIC, the shared rules), as a console
// program under Wine, and prints what came of each, for the Windows picture tests and the
// benchmark.
//
//   tikora-picture-check MANIFEST [--time-limit]
//
// Each line of the manifest: name, file, display width, display height, and "lock" to hold the
// file open unshared first or "limit=MS" for a time limit of its own; tabs between. --time-limit gives each load the
// program's time limit, as its main window does; without it a slow machine cannot change an outcome.
//
// Each answer is one UTF-8 line: the name, then "ok WIDTH HEIGHT" and the pixels at the
// centre, the top-left and the bottom-right corner (0xAARRGGBB), or "refused REASON"; then
// the milliseconds taken and the process's peak working set in MiB so far.
#include "PictureRules.h"
#include "Pictures.h"
#include "Text.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <fstream>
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
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 4)
            continue;
        const std::wstring path = tikora::forms::widen(fields[1]);
        tikora::forms::Handle lock;
        if (fields.size() > 4 && fields[4] == "lock")
            lock.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        LARGE_INTEGER frequency{};
        LARGE_INTEGER start{};
        LARGE_INTEGER end{};
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        tikora::forms::LoadControl control;
        if (timeLimit)
            control.timeLimitMs = DWORD(tikora::pictures::kDecodeTimeLimitMs);
        if (fields.size() > 4 && fields[4].rfind("limit=", 0) == 0)
            control.timeLimitMs = DWORD(std::stoul(fields[4].substr(6)));
        const tikora::forms::LoadedPicture loaded =
            tikora::forms::LoadPicture(path, {std::stoi(fields[2]), std::stoi(fields[3])}, control);
        QueryPerformanceCounter(&end);
        const double ms = double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart);
        std::string answer = fields[0] + "\t";
        if (loaded.ok()) {
            const tikora::forms::Picture& p = loaded.picture;
            const auto at = [&](int x, int y) { return hex(p.pixels[size_t(y) * size_t(p.width) + size_t(x)]); };
            answer += "ok\t" + std::to_string(p.width) + "\t" + std::to_string(p.height) + "\t" +
                      at(p.width / 2, p.height / 2) + "\t" + at(0, 0) + "\t" + at(p.width - 1, p.height - 1);
        } else {
            answer += "refused\t" + loaded.reason;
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
