// Tests of the preset registry: the built-in presets, their numbers and names, the custom preset
// and the default roles.
#include "audio/algorithms/audioalgorithmpresetregistry.h"
#include "audio/stretch/solapreset.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Takes one registry through its life: empty, filled with the built-in presets, given its default
// roles, and emptied again. While it is filled, the test checks the order, names and flags of the
// entries, a few preset settings and which entries serve as default and custom preset.
TEST(AudioAlgorithmPresetRegistry, BuiltInPresetsAreRegisteredInOrderWithTheirRoles)
{
    AudioAlgorithmPresetRegistry registry;
    EXPECT_EQ(registry.count(), 0);
    EXPECT_EQ(registry.defaultPreset(), nullptr);
    registry.registerBuiltIns();
    registry.assignDefaultRoles();
    ASSERT_EQ(registry.count(), 7);
    // Index i in names and flags is also the preset number, so both arrays must keep the order of
    // registration.
    const char16_t* names[7] = {u"Standard - Drums", u"Standard - Plucked", u"Standard - Pads", u"Standard - Vocals",
                                u"Standard - Mix",   u"Standard - Custom",  u"Standard - Solo"};
    const int32_t flags[7] = {0x20, 0x01, 0x04, 0x10, 0x08, 0, 0x12};
    for (int32_t i = 0; i < 7; ++i) {
        const auto* entry = registry.entryAt(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, names[i]);
        EXPECT_EQ(entry->flags, flags[i]);
        EXPECT_EQ(entry->category, u"Standard");
        EXPECT_EQ(AudioAlgorithmPresetRegistry::presetNumber(names[i]), i);
        // Wrapped in a string so that the text is compared and not the pointers.
        EXPECT_EQ(std::u16string(AudioAlgorithmPresetRegistry::presetName(i)), names[i]);
    }
    // An unknown name gives -1, and a number past the last preset, 6, gives null.
    EXPECT_EQ(AudioAlgorithmPresetRegistry::presetNumber(u"Standard - Gesang"), -1);
    EXPECT_EQ(AudioAlgorithmPresetRegistry::presetName(7), nullptr);
    auto* drums = static_cast<SolaPreset*>(registry.entryAt(0)->preset);
    EXPECT_EQ(drums->getGrainSize(), 600);
    EXPECT_EQ(drums->getVariance(), 0.8);
    auto* pads = static_cast<SolaPreset*>(registry.entryAt(2)->preset);
    EXPECT_EQ(pads->getOverlap(), 0.05);
    // The default is the very object held by entry 4, "Standard - Mix", not an equal one.
    EXPECT_EQ(registry.defaultPreset(), registry.entryAt(4)->preset);
    EXPECT_TRUE(registry.defaultSoloPreset()->isA("SoloistPreset"));
    EXPECT_EQ(registry.customPreset(), registry.entryAt(5)->preset);
    // An entry without a preset is refused.
    EXPECT_FALSE(registry.add(u"none", nullptr, 0, u""));
    registry.removeAll();
    EXPECT_EQ(registry.count(), 0);
    EXPECT_EQ(registry.defaultPreset(), nullptr);
}

} // namespace
} // namespace vorn
