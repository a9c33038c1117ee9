/*
 * Checks path lookup and reading on Windows, where the engine's UTF-8 paths with forward slashes
 * have to reach wide-character system calls. The fixture builds a folder under the temp directory,
 * keeps its name both as UTF-16 for direct system calls and as UTF-8 for the engine, and makes it
 * the resource root until TearDown() restores the saved one. Files are made with raw Win32 calls,
 * so the engine's code is not used to prepare its own input. The default root and the pipe cases
 * stand outside the fixture because they need no replaced root.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "platform/FileUtils.h"

using cocos2d::FileUtils;

namespace {

std::wstring widen(const std::string& utf8)
{
    // A length of -1 makes the call count the terminating NUL, so "ab" gives 3; the resize below
    // drops it again and leaves 2.
    std::wstring out(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(out.size() - 1);
    return out;
}

// A resource root under a folder with a Chinese name: paths must reach the file system as UTF-16.
class FileUtilsWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        utils = FileUtils::getInstance();
        savedRoot = utils->getDefaultResourceRootPath();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW() ends its result with a backslash, so none is added. The process id keeps
        // test processes running at the same time out of each other's folder.
        base = std::wstring(temp) + L"nimbo-壁纸-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(base.c_str(), nullptr);
        CreateDirectoryW((base + L"\\Shaders").c_str(), nullptr);
        // The first call only measures, terminator included; the second fills the buffer, and the
        // resize removes the terminator.
        int n = WideCharToMultiByte(CP_UTF8, 0, base.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string root(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, base.c_str(), -1, &root[0], n, nullptr, nullptr);
        root.resize(root.size() - 1);
        // The engine's paths use forward slashes, and the expected results are built from this
        // string, so the conversion comes before the root is set.
        for (char& c : root)
            if (c == '\\')
                c = '/';
        rootUtf8 = root + "/";
        utils->setDefaultResourceRootPath(rootUtf8);
    }
    void TearDown() override
    {
        utils->setDefaultResourceRootPath(savedRoot);
        // RemoveDirectoryW() removes only empty folders, so the order is files, inner folders,
        // then base. A file name newly used by a case must be added to this list or the folders
        // stay behind. Names that a case did not create simply fail to delete.
        for (const wchar_t* file : {L"Clouds_2D.fsh", L"bytes.fsh", L"empty.fsh"})
            DeleteFileW((base + L"\\Shaders\\" + file).c_str());
        RemoveDirectoryW((base + L"\\Shaders\\Mandelbrot.fsh").c_str());
        RemoveDirectoryW((base + L"\\Shaders").c_str());
        RemoveDirectoryW(base.c_str());
    }

    void write(const std::wstring& relative, const std::string& bytes)
    {
        // A share mode of 0 keeps other opens out until CloseHandle(), so the handle must be
        // closed before the engine reads. CREATE_ALWAYS replaces the content of an existing file.
        HANDLE f = CreateFileW((base + L"\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
    }

    FileUtils* utils = nullptr;
    std::string savedRoot;
    std::wstring base;
    std::string rootUtf8;
};

TEST(FileUtilsWin32Root, IsTheExecutablesFolderWithForwardSlashesPlusResources)
{
    wchar_t module[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder(module, n);
    // Keeps the last backslash: C:\t\a.exe becomes C:\t\, so "Resources/" can be appended
    // directly.
    folder.resize(folder.rfind(L'\\') + 1);
    for (wchar_t& c : folder)
        if (c == L'\\')
            c = L'/';
    // Compared as UTF-16, so a folder name outside ASCII also checks that the root is proper
    // UTF-8.
    EXPECT_EQ(widen(FileUtils::getInstance()->getDefaultResourceRootPath()), folder + L"Resources/");
}

TEST_F(FileUtilsWin32, FindsFilesThroughUtf16AndCaseInsensitiveNames)
{
    write(L"Shaders\\Clouds_2D.fsh", "void main() {}\n");
    CreateDirectoryW((base + L"\\Shaders\\Mandelbrot.fsh").c_str(), nullptr);

    const struct { const char* name; bool found; } cases[] = {
        {"Shaders/Clouds_2D.fsh", true},
        {"shaders/CLOUDS_2d.FSH", true},        // Windows names ignore case
        {"Shaders/Mandelbrot.fsh", false},      // a directory is not a shader file
        {"Shaders/Julia_Traps.fsh", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string full = utils->fullPathForFilename(c.name);
        if (c.found) {
            // The result repeats the spelling that was asked for, not the one on disk:
            // "shaders/CLOUDS_2d.FSH" comes back unchanged after the root.
            EXPECT_EQ(full, rootUtf8 + c.name) << c.name;
        } else {
            EXPECT_EQ(full, "") << c.name;
        }
    }
}

TEST_F(FileUtilsWin32, ReadsByteForByteEvenWhileAnotherWriterHasTheFileOpen)
{
    // The NUL is added as a one-character string because one inside the literal would end it there
    // and lose "tail".
    const std::string bytes = std::string("\xEF\xBB\xBFvoid main()\r\n{\r\n}\r\n") + std::string(1, '\0') + "tail";
    write(L"Shaders\\bytes.fsh", bytes);
    write(L"Shaders\\empty.fsh", "");

    // An editor holding the file open for writing (sharing read and write) does not stop the read.
    HANDLE editor = CreateFileW((base + L"\\Shaders\\bytes.fsh").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(editor, INVALID_HANDLE_VALUE);
    // Windows grants this open only if the reader's own share mode allows writing, since the
    // editor's handle already has write access.
    EXPECT_EQ(utils->getStringFromFile(utils->fullPathForFilename("Shaders/bytes.fsh")), bytes);
    // The handle does not share deletion, so leaving it open would make TearDown() fail to delete
    // the file.
    CloseHandle(editor);

    EXPECT_EQ(utils->getStringFromFile(utils->fullPathForFilename("Shaders/empty.fsh")), "");
    EXPECT_EQ(utils->getStringFromFile(""), "");
    EXPECT_EQ(utils->getStringFromFile(rootUtf8 + "Shaders/none.fsh"), "");
}

// A file a user names is looked at before it is read, and never read past the limit.
TEST_F(FileUtilsWin32, ReadsAUsersFileOnlyUpToTheLimit)
{
    write(L"Shaders\\bytes.fsh", "0123456789");
    write(L"Shaders\\empty.fsh", "");
    CreateDirectoryW((base + L"\\Shaders\\Mandelbrot.fsh").c_str(), nullptr);
    struct Case {
        const char* what;
        std::string path;
        std::size_t limit;
        bool read;
        std::string content;
        bool exists, directory;
        unsigned size;
    };
    // A file of exactly the limit is read; one byte more than the limit gives false and no content
    // at all, though its size is still reported. A directory exists but reports size 0.
    const Case cases[] = {
        {"at the limit", "Shaders/bytes.fsh", 10, true, "0123456789", true, false, 10},
        {"over it", "Shaders/bytes.fsh", 9, false, "", true, false, 10},
        {"empty", "Shaders/empty.fsh", 4, true, "", true, false, 0},
        {"a directory", "Shaders/Mandelbrot.fsh", 100, false, "", true, true, 0},
        {"missing", "Shaders/none.fsh", 100, false, "", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Old text in the output shows whether a failed read really empties it.
        std::string content = "left over";
        EXPECT_EQ(utils->readFileUpTo(rootUtf8 + c.path, c.limit, content), c.read);
        EXPECT_EQ(content, c.content);
        const cocos2d::PathInfo info = utils->getPathInfo(rootUtf8 + c.path);
        EXPECT_EQ(info.exists, c.exists);
        EXPECT_EQ(info.directory, c.directory);
        EXPECT_EQ(info.size, c.size);
    }
}

// A pipe whose server never writes, and a device: a read must neither wait for them nor take
// anything from them.
TEST(FileUtilsWin32Devices, NamedPipesAndDevicesAreNotRead)
{
    const std::wstring pipeName = L"\\\\.\\pipe\\nimbo-shader-" + std::to_wstring(GetCurrentProcessId());
    // A client can open the pipe although the server never calls ConnectNamedPipe(); a read would
    // then wait, since nothing is written.
    HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                     0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // Windows turns the forward slashes into backslashes, so this names the pipe created above in
    // the form the engine's paths take.
    const std::string pipePath = "//./pipe/nimbo-shader-" + std::to_string(GetCurrentProcessId());
    for (const std::string& path : {pipePath, std::string("//./NUL")}) {
        SCOPED_TRACE(path);
        // Capturing path by reference is possible because get() below ends the task within the
        // same turn of the loop.
        auto read = std::async(std::launch::async, [&path] { return FileUtils::getInstance()->getStringFromFile(path); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the stuck read go, so that the test ends with its failure.
            const char text[] = "void main() {}\n";
            DWORD written = 0;
            WriteFile(server, text, sizeof text - 1, &written, nullptr);
            ADD_FAILURE() << "the read waits";
        }
        EXPECT_EQ(read.get(), "");
    }
    CloseHandle(server);
}

} // namespace
