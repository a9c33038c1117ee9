/*
 * Implements the engine's file access on the Win32 wide-character calls. Paths come in as UTF-8
 * and pass through toWide on their way to the system; names and folders go back through toUtf8.
 * Both readers open a file, check that it is on disk, size a buffer from its length and loop until
 * it is full or the file ends. They differ in what they report: getStringFromFile gives an empty
 * string for a failure and an empty file alike, while readFileUpTo tells them apart and enforces a
 * limit.
 */
#include "platform/win32/FileUtilsWin32.h"

#include <windows.h>

namespace cocos2d {

namespace {

// Paths are UTF-8 inside the engine; the file system takes UTF-16.
std::wstring toWide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // The first call only measures, the second converts. The explicit length leaves out the
    // terminating null, so the result has exactly the converted characters.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string toUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length, nullptr, nullptr);
    return text;
}

} // namespace

FileUtilsWin32::FileUtilsWin32()
{
    initResourceRoot();
}

std::string FileUtilsWin32::executableFolder() const
{
    // GetModuleFileNameW truncates silently to the buffer; grow until the path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        // A path that fits returns its length without the null, which is below the buffer size; a
        // truncated one returns the full size, so equality means try again.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Keeps the last separator, then switches to forward slashes: C:\app\run.exe becomes C:/app/.
    // Without a separator the result is empty.
    const std::size_t backslash = path.rfind(L'\\');
    path.resize(backslash == std::wstring::npos ? 0 : backslash + 1);
    for (wchar_t& c : path) {
        if (c == L'\\')
            c = L'/';
    }
    return toUtf8(path);
}

bool FileUtilsWin32::isFileExist(const std::string& path) const
{
    if (path.empty())
        return false;
    // Whatever exists and is not a directory passes. The disk-file check is left to the readers,
    // so true here does not promise that a read gives content.
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string FileUtilsWin32::getStringFromFile(const std::string& fullPath) const
{
    if (fullPath.empty())
        return std::string();
    // Share read and write: an editor holding the shader open must not stop a wallpaper switch.
    HANDLE file = CreateFileW(toWide(fullPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();

    // Only a file on disk is read: a named pipe or a device (a path through \\.\, or a link to
    // one) may give nothing for as long as it likes, and ReadFile would wait for it.
    std::string content;
    LARGE_INTEGER size;
    // The bound of 4 GiB also keeps the DWORD cast below exact: the largest size let through is
    // 4294967295, the most a DWORD holds.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
        size.QuadPart < (4ll << 30)) {
        content.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (done < content.size()) {
            DWORD n = 0;
            if (!ReadFile(file, &content[done], static_cast<DWORD>(content.size() - done), &n, nullptr) || n == 0)
                break;
            done += n;
        }
        // A read that fails or ends early leaves only the bytes that arrived, without the zero
        // padding of the resize.
        content.resize(done);
    }
    CloseHandle(file);
    return content;
}

PathInfo FileUtilsWin32::getPathInfo(const std::string& path) const
{
    PathInfo result;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data))
        return result;
    result.exists = true;
    result.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The high half is
    // widened before the shift, or its bits would be lost. A directory keeps the default size.
    if (!result.directory)
        result.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // A FILETIME counts 100-nanosecond steps from 1601, whereas the Linux version counts
    // nanoseconds from 1970, so compare these values only with others from the same platform.
    result.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                                data.ftLastWriteTime.dwLowDateTime);
    return result;
}

std::vector<std::string> FileUtilsWin32::listFolder(const std::string& path) const
{
    std::vector<std::string> names;
    if (path.empty())
        return names;
    std::wstring pattern = toWide(path);
    if (pattern.back() != L'/' && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(toUtf8(name));
    } while (FindNextFileW(search, &found));
    // A search handle is closed with FindClose, not CloseHandle.
    FindClose(search);
    return names;
}

bool FileUtilsWin32::readFileUpTo(const std::string& path, std::size_t limit, std::string& content) const
{
    content.clear();
    if (path.empty())
        return false;
    HANDLE file = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // Size 0 is accepted here, so an empty file succeeds with empty content.
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
              static_cast<std::uint64_t>(size.QuadPart) <= limit;
    if (ok) {
        // One byte more than the limit shows a file that grew since the size was read.
        content.resize(static_cast<std::size_t>(size.QuadPart) + 1);
        std::size_t done = 0;
        while (done < content.size()) {
            DWORD n = 0;
            if (!ReadFile(file, &content[done], static_cast<DWORD>(content.size() - done), &n, nullptr)) {
                ok = false;
                break;
            }
            // Zero bytes from a successful read is the end of the file, the normal way out, since
            // the buffer has a byte to spare.
            if (n == 0)
                break;
            done += n;
        }
        content.resize(done);
        // With limit 100 and a file of 100 bytes the buffer holds 101: reading 100 succeeds,
        // reading 101 fails.
        ok = ok && done <= limit;
    }
    CloseHandle(file);
    // A failure never hands back partial content.
    if (!ok)
        content.clear();
    return ok;
}

} // namespace cocos2d
