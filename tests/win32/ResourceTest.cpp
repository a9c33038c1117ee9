// The resources of an executable, read back from the file:
//     resource_tests.exe PROGRAM.exe [gtest flags]
// Run against game.exe, and against the test program itself, which links the
// same resources, so the resources are checked before the app exists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// Set by wmain before the tests run; the fixture, the icon test and the version test all open the
// file by this path.
std::wstring modulePath;

#pragma pack(push, 2)
// Packed to 2, this header takes 6 bytes and an entry 14, so a group with one image is 20 bytes.
// Default alignment would pad the entry to 16, and the size check in the icon test would then ask
// for 22.
struct GroupIconHeader {
    WORD reserved, type, count;
};
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    // Names the RT_ICON resource that holds the image itself; the group only describes it.
    WORD id;
};
#pragma pack(pop)

class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opened as data, so none of the program's code runs and its imports aren't loaded; the
        // handle serves resource lookups only.
        module = LoadLibraryExW(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A fatal failure here skips the test's body, but TearDown still runs, which is why it
        // checks for null.
        ASSERT_NE(module, nullptr) << "cannot open " << std::string(modulePath.begin(), modulePath.end());
    }
    void TearDown() override
    {
        if (module) FreeLibrary(module);
    }

    // The bytes of a resource in US English, the language of every resource we ship.
    std::string resource(LPCWSTR type, LPCWSTR name)
    {
        HRSRC found = FindResourceExW(module, type, name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        // A missing resource comes back as an empty string, so callers assert on the size before
        // they read the contents.
        if (!found) return {};
        const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        // The length is passed because resource bytes may contain zeros and needn't end in one.
        // The copy stays valid after the module is freed.
        return std::string(data, SizeofResource(module, found));
    }

    HMODULE module = nullptr;
};

TEST_F(Resources, IconGroup104IsOne64x64ImageWithAlpha)
{
    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(104));
    // Must stop the test when it fails, since both casts below read straight from these bytes.
    ASSERT_GE(group.size(), sizeof(GroupIconHeader) + sizeof(GroupIconEntry));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group.data());
    const auto* entry = reinterpret_cast<const GroupIconEntry*>(group.data() + sizeof(GroupIconHeader));
    EXPECT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 1);
    EXPECT_EQ(entry->width, 64);
    EXPECT_EQ(entry->height, 64);
    EXPECT_EQ(entry->bitCount, 32);

    const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry->id));
    // With a 40-byte header that is 40 + 16384 = 16424 bytes at least, which keeps the pixel loop
    // below inside the string.
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER) + 64 * 64 * 4);
    const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    EXPECT_EQ(bitmap->biWidth, 64);
    EXPECT_EQ(bitmap->biHeight, 128);  // colour rows and the mask
    EXPECT_EQ(bitmap->biBitCount, 32);

    // A blue monitor with a white gear, antialiased: transparent corners,
    // partial alpha along the rounded edges, the gear's edges blended into
    // the blue screen.
    const auto* bgra = reinterpret_cast<const unsigned char*>(image.data() + bitmap->biSize);
    // The last row is stored first: pixel(0, 0) lies at (63 * 64 + 0) * 4 = 16128 and pixel(63,
    // 63) at 63 * 4 = 252.
    auto pixel = [bgra](int x, int y) { return bgra + ((63 - y) * 64 + x) * 4; };  // bottom-up rows
    int partial = 0, white = 0, blended = 0, blue = 0, opaque = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const unsigned char* p = pixel(x, y);
            // Bytes run blue, green, red, alpha, so p[0] is blue and p[3] alpha.
            if (p[3] > 0 && p[3] < 255) ++partial;
            if (p[3] == 255) {
                ++opaque;
                if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++white;
                // The colour counts may overlap: blue 255 with red 150 adds to both blue and
                // blended, while red 200 adds to blended only.
                if (p[0] > p[2] + 60) ++blue;
                if (p[0] > 200 && p[2] > 120 && p[2] < 235) ++blended;  // BGRA
            }
        }
    }
    EXPECT_EQ(pixel(0, 0)[3], 0);
    EXPECT_EQ(pixel(63, 63)[3], 0);
    EXPECT_GT(partial, 20);
    EXPECT_GT(blended, 40);
    EXPECT_GT(white, 150);
    // Measured against the opaque pixels, not all 4096, so the transparent border doesn't count.
    // An image without opaque pixels fails too, as 0 is not greater than 0.
    EXPECT_GT(blue, opaque / 2);
}

TEST_F(Resources, LoadIconGivesTheIcon)
{
    // LoadIconW needs a loaded image, not a data file.
    HMODULE image = LoadLibraryExW(modulePath.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(image, nullptr);
    HICON icon = LoadIconW(image, MAKEINTRESOURCEW(104));
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    BITMAP colour = {};
    ASSERT_NE(info.hbmColor, nullptr);
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    // LoadIconW scales the image to the system's icon size, so the width is compared with that
    // metric and not with 64.
    EXPECT_EQ(colour.bmWidth, GetSystemMetrics(SM_CXICON));
    // GetIconInfo hands out bitmaps that the caller must delete; the icon itself is shared and is
    // not destroyed here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    FreeLibrary(image);
}

TEST_F(Resources, VersionBlock)
{
    DWORD ignored = 0;
    // A size of 0 means that no version block was found.
    const DWORD size = GetFileVersionInfoSizeW(modulePath.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(modulePath.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path gives the fixed part. The pointer leads into block, so nothing is freed
    // separately and block must outlive it.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);

    const std::pair<const wchar_t*, const wchar_t*> strings[] = {
        {L"FileDescription", L"Nimbo Wallpaper"}, {L"ProductName", L"Nimbo Wallpaper"},
        {L"InternalName", L"game"},               {L"OriginalFilename", L"game.exe"},
        {L"FileVersion", L"1.0.0.1"},             {L"ProductVersion", L"1.0.0.1"},
    };
    for (const auto& [key, value] : strings) {
        // The table is named by language and code page in hex: 0409 is US English, 04b0 is 1200,
        // Unicode.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
        wchar_t* text = nullptr;
        ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
            << std::string(path.begin(), path.end());
        EXPECT_STREQ(text, value);
    }
}

TEST_F(Resources, ManifestAsksForTheInvokersLevel)
{
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    // Compared as text, so the order of the attributes and the spacing count as well.
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
        << manifest;
}

// Per-monitor v2 from the manifest, so that it holds before the first window;
// each setting must sit in its own schema's namespace, or Windows ignores it.
TEST_F(Resources, ManifestDeclaresPerMonitorDpiAwareness)
{
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty());
    const char* const expected[] = {
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
        // Windows 8.1 and 10 before 1607 read only this one.
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
    };
    const size_t settings = manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
    ASSERT_NE(settings, std::string::npos) << manifest;
    // Searched from the application element onwards, so a block that stands before it isn't taken.
    const size_t windowsSettings = manifest.find("<windowsSettings>", settings);
    const size_t settingsEnd = manifest.find("</windowsSettings>", settings);
    ASSERT_NE(windowsSettings, std::string::npos) << manifest;
    for (const char* element : expected) {
        const size_t at = manifest.find(element);
        EXPECT_NE(at, std::string::npos) << element;
        // A missing element gives npos, the largest size_t, which can't be below settingsEnd, so
        // it fails here too.
        EXPECT_TRUE(at > windowsSettings && at < settingsEnd) << element << " outside <windowsSettings>";
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // InitGoogleTest has already removed its own flags from argv, so what is left at index 1 is
    // the program's path; without one the test program checks itself.
    modulePath = argc > 1 ? argv[1] : self;
    return RUN_ALL_TESTS();
}
