// Tests of the component resource file system: resources read into memory streams, read access
// only, sizes, and a component's skin opening its own files through it.
#include "gui/app/uplugfilesys.h"

#include "collect/fmemorystream.h"
#include "gui/app/tests/plugcomponenttesting.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using plugtest::Component;

// The file system under test reads from a test component through its resource interface. The
// component is declared first and so destroyed last, after the objects that hold references to it.
class PlugFileSysTest : public ::testing::Test
{
protected:
    PlugFileSysTest()
    {
        // The length is given because the data holds a zero byte; without it the string would end
        // after "PNG".
        plug_->resources["images\\knob.png"] = std::string("PNG\0data", 8);
        plug_->resources["empty.txt"] = "";
        resources_ = vorn::queryInterface<IPlugResources>(plug_->unknown());
        files_ = IPtr<UPlugFileSys>::adopt(new UPlugFileSys(resources_));
    }

    // Reads byte by byte until a read no longer returns 1, so zero bytes are kept and no size is
    // needed in advance.
    static std::string readAll(FStream& stream)
    {
        std::string bytes;
        char c = 0;
        while (stream.readRaw(&c, 1) == 1)
            bytes.push_back(c);
        return bytes;
    }

    IPtr<Component> plug_ = IPtr<Component>::adopt(new Component(plugtest::kResources));
    IPtr<IPlugResources> resources_;
    IPtr<UPlugFileSys> files_;
};

TEST_F(PlugFileSysTest, AResourceOpensAsAMemoryStreamWithItsBytes)
{
    FPath path(ConstString("images\\knob.png"), kFile);
    FStream* stream = files_->openStream(&path, kStreamRead | kStreamShareRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isTypeOf("FMemoryStream"));
    EXPECT_EQ(files_->getStreamSize(stream), 8);
    EXPECT_EQ(readAll(*stream), std::string("PNG\0data", 8));
    // Closing hands the stream back to the file system, so it must not be used after this.
    EXPECT_TRUE(files_->closeStream(stream));
    EXPECT_EQ(files_->getFileSize(&path), 8);
    EXPECT_TRUE(files_->exists(&path));
}

TEST_F(PlugFileSysTest, WritingMissingOrEmptyResourcesAndNoProviderOpenNothing)
{
    FPath knob(ConstString("images\\knob.png"), kFile);
    FPath missing(ConstString("nothing.png"), kFile);
    FPath empty(ConstString("empty.txt"), kFile);
    // Any write flag is refused, even together with reading.
    EXPECT_EQ(files_->openStream(&knob, kStreamRead | kStreamWrite, nullptr), nullptr);
    EXPECT_EQ(files_->openStream(&knob, kStreamWrite, nullptr), nullptr);
    EXPECT_EQ(files_->openStream(&missing, kStreamRead, nullptr), nullptr);
    // An empty resource is treated like a missing one, so a caller gets null and not a stream of
    // length 0.
    EXPECT_EQ(files_->openStream(&empty, kStreamRead, nullptr), nullptr);
    EXPECT_EQ(files_->openStream(nullptr, kStreamRead, nullptr), nullptr);
    EXPECT_EQ(files_->getFileSize(&missing), 0);

    auto bare = IPtr<UPlugFileSys>::adopt(new UPlugFileSys(nullptr));
    EXPECT_EQ(bare->openStream(&knob, kStreamRead, nullptr), nullptr);
    EXPECT_EQ(bare->getFileSize(&knob), 0);
    // exists answers true even without a provider, so it does not promise that openStream will
    // succeed.
    EXPECT_TRUE(bare->exists(&knob));
}

TEST_F(PlugFileSysTest, ACloneReadsFromTheSameProviderWithItsOwnReference)
{
    const uint32_t before = plug_->count();
    IPtr<FFileSystem> copy = IPtr<FFileSystem>::adopt(static_cast<FFileSystem*>(files_->clone()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isTypeOf("UPlugFileSys"));
    EXPECT_TRUE(copy->isTypeOf("FFileSystem"));
    // The copy holds its own reference, so it still reads after the first file system is gone.
    EXPECT_EQ(plug_->count(), before + 1);
    files_.reset();
    FPath path(ConstString("images\\knob.png"), kFile);
    EXPECT_EQ(copy->getFileSize(&path), 8);
    copy.reset();
    // The count ends one below the start, because before included the reference of files_, which
    // was reset above.
    EXPECT_EQ(plug_->count(), before - 1);
}

} // namespace
} // namespace vorn
