#include "host/picture_store.h"

// First: <windows.h> as the backend sets it up, before the COM headers pull it in.
#include "host/win32/backend.h"

#include <objidl.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <optional>
#include <utility>
#include <vector>

#include "host/win32/picture_budget.h"
#include "host/win32/picture_store.h"

namespace host::win32 {

namespace {

// Canvases show a picture unscaled from its top-left corner, so only that
// corner is ever drawn. The store keeps at most this much of it: far more than
// the form's 528 × 408 picture canvas, and enough for any canvas a window on
// an ordinary screen could hold, while an 8000 × 6000 photo costs 16 MB, not 192.
constexpr int keptSide = 2048;

// Owns one reference to a COM object.
template <typename T>
class Com {
public:
    Com() = default;
    explicit Com(T* adopted) : object(adopted) {}
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (object) object->Release();
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T** put() {
        if (object) object->Release();
        object = nullptr;
        return &object;
    }

private:
    T* object = nullptr;
};

// WIC's factory, made on first use and kept for the life of the process. Only
// the GUI thread loads pictures, and WIC wants COM initialised there; S_FALSE
// (already initialised) and RPC_E_CHANGED_MODE leave COM just as usable.
IWICImagingFactory* factory() {
    static IWICImagingFactory* instance = nullptr;
    if (!instance) {
        static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        (void)com;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&instance))))
            instance = nullptr;
    }
    return instance;
}

// A read-only stream over a file handle it owns. The decoder reads the very
// file that was opened and checked, and reads it piece by piece as it needs.
class FileStream final : public IStream {
public:
    explicit FileStream(HANDLE file) : file(file) {}
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const auto left = static_cast<ULONG>(InterlockedDecrement(&references));
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        DWORD got = 0;
        const BOOL ok = ReadFile(file, buffer, size, &got, nullptr);
        if (read) *read = got;
        if (!ok) return STG_E_READFAULT;
        return got == size ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
        // STREAM_SEEK_SET, _CUR and _END have the values of FILE_BEGIN, _CURRENT and _END.
        if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
        LARGE_INTEGER now{};
        if (!SetFilePointerEx(file, move, &now, origin)) return STG_E_SEEKERROR;
        if (position) position->QuadPart = static_cast<ULONGLONG>(now.QuadPart);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->grfMode = STGM_READ;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file, &size)) return STG_E_ACCESSDENIED;
        stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (copy) *copy = nullptr;
        return E_NOTIMPL;
    }

private:
    ~FileStream() { CloseHandle(file); }

    HANDLE file;
    LONG references = 1;
};

// Whether a name leads to a file on a disk rather than to a device. Device
// names (CON, NUL, COM1, also as "C:\x\nul.jpg") come back from the full-path
// conversion in the device namespace "\\.\", which is refused whole, as is the
// "\\?\" namespace beyond drive letters and network shares.
bool namesDiskFile(const std::wstring& name) {
    // A NUL is also how a name GBK could not hold exactly arrives (fileNameToGbk).
    if (name.empty() || name.find(L'\0') != std::wstring::npos) return false;
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return false;
    full.resize(written);
    for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    if (full.starts_with(L"\\\\.\\")) return false;
    if (full.starts_with(L"\\\\?\\")) {
        const std::wstring_view rest = std::wstring_view(full).substr(4);
        const bool drive = rest.size() >= 3 && iswalpha(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
        const bool share = rest.size() >= 4 && (rest.substr(0, 4) == L"UNC\\" || rest.substr(0, 4) == L"unc\\");
        return drive || share;
    }
    return true;
}

// Opens a picture file for reading, or nothing. Only a regular file on a disk
// passes: a device, pipe or folder is refused, and the type is checked on the
// opened handle, so nothing can be swapped in between the check and the read.
HANDLE openPictureFile(const Text& fileName) {
    const std::wstring name = fromGbk(fileName);
    if (!namesDiskFile(name)) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// How many bytes a pixel takes in the frame's own format: at least 4.
double frameBytesPerPixel(IWICImagingFactory* wic, IWICBitmapFrameDecode* frame) {
    WICPixelFormatGUID format{};
    Com<IWICComponentInfo> component;
    Com<IWICPixelFormatInfo> pixelFormat;
    UINT bits = 32;
    if (SUCCEEDED(frame->GetPixelFormat(&format)) && SUCCEEDED(wic->CreateComponentInfo(format, component.put())) &&
        SUCCEEDED(component->QueryInterface(IID_PPV_ARGS(pixelFormat.put()))))
        pixelFormat->GetBitsPerPixel(&bits);
    return std::max(4.0, bits / 8.0);
}

// --- decoding -------------------------------------------------------------

struct Decoded {
    PictureSize size;  // as declared
    int width = 0;     // what is kept
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool opaque = true;
};

// Decodes the first frame of whatever picture the stream holds, told by its
// content alone, keeping at most `keep` × `keep` of its top-left corner.
std::optional<Decoded> decode(IStream* stream, int keep) {
    IWICImagingFactory* wic = factory();
    if (!wic) return std::nullopt;

    const PictureHeader header = readPictureHeader(stream);
    if (header.known && header.decodeBytes > decodeBudget) return std::nullopt;
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return std::nullopt;

    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    UINT frameWidth = 0, frameHeight = 0;
    if (FAILED(wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&frameWidth, &frameHeight)) ||
        frameWidth == 0 || frameHeight == 0)
        return std::nullopt;
    if (!header.known && static_cast<double>(frameWidth) * frameHeight * frameBytesPerPixel(wic, frame.get()) >
                             decodeBudget)
        return std::nullopt;

    // A GIF's first frame may cover only part of its logical screen; the rest
    // stays transparent, so it shows the canvas beneath.
    GUID container{};
    decoder->GetContainerFormat(&container);
    const bool placed = header.known && container == GUID_ContainerFormatGif;
    const std::uint64_t left = placed ? header.frameLeft : 0, top = placed ? header.frameTop : 0;
    const std::uint64_t width = placed ? std::max<std::uint64_t>(header.width, left + frameWidth) : frameWidth;
    const std::uint64_t height = placed ? std::max<std::uint64_t>(header.height, top + frameHeight) : frameHeight;
    if (width > INT_MAX || height > INT_MAX) return std::nullopt;

    Com<IWICBitmapSource> converted;
    if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.get(), converted.put())))
        return std::nullopt;

    Decoded picture;
    picture.size = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    picture.width = static_cast<int>(std::min<std::uint64_t>(width, static_cast<std::uint64_t>(keep)));
    picture.height = static_cast<int>(std::min<std::uint64_t>(height, static_cast<std::uint64_t>(keep)));
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height), 0);
    if (left < static_cast<std::uint64_t>(picture.width) && top < static_cast<std::uint64_t>(picture.height)) {
        const WICRect rect{0, 0, static_cast<INT>(std::min<std::uint64_t>(frameWidth, picture.width - left)),
                           static_cast<INT>(std::min<std::uint64_t>(frameHeight, picture.height - top))};
        const UINT stride = static_cast<UINT>(picture.width) * 4;
        const UINT size = stride * static_cast<UINT>(rect.Height - 1) + static_cast<UINT>(rect.Width) * 4;
        std::uint32_t* at = picture.pixels.data() + top * static_cast<std::uint64_t>(picture.width) + left;
        if (FAILED(converted->CopyPixels(&rect, stride, size, reinterpret_cast<BYTE*>(at)))) return std::nullopt;
    }
    picture.opaque = std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                 [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; });
    return picture;
}

std::optional<Decoded> decodeFile(const Text& fileName) {
    const HANDLE file = openPictureFile(fileName);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    Com<IStream> stream(new FileStream(file));
    return decode(stream.get(), keptSide);
}

// --- the store ------------------------------------------------------------

struct Store {
    std::vector<PictureSize> sizes;  // of every handle given out, handle 1 first
    PictureHandle latest = 0;
    Decoded latestPicture;  // the only pixels kept: the program draws just its latest picture
};

Store& store() {
    static Store instance;
    return instance;
}

}  // namespace

PictureSize pictureSize(PictureHandle picture) {
    const Store& s = store();
    if (picture < 1 || static_cast<std::size_t>(picture) > s.sizes.size()) return {};
    return s.sizes[static_cast<std::size_t>(picture) - 1];
}

PicturePixels picturePixels(PictureHandle picture) {
    const Store& s = store();
    if (picture == 0 || picture != s.latest || s.latestPicture.pixels.empty()) return {};
    return {s.latestPicture.pixels.data(), s.latestPicture.width, s.latestPicture.height, s.latestPicture.opaque};
}

HBITMAP decodeBitmap(const void* data, std::size_t size) {
    IWICImagingFactory* wic = factory();
    if (!wic || !data || size == 0 || size > MAXDWORD) return nullptr;
    Com<IWICStream> stream;
    if (FAILED(wic->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size))))
        return nullptr;
    const std::optional<Decoded> picture = decode(stream.get(), INT_MAX);
    if (!picture) return nullptr;

    void* bits = nullptr;
    HBITMAP bitmap = createPixelBitmap(picture->width, picture->height, &bits);
    if (!bitmap) return nullptr;
    // Over white, as on a blank canvas; premultiplied, so each channel gains what alpha leaves.
    auto* out = static_cast<std::uint32_t*>(bits);
    for (const std::uint32_t pixel : picture->pixels) {
        const std::uint32_t rest = 0xFF - (pixel >> 24);
        *out++ = (pixel & 0xFFFFFF) + (rest << 16 | rest << 8 | rest);
    }
    return bitmap;
}

}  // namespace host::win32

namespace host {

PictureHandle LoadPicture(const Text& fileName) {
    win32::Store& s = win32::store();
    // The canvas holds its own copy of what it shows; dropping the old pixels
    // first keeps only one decode in memory at a time.
    s.latestPicture = {};

    std::optional<win32::Decoded> picture = win32::decodeFile(fileName);
    s.sizes.push_back(picture ? picture->size : win32::PictureSize{});
    s.latest = static_cast<PictureHandle>(s.sizes.size());
    if (picture) s.latestPicture = std::move(*picture);
    return s.latest;
}

}  // namespace host
