// A fresh folder under the system's temporary folder for one test program,
// removed with everything in it when the program ends.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

// Owns one folder, made by the constructor and deleted with its contents by the destructor;
// copying is deleted so no two objects remove the same folder.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, base);
        // Tries names ending in -0, -1 and so on up to -999 after the process id, keeping the
        // first one CreateDirectoryW creates; if GetTempPathW fails or every name exists, path_
        // stays empty and valid() is false.
        for (unsigned attempt = 0; length > 0 && path_.empty() && attempt < 1000; ++attempt) {
            const std::wstring candidate = std::wstring(base, length) + L"morvane-test-" +
                                           std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
            if (CreateDirectoryW(candidate.c_str(), nullptr)) path_ = candidate;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        if (!path_.empty()) removeAll(L"\\\\?\\" + path_);  // the long-path form reaches every file in it
    }

    bool valid() const { return !path_.empty(); }
    const std::wstring& path() const { return path_; }
    // Does not check valid(): on an empty path the result is just a backslash and the name.
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Every name in the folder (not "." or ".."), hidden ones included.
    static std::wstring listing(const std::wstring& folder) {
        std::wstring names;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            // Joins names with single spaces, such as "a.txt b.txt", so a name holding a space
            // cannot be told apart; a missing or empty folder gives an empty string.
            if (name != L"." && name != L"..") names += (names.empty() ? L"" : L" ") + name;
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

private:
    // Depth first: each subfolder is emptied and removed before the folder itself, and failures
    // are ignored.
    static void removeAll(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring path = folder + L"\\" + name;
                // Clears read-only and similar attributes, which would otherwise make DeleteFileW
                // or RemoveDirectoryW refuse.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeAll(path);
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path_;
};
