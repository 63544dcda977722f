// Tests of the X selection clipboard between two clipboards of one X server: formats small and
// large (by increments) offered by one and read by the other; they run only where $DISPLAY opens.
#include "gui/os/osclipboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vorn {

namespace {

class OsClipboardX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        owner = OsClipboard::open(name);
        reader = OsClipboard::open(name);
        if (!owner->usesDisplay() || !reader->usesDisplay())
            GTEST_SKIP() << "no X display";
    }

    // Content of one format whose bytes count through 0..250.
    static std::shared_ptr<OsClipboardContent> contentOf(const char* format, size_t size)
    {
        auto content = std::make_shared<OsClipboardContent>();
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i % 251);
        content->formats.push_back({format, std::move(bytes)});
        return content;
    }

    std::unique_ptr<OsClipboard> owner;
    std::unique_ptr<OsClipboard> reader;
};

TEST_F(OsClipboardX11Test, SmallAndLargeFormatsReadBackWhole)
{
    // Below, at and well above the size that goes by increments.
    for (size_t size : {size_t(1000), size_t(256 * 1024), size_t(3 * 1024 * 1024 + 17)}) {
        const auto content = contentOf("application/x-vorn-test", size);
        ASSERT_NE(owner->setContent(content), 0u);
        uint64_t identity = 0;
        std::vector<std::string> formats;
        ASSERT_TRUE(reader->foreignFormats(identity, formats)) << size;
        EXPECT_NE(std::find(formats.begin(), formats.end(), "application/x-vorn-test"), formats.end())
            << "a large format is offered too";
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader->foreignData("application/x-vorn-test", bytes)) << size;
        EXPECT_EQ(bytes, content->formats[0].second) << size;
    }
}

TEST_F(OsClipboardX11Test, LargeTransfersFollowEachOtherAndAnUnofferedFormatFails)
{
    const auto content = contentOf("text/plain", 600 * 1024);
    ASSERT_NE(owner->setContent(content), 0u);
    for (int round = 0; round < 2; ++round) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reader->foreignData("text/plain", bytes)) << round;
        EXPECT_EQ(bytes.size(), content->formats[0].second.size());
    }
    std::vector<uint8_t> none;
    EXPECT_FALSE(reader->foreignData("image/png", none));
    EXPECT_TRUE(none.empty());
}

} // namespace

} // namespace vorn
