// A session of track presets as the media scan meets them: the handlers the start procedures
// add, a stored audio track preset read back and its facts put on the media item, and the
// presets a scan finds damaged, cut short or of a kind no handler serves.
#include "tracktemplates/maudiotracktemplatefilehandler.h"

#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "media/qvmediaattributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

class TrackPresetScanSession : public ::testing::Test
{
protected:
    // What the two start procedures do, in their order.
    TrackPresetScanSession()
    {
        EXPECT_TRUE(MAudioTrackTemplateFileHandler::registerAttributeHandlers());
        EXPECT_TRUE(MAudioTrackTemplateFileHandler::startUp());
    }
    ~TrackPresetScanSession() override { MAudioTrackTemplateFileHandler::shutDown(); }

    // The preset document as the program stores it.
    static std::string stored(FAttributes& preset)
    {
        auto document = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        FAttributesXmlArchive writer(*document, FAttributesXmlArchive::kSaving);
        EXPECT_TRUE(writer.writeAttributes("TrackPreset", preset));
        return std::string(reinterpret_cast<const char*>(document->getData()), size_t(document->getSize()));
    }

    // Reads the document as the scan does and, when it reads whole, lets the handler of its media
    // type fill the media item; false when the document or its kind is refused.
    static bool scan(const std::string& text, FAttributes& media)
    {
        std::vector<char> bytes(text.begin(), text.end());
        auto document = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
        auto preset = IPtr<FAttributes>::adopt(new FAttributes);
        FAttributesXmlArchive reader(*document, FAttributesXmlArchive::kLoading);
        if (!reader.readAttributes("TrackPreset", *preset))
            return false;
        String kind;
        if (!preset->getString("MediaType", kind))
            return false;
        ITrackTemplateFileHandler* handler = TrackTemplateFileHandlers::find(kind.text8());
        if (!handler)
            return false;
        handler->copyMediaAttributes(*preset, media);
        return true;
    }

    static IPtr<FAttributes> audioPreset(const char* kind = "TrackPreset|Audio")
    {
        auto preset = IPtr<FAttributes>::adopt(new FAttributes);
        preset->setString8("MediaType", kind, true);
        preset->setString8("Name", "Lead Vocal", true);
        preset->setInt("hasAudioInserts", 1);
        preset->setInt("hasEQ", 1);
        return preset;
    }
};

TEST_F(TrackPresetScanSession, AStoredAudioPresetPutsBothFactsOnItsItemAndKeepsTheItemsOwn)
{
    auto media = IPtr<FAttributes>::adopt(new FAttributes);
    media->setString8("MediaName", "Lead Vocal.vtrackpreset", true);
    ASSERT_TRUE(scan(stored(*audioPreset()), *media));
    for (const char* name : {"TrackTemplateHasAudioInserts", "TrackTemplateHasEQ"}) {
        int64_t value = 0;
        EXPECT_TRUE(media->getInt64(name, value)) << name;
        EXPECT_EQ(value, 1) << name;
        const FStringIDAttribute* attribute = media->find(name);
        ASSERT_NE(attribute, nullptr) << name;
        EXPECT_EQ(attribute->getFlags() & FAttributeValue::kAttributeMask,
                  FAttributeValue::flagsFromCreationFlags(MAudioTrackTemplateFileHandler::kAttributeFlags))
            << name;
    }
    EXPECT_EQ(std::string(media->getString8("MediaName")), "Lead Vocal.vtrackpreset");
    for (const char* name : {"TrackTemplateHasAudioInserts", "TrackTemplateHasEQ"}) {
        QvMedia::AttributeHandler* handler = QvMedia::AttributeRegistry::instance().findHandler(name);
        ASSERT_NE(handler, nullptr) << name;
        EXPECT_TRUE(handler->isHidden()) << name;
    }
}

// A preset scanned again after the user stored it without its equaliser gives the item the new
// value in place of the old.
TEST_F(TrackPresetScanSession, ARescannedPresetReplacesTheItemsEarlierFacts)
{
    auto media = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(scan(stored(*audioPreset()), *media));
    auto changed = audioPreset();
    changed->setInt("hasEQ", 0);
    ASSERT_TRUE(scan(stored(*changed), *media));
    EXPECT_EQ(media->getIntValue("TrackTemplateHasEQ"), 0);
    EXPECT_EQ(media->getIntValue("TrackTemplateHasAudioInserts"), 1);
}

TEST_F(TrackPresetScanSession, APresetOfAKindNoHandlerServesPutsNothingOnItsItem)
{
    for (const char* kind : {"TrackPreset|Midi", "TrackPreset|Instrument", "TrackPreset|Audio2", ""}) {
        auto media = IPtr<FAttributes>::adopt(new FAttributes);
        EXPECT_FALSE(scan(stored(*audioPreset(kind)), *media)) << kind;
        EXPECT_EQ(media->countAttributes(), 0) << kind;
    }
}

// A document cut anywhere, or with a value of another kind in place of a fact, gives the item no
// fact that the file does not hold.
TEST_F(TrackPresetScanSession, ADamagedPresetGivesTheItemNoFactItDoesNotHold)
{
    const std::string whole = stored(*audioPreset());
    const size_t facts = whole.find("hasAudioInserts");
    ASSERT_NE(facts, std::string::npos);
    for (size_t cut : {size_t(0), size_t(10), facts + 4, whole.size() / 2, whole.size() - 3}) {
        auto media = IPtr<FAttributes>::adopt(new FAttributes);
        EXPECT_FALSE(scan(whole.substr(0, cut), *media)) << "cut at " << cut;
        EXPECT_EQ(media->countAttributes(), 0) << "cut at " << cut;
    }
    auto worded = audioPreset();
    worded->setString8("hasEQ", "yes", true);
    auto media = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(scan(stored(*worded), *media));
    EXPECT_FALSE(media->hasAttribute("TrackTemplateHasEQ"));
    EXPECT_EQ(media->getIntValue("TrackTemplateHasAudioInserts"), 1);
}

// The handler is gone with its shut-down: a scan after it finds none, and a new start serves again.
TEST_F(TrackPresetScanSession, AfterShutDownNoHandlerServesUntilTheNextStart)
{
    ASSERT_TRUE(MAudioTrackTemplateFileHandler::shutDown());
    auto media = IPtr<FAttributes>::adopt(new FAttributes);
    EXPECT_FALSE(scan(stored(*audioPreset()), *media));
    ASSERT_TRUE(MAudioTrackTemplateFileHandler::startUp());
    EXPECT_TRUE(scan(stored(*audioPreset()), *media));
    EXPECT_EQ(media->getIntValue("TrackTemplateHasEQ"), 1);
}

} // namespace
} // namespace vorn
