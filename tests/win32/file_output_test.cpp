// File output on the Win32 backend: the file holds exactly the bytes given,
// is replaced whole and keeps its attributes, and a failed write leaves the
// old file and no temporary file behind.

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/file_output.h"
#include "host/win32/backend.h"
#include "temp_folder.h"
#include "test_files.h"

// --- The save's file calls -----------------------------------------------------
// On Windows a replace can stop half way or be refused, a disk fill up under a
// file that wine lengthens without room, a scanner hold a file for a moment,
// and only the names a call is handed show whether they escape MAX_PATH; wine
// shows none of these. The save makes these calls through import slots
// (__imp_ReplaceFileW, ...) which this program fills itself: with stand-ins
// that note what they are given and call the system's function, or what a test
// puts in their `...Instead`.

namespace {

// The system's own functions, looked up on the first call: a slot may be
// called before this file's globals are made.
template <typename Function>
Function systemFunction(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
BOOL systemReplaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                       LPVOID reserved) {
    static const auto call = systemFunction<decltype(&ReplaceFileW)>("ReplaceFileW");
    return call(replaced, replacement, backup, flags, exclude, reserved);
}
BOOL systemMoveFile(LPCWSTR from, LPCWSTR to, DWORD flags) {
    static const auto call = systemFunction<decltype(&MoveFileExW)>("MoveFileExW");
    return call(from, to, flags);
}
BOOL systemDeleteFile(LPCWSTR name) {
    static const auto call = systemFunction<decltype(&DeleteFileW)>("DeleteFileW");
    return call(name);
}
BOOL systemWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    static const auto call = systemFunction<decltype(&WriteFile)>("WriteFile");
    return call(file, data, size, written, overlapped);
}
HANDLE systemCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                        DWORD flags, HANDLE model) {
    static const auto call = systemFunction<decltype(&CreateFileW)>("CreateFileW");
    return call(name, access, share, security, disposition, flags, model);
}

struct ReplaceCall {
    std::wstring replaced, replacement, backup;
    DWORD flags;
};
std::vector<ReplaceCall> replaceCalls;
std::function<BOOL(const ReplaceCall&)> replaceInstead;

BOOL WINAPI replaceFileStandIn(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                               LPVOID reserved) {
    replaceCalls.push_back({replaced, replacement, backup ? backup : L"", flags});
    if (replaceInstead) return replaceInstead(replaceCalls.back());
    return systemReplaceFile(replaced, replacement, backup, flags, exclude, reserved);
}

struct MoveCall {
    std::wstring from, to;
    DWORD flags;
};
std::vector<MoveCall> moveCalls;
std::function<BOOL(const MoveCall&)> moveInstead;

BOOL WINAPI moveFileStandIn(LPCWSTR from, LPCWSTR to, DWORD flags) {
    moveCalls.push_back({from, to ? to : L"", flags});
    if (moveInstead) return moveInstead(moveCalls.back());
    return systemMoveFile(from, to, flags);
}

std::function<BOOL(LPCWSTR)> deleteInstead;

BOOL WINAPI deleteFileStandIn(LPCWSTR name) { return deleteInstead ? deleteInstead(name) : systemDeleteFile(name); }

std::function<BOOL(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)> writeInstead;

BOOL WINAPI writeFileStandIn(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    if (writeInstead) return writeInstead(file, data, size, written, overlapped);
    return systemWriteFile(file, data, size, written, overlapped);
}

// A folder that refuses new files, as the user without the right to add any
// sees it; root under wine may create files anywhere.
bool refuseNewFiles = false;

HANDLE WINAPI createFileStandIn(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    if (refuseNewFiles && disposition == CREATE_NEW) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return systemCreateFile(name, access, share, security, disposition, flags, model);
}

}  // namespace

#ifdef _WIN64
#define IMPORT_SLOT(name, argumentBytes) asm("__imp_" #name)
#else
#define IMPORT_SLOT(name, argumentBytes) asm("__imp__" #name "@" #argumentBytes)
#endif
decltype(&ReplaceFileW) replaceFileSlot IMPORT_SLOT(ReplaceFileW, 24) = replaceFileStandIn;
decltype(&MoveFileExW) moveFileSlot IMPORT_SLOT(MoveFileExW, 12) = moveFileStandIn;
decltype(&DeleteFileW) deleteFileSlot IMPORT_SLOT(DeleteFileW, 4) = deleteFileStandIn;
decltype(&WriteFile) writeFileSlot IMPORT_SLOT(WriteFile, 20) = writeFileStandIn;
decltype(&CreateFileW) createFileSlot IMPORT_SLOT(CreateFileW, 28) = createFileStandIn;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

bool write(const std::wstring& path, const std::string& bytes) {
    const std::vector<std::uint8_t> data = bytesOf(bytes);
    return host::WriteBytesToFile(host::win32::toGbk(path), data);
}

// `size` bytes of rows that differ, so that a byte in the wrong place shows.
std::string rows(std::size_t size, char mark) {
    std::string text;
    for (int row = 0; text.size() < size; ++row) text += mark + std::to_string(row) + "\r\n";
    text.resize(size);
    return text;
}

// The file's identity on its volume: kept when it is written in place, another
// one when a new file takes its name.
std::optional<std::uint64_t> identity(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known) return std::nullopt;
    return std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
}

class FileOutput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.valid());
        TearDown();
        replaceCalls.clear();
        moveCalls.clear();
    }
    void TearDown() override {
        replaceInstead = nullptr;
        moveInstead = nullptr;
        deleteInstead = nullptr;
        writeInstead = nullptr;
        refuseNewFiles = false;
    }
    TempFolder folder;
};

TEST_F(FileOutput, WritesExactlyTheBytes) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    all += "\xD2\xBB\xC9\xFA\r\n";
    const std::wstring target = folder / L"result.txt";
    ASSERT_TRUE(write(target, all));
    EXPECT_EQ(contents(target), all);
    // Only the file itself is left, and it is not hidden like the temporary file it was.
    EXPECT_EQ(TempFolder::listing(folder.path()), L"result.txt");
    EXPECT_FALSE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // Saving again with a shorter text leaves only that text.
    ASSERT_TRUE(write(target, "short"));
    EXPECT_EQ(contents(target), "short");

    // No bytes at all: an empty file.
    ASSERT_TRUE(write(target, ""));
    EXPECT_EQ(contents(target), "");
    const std::wstring fresh = folder / L"empty.txt";
    ASSERT_TRUE(write(fresh, ""));
    EXPECT_EQ(contents(fresh), "");
    EXPECT_EQ(TempFolder::listing(folder.path()), L"empty.txt result.txt");
}

// The name reaches the file system as a wide string.
TEST_F(FileOutput, ChineseFileName) {
    const std::wstring target = folder / L"\u7ed3\u679c.txt";  // 结果.txt
    const host::Text name = host::win32::toGbk(target);
    ASSERT_NE(name.find("\xBD\xE1\xB9\xFB"), host::Text::npos);
    const std::vector<std::uint8_t> data = bytesOf("\xD2\xBB\r\n");
    ASSERT_TRUE(host::WriteBytesToFile(name, data));
    EXPECT_EQ(contents(target), "\xD2\xBB\r\n");
}

// Every failure answers false, leaves an existing file as it was and no
// temporary file in the folder.
TEST_F(FileOutput, FailedWritesLeaveEverythingAsItWas) {
    const std::wstring readOnly = folder / L"read-only.txt";
    ASSERT_TRUE(put(readOnly, "old contents"));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring directory = folder / L"folder.txt";
    ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
    const std::wstring locked = folder / L"locked.txt";
    ASSERT_TRUE(put(locked, "in use"));
    const std::wstring before = TempFolder::listing(folder.path());

    // Another program holds the file open and lets nobody else in.
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const struct {
        const char* what;
        host::Text name;
    } cases[] = {
        {"read-only file", host::win32::toGbk(readOnly)},
        {"target is a folder", host::win32::toGbk(directory)},
        {"folder is missing", host::win32::toGbk(folder / L"no-such-folder\\result.txt")},
        {"file in use", host::win32::toGbk(locked)},
        {"empty name", ""},
        {"device", "NUL"},
        {"device with a folder", host::win32::toGbk(folder / L"con.txt")},
    };
    const std::vector<std::uint8_t> data = bytesOf("new contents");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(host::WriteBytesToFile(c.name, data));
        EXPECT_EQ(TempFolder::listing(folder.path()), before);
    }
    CloseHandle(holder);

    EXPECT_EQ(contents(readOnly), "old contents");
    EXPECT_TRUE(GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributesW(directory.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(contents(locked), "in use");
}

// A replace that Windows stops part of the way, the old file already under
// the backup name: the save answers true only when the file holds the new
// bytes, and neither leaves a file of its own behind nor loses the old bytes
// and the new together.
TEST_F(FileOutput, ReplaceStoppedPartOfTheWay) {
    const auto halfWay = [](const ReplaceCall& call) {
        systemMoveFile(call.replaced.c_str(), call.backup.c_str(), 0);
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        return FALSE;
    };
    const std::wstring target = folder / L"result.txt";

    // The new file takes the name by hand.
    ASSERT_TRUE(put(target, "old contents"));
    replaceInstead = halfWay;
    EXPECT_TRUE(write(target, "new contents"));
    EXPECT_EQ(contents(target), "new contents");
    EXPECT_EQ(TempFolder::listing(folder.path()), L"result.txt");

    // It cannot: the old file goes back.
    ASSERT_TRUE(put(target, "old contents"));
    moveInstead = [](const MoveCall& call) {
        if (call.from != replaceCalls.back().replacement)
            return systemMoveFile(call.from.c_str(), call.to.c_str(), call.flags);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    };
    EXPECT_FALSE(write(target, "new contents"));
    EXPECT_EQ(contents(target), "old contents");
    EXPECT_EQ(TempFolder::listing(folder.path()), L"result.txt");
    moveInstead = nullptr;

    // Something else takes the name before either file can: both stay, under
    // the save's own names.
    ASSERT_TRUE(put(target, "old contents"));
    replaceInstead = [&](const ReplaceCall& call) {
        halfWay(call);
        CreateDirectoryW(target.c_str(), nullptr);
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        return FALSE;
    };
    EXPECT_FALSE(write(target, "new contents"));
    ASSERT_FALSE(replaceCalls.empty());
    EXPECT_EQ(contents(replaceCalls.back().backup), "old contents");
    EXPECT_EQ(contents(replaceCalls.back().replacement), "new contents");
}

// ReplaceFileW refuses and nothing has moved: where it lacks a right a move
// does not need (to change the new file's access list), or where the file
// system or server does not replace at all, a move still puts the new file in
// the old one's place whole. Only where the move is refused for want of rights
// too is the file written in place; otherwise the old file stays as it was.
TEST_F(FileOutput, RefusedReplaceFallsBackToAMove) {
    enum Outcome { replaced, writtenInPlace, kept };
    const struct {
        const char* what;
        DWORD replaceError;
        DWORD moveError;  // 0: the move is let through
        Outcome outcome;
    } cases[] = {
        {"no right to change the access list", ERROR_ACCESS_DENIED, 0, replaced},
        {"parameter refused", ERROR_INVALID_PARAMETER, 0, replaced},
        {"not supported", ERROR_NOT_SUPPORTED, 0, replaced},
        {"file system without the call", ERROR_INVALID_FUNCTION, 0, replaced},
        {"old file not removed", ERROR_UNABLE_TO_REMOVE_REPLACED, 0, replaced},
        {"replacement not renamed", ERROR_UNABLE_TO_MOVE_REPLACEMENT, 0, replaced},
        {"neither may replace", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, writtenInPlace},
        {"not supported, nor moved over", ERROR_NOT_SUPPORTED, ERROR_ACCESS_DENIED, writtenInPlace},
        {"file in use", ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, kept},
        {"not supported either way", ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED, kept},
    };
    const std::wstring target = folder / L"result.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(put(target, "old contents"));
        const auto before = identity(target);
        ASSERT_TRUE(before);
        moveCalls.clear();
        replaceInstead = [&](const ReplaceCall&) {
            SetLastError(c.replaceError);
            return FALSE;
        };
        moveInstead = [&](const MoveCall& call) {
            if (!c.moveError) return systemMoveFile(call.from.c_str(), call.to.c_str(), call.flags);
            SetLastError(c.moveError);
            return FALSE;
        };
        EXPECT_EQ(write(target, "new contents"), c.outcome != kept);
        EXPECT_EQ(contents(target), c.outcome == kept ? "old contents" : "new contents");
        EXPECT_EQ(identity(target) != before, c.outcome == replaced);
        EXPECT_EQ(TempFolder::listing(folder.path()), L"result.txt");
        // What cannot be carried over is let go rather than the replace.
        ASSERT_FALSE(replaceCalls.empty());
        EXPECT_TRUE(replaceCalls.back().flags & REPLACEFILE_IGNORE_MERGE_ERRORS);
        EXPECT_TRUE(!moveCalls.empty() &&
                    moveCalls.back().flags == (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    }
}

// A scanner opens the old file as it steps aside to the backup name and holds
// it a moment, letting nobody delete it: the save deletes it once let, and
// leaves it, with the old bytes, only where it is held past its retries.
TEST_F(FileOutput, BackupHeldForAMoment) {
    const struct {
        const char* what;
        int refusals;
        bool left;
    } cases[] = {
        {"held for two attempts", 2, false},
        {"held throughout", 1000, true},
    };
    const std::wstring target = folder / L"result.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(put(target, "old contents"));
        int refusals = c.refusals;
        deleteInstead = [&](LPCWSTR name) {
            if (replaceCalls.empty() || name != replaceCalls.back().backup || refusals-- <= 0)
                return systemDeleteFile(name);
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        };
        EXPECT_TRUE(write(target, "new contents"));
        deleteInstead = nullptr;
        EXPECT_EQ(contents(target), "new contents");
        ASSERT_FALSE(replaceCalls.empty());
        const std::wstring backup = replaceCalls.back().backup;
        EXPECT_EQ(contents(backup), c.left ? std::optional<std::string>("old contents") : std::nullopt);
        DeleteFileW(backup.c_str());
        EXPECT_EQ(TempFolder::listing(folder.path()), L"result.txt");
    }
}

// A disk with `room` bytes free beyond the `end` bytes the file it holds has
// taken: every byte written past that end takes room, and a write is cut short
// where the room runs out, or fails where there is none. Lengthening the file
// takes none, as wine's lengthening makes a sparse file.
struct FullDisk {
    long long end, room;
    DWORD error;
    BOOL operator()(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
        LARGE_INTEGER at{};
        if (!SetFilePointerEx(file, LARGE_INTEGER{}, &at, FILE_CURRENT)) return FALSE;
        const long long fits = end + room - at.QuadPart;
        if (fits <= 0) {
            if (written) *written = 0;
            SetLastError(error);
            return FALSE;
        }
        const BOOL done = systemWriteFile(file, data, static_cast<DWORD>(std::min<long long>(size, fits)), written,
                                          overlapped);
        if (done && at.QuadPart + *written > end) {
            room -= at.QuadPart + *written - end;
            end = at.QuadPart + *written;
        }
        return done;
    }
};

// A writable file in a folder that refuses new files is written in place.
// Where the disk has not the room for the new text, the save fails with the
// old file's bytes and size as they were; the growth written first tells.
TEST_F(FileOutput, WritingInPlaceOnAFullDisk) {
    refuseNewFiles = true;
    const std::wstring target = folder / L"old.txt";
    const std::string oldText = rows(960, 'o');
    const std::string newText = rows(38640, 'n');
    const long long growth = 38640 - 960;
    const struct {
        const char* what;
        long long room;
        DWORD error;
    } full[] = {
        {"no room", 0, ERROR_DISK_FULL},
        {"room for part of the growth", 20480, ERROR_DISK_FULL},
        {"room for all but a byte", growth - 1, ERROR_HANDLE_DISK_FULL},
    };
    for (const auto& c : full) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(put(target, oldText));
        writeInstead = FullDisk{960, c.room, c.error};
        EXPECT_FALSE(write(target, newText));
        writeInstead = nullptr;
        const auto now = contents(target);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->size(), oldText.size());
        EXPECT_TRUE(*now == oldText) << "the old bytes were overwritten";
        EXPECT_EQ(TempFolder::listing(folder.path()), L"old.txt");
    }

    // With the room it needs, every byte lands where it belongs, in the same file.
    const struct {
        const char* what;
        std::string text;
    } fits[] = {
        {"longer", newText},
        {"as long", rows(960, 'n')},
        {"shorter", "short"},
        {"empty", ""},
    };
    for (const auto& c : fits) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(put(target, oldText));
        const auto before = identity(target);
        writeInstead = FullDisk{960, growth, ERROR_DISK_FULL};
        EXPECT_TRUE(write(target, c.text));
        writeInstead = nullptr;
        EXPECT_TRUE(contents(target) == c.text);
        EXPECT_EQ(identity(target), before);
        EXPECT_EQ(TempFolder::listing(folder.path()), L"old.txt");
    }
}

// Saving over a file keeps the attributes it had, not the temporary file's
// hidden flag; wine's ReplaceFileW carries none of them over. (Wine shows
// every file as an archive, so that flag is not compared.)
TEST_F(FileOutput, KeepsTheAttributesOfTheFileItReplaces) {
    const DWORD cases[] = {
        FILE_ATTRIBUTE_NORMAL,
        FILE_ATTRIBUTE_HIDDEN,
        FILE_ATTRIBUTE_SYSTEM,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
    };
    constexpr DWORD compared = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const std::wstring target = folder / L"result.txt";
    for (const DWORD attributes : cases) {
        SCOPED_TRACE(attributes);
        ASSERT_TRUE(put(target, "old contents"));
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
        ASSERT_TRUE(write(target, "new contents"));
        EXPECT_EQ(contents(target), "new contents");
        EXPECT_EQ(GetFileAttributesW(target.c_str()) & compared, attributes & compared);
        ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL));
    }
}

// A folder whose name leaves room for the target's name within MAX_PATH but
// not for the longer temporary name beside it, and one past MAX_PATH itself:
// the save hands the file calls the long-path form of both names. Wine keeps
// no MAX_PATH limit, so there only the names show it.
TEST_F(FileOutput, NamesPastMaxPath) {
    std::wstring deep = L"\\\\?\\" + folder.path();
    const auto deepen = [&](std::size_t length) {
        while (deep.size() - 4 < length) {
            const std::size_t room = length - (deep.size() - 4);
            deep += L"\\" + std::wstring(std::clamp<std::size_t>(room - 1, 1, 50), L'd');
            ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
        }
    };
    // Each folder is made inside the one before.
    const struct {
        std::size_t folderLength;
        const wchar_t* name;
    } cases[] = {
        {MAX_PATH - 12, L"r.txt"},  // "~mvXXXXXXXX.tmp" is 10 longer than "r.txt"
        {MAX_PATH + 40, L"result.txt"},
    };
    for (const auto& c : cases) {
        deepen(c.folderLength);
        const std::wstring target = deep.substr(4) + L"\\" + c.name;
        SCOPED_TRACE(testing::Message() << target.size() << " characters");
        ASSERT_TRUE(write(target, "first"));
        ASSERT_TRUE(write(target, "second"));
        EXPECT_EQ(contents(deep + L"\\" + c.name), "second");
        EXPECT_EQ(TempFolder::listing(deep), c.name);
        ASSERT_FALSE(replaceCalls.empty());
        EXPECT_EQ(replaceCalls.back().replaced, deep + L"\\" + c.name);
        EXPECT_TRUE(replaceCalls.back().replacement.starts_with(deep + L"\\~mv"));
        // The same name already in that form is taken as it is.
        ASSERT_TRUE(write(deep + L"\\" + c.name, "third"));
        EXPECT_EQ(contents(deep + L"\\" + c.name), "third");
        ASSERT_TRUE(DeleteFileW((deep + L"\\" + c.name).c_str()));
    }
}

// A writable file in a folder that refuses new files: the atomic replace
// cannot make its temporary file there, so the file is written in place.
// Neither Windows' ACLs nor a root user's permissions can be set up from
// here; the runner prepares such a folder and runs this test as an
// unprivileged user, naming the folder in MORVANE_REFUSING_FOLDER.
TEST_F(FileOutput, WritableFileInAFolderThatRefusesNewFiles) {
    const char* prepared = std::getenv("MORVANE_REFUSING_FOLDER");
    if (!prepared || !*prepared) GTEST_SKIP() << "needs a folder prepared by the runner (run as an unprivileged user)";
    const std::wstring refusing = host::win32::fromGbk(prepared);
    const std::wstring target = refusing + L"\\writable.txt";

    // The folder really refuses new files, and the file is there to be written.
    HANDLE probe = CreateFileW((refusing + L"\\probe.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << "the folder accepts new files";
    ASSERT_TRUE(put(target, "old contents, longer than the new"));
    const std::wstring before = TempFolder::listing(refusing);

    ASSERT_TRUE(write(target, "new contents"));
    EXPECT_EQ(contents(target), "new contents");
    ASSERT_TRUE(write(target, "new contents, now longer than the old ones"));
    EXPECT_EQ(contents(target), "new contents, now longer than the old ones");
    EXPECT_EQ(TempFolder::listing(refusing), before);

    // A file that is not there cannot be made there: no fallback for it.
    EXPECT_FALSE(write(refusing + L"\\new.txt", "new"));
    EXPECT_EQ(TempFolder::listing(refusing), before);
}

}  // namespace
