/*
 * Builds picture files for tests. It fills test images in memory, encodes them as JPEG, PNG, BMP
 * or TIFF through WIC into memory or a file, writes GIF bytes directly, and can turn a JPEG into a
 * progressive one. encode is the only path into WIC: encoded and encodeFile just choose its output
 * stream. Both pull pixels row by row from a RowSource, one 32-bit value per pixel with blue in
 * the low byte. The WIC factory is made once, on the first thread that asks, and every later call
 * shares it.
 */
#include "picture_files.h"

#include "tests/common/picture_bytes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>

namespace pictures {

namespace {

// Holds one COM pointer and releases it on destruction, so an early return from encode frees every
// object made so far. Copying is deleted so that no pointer is released twice; the create calls
// fill object directly.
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

// The static initialiser runs once, so COM is initialised only on the first calling thread. A
// failed CoCreateInstance leaves a null that every later call returns, and callers check for it.
// The factory is never released.
IWICImagingFactory* factory() {
    static IWICImagingFactory* instance = [] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IWICImagingFactory* made = nullptr;
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&made));
        return made;
    }();
    return instance;
}

// Only these four exact lowercase names are known; "JPG" or "jpeg" return false and leave
// container untouched.
bool containerOf(const char* format, GUID& container) {
    const std::string kind(format);
    if (kind == "jpg") container = GUID_ContainerFormatJpeg;
    else if (kind == "png") container = GUID_ContainerFormatPng;
    else if (kind == "bmp") container = GUID_ContainerFormatBmp;
    else if (kind == "tiff") container = GUID_ContainerFormatTiff;
    else return false;
    return true;
}

// Gives false as soon as any WIC step fails, so a partial encoder is never committed.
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
    // A JPEG is written at full quality (1.0 on WIC's 0 to 1 scale), so decoded pixels stay close
    // to the source.
    if (container == GUID_ContainerFormatJpeg) {
        PROPBAG2 option{};
        option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R4;
        value.fltVal = 1.0f;
        options->Write(1, &option, &value);
    }
    // SetPixelFormat may replace the requested format with one the encoder supports. The copy is
    // compared afterwards, so a silent conversion counts as a failure rather than storing the
    // wrong byte layout.
    const WICPixelFormatGUID wanted = alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
    WICPixelFormatGUID pixelFormat = wanted;
    if (FAILED(frame->Initialize(options.object)) ||
        FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) ||
        FAILED(frame->SetPixelFormat(&pixelFormat)) || pixelFormat != wanted)
        return false;

    const int bytesPerPixel = alpha ? 4 : 3;
    // Each row is rounded up to a multiple of 4 bytes. For example, width 3 at 3 bytes per pixel
    // gives 9, and (9 + 3) & ~3 gives 12.
    const UINT stride = static_cast<UINT>((width * bytesPerPixel + 3) & ~3);
    // Pixels go to WIC in bands of up to 64 rows, which bounds the buffer at 64 strides whatever
    // the height. A height of 150 is written as 64, 64 and 22.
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
                // The pixel is stored low byte first, which matches BGR and BGRA. 0xFF102030
                // becomes 30 20 10, plus FF when alpha is kept.
                for (int c = 0; c < bytesPerPixel; ++c) line[x * bytesPerPixel + c] = static_cast<BYTE>(pixel >> (8 * c));
            }
        }
        // The byte count passed is stride times this band's rows, so the last, shorter band does
        // not claim the full buffer.
        if (FAILED(frame->WritePixels(static_cast<UINT>(count), stride, stride * static_cast<UINT>(count),
                                      buffer.data())))
            return false;
    }
    // The frame must be committed before the encoder, and only both together finish the stream.
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// Writes the low byte first, as GIF stores its 16-bit fields; 300 becomes 2C 01.
void putLe16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Reads through unsigned char so that bytes of 0x80 and above do not sign-extend into negative
// ints.
int byteAt(const std::string& data, std::size_t at) { return static_cast<unsigned char>(data[at]); }

}  // namespace

// Red ramps from 0 to 255 across the width, green from 0 to 255 down the height, and blue stays at
// 128, all opaque. max(1, width - 1) avoids dividing by zero for a width of 1. For a width of 3, x
// = 0, 1, 2 gives red 0, 127, 255.
Image gradient(int width, int height) {
    Image image{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | static_cast<std::uint32_t>(x * 255 / std::max(1, width - 1)) << 16 |
                static_cast<std::uint32_t>(y * 255 / std::max(1, height - 1)) << 8 | 128u;
    return image;
}

// Red holds the low 8 bits of x and green the low 8 bits of y. Blue holds x >> 8 in its high
// nibble and y >> 8 in its low nibble, so each pixel differs while both coordinates stay below
// 4096. For example, x = 300 and y = 5 give red 44, green 5 and blue 0x10.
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
    // TRUE makes the stream own its memory block, so the Release below frees the block as well.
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
    // The length comes from the stream's Stat, because the memory block can be larger than what
    // was written. Any failure returns an empty string.
    if (ok && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
        if (const void* data = GlobalLock(memory)) {
            bytes.assign(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
            GlobalUnlock(memory);
        }
    }
    stream->Release();
    return bytes;
}

// File output always drops alpha and writes 24-bit pixels.
bool encodeFile(const std::wstring& path, const char* format, int width, int height, const RowSource& rows) {
    IWICImagingFactory* wic = factory();
    Com<IWICStream> stream;
    if (!wic || FAILED(wic->CreateStream(&stream.object)) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)))
        return false;
    return encode(stream.object, format, width, height, rows, false);
}

// Lays out a GIF89a stream by hand: header, logical screen, a 256-entry global palette, an
// optional looping extension, then one control block and image per frame, and the trailer.
std::string gif(int screenWidth, int screenHeight, const std::vector<std::uint32_t>& palette,
                const std::vector<Frame>& frames) {
    std::string out("GIF89a");
    putLe16(out, screenWidth);
    putLe16(out, screenHeight);
    // 0xF7 sets the global table flag, a colour resolution of 7 and a table size of 7, that is
    // 2^(7+1) = 256 entries.
    out += static_cast<char>(0xF7);  // a global table of 256 colours
    out += '\0';                      // background colour index
    out += '\0';                      // no aspect ratio
    // The transparent index is the first palette entry whose alpha byte is 0, or -1 when there is
    // none. Entries beyond the palette are filled with opaque black, which is never transparent.
    int transparent = -1;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0xFF000000u;
        if (c >> 24 == 0 && transparent < 0) transparent = i;
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    const bool animated = frames.size() > 1;
    // The NETSCAPE2.0 application block with a loop count of 0 makes an animation repeat forever;
    // it is written only for more than one frame.
    if (animated) out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const Frame& frame : frames) {
        // A graphic control block goes before each frame of an animation, or before any frame when
        // a transparent colour exists. A single opaque frame gets none.
        if (animated || transparent >= 0) {
            out.append("\x21\xF9\x04", 3);
            // 0x04 puts disposal method 1, do not dispose, in bits 2 to 4; bit 0 flags the
            // transparent index. The delay counts hundredths of a second.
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
        // 8 is the LZW minimum code size for 8-bit palette indices. The compressed data follows
        // it.
        out += '\x08';
        out += lzwLiterals(frame.indices);
    }
    out += '\x3B';
    return out;
}

// Walks the JPEG segments after the two-byte SOI. The first SOF0 marker (FF C0) is rewritten as
// SOF2 (FF C2), the progressive marker, in place. The result is false when a segment does not
// start with 0xFF or no SOF0 comes first.
bool markProgressive(std::string& jpeg) {
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (byteAt(jpeg, at) != 0xFF) return false;
        if (byteAt(jpeg, at + 1) == 0xC0) {
            jpeg[at + 1] = static_cast<char>(0xC2);
            return true;
        }
        // The big-endian length counts its own two bytes but not the marker. FF E0 00 10 at offset
        // 2 moves on to 2 + 2 + 16 = 20.
        at += 2 + static_cast<std::size_t>(byteAt(jpeg, at + 2) << 8 | byteAt(jpeg, at + 3));
    }
    return false;
}

}  // namespace pictures
