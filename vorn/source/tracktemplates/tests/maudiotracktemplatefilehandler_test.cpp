// Tests of the audio track preset handler: the attributes copied and left out, the hidden
// attribute handlers registered once, and the handler's registration by media type.
#include "tracktemplates/maudiotracktemplatefilehandler.h"

#include "collect/fattributes.h"
#include "media/qvmediaattributes.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Exercises the audio preset handler against the attribute registry and the handler list that the
// whole process shares. Because that state outlives a single test, the checks compare counts
// before and after a step, and the last test ends with shutDown. The first test needs neither
// registry and works on a handler of its own.
TEST(MAudioTrackTemplateFileHandler, CopiesThePresetFactsItFindsOnly)
{
    MAudioTrackTemplateFileHandler handler;
    EXPECT_STREQ(handler.getMediaType(), "TrackPreset|Audio");
    auto preset = IPtr<FAttributes>::adopt(new FAttributes);
    preset->setInt("hasAudioInserts", 1);
    auto media = IPtr<FAttributes>::adopt(new FAttributes);
    handler.copyMediaAttributes(*preset, *media);
    int64_t value = 0;
    EXPECT_TRUE(media->getInt64("TrackTemplateHasAudioInserts", value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(media->getInt64("TrackTemplateHasEQ", value));
    // A value of 0 must be copied too: what counts is that the attribute is present, not that it
    // is true.
    preset->setInt("hasEQ", 0);
    handler.copyMediaAttributes(*preset, *media);
    EXPECT_TRUE(media->getInt64("TrackTemplateHasEQ", value));
    EXPECT_EQ(value, 0);
}

TEST(MAudioTrackTemplateFileHandler, AttributeHandlersAreHiddenAndAddedOnce)
{
    QvMedia::AttributeRegistry& registry = QvMedia::AttributeRegistry::instance();
    ASSERT_TRUE(MAudioTrackTemplateFileHandler::registerAttributeHandlers());
    // Counted after the first call, since the handlers may have been there before it; the second
    // call must leave this number unchanged.
    const int32_t count = registry.countHandlers();
    auto* eq = registry.findHandler("TrackTemplateHasEQ");
    ASSERT_NE(eq, nullptr);
    EXPECT_TRUE(eq->isHidden());
    EXPECT_TRUE(eq->isTypeOf("IntAttributeHandler"));
    EXPECT_EQ(static_cast<QvMedia::IntAttributeHandler*>(eq)->getParameter(), -1);
    EXPECT_EQ(std::string(eq->getTitle().text8()), "hasEQ");
    ASSERT_TRUE(MAudioTrackTemplateFileHandler::registerAttributeHandlers());
    EXPECT_EQ(registry.countHandlers(), count);
    // The registry itself also refuses a second handler for a name, apart from the check made
    // before adding.
    EXPECT_FALSE(registry.addHandler(new QvMedia::IntAttributeHandler("TrackTemplateHasEQ", "again", 0)));
}

TEST(MAudioTrackTemplateFileHandler, StartUpRegistersTheInstanceByItsMediaType)
{
    // startUp answers true even when the instance was already listed, so this holds whether or not
    // it ran earlier.
    ASSERT_TRUE(MAudioTrackTemplateFileHandler::startUp());
    EXPECT_EQ(TrackTemplateFileHandlers::find("TrackPreset|Audio"), MAudioTrackTemplateFileHandler::instance());
    EXPECT_EQ(TrackTemplateFileHandlers::find("TrackPreset|MIDI"), nullptr);
    EXPECT_FALSE(TrackTemplateFileHandlers::add(MAudioTrackTemplateFileHandler::instance()));
    ASSERT_TRUE(MAudioTrackTemplateFileHandler::shutDown());
    EXPECT_EQ(TrackTemplateFileHandlers::find("TrackPreset|Audio"), nullptr);
}

} // namespace
} // namespace vorn
