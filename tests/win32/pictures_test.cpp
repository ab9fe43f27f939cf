// Picture loading on the Win32 backend: bad and valid picture files, very
// large pictures, memory across loads and the decoding of the embedded
// background. Every file is made here, from the system's own encoders.

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/picture_store.h"
#include "host/win32/backend.h"
#include "host/win32/picture_store.h"
#include "host/win32/resource.h"
#include "picture_files.h"
#include "test_files.h"
#include "temp_folder.h"
#include "test_window.h"

using testWindow::pictureCanvas;

namespace {

constexpr host::Colour white = 0xFFFFFF;

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

void PrintTo(const Size& size, std::ostream* out) { *out << size.width << " x " << size.height; }

Size reportedSize(host::PictureHandle handle) {
    return {host::GetPictureWidth(pictureCanvas, handle), host::GetPictureHeight(pictureCanvas, handle)};
}

// Host 0x00BBGGRR of a straight 0xAARRGGBB picture pixel shown over white.
host::Colour overWhite(std::uint32_t argb) {
    const std::uint32_t alpha = argb >> 24;
    auto channel = [&](int shift) { return ((argb >> shift & 0xFF) * alpha + 0xFF * (0xFF - alpha) + 127) / 255; };
    return static_cast<host::Colour>(channel(16) | channel(8) << 8 | channel(0) << 16);
}

int channelDifference(host::Colour a, host::Colour b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs((a >> shift & 0xFF) - (b >> shift & 0xFF)));
    return most;
}

// Compares the whole picture canvas against `expected(x, y)`; names the first mismatch.
template <typename Expected>
testing::AssertionResult canvasMatches(Expected expected, int tolerance = 0) {
    for (int y = 0; y < host::readHeight(pictureCanvas); ++y)
        for (int x = 0; x < host::readWidth(pictureCanvas); ++x) {
            const host::Colour actual = host::GetPixel(pictureCanvas, x, y);
            const host::Colour wanted = expected(x, y);
            if (channelDifference(actual, wanted) > tolerance)
                return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << actual
                                                   << ", expected " << wanted;
        }
    return testing::AssertionSuccess();
}

std::size_t workingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

std::vector<std::uint32_t> bandsPalette() {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(0xFF000000u | i << 16 | (255 - i) << 8 | (i * 7 % 256));
    return palette;
}

// Diagonal bands `band` pixels wide of all 256 colours of bandsPalette().
pictures::Frame bands(int width, int height, int band) {
    pictures::Frame frame{0, 0, width, height, {}};
    frame.indices.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.indices[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((x / band + y / band) % 256);
    return frame;
}

pictures::Image imageOf(const pictures::Frame& frame, const std::vector<std::uint32_t>& palette) {
    pictures::Image image{frame.width, frame.height, {}};
    for (const std::uint8_t index : frame.indices) image.pixels.push_back(palette[index]);
    return image;
}

class Pictures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        testWindow::open();
        ASSERT_TRUE(host::IsCreated(pictureCanvas));
        ASSERT_EQ(host::readWidth(pictureCanvas), 528);
        ASSERT_EQ(host::readHeight(pictureCanvas), 408);
    }

    static TempFolder& folder() {
        static TempFolder instance;
        return instance;
    }

    static std::wstring file(const std::wstring& name, const std::string& bytes) {
        const std::wstring path = folder() / name;
        EXPECT_TRUE(put(path, bytes)) << "cannot write a test file";
        return path;
    }

    static host::PictureHandle load(const std::wstring& fileName) {
        return host::LoadPicture(host::win32::toGbk(fileName));
    }
};

// Files that hold no readable picture: each load still gives the next handle,
// reports 0 × 0 (or, for a cut-off picture, possibly its full size), and
// neither crashes, blocks nor runs out of memory.
TEST_F(Pictures, BadFilesGiveAnEmptyPicture) {
    ASSERT_TRUE(folder().valid());
    struct Case {
        std::string what;
        std::wstring name;
        Size salvaged;  // the size a decoder may report for a cut-off picture; 0 × 0 otherwise
    };
    std::vector<Case> cases = {
        {"zero-byte file", file(L"empty.jpg", ""), {}},
        {"text named .jpg", file(L"notes.jpg", "Not a picture at all.\r\n"), {}},
        {"missing file", folder() / L"no-such-file.jpg", {}},
        {"missing folder", folder() / L"no-such-folder\\picture.jpg", {}},
        {"empty name", L"", {}},
        {"NUL", L"NUL", {}},
        {"CON", L"CON", {}},
        {"COM1", L"COM1", {}},
        {"device name with a folder and an extension", folder() / L"nul.jpg", {}},
        {"device namespace", L"\\\\.\\NUL", {}},
        {"named pipe", L"\\\\.\\pipe\\morvane-test-pipe", {}},
    };
    ASSERT_TRUE(CreateDirectoryW((folder() / L"folder.jpg").c_str(), nullptr));
    cases.push_back({"directory", folder() / L"folder.jpg", {}});

    // A pipe with a server and no data: opening and reading it would block.
    HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\morvane-test-pipe", PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0,
                                   nullptr);
    // A picture another program holds open without sharing it.
    const std::wstring locked = file(L"locked.png", pictures::encoded(pictures::gradient(64, 48), "png"));
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    cases.push_back({"file locked by another program", locked, {}});

    const pictures::Image picture = pictures::gradient(64, 48);
    const auto palette = bandsPalette();
    for (const char* format : {"jpg", "bmp", "png", "tiff", "gif"}) {
        const std::string kind = format;
        const std::string whole = kind == "gif" ? pictures::gif(64, 48, palette, {bands(64, 48, 4)})
                                                : pictures::encoded(picture, format);
        ASSERT_FALSE(whole.empty()) << format;
        const std::wstring extension(kind.begin(), kind.end());
        cases.push_back({"truncated " + kind, file(L"cut." + extension, whole.substr(0, whole.size() / 2)), {64, 48}});

        std::string forged = whole;
        ASSERT_TRUE(pictures::claimSize(forged, format, 65500, 65500)) << format;
        cases.push_back({kind + " claiming 65500 x 65500", file(L"huge." + extension, forged), {}});
    }
    // Within the budget as pixels, but far more blocks than so small a file can hold.
    std::string thin = pictures::encoded(picture, "jpg");
    ASSERT_TRUE(pictures::claimSize(thin, "jpg", 11000, 11000));
    cases.push_back({"baseline jpg claiming 11000 x 11000 in a small file", file(L"huge-thin.jpg", thin), {}});
    std::string progressive = pictures::encoded(picture, "jpg");
    ASSERT_TRUE(pictures::markProgressive(progressive));
    ASSERT_TRUE(pictures::claimSize(progressive, "jpg", 11000, 11000));
    cases.push_back({"progressive jpg claiming 11000 x 11000", file(L"huge-progressive.jpg", progressive), {}});
    // A PNG whose size is within the budget as pixels but not at 16 bits a sample.
    std::string deep = pictures::encoded(picture, "png");
    ASSERT_TRUE(pictures::claimSize(deep, "png", 9000, 9000));
    deep[24] = 16;  // bit depth
    const std::uint32_t crc = [&] {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 12; i < 29; ++i) {
            c ^= static_cast<unsigned char>(deep[i]);
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    }();
    for (int i = 0; i < 4; ++i) deep[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    cases.push_back({"16-bit png claiming 9000 x 9000", file(L"huge-deep.png", deep), {}});

    host::PictureHandle last = load(folder() / L"no-such-file.jpg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PictureHandle handle = load(c.name);
        EXPECT_EQ(handle, last + 1);
        last = handle;

        const Size reported = reportedSize(handle);
        if (reported != Size{}) {
            EXPECT_EQ(reported, c.salvaged);
        }
        EXPECT_EQ(host::win32::picturePixels(handle).pixels == nullptr, reported == Size{});

        // The program clears the canvas and draws whatever it got.
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, 0, 0);
        if (reported == Size{}) {
            EXPECT_EQ(host::GetPixel(pictureCanvas, 0, 0), white);
        }
    }
    CloseHandle(holder);
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
}

// Each format, told by content alone (every file has the same neutral
// extension), loads at its size and shows its pixels over the blank canvas.
TEST_F(Pictures, ValidFilesShowTheirPixels) {
    struct Case {
        std::string what;
        std::string bytes;
        pictures::Image shown;  // straight pixels, to be seen over white
        int tolerance;
    };
    const pictures::Image picture = pictures::gradient(37, 23);
    std::vector<Case> cases = {{"jpg", pictures::encoded(picture, "jpg"), picture, 12}};
    for (const char* format : {"bmp", "png", "tiff"}) cases.push_back({format, pictures::encoded(picture, format), picture, 0});

    const auto palette = bandsPalette();
    cases.push_back({"gif", pictures::gif(37, 23, palette, {bands(37, 23, 3)}), imageOf(bands(37, 23, 3), palette), 0});
    pictures::Frame red{0, 0, 37, 23, std::vector<std::uint8_t>(37 * 23, 1)};
    pictures::Frame green{0, 0, 37, 23, std::vector<std::uint8_t>(37 * 23, 2)};
    cases.push_back({"animated gif shows its first frame", pictures::gif(37, 23, palette, {red, green}),
                     imageOf(red, palette), 0});

    // A first frame that covers only part of the logical screen: the rest is transparent.
    std::vector<std::uint32_t> keyed = palette;
    keyed[0] = 0x00000000;
    pictures::Frame inset = bands(20, 10, 2);
    inset.left = 5;
    inset.top = 7;
    for (std::uint8_t& index : inset.indices) index = static_cast<std::uint8_t>(index == 0 ? 1 : index);
    pictures::Image insetShown{37, 23, std::vector<std::uint32_t>(37 * 23, 0)};
    for (int y = 0; y < inset.height; ++y)
        for (int x = 0; x < inset.width; ++x)
            insetShown.pixels[static_cast<std::size_t>(y + inset.top) * 37 + x + inset.left] =
                keyed[inset.indices[static_cast<std::size_t>(y) * inset.width + x]];
    cases.push_back({"gif whose first frame is inset", pictures::gif(37, 23, keyed, {inset}), insetShown, 0});

    pictures::Frame holes = bands(37, 23, 3);
    pictures::Image holesShown = imageOf(holes, keyed);
    cases.push_back({"gif with a transparent colour", pictures::gif(37, 23, keyed, {holes}), holesShown, 0});

    pictures::Image translucent{37, 23, {}};
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            translucent.pixels.push_back(x < 10 ? 0x00000000u : x < 20 ? 0x80FF0000u : 0xFF0000FFu);
    cases.push_back({"png with transparency", pictures::encoded(translucent, "png", true), translucent, 1});
    cases.push_back({"tiff with transparency", pictures::encoded(translucent, "tiff", true), translucent, 1});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const host::PictureHandle handle = load(file(L"valid.bin", c.bytes));
        EXPECT_EQ(reportedSize(handle), (Size{c.shown.width, c.shown.height}));

        // Over a canvas dirtied first, to see that the picture composites over the blank.
        host::PaintRectangle(pictureCanvas, 0, 0, 528, 408, 0, 0x00FF00, 0);
        host::ClearCanvas(pictureCanvas);
        host::DrawPicture(pictureCanvas, handle, 0, 0);
        EXPECT_TRUE(canvasMatches(
            [&](int x, int y) {
                return x < c.shown.width && y < c.shown.height ? overWhite(c.shown.at(x, y)) : white;
            },
            c.tolerance));
    }
}

// The name reaches the file system as a wide string: a file named in Chinese loads.
TEST_F(Pictures, FileNameInChinese) {
    const std::wstring name = file(L"\u56fe\u7247.png", pictures::encoded(pictures::gradient(30, 20), "png"));
    const host::Text gbk = host::win32::toGbk(name);
    ASSERT_NE(gbk.find("\xCD\xBC\xC6\xAC"), host::Text::npos);  // 图片 in GBK
    EXPECT_EQ(reportedSize(host::LoadPicture(gbk)), (Size{30, 20}));
}

// Pictures beyond the kept corner: the declared size is reported, only the
// top-left 2048 × 2048 is kept, and it is the picture's own top-left.
TEST_F(Pictures, LargePicturesKeepTheirCorner) {
    constexpr int width = 3000, height = 2500;
    const pictures::Image picture = pictures::gradient(width, height);
    const auto palette = bandsPalette();
    const pictures::Frame palettePicture = bands(width, height, 40);
    for (const char* format : {"jpg", "png", "bmp", "tiff", "gif"}) {
        SCOPED_TRACE(format);
        const bool gif = std::string(format) == "gif";
        const std::string bytes =
            gif ? pictures::gif(width, height, palette, {palettePicture}) : pictures::encoded(picture, format);
        ASSERT_FALSE(bytes.empty());
        const host::PictureHandle handle = load(file(L"large.bin", bytes));

        ASSERT_EQ(reportedSize(handle), (Size{width, height}));
        const host::win32::PicturePixels kept = host::win32::picturePixels(handle);
        ASSERT_TRUE(kept.pixels);
        EXPECT_EQ(kept.width, 2048);
        EXPECT_EQ(kept.height, 2048);
        const int tolerance = std::string(format) == "jpg" ? 8 : 0;
        for (const auto& [x, y] : {std::pair{0, 0}, {527, 407}, {2047, 2047}, {1234, 567}}) {
            const std::uint32_t original =
                gif ? palette[palettePicture.indices[static_cast<std::size_t>(y) * width + x]] : picture.at(x, y);
            EXPECT_LE(channelDifference(overWhite(kept.pixels[static_cast<std::size_t>(y) * kept.width + x]),
                                        overWhite(original)),
                      tolerance)
                << "at " << x << "," << y;
        }
    }
}

// A valid photo far above 134 million pixels loads: a baseline JPEG of
// 12000 × 12000 is within what its decoding may hold.
TEST_F(Pictures, VeryLargeBaselineJpegLoads) {
    constexpr int side = 12000;
    const std::wstring name = folder() / L"photo-12000.jpg";
    ASSERT_TRUE(pictures::encodeFile(name, "jpg", side, side, [](int y, std::uint32_t* row) {
        for (int x = 0; x < side; ++x)
            row[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 255 / (side - 1)) << 16 |
                     static_cast<std::uint32_t>(y * 255 / (side - 1)) << 8 | 0x40u;
    }));
    const host::PictureHandle handle = load(name);
    DeleteFileW(name.c_str());

    EXPECT_EQ(reportedSize(handle), (Size{side, side}));
    const host::win32::PicturePixels kept = host::win32::picturePixels(handle);
    ASSERT_TRUE(kept.pixels);
    EXPECT_EQ(kept.width, 2048);
    EXPECT_EQ(kept.height, 2048);
    const std::uint32_t corner = kept.pixels[static_cast<std::size_t>(2047) * 2048 + 2047];
    EXPECT_LE(channelDifference(overWhite(corner), overWhite(0xFF000000u | 43u << 16 | 43u << 8 | 0x40u)), 8);
}

// The program never releases a handle; loading picture after picture must
// not keep every picture's pixels.
TEST_F(Pictures, OnlyTheLatestPictureKeepsPixels) {
    const std::wstring name = file(L"small.png", pictures::encoded(pictures::gradient(300, 200), "png"));
    std::vector<host::PictureHandle> handles;
    std::size_t settled = 0;
    for (int i = 0; i < 50; ++i) {
        handles.push_back(load(name));
        EXPECT_EQ(handles.back(), handles.front() + i);
        if (i == 4) settled = workingSet();
    }
    for (const host::PictureHandle handle : handles) {
        EXPECT_EQ(reportedSize(handle), (Size{300, 200}));
        EXPECT_EQ(host::win32::picturePixels(handle).pixels == nullptr, handle != handles.back());
    }
    EXPECT_EQ(reportedSize(0), Size{});
    EXPECT_EQ(reportedSize(handles.back() + 1), Size{});
    // 45 more loads of a picture of 240 KB: nothing like 45 copies stays behind.
    EXPECT_LT(workingSet(), settled + 8 * 1024 * 1024);
}

// The embedded background is decoded from memory into a DIB section the
// window part can draw; transparency shows white.
TEST_F(Pictures, DecodeBitmapFromMemory) {
    pictures::Image translucent = pictures::gradient(64, 48);
    for (int x = 0; x < 64; ++x) translucent.pixels[static_cast<std::size_t>(x)] &= 0x00FFFFFF;  // first row clear
    const std::string png = pictures::encoded(translucent, "png", true);
    HBITMAP bitmap = host::win32::decodeBitmap(png.data(), png.size());
    ASSERT_TRUE(bitmap);
    DIBSECTION section{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 64);
    EXPECT_EQ(section.dsBm.bmHeight, 48);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    // Top-down: the clear first row comes first.
    const auto* bits = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 1}, {63, 47}, {20, 30}})
        EXPECT_EQ(host::win32::fromPixel(bits[y * 64 + x] & 0xFFFFFF), overWhite(translucent.at(x, y)))
            << "at " << x << "," << y;
    DeleteObject(bitmap);

    // The background picture embedded in the program, at its own size.
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(MORVANE_BACKGROUND), MAKEINTRESOURCEW(10));  // RT_RCDATA
    ASSERT_TRUE(resource);
    HGLOBAL loaded = LoadResource(nullptr, resource);
    ASSERT_TRUE(loaded);
    HBITMAP background = host::win32::decodeBitmap(LockResource(loaded), SizeofResource(nullptr, resource));
    ASSERT_TRUE(background);
    BITMAP info{};
    ASSERT_TRUE(GetObjectW(background, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 1920);
    EXPECT_EQ(info.bmHeight, 1200);
    DeleteObject(background);

    const std::string text = "Not a picture.";
    EXPECT_FALSE(host::win32::decodeBitmap(text.data(), text.size()));
    EXPECT_FALSE(host::win32::decodeBitmap(png.data(), 0));
    EXPECT_FALSE(host::win32::decodeBitmap(png.data(), png.size() / 3));
}

}  // namespace
