/*
 * Supplies the Linux side of frame sleeping, language detection and opening URLs. The language is
 * read from the locale environment on each call, cut to a two-letter code and then looked up in a
 * table. A URL is handed to a child process, whose exit status decides the result.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdlib>
#include <cstring>

#include "platform/Application.h"

extern char** environ;

namespace cocos2d {

namespace platform {

void sleepUntil(std::chrono::steady_clock::time_point deadline)
{
    // steady_clock is CLOCK_MONOTONIC on Linux: an absolute sleep cannot drift.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    // The nanosecond field has to stay below one second: 2500000000 ns splits into 2 s and
    // 500000000 ns.
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    // A signal can end the sleep early. The deadline is absolute, so the same ts serves again with
    // no remaining time to work out, and a deadline already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

void beginFramePacing() {}
void endFramePacing() {}

} // namespace platform

static const char* languageCodeFromEnvironment()
{
    // The first usable variable wins; "C" and "POSIX" name no language and fall through, so
    // LC_ALL=C with LANG=de_DE.UTF-8 gives the German locale.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value && std::strcmp(value, "C") != 0 && std::strcmp(value, "POSIX") != 0)
            return value;
    }
    return "en";
}

Application::LanguageType Application::getCurrentLanguage()
{
    static const struct { const char* code; LanguageType type; } table[] = {
        {"en", LanguageType::ENGLISH}, {"zh", LanguageType::CHINESE}, {"fr", LanguageType::FRENCH},
        {"de", LanguageType::GERMAN}, {"it", LanguageType::ITALIAN}, {"ja", LanguageType::JAPANESE},
        {"ko", LanguageType::KOREAN}, {"ru", LanguageType::RUSSIAN}, {"es", LanguageType::SPANISH},
        {"pt", LanguageType::PORTUGUESE},
    };
    const char* code = getCurrentLanguageCode();
    for (const auto& row : table)
        if (std::strcmp(row.code, code) == 0)
            return row.type;
    return LanguageType::OTHER;
}

const char* Application::getCurrentLanguageCode()
{
    // The returned pointer refers to this shared buffer, which the next call overwrites.
    // "de_DE.UTF-8" is cut to "de".
    static char code[3];
    const char* locale = languageCodeFromEnvironment();
    code[0] = locale[0];
    code[1] = locale[0] ? locale[1] : '\0';
    code[2] = '\0';
    return code;
}

Application::Platform Application::getTargetPlatform()
{
    return Platform::OS_LINUX;
}

std::string Application::getVersion()
{
    return std::string();
}

bool Application::openURL(const std::string& url)
{
    // The URL is one argument of xdg-open, never a shell command line.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // Blocks until xdg-open exits, which also reaps the child; an exit by signal or with a nonzero
    // code counts as failure.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace cocos2d
