// Tests that the classes the program registers at start come back when the program's component
// registry was ended and is filled again.
#include "audio/pitch/ppitchmarklist.h"
#include "engine/mfoldertrack.h"
#include "engine/mmarkertrackevent.h"
#include "midi/mmiditrackconstructor.h"
#include "storage/fcompressionengine.h"
#include "storage/fcomponentregistry.h"
#include "tempobeat/mtransposetrack.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn {
namespace {

struct Registration
{
    const char* category;
    const char* name;
    bool (*registerClass)();
};

const Registration kRegistrations[] = {
    {"Track Class", "Folder", &MFolderTrack::registerTrackClass},
    {"Track Class", "Marker", &MMarkerTrackEvent::registerTrackClass},
    {"Track Class", "MIDI", &registerMidiTrackClass},
    {"Track Class", "TransposeTrack", &MTransposeTrackEvent::registerTrackClass},
    {"Audio Analysis Data", "PSOLA PitchMarks", &PPitchMarkList::registerComponent},
    {"Compression Engine", "Zlib Compressor", &ZLib::registerZLibEngine},
};

int32_t countNamed(FComponentRegistry& registry, const char* category, const char* name)
{
    int32_t count = 0;
    for (int32_t i = 0; i < registry.countComponents(category); ++i) {
        if (std::strcmp(registry.getClassDescription(category, i)->getName8(), name) == 0)
            ++count;
    }
    return count;
}

TEST(RegistryRestart, EachClassRegisteredAtStartComesBackOnceAfterTheRegistryWasEnded)
{
    // Ending the registry drops every registration of the process, also those other tests made once
    // (view components among them): it runs in a fresh one.
    runInFreshProcess([] {
        FComponentRegistry& registry = FComponentRegistry::instance();
        for (const Registration& entry : kRegistrations)
            ASSERT_TRUE(entry.registerClass()) << entry.name;
        registry.terminate();
        for (const Registration& entry : kRegistrations) {
            SCOPED_TRACE(entry.name);
            ASSERT_EQ(registry.findClass(entry.category, entry.name), nullptr);
            EXPECT_TRUE(entry.registerClass());
            EXPECT_TRUE(entry.registerClass());
            EXPECT_EQ(countNamed(registry, entry.category, entry.name), 1);
        }
    });
}

} // namespace
} // namespace vorn
