/*
 * Tells the engine about the Windows system it runs on and sleeps the run loop between frames.
 * sleepUntil counts on beginFramePacing having raised the timer resolution, and endFramePacing
 * gives it back. The Application queries are independent of each other and answer a failure with a
 * fallback value, an empty string or false.
 */
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <vector>

#include "platform/Application.h"

namespace cocos2d {

namespace platform {

void beginFramePacing()
{
    // 1 ms timer resolution: without it Sleep rounds to 15.6 ms and 60 Hz becomes 32 or 64 Hz.
    timeBeginPeriod(1);
}

// Windows matches this to beginFramePacing by value, so both must pass the same 1.
void endFramePacing()
{
    timeEndPeriod(1);
}

void sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto remaining = deadline - std::chrono::steady_clock::now();
    // The cast drops the fraction: 5.7 ms left sleeps 5, while 0.4 ms left or a deadline already
    // past sleeps 1.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    // Sleep(0) only yields; the run loop's deadline grid absorbs the sub-millisecond rest.
    Sleep(ms > 0 ? static_cast<DWORD>(ms) : 1);
}

} // namespace platform

Application::LanguageType Application::getCurrentLanguage()
{
    // The primary language drops the region, so US (0x0409) and British (0x0809) English both give
    // LANG_ENGLISH. This is the display language; getCurrentLanguageCode reads the user's locale,
    // which can differ.
    switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_ENGLISH: return LanguageType::ENGLISH;
    case LANG_CHINESE: return LanguageType::CHINESE;
    case LANG_FRENCH: return LanguageType::FRENCH;
    case LANG_GERMAN: return LanguageType::GERMAN;
    case LANG_ITALIAN: return LanguageType::ITALIAN;
    case LANG_JAPANESE: return LanguageType::JAPANESE;
    case LANG_KOREAN: return LanguageType::KOREAN;
    case LANG_RUSSIAN: return LanguageType::RUSSIAN;
    case LANG_SPANISH: return LanguageType::SPANISH;
    case LANG_PORTUGUESE: return LanguageType::PORTUGUESE;
    default: return LanguageType::OTHER;
    }
}

const char* Application::getCurrentLanguageCode()
{
    // Static because the caller gets a pointer to it; the next call writes over it.
    static char code[9];
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, code, sizeof code) == 0)
        return "en";
    return code;
}

Application::Platform Application::getTargetPlatform()
{
    return Platform::OS_WINDOWS;
}

std::string Application::getVersion()
{
    // The FileVersion string of the executable's own version block.
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short.
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return std::string();
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path, 0, size, block.data()))
        return std::string();
    // Points into block, so block must outlive its use.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info)
        return std::string();
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

bool Application::openURL(const std::string& url)
{
    // With -1 the length counts the terminating null, which ShellExecuteW needs.
    const int length = MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return false;
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, wide.data(), length);
    // ShellExecuteW reports success as a value above 32, not as a real handle.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.data(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

} // namespace cocos2d
