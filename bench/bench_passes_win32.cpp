// How much a run costs beyond its event dispatch, on the Win32 backend. Both
// passes dispatch the pending messages once per pixel, so a run can never be
// faster than that many bare host::ProcessEvents() calls (one PeekMessageW that
// finds nothing); everything the backend does per pixel (DIB reads and writes,
// coalesced repaints of the canvases) should add little to it.
//
//   bench_passes_win32.exe [WIDTH HEIGHT]   the picture's size, 528 x 408 unless given
//
// Under wine every message-queue call is a round trip to the wine server and
// costs tens of microseconds, far more than on Windows, so there a smaller
// picture (e.g. 128 96) gives the ratio in a few seconds:
//   tests/wine/run.sh --gui <build>/bench/bench_passes_win32.exe 128 96
//
// The peak working set it reports covers the start, the runs and the result
// window that a run opens, at the display's scale.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "host/canvas.h"
#include "host/event_pump.h"
#include "host/picture_store.h"
#include "host/windows.h"
#include "resources/forms.h"

using mainWindow::pictureCanvas;

namespace {

// Confirms any message box or dialog of this thread. Runs from a timer, so it
// fires inside the modal loop of the start notice too.
BOOL CALLBACK confirmDialog(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (IsWindowVisible(window) && GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770")
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
}

void CALLBACK dismissNotices(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), confirmDialog, 0);
}

// Soft gradients, ripples and a little grain, so that grey levels and glyphs
// vary across the picture as they would in a photo; as a 24-bit BMP file.
bool writePhotoLike(const std::wstring& path, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(height);
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;

    std::vector<unsigned char> pixels(info.biSizeImage);
    unsigned grain = 12345;
    for (int y = 0; y < height; ++y) {
        unsigned char* line = pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / std::max(width - 1, 1);
            const double v = static_cast<double>(y) / std::max(height - 1, 1);
            grain = grain * 1103515245u + 12345u;
            const int noise = static_cast<int>((grain >> 16) % 17) - 8;
            const auto channel = [noise](double value) {
                return static_cast<unsigned char>(std::clamp(static_cast<int>(value) + noise, 0, 255));
            };
            line[3 * x + 2] = channel(128 + 110 * std::sin(9.4 * u + 2.0 * v));
            line[3 * x + 1] = channel(128 + 100 * std::cos(6.3 * v + 3.1 * u * u));
            line[3 * x + 0] = channel(255 * u * v + 40 * std::sin(25 * std::hypot(u - 0.4, v - 0.6)));
        }
    }

    const HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) && written == sizeof file;
    ok = ok && WriteFile(out, &info, sizeof info, &written, nullptr) && written == sizeof info;
    ok = ok && WriteFile(out, pixels.data(), info.biSizeImage, &written, nullptr) && written == info.biSizeImage;
    CloseHandle(out);
    return ok;
}

// The program's texts are GBK; a temporary folder's path may hold any character.
host::Text gbk(const std::wstring& text) {
    const int size = WideCharToMultiByte(936, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    host::Text bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(936, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

double milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / frequency;
}

LARGE_INTEGER now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// Keeps the windows alive for a while, waiting for messages between pumps.
void pumpFor(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        host::ProcessEvents();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int pictureWidth = 528, pictureHeight = 408;
    if (argc == 3) {
        pictureWidth = std::atoi(argv[1]);
        pictureHeight = std::atoi(argv[2]);
    }
    if ((argc != 1 && argc != 3) || pictureWidth < 1 || pictureHeight < 1 || pictureWidth > 4096 || pictureHeight > 4096) {
        std::fprintf(stderr, "usage: bench_passes_win32 [WIDTH HEIGHT]\n");
        return 2;
    }

    // The main window's created event shows a modal notice; confirm it.
    const UINT_PTR dismisser = SetTimer(nullptr, 0, 10, dismissNotices);
    host::LoadStartWindow(&form::mainWindow);
    pumpFor(500);
    KillTimer(nullptr, dismisser);

    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    const std::wstring picture =
        std::wstring(folder) + L"morvane-bench-" + std::to_wstring(GetCurrentProcessId()) + L".bmp";
    if (!writePhotoLike(picture, pictureWidth, pictureHeight)) {
        std::fprintf(stderr, "cannot write the test picture\n");
        return 1;
    }
    currentPicture = host::LoadPicture(gbk(picture));
    DeleteFileW(picture.c_str());
    const int width = std::min(host::GetPictureWidth(pictureCanvas, currentPicture), host::readWidth(pictureCanvas));
    const int height = std::min(host::GetPictureHeight(pictureCanvas, currentPicture), host::readHeight(pictureCanvas));
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "the test picture did not load\n");
        return 1;
    }
    const long dispatches = 2L * width * height;  // once per pixel in each pass

    // Let the window map and paint before anything is timed.
    pumpFor(300);

    constexpr int rounds = 3;
    std::vector<double> passesMs, bareMs;
    host::Text text;
    for (int round = 0; round < rounds; ++round) {
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, currentPicture, 0, 0);
        stopRequested = 0;

        LARGE_INTEGER start = now();
        ConvertToGrey();
        text = ConvertToCharacterArt();
        passesMs.push_back(milliseconds(start, now()));
        if (text.size() != static_cast<std::size_t>(height) * (2 * width + 2)) {
            std::fprintf(stderr, "unexpected result: %zu bytes\n", text.size());
            return 1;
        }

        start = now();
        for (long i = 0; i < dispatches; ++i) host::ProcessEvents();
        bareMs.push_back(milliseconds(start, now()));
    }

    // A run ends by showing its text in the result window, which counts
    // towards the peak as much as the run does.
    host::LoadWindow(&form::resultWindow, false);
    host::writeText(resultWindow::resultText, text);
    pumpFor(300);

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const bool haveMemory = GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);

    const double passes = median(passesMs), bare = median(bareMs);
    std::printf("%d-bit build, picture %d x %d, %ld event dispatches per run (median of %d rounds)\n",
                static_cast<int>(sizeof(void*) * 8), width, height, dispatches, rounds);
    std::printf("grey pass + character pass: %9.1f ms (%.2f us per dispatch)\n", passes, passes * 1000 / dispatches);
    std::printf("bare ProcessEvents():       %9.1f ms (%.2f us per call)\n", bare, bare * 1000 / dispatches);
    std::printf("ratio: %.3f (target <= 1.3)\n", passes / bare);
    if (haveMemory)
        std::printf("peak working set: %zu kB\n", static_cast<std::size_t>(memory.PeakWorkingSetSize / 1024));
    else
        std::printf("peak working set: unknown\n");
    std::fflush(stdout);

    host::EndProgram(0);
    return 0;
}
