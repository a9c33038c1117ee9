/*
 * Checks how resource names become full paths and how files are read, against a temporary folder
 * that serves as the resource root. SetUp() saves the engine's root and points it at the new
 * folder; writeFile() fills it, and the cases compare fullPathForFilename(), getStringFromFile(),
 * readFileUpTo() and getPathInfo() with what was written. FileUtils is one shared instance, so
 * TearDown() must put the saved root back or later tests would look in a deleted folder. The pipe
 * and device case reads on a second thread, so that a blocked read shows up as a timeout.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/FileUtils.h"

using cocos2d::FileUtils;
namespace fs = std::filesystem;

namespace {

// A throwaway resource root, so that every case sees exactly the files it made; the executable's
// own root is put back afterwards.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        utils = FileUtils::getInstance();
        savedRoot = utils->getDefaultResourceRootPath();
        // mkdtemp() overwrites the X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/nimbo-fileutils-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "Shaders");
        utils->setDefaultResourceRootPath(root.string() + "/");
    }

    void TearDown() override
    {
        utils->setDefaultResourceRootPath(savedRoot);
        // The error_code overload does not throw, so a failed cleanup cannot break the teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void writeFile(const std::string& relative, const std::string& bytes)
    {
        // Binary mode keeps the bytes as given. The stream does not create folders, so a parent
        // other than root or Shaders must be made first; the destructor flushes and closes the
        // file before the caller reads it.
        std::ofstream out(root / relative, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Expected paths are this string plus the relative name, which is the plain joining the lookup
    // must produce.
    std::string rootSlash() const { return root.string() + "/"; }

    FileUtils* utils = nullptr;
    std::string savedRoot;
    fs::path root;
};

std::string allByteValues()
{
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

TEST_F(FileUtilsTest, FoundFilesReadBackByteForByte)
{
    struct Case {
        const char* what;
        const char* relative;
        std::string bytes;
    };
    // The NUL case passes its length, 24, because building a string from the bare literal would
    // stop at the first NUL, after 14 characters.
    const Case cases[] = {
        {"plain text", "Shaders/Plain.fsh", "void main() { gl_FragColor = vec4(1.0); }\n"},
        {"byte-order mark and CR LF", "Shaders/Bom.fsh", "\xEF\xBB\xBFuniform float iTime;\r\nvoid main() {}\r\n"},
        {"NUL bytes inside and at the end", "Shaders/Nul.fsh", std::string("void main() {}\0garbage\0", 24)},
        {"every byte value", "Shaders/Binary.fsh", allByteValues()},
        {"a name with no folder part", "Top.fsh", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.relative, c.bytes);
        const std::string full = utils->fullPathForFilename(c.relative);
        EXPECT_EQ(full, rootSlash() + c.relative);
        const std::string read = utils->getStringFromFile(full);
        // The size is compared on its own so that a cut read is easy to recognise: one that
        // stopped at the first NUL would report 14 instead of 24.
        EXPECT_EQ(read.size(), c.bytes.size());
        EXPECT_EQ(read, c.bytes);
    }
}

TEST_F(FileUtilsTest, AbsentDirectoryAndEmptyGiveEmptyResults)
{
    // A directory with a shader's extension shows that the lookup tests the kind of entry and not
    // just that the name exists.
    fs::create_directories(root / "Shaders" / "Folder.fsh");
    writeFile("Shaders/Empty.fsh", "");

    struct Case {
        const char* what;
        std::string relative;
        bool found;
    };
    const Case cases[] = {
        {"missing file", "Shaders/Missing.fsh", false},
        {"directory named like a shader", "Shaders/Folder.fsh", false},
        {"name ending in a slash", "Shaders/", false},
        {"empty name", "", false},
        {"empty file is found but reads empty", "Shaders/Empty.fsh", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string full = utils->fullPathForFilename(c.relative);
        EXPECT_EQ(full, c.found ? rootSlash() + c.relative : std::string());
        // Reading straight from the candidate path must fail as quietly as the lookup does.
        EXPECT_EQ(utils->getStringFromFile(rootSlash() + c.relative), "");
    }
    EXPECT_EQ(utils->getStringFromFile(""), "");
}

// A file a user names is looked at before it is read, and never read past the limit.
TEST_F(FileUtilsTest, ReadsAUsersFileOnlyUpToTheLimit)
{
    writeFile("Shaders/Ten.fsh", "0123456789");
    writeFile("Shaders/Empty.fsh", "");
    fs::create_directories(root / "Shaders" / "Folder.fsh");
    struct Case {
        const char* what;
        std::string relative;
        std::size_t limit;
        bool read;
        std::string content;
        bool exists, directory;
        std::uint64_t size;
    };
    // The limit is inclusive: 10 bytes pass with a limit of 10. With 9 the read fails and gives no
    // content, not the first 9 bytes, while getPathInfo() still reports the size as 10. An empty
    // file counts as a successful read, which only the returned flag tells apart from a failure.
    const Case cases[] = {
        {"at the limit", "Shaders/Ten.fsh", 10, true, "0123456789", true, false, 10},
        {"over it", "Shaders/Ten.fsh", 9, false, "", true, false, 10},
        {"empty", "Shaders/Empty.fsh", 4, true, "", true, false, 0},
        {"a directory", "Shaders/Folder.fsh", 100, false, "", true, true, 0},
        {"missing", "Shaders/None.fsh", 100, false, "", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from non-empty text proves that a failed read clears the output and does not
        // leave the caller's old content in place.
        std::string content = "left over";
        EXPECT_EQ(utils->readFileUpTo(rootSlash() + c.relative, c.limit, content), c.read);
        EXPECT_EQ(content, c.content);
        const cocos2d::PathInfo info = utils->getPathInfo(rootSlash() + c.relative);
        EXPECT_EQ(info.exists, c.exists);
        EXPECT_EQ(info.directory, c.directory);
        EXPECT_EQ(info.size, c.size);
    }
}

// A named pipe with no writer would hold a blocking open for good, and a device may never end:
// neither is a shader file.
TEST_F(FileUtilsTest, NamedPipesAndDevicesAreNeitherFoundNorRead)
{
    ASSERT_EQ(mkfifo((root / "Shaders/Pipe.fsh").c_str(), 0600), 0);
    // The link has an ordinary name inside the root, so the kind has to be judged from its target.
    // Reading /dev/zero never reaches an end of file.
    fs::create_symlink("/dev/zero", root / "Shaders/Zero.fsh");
    for (const char* relative : {"Shaders/Pipe.fsh", "Shaders/Zero.fsh"}) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(utils->fullPathForFilename(relative), "");
        const std::string path = rootSlash() + relative;
        // Both reads: the engine's, and the one of a file a user names.
        auto read = std::async(std::launch::async, [this, path] {
            std::string upTo = "left over";
            const bool got = utils->readFileUpTo(path, 1u << 20, upTo);
            // Both results are joined so that one comparison covers them: the string is empty only
            // if readFileUpTo() returned false and cleared upTo, and getStringFromFile() returned
            // nothing.
            return utils->getStringFromFile(path) + (got ? "read up to the limit: " + upTo : upTo);
        });
        // The read was launched on its own thread, so this wait can run out; a deferred task would
        // not start until get().
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let the stuck open go, so that the test ends with its failure.
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "reading " << relative << " blocks";
            close(writer);
        }
        EXPECT_EQ(read.get(), "");
    }
}

TEST_F(FileUtilsTest, RootOverrideGetsATrailingSlash)
{
    writeFile("Shaders/Plain.fsh", "x");
    // The root is given without its final slash; the getter and the lookup must both behave as if
    // it had been there.
    utils->setDefaultResourceRootPath(root.string());
    EXPECT_EQ(utils->getDefaultResourceRootPath(), rootSlash());
    EXPECT_EQ(utils->fullPathForFilename("Shaders/Plain.fsh"), rootSlash() + "Shaders/Plain.fsh");
}

// The build copies Resources/ beside the test executable, as beside game.exe.
TEST_F(FileUtilsTest, DefaultRootIsBesideTheExecutableWhateverTheWorkingDirectory)
{
    // The link names the running binary, so the expected folder does not depend on how the test
    // was started. savedRoot was read in SetUp() before the override, so it is still the engine's
    // own root.
    const fs::path exeFolder = fs::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(savedRoot, exeFolder.string() + "/Resources/");

    const fs::path savedCwd = fs::current_path();
    // The temporary root holds no Solid_Bubbles.fsh, so a lookup relative to the working directory
    // would fail here. The old directory is restored before TearDown() deletes this one.
    fs::current_path(root);
    utils->setDefaultResourceRootPath(savedRoot);
    const std::string full = utils->fullPathForFilename("Shaders/Solid_Bubbles.fsh");
    fs::current_path(savedCwd);

    EXPECT_EQ(full, savedRoot + "Shaders/Solid_Bubbles.fsh");
    EXPECT_FALSE(utils->getStringFromFile(full).empty());
}

} // namespace
