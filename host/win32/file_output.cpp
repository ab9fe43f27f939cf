#include "host/file_output.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>

#include "host/win32/backend.h"

namespace host {

namespace {

// Closes the handle it holds when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    Handle(Handle&& other) noexcept : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return handle; }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool closed = !valid() || CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle;
};

std::wstring fullPath(const std::wstring& name) {
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) return {};
    full.resize(written);
    return full;
}

bool writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

bool setSize(HANDLE file, long long size) {
    LARGE_INTEGER at{};
    at.QuadPart = size;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool writeAt(HANDLE file, long long offset, std::span<const std::uint8_t> bytes) {
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && writeAll(file, bytes);
}

// The name as a full path in the long-path form, "\\?\C:\..." or
// "\\?\UNC\server\share\...", which no file call holds to MAX_PATH: the
// temporary file's name is longer than the target's, and a save must not fail
// where the target's own name would pass. A name already in that form is kept
// as it is. Empty for a device (CON, NUL, COM1, also as "C:\x\nul.txt", come
// back from the full-path conversion in "\\.\": no file to save to) and for a
// name no full path can be made of.
std::wstring longPath(const std::wstring& name) {
    if (name.starts_with(L"\\\\?\\")) return name;
    const std::wstring full = fullPath(name);
    if (full.starts_with(L"\\\\?\\")) return full;
    if (full.starts_with(L"\\\\.\\")) return {};
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    return {};
}

// A name in `folder` for one of the save's own files, ~mvXXXXXXXX.tmp.
std::wstring temporaryName(const std::wstring& folder) {
    static unsigned counter = 0;
    wchar_t unique[32];
    std::swprintf(unique, std::size(unique), L"~mv%04lx%04x.tmp", GetCurrentProcessId() & 0xFFFF,
                  (++counter + GetTickCount()) & 0xFFFF);
    return folder + unique;
}

// A new, empty, hidden file in `folder` under a name no other file has; the
// error of the last attempt when none could be made.
Handle createTemporary(const std::wstring& folder, std::wstring& name, DWORD& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(folder);
        Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (file.valid()) return file;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return Handle(INVALID_HANDLE_VALUE);
}

bool missing(const std::wstring& name) {
    return GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Deletes one of the save's own files. A virus scanner or indexer that opens a
// file just written or renamed, often without letting others delete it, holds
// it for a moment: the deletion is tried again for up to about a second before
// the file is left where it is.
void removeOwn(const std::wstring& name) {
    for (const DWORD wait : {0, 50, 100, 200, 250, 400}) {
        Sleep(wait);
        if (DeleteFileW(name.c_str())) return;
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return;
    }
}

// A name in `folder` that no file has; empty if none is found.
std::wstring freeName(const std::wstring& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = temporaryName(folder);
        if (missing(name)) return name;
    }
    return {};
}

// Puts the temporary file in an existing file's place. ReplaceFileW keeps
// what the old file carried beyond its bytes (its access list, alternate
// streams, encryption, compression, creation time), where a move would put a
// new file there. The old file steps aside to a backup name of the save's own
// on the way, so that a replace stopped half way leaves it where it can be
// put back, and is deleted once the new file stands. Where the replace is
// refused outright, a move puts the new file there instead.
// True when the file holds the new bytes. Otherwise `refusal` is why the move
// did not replace the old file either, which is still as it was, with the
// temporary file gone; or 0 where the replace stopped half way.
bool replaceExisting(const std::wstring& target, const std::wstring& temporary, DWORD& refusal) {
    refusal = 0;
    const std::wstring backup = freeName(target.substr(0, target.find_last_of(L'\\') + 1));
    if (backup.empty()) {
        removeOwn(temporary);
        refusal = ERROR_FILE_EXISTS;
        return false;
    }
    // What the old file carried that cannot be carried over is let go rather
    // than the whole save.
    if (ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
        removeOwn(backup);
        return true;
    }
    // The name was free, so whatever stands there now is the old file.
    const bool steppedAside = !missing(backup);
    if (steppedAside || missing(target)) {
        // Stopped half way (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the new file,
        // which already carries the old one's streams and attributes, is still
        // under its temporary name. Finish by hand, else put the old file back.
        // Where neither can take the name, both stay under theirs: the old
        // bytes and the new are never lost together.
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            removeOwn(backup);
            return true;
        }
        if (steppedAside && MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            removeOwn(temporary);
        return false;
    }
    // Nothing moved: the old file stands as it was. The replace needs rights a
    // move does not (to change the new file's access list, which a user with
    // only change rights on a share lacks), and some file systems and servers
    // do not do it at all; a move still puts the new file in the old one's
    // place whole, as a new file.
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    refusal = GetLastError();
    removeOwn(temporary);
    return false;
}

// Writes over an existing file in place, for where no temporary file can take
// its place although the file itself may be written: a folder that refuses new
// files, or one where the user may write the file but not replace it. The part
// of the new bytes past the old end goes first, and is flushed, so the growth
// stands on disk before the first old byte is overwritten; where there is no
// room for it (a full disk or quota), the file is cut back to its old size
// with its old bytes untouched. Asking to reserve the room instead proves
// nothing: file systems that cannot reserve refuse with all kinds of errors,
// and a file lengthened without room (sparse) fails only as it is written.
// After the growth only an I/O error can leave the file half written.
bool writeInPlace(const std::wstring& name, std::span<const std::uint8_t> bytes) {
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
    LARGE_INTEGER oldSize{};
    if (!GetFileSizeEx(file.get(), &oldSize)) return false;
    const auto newSize = static_cast<long long>(bytes.size());
    const auto kept = static_cast<std::size_t>(std::min(oldSize.QuadPart, newSize));

    if (newSize > oldSize.QuadPart &&
        !(writeAt(file.get(), oldSize.QuadPart, bytes.subspan(kept)) && FlushFileBuffers(file.get()))) {
        setSize(file.get(), oldSize.QuadPart);
        return false;
    }
    return writeAt(file.get(), 0, bytes.first(kept)) && setSize(file.get(), newSize) && FlushFileBuffers(file.get()) &&
           file.close();
}

}  // namespace

// The bytes go to a temporary file beside the target, which takes the
// target's place only once every byte is on disk; on any failure the
// temporary file is removed, so the old file stays as it was. Only where that
// replace cannot happen at all is an existing file written in place.
bool WriteBytesToFile(const Text& fileName, std::span<const std::uint8_t> bytes) {
    const std::wstring name = win32::fromGbk(fileName);
    if (name.empty() || name.find(L'\0') != std::wstring::npos) return false;
    const std::wstring target = longPath(name);
    const std::size_t slash = target.find_last_of(L'\\');
    if (target.empty() || slash == std::wstring::npos) return false;

    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) return false;

    std::wstring temporary;
    DWORD error = 0;
    Handle file = createTemporary(target.substr(0, slash + 1), temporary, error);
    if (!file.valid()) return error == ERROR_ACCESS_DENIED && exists && writeInPlace(target, bytes);

    bool written = writeAll(file.get(), bytes) && FlushFileBuffers(file.get());
    written = file.close() && written;
    // The file keeps the old one's attributes, or a new file's, not the
    // temporary's hidden flag; set here too, for file systems whose replace
    // does not carry them over.
    constexpr DWORD carried =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD keep = exists ? attributes & carried : FILE_ATTRIBUTE_ARCHIVE;
    written = written && SetFileAttributesW(temporary.c_str(), keep ? keep : FILE_ATTRIBUTE_NORMAL);
    if (!written) {
        removeOwn(temporary);
        return false;
    }
    if (!exists) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        removeOwn(temporary);
        return false;
    }
    DWORD refusal = 0;
    if (replaceExisting(target, temporary, refusal)) return true;
    // Every byte reached the temporary file, but the user may write the old
    // file and not replace it.
    return refusal == ERROR_ACCESS_DENIED && writeInPlace(target, bytes);
}

}  // namespace host
