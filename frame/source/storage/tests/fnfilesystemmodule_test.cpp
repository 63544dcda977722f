// Tests of the native file system's module interface: its ids, stream and entry operations on
// path faces and argument checks.
#include "storage/fnfilesystemmodule.h"

#include "base/ibstream.h"
#include "collect/cmtime.h"
#include "collect/uhostlist.h"
#include "filesizelimit.h"
#include "freshprocess.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/furl.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/nativefilesystemtesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace vorn {

TEST(NativeFileSystemModule, BothIdsAnswerTheInterface)
{
    for (const FUID* id : {&INativeFileSystem::iid(), &INativeFileSystem::secondIid()}) {
        void* obj = nullptr;
        ASSERT_EQ(FNFileSystem::instance().queryInterface(id->data(), &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<void*>(static_cast<INativeFileSystem*>(&NativeFileSystemInterface::instance())));
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        EXPECT_EQ(made, static_cast<FUnknown*>(&NativeFileSystemInterface::instance()));
    }
    void* obj = nullptr;
    EXPECT_EQ(module().queryInterface(FObject::iid().data(), &obj), kResultOk);
    EXPECT_EQ(toCmObject(&module()), static_cast<CmObject*>(&FNFileSystem::instance()));
}

TEST(NativeFileSystemModule, StreamsAndEntriesThroughPathFaces)
{
    TempFolder temp;
    IPtr<FNPath> file = temp.path("new/sub/data.bin");
    IBStream* stream = nullptr;
    ASSERT_EQ(module().createStream(file->getIPath(), 0x2, &stream), kResultOk);
    ASSERT_NE(stream, nullptr);
    int32_t written = 0;
    EXPECT_EQ(stream->write("abc", 3, &written), kResultOk);
    EXPECT_EQ(module().closeStream(stream), kResultOk);
    EXPECT_EQ(temp.read("new/sub/data.bin"), "abc");

    bool found = false;
    EXPECT_EQ(module().exists(file->getIPath(), &found), kResultOk);
    EXPECT_TRUE(found);
    ASSERT_EQ(module().openStream(file->getIPath(), 0x1, &stream), kResultOk);
    char buffer[4] = {};
    int32_t read = 0;
    EXPECT_EQ(stream->read(buffer, 3, &read), kResultOk);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(module().closeStream(stream), kResultOk);

    CmTime modified;
    EXPECT_EQ(module().getFileTime(file->getIPath(), 0, &modified), kResultOk);
    EXPECT_GT(modified.getSeconds(), 0);
    EXPECT_EQ(module().getFileTime(file->getIPath(), 2, &modified), kInvalidArgument);

    EXPECT_EQ(module().rename(file->getIPath(), u"renamed.bin"), kResultOk);
    EXPECT_TRUE(temp.exists("new/sub/renamed.bin"));
    IPtr<FNPath> folder = temp.folder("new");
    EXPECT_EQ(module().folderExists(folder->getIPath()), kResultOk);
    EXPECT_EQ(module().remove(folder->getIPath()), kResultOk);
    EXPECT_FALSE(temp.exists("new"));
    EXPECT_EQ(module().exists(file->getIPath(), &found), kResultFalse);
    EXPECT_FALSE(found);
    EXPECT_EQ(module().folderExists(folder->getIPath()), kResultFalse);
    EXPECT_EQ(module().createFolder(folder->getIPath()), kResultOk);
    EXPECT_TRUE(temp.exists("new"));
}

TEST(NativeFileSystemModule, AStreamWhoseFileCannotBeWrittenWholeClosesWithFailure)
{
    runInFreshProcess([] {
        TempFolder temp;
        temp.write("data.bin", "old");
        IPtr<FNPath> file = temp.path("data.bin");
        IBStream* stream = nullptr;
        ASSERT_EQ(module().createStream(file->getIPath(), 0x2, &stream), kResultOk);
        const std::string text(4096, 'n');
        {
            testing::FileSizeLimit full(16);
            ASSERT_TRUE(full.isSet());
            int32_t written = 0;
            stream->write(text.data(), int32_t(text.size()), &written);
            EXPECT_LT(written, int32_t(text.size()));
        }
        EXPECT_EQ(module().closeStream(stream), kResultFalse);
        EXPECT_EQ(temp.read("data.bin"), "old");
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp.native()))
            ++entries;
        EXPECT_EQ(entries, 1);
    });
}

TEST(NativeFileSystemModule, PathsThatAreNoNativePathsAreRefused)
{
    IPtr<FUrl> url = IPtr<FUrl>::adopt(new FUrl(ConstString(u"http://example.org/a.wav")));
    IBStream* stream = nullptr;
    bool found = true;
    EXPECT_EQ(module().createStream(url->getIPath(), 2, &stream), kInvalidArgument);
    EXPECT_EQ(module().openStream(nullptr, 1, &stream), kInvalidArgument);
    EXPECT_EQ(module().exists(url->getIPath(), &found), kInvalidArgument);
    EXPECT_EQ(module().remove(url->getIPath()), kInvalidArgument);
    EXPECT_EQ(module().move(url->getIPath(), url->getIPath(), false), kInvalidArgument);
    EXPECT_EQ(module().closeStream(nullptr), kInvalidArgument);
    EXPECT_EQ(module().makeValidName(nullptr), kInvalidArgument);
    int32_t serial = 0;
    EXPECT_EQ(module().getVolumeSerial(url->getIPath(), &serial), kInvalidArgument);
    EXPECT_EQ(module().selectFiles(u"", nullptr, 0, 0, nullptr, 4, nullptr), kInvalidArgument);
}

TEST(NativeFileSystemModule, NamesAreRepairedInPlaceAndPathsMadeFromTextsOrUrls)
{
    char16_t name[] = u"  a:b*c?.wav ";
    EXPECT_EQ(module().makeValidName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"a_b_c_.wav");

    struct Case
    {
        const char16_t* text;
        const char* full;
    };
    const Case cases[] = {
        {u"/home/u/take.wav", "\\home\\u\\take.wav"},
        {u"file:///home/u/my%20take.wav", "\\home\\u\\my take.wav"},
    };
    for (const Case& c : cases) {
        IPath* face = nullptr;
        ASSERT_EQ(module().createPath(c.text, &face), kResultOk);
        IPtr<FNPath> made = adoptPath(face);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(full(*made), c.full);
    }
}

} // namespace vorn
