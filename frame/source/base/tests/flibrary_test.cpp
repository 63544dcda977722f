// Tests of FDynLibrary: loading with and without the appended extension, entry points, unloading.
#include "base/flibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A private copy of the maths library, so that the tests load a file by a name of their own.
class FDynLibraryTest : public testing::Test
{
protected:
    // Asks the dynamic linker which file holds the cosine function and copies that file into a
    // fresh temporary folder. A failed assertion here keeps the test body from running, but
    // TearDown still runs.
    void SetUp() override
    {
        Dl_info info{};
        // The maths header overloads this function; the typed pointer selects the version for
        // double.
        double (*cosine)(double) = &::cos;
        ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
        ASSERT_NE(info.dli_fname, nullptr);
        std::string pattern = (fs::temp_directory_path() / "vorn-library-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // string names the real folder only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        fs::copy_file(info.dli_fname, folder_ / "vornmaths.so");
    }

    void TearDown() override
    {
        // With an error code the removal reports failure without throwing. If SetUp stopped early
        // the folder is still an empty path and nothing is removed.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The path of the copy without its extension. It is returned by value, so a c_str() taken
    // directly from the call lasts only until the end of that full expression.
    std::string stem() const { return (folder_ / "vornmaths").string(); }

    fs::path folder_;
};

using Cosine = double (*)(double);

TEST_F(FDynLibraryTest, NameWithoutExtensionLoadsWithTheAppendFlag)
{
    IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary(stem().c_str(), true));
    ASSERT_TRUE(library->isLoaded());
    auto cosine = reinterpret_cast<Cosine>(library->getProcAddress("cos"));
    ASSERT_NE(cosine, nullptr);
    // The result shows that the address really is the cosine function, not merely non-null.
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library->getProcAddress("noSuchEntryPoint"), nullptr);
}

TEST_F(FDynLibraryTest, FullFileNameLoadsTheSameFileWithTheFlagClear)
{
    IPtr<FDynLibrary> appended = IPtr<FDynLibrary>::adopt(new FDynLibrary);
    IPtr<FDynLibrary> full = IPtr<FDynLibrary>::adopt(new FDynLibrary);
    ASSERT_TRUE(appended->load(stem().c_str(), true));
    ASSERT_TRUE(full->load((stem() + ".so").c_str(), false));
    // Equal addresses show that both names led to one loaded image; two separate images would have
    // the function at different addresses.
    EXPECT_EQ(appended->getProcAddress("cos"), full->getProcAddress("cos"));
    // Without the flag the bare name is not a file.
    IPtr<FDynLibrary> bare = IPtr<FDynLibrary>::adopt(new FDynLibrary(stem().c_str(), false));
    EXPECT_FALSE(bare->isLoaded());
}

TEST_F(FDynLibraryTest, SecondLoadAnswersTrueWhateverTheName)
{
    IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary(stem().c_str(), true));
    ASSERT_TRUE(library->isLoaded());
    void* before = library->getProcAddress("cos");
    // This name cannot be loaded, so true can only mean that the object already held a library.
    // The unchanged address below confirms that it kept that one.
    EXPECT_TRUE(library->load("no-such-library", true));
    EXPECT_EQ(library->getProcAddress("cos"), before);
}

TEST_F(FDynLibraryTest, SixteenBitNameLoads)
{
    const std::string name = stem();
    // Widens byte by byte, which is a correct conversion for ASCII paths only.
    std::u16string wide(name.begin(), name.end());
    IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary(wide.c_str(), true));
    EXPECT_TRUE(library->isLoaded());
}

TEST(FDynLibrary, UnloadedObjectHasNoEntryPointsAndCannotUnload)
{
    IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary);
    EXPECT_FALSE(library->isLoaded());
    EXPECT_EQ(library->getProcAddress("cos"), nullptr);
    EXPECT_FALSE(library->unload());
}

TEST(FDynLibrary, MissingOrEmptyNameLeavesTheObjectUnloaded)
{
    // The cast gives the null entry the same type as the literals, without which the type of the
    // braced list could not be deduced.
    for (const char* name : {"/no/such/folder/library", "", static_cast<const char*>(nullptr)}) {
        IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary(name, true));
        EXPECT_FALSE(library->isLoaded());
        // Tries again on the same object with the flag clear, so the first failure must not have
        // left it looking loaded.
        EXPECT_FALSE(library->load(name, false));
    }
}

TEST_F(FDynLibraryTest, UnloadForgetsTheLibraryAndAllowsAnotherLoad)
{
    IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary(stem().c_str(), true));
    ASSERT_TRUE(library->isLoaded());
    EXPECT_TRUE(library->unload());
    EXPECT_FALSE(library->isLoaded());
    EXPECT_EQ(library->getProcAddress("cos"), nullptr);
    EXPECT_FALSE(library->unload());
    // A loaded object would answer true to any name, so this proves a new load only because the
    // checks above showed the object to be empty.
    EXPECT_TRUE(library->load((stem() + ".so").c_str(), false));
}

TEST(FDynLibrary, IsAnFObjectByTypeTest)
{
    IPtr<FDynLibrary> library = IPtr<FDynLibrary>::adopt(new FDynLibrary);
    EXPECT_STREQ(library->className(), "FDynLibrary");
    // With the second argument false only the object's own class name matches; with true a base
    // class name such as FObject matches too.
    EXPECT_TRUE(library->isTypeOf("FDynLibrary", false));
    EXPECT_TRUE(library->isTypeOf("FObject", true));
    EXPECT_FALSE(library->isTypeOf("FObject", false));
}

} // namespace
} // namespace vorn
