#include "picture_files.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pictures {

namespace {

template <typename T>
struct Com {
    T* object = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (object) object->Release();
    }
    T* operator->() const { return object; }
};

IWICImagingFactory* factory() {
    static IWICImagingFactory* instance = [] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWICImagingFactory* made = nullptr;
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made));
        return made;
    }();
    return instance;
}

bool containerOf(const char* format, GUID& container) {
    const std::string kind(format);
    if (kind == "jpg") container = GUID_ContainerFormatJpeg;
    else if (kind == "png") container = GUID_ContainerFormatPng;
    else if (kind == "bmp") container = GUID_ContainerFormatBmp;
    else if (kind == "tiff") container = GUID_ContainerFormatTiff;
    else return false;
    return true;
}

bool encode(IStream* out, const char* format, int width, int height, const RowSource& rows, bool alpha) {
    GUID container{};
    IWICImagingFactory* wic = factory();
    if (!wic || !containerOf(format, container)) return false;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (FAILED(wic->CreateEncoder(container, nullptr, &encoder.object)) ||
        FAILED(encoder->Initialize(out, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame.object, &options.object)))
        return false;
    if (container == GUID_ContainerFormatJpeg) {
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = 1.0f;
        options->Write(1, &option, &value);
    }
    const WICPixelFormatGUID wanted = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    WICPixelFormatGUID pixelFormat = wanted;
    if (FAILED(frame->Initialize(options.object)) ||
        FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) ||
        FAILED(frame->SetPixelFormat(&pixelFormat)) || pixelFormat != wanted)
        return false;

    const int bytesPerPixel = alpha ? 4 : 3;
    const UINT stride = static_cast<UINT>((width * bytesPerPixel + 3) & ~3);
    constexpr int band = 64;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    std::vector<BYTE> buffer(static_cast<std::size_t>(stride) * band);
    for (int top = 0; top < height; top += band) {
        const int count = std::min(band, height - top);
        for (int y = 0; y < count; ++y) {
            rows(top + y, row.data());
            BYTE* line = buffer.data() + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t pixel = row[static_cast<std::size_t>(x)];
                for (int c = 0; c < bytesPerPixel; ++c) line[x * bytesPerPixel + c] = static_cast<BYTE>(pixel >> (8 * c));
            }
        }
        if (FAILED(frame->WritePixels(static_cast<UINT>(count), stride, stride * static_cast<UINT>(count),
                                      buffer.data())))
            return false;
    }
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

void putLe16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void setLe16(std::string& data, std::size_t at, int value) {
    data[at] = static_cast<char>(value & 0xFF);
    data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void setLe32(std::string& data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void setBe16(std::string& data, std::size_t at, int value) {
    data[at] = static_cast<char>((value >> 8) & 0xFF);
    data[at + 1] = static_cast<char>(value & 0xFF);
}

void setBe32(std::string& data, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

int byteAt(const std::string& data, std::size_t at) { return static_cast<unsigned char>(data[at]); }

std::uint32_t crc32(const char* bytes, std::size_t length) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) c = table[(c ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// LZW at a fixed 9-bit code width: every pixel is sent as a literal and the
// table is cleared before it would need 10-bit codes. Large but simple.
std::string lzwLiterals(const std::vector<std::uint8_t>& indices) {
    constexpr int clearCode = 256;
    constexpr int endCode = 257;
    std::string packed;
    std::uint32_t accumulator = 0;
    int bits = 0;
    auto put = [&](int code) {
        accumulator |= static_cast<std::uint32_t>(code) << bits;
        bits += 9;
        while (bits >= 8) {
            packed += static_cast<char>(accumulator & 0xFF);
            accumulator >>= 8;
            bits -= 8;
        }
    };
    put(clearCode);
    int sinceClear = 0;
    for (const std::uint8_t index : indices) {
        if (sinceClear == 250) {
            put(clearCode);
            sinceClear = 0;
        }
        put(index);
        ++sinceClear;
    }
    put(endCode);
    if (bits > 0) packed += static_cast<char>(accumulator & 0xFF);

    std::string blocks;
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        blocks += static_cast<char>(length);
        blocks.append(packed, at, length);
    }
    blocks += '\0';
    return blocks;
}

}  // namespace

Image gradient(int width, int height) {
    Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1)) << 16 |
                static_cast<std::uint32_t>(y * 255 / std::max(1, height - 1)) << 8 | 128u;
    return image;
}

Image distinct(int width, int height) {
    Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
                static_cast<std::uint32_t>((x >> 8) << 4 | (y >> 8));
    return image;
}

std::string encoded(const Image& image, const char* format, bool alpha) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
    std::string bytes;
    const bool ok = encode(
        stream, format, image.width, image.height,
        [&](int y, std::uint32_t* row) {
            std::memcpy(row, image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                        static_cast<std::size_t>(image.width) * sizeof *row);
        },
        alpha);
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    if (ok && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
        if (const void* data = GlobalLock(memory)) {
            bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
            GlobalUnlock(memory);
        }
    }
    stream->Release();
    return bytes;
}

bool encodeFile(const std::wstring& path, const char* format, int width, int height, const RowSource& rows) {
    IWICImagingFactory* wic = factory();
    Com<IWICStream> stream;
    if (!wic || FAILED(wic->CreateStream(&stream.object)) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)))
        return false;
    return encode(stream.object, format, width, height, rows, false);
}

std::string gif(int screenWidth, int screenHeight, const std::vector<std::uint32_t>& palette,
                const std::vector<Frame>& frames) {
    std::string out("GIF89a");
    putLe16(out, screenWidth);
    putLe16(out, screenHeight);
    out += static_cast<char>(0xF7);  // a global table of 256 colours
    out += '\0';                      // background colour index
    out += '\0';                      // no aspect ratio
    int transparent = -1;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0xFF000000u;
        if (c >> 24 == 0 && transparent < 0) transparent = i;
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    const bool animated = frames.size() > 1;
    if (animated) out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const Frame& frame : frames) {
        if (animated || transparent >= 0) {
            out.append("\x21\xF9\x04", 3);
            out += static_cast<char>(0x04 | (transparent >= 0 ? 1 : 0));  // do not dispose; transparency
            putLe16(out, 10);                                              // 0.1 s
            out += static_cast<char>(std::max(transparent, 0));
            out += '\0';
        }
        out += '\x2C';
        putLe16(out, frame.left);
        putLe16(out, frame.top);
        putLe16(out, frame.width);
        putLe16(out, frame.height);
        out += '\0';  // no local colour table, not interlaced
        out += '\x08';
        out += lzwLiterals(frame.indices);
    }
    out += '\x3B';
    return out;
}

bool claimSize(std::string& file, const char* format, int width, int height) {
    const std::string kind(format);
    if (kind == "bmp") {
        if (file.size() < 26) return false;
        setLe32(file, 18, static_cast<std::uint32_t>(width));
        setLe32(file, 22, static_cast<std::uint32_t>(height));
        return true;
    }
    if (kind == "png") {
        // IHDR is the first chunk; its CRC must match or the header is refused.
        if (file.size() < 33 || file.compare(12, 4, "IHDR") != 0) return false;
        setBe32(file, 16, static_cast<std::uint32_t>(width));
        setBe32(file, 20, static_cast<std::uint32_t>(height));
        setBe32(file, 29, crc32(file.data() + 12, 17));
        return true;
    }
    if (kind == "jpg") {
        for (std::size_t at = 2; at + 9 <= file.size();) {
            if (byteAt(file, at) != 0xFF) return false;
            const int marker = byteAt(file, at + 1);
            if (marker >= 0xC0 && marker <= 0xC2) {  // baseline, extended or progressive frame
                setBe16(file, at + 5, height);
                setBe16(file, at + 7, width);
                return true;
            }
            at += 2 + static_cast<std::size_t>(byteAt(file, at + 2) << 8 | byteAt(file, at + 3));
        }
        return false;
    }
    if (kind == "gif") {
        if (file.size() < 13) return false;
        setLe16(file, 6, width);
        setLe16(file, 8, height);
        std::size_t at = 13;
        if (byteAt(file, 10) & 0x80) at += 3 * (2u << (byteAt(file, 10) & 7));
        while (at < file.size() && byteAt(file, at) == 0x21) {  // skip extensions
            at += 2;
            while (at < file.size() && byteAt(file, at) != 0) at += static_cast<std::size_t>(byteAt(file, at)) + 1;
            ++at;
        }
        if (at + 9 > file.size() || byteAt(file, at) != 0x2C) return false;
        setLe16(file, at + 5, width);
        setLe16(file, at + 7, height);
        return true;
    }
    if (kind == "tiff") {
        if (file.size() < 8 || file.compare(0, 3, "II*") != 0) return false;  // little-endian only
        auto le = [&](std::size_t at, int n) {
            std::uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint32_t>(byteAt(file, at + i));
            return v;
        };
        const std::size_t directory = le(4, 4);
        if (directory + 2 > file.size()) return false;
        const int entries = static_cast<int>(le(directory, 2));
        int patched = 0;
        for (int i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
            if (entry + 12 > file.size()) return false;
            const std::uint32_t tag = le(entry, 2);
            if (tag != 256 && tag != 257) continue;
            setLe16(file, entry + 2, 4);  // LONG, so any size fits
            setLe32(file, entry + 4, 1);
            setLe32(file, entry + 8, static_cast<std::uint32_t>(tag == 256 ? width : height));
            ++patched;
        }
        return patched == 2;
    }
    return false;
}

bool markProgressive(std::string& jpeg) {
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (byteAt(jpeg, at) != 0xFF) return false;
        if (byteAt(jpeg, at + 1) == 0xC0) {
            jpeg[at + 1] = static_cast<char>(0xC2);
            return true;
        }
        at += 2 + static_cast<std::size_t>(byteAt(jpeg, at + 2) << 8 | byteAt(jpeg, at + 3));
    }
    return false;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = bytes.empty() ||
                    (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size());
    return CloseHandle(file) && ok;
}

}  // namespace pictures
