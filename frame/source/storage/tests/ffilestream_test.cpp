// Tests of the file stream's error state under a progress hook: a cancelled write fails the
// stream, the writer that checks it, and the save that would replace a file.
#include "storage/ffilestream.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "storage/fnfilesystem.h"
#include "storage/fprogresshook.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

namespace vorn {
namespace {

// Cancels once the writes it was told of reach the limit; at once for a limit of 0.
class CancelAfter : public FProgressHook
{
public:
    explicit CancelAfter(int64_t limit) : cancelled_(limit <= 0), limit_(limit) { setCancelFlag(&cancelled_); }
    void advance(int32_t delta) override
    {
        advanced_ += delta;
        if (advanced_ >= limit_)
            cancel();
    }

private:
    bool cancelled_;
    int64_t limit_;
    int64_t advanced_ = 0;
};

// A document of many lines, so that its writing takes many writes.
void fill(FAttributes& set)
{
    for (int32_t i = 0; i < 200; ++i) {
        const std::string name = "Entry" + std::to_string(i);
        set.setString8(ConstString(name.c_str()), "a value of some length to make the lines long", true);
    }
}

int64_t documentSize()
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    fill(*set);
    auto memory = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FAttributesXmlArchive writer(*memory, FAttributesXmlArchive::kSaving);
    EXPECT_TRUE(writer.writeAttributes("Document", *set));
    return memory->getSize();
}

TEST(FFileStream, ACancelledWriteFailsTheStreamTheWriterAndTheSave)
{
    const int64_t size = documentSize();
    ASSERT_GT(size, 4000);
    // Before the first write, after it, halfway and three quarters through.
    for (const int64_t limit : {int64_t(0), int64_t(1), size / 2, size * 3 / 4}) {
        SCOPED_TRACE(limit);
        TempFolder temp;
        temp.write("doc.xml", "the good version");
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(temp.path("doc.xml"), kStreamWrite, nullptr);
        ASSERT_NE(stream, nullptr);
        auto* file = static_cast<FFileStream*>(stream);
        CancelAfter hook(limit);
        file->setProgress(&hook);
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        fill(*set);
        bool written;
        {
            // As the document writers do: the archive leaves the write results to the stream.
            FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
            written = writer.writeAttributes("Document", *set) && stream->isOk();
        }
        EXPECT_FALSE(stream->isOk());
        EXPECT_TRUE(file->hasError());
        EXPECT_EQ(file->getError(true), ECANCELED);
        EXPECT_FALSE(written);
        file->setProgress(nullptr);
        EXPECT_FALSE(files.closeStream(stream)) << "a cancelled save is no save";
        EXPECT_EQ(temp.read("doc.xml"), "the good version");
        // The temporary file is gone with what was written to it.
        const auto entries = std::filesystem::directory_iterator(temp.native());
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1);
    }
}

} // namespace
} // namespace vorn
