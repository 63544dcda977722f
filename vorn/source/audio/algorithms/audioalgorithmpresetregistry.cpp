// The preset registry and its registrator.
#include "audio/algorithms/audioalgorithmpresetregistry.h"

#include "audio/stretch/soloistpreset.h"
#include "audio/stretch/solapreset.h"
#include "base/onetimeprocedure.h"
#include "collect/utranslatedstring.h"

namespace vorn {

namespace {

// Keeps an ordered, process-wide list of named presets and fills it at start-up, when the
// registrator's procedure adds the built-in ones and then looks up the default roles. The order of
// this table defines the preset numbers, and lookups compare translated text. The list holds a
// reference to each preset, while the role pointers only borrow from it.
const UTranslatedString kPresetNames[AudioAlgorithmPresetRegistry::kBuiltInCount] = {
    UTranslatedString("Standard - Drums"), UTranslatedString("Standard - Plucked"),
    UTranslatedString("Standard - Pads"),  UTranslatedString("Standard - Vocals"),
    UTranslatedString("Standard - Mix"),   UTranslatedString("Standard - Custom"),
    UTranslatedString("Standard - Solo"),
};
const UTranslatedString kCategory("Standard");

// Indices into kPresetNames; they have to move with the order of that table.
constexpr int32_t kMix = 4;
constexpr int32_t kCustom = 5;
constexpr int32_t kSolo = 6;

bool registerPresets()
{
    AudioAlgorithmPresetRegistry& registry = AudioAlgorithmPresetRegistry::instance();
    registry.registerBuiltIns();
    // Roles are found by name in the list, so they would stay null if assigned before the presets
    // are registered.
    registry.assignDefaultRoles();
    return true;
}

const OneTimeProcedure registrator(true, &registerPresets, "AudioAlgorithmRegistrator", 25);

} // namespace

AudioAlgorithmPresetRegistry& AudioAlgorithmPresetRegistry::instance()
{
    static AudioAlgorithmPresetRegistry registry;
    return registry;
}

AudioAlgorithmPresetRegistry::~AudioAlgorithmPresetRegistry()
{
    removeAll();
}

// Names are not checked for duplicates: a second entry of the same name is stored, but find keeps
// returning the first. A null name or category becomes an empty text.
bool AudioAlgorithmPresetRegistry::add(const char16_t* name, AudioAlgorithmPreset* preset, int32_t flags,
                                       const char16_t* category)
{
    if (!preset)
        return false;
    preset->addRef();
    entries.push_back({name ? name : u"", preset, flags, category ? category : u""});
    return true;
}

void AudioAlgorithmPresetRegistry::removeAll()
{
    for (Entry& entry : entries)
        entry.preset->release();
    entries.clear();
    // The roles hold no reference of their own and would dangle once the entries are released.
    defaultMix = defaultSolo = nullptr;
}

const AudioAlgorithmPresetRegistry::Entry* AudioAlgorithmPresetRegistry::entryAt(int32_t index) const
{
    // The pointer leads into the vector, so it holds only until the next add or removeAll.
    return index >= 0 && index < count() ? &entries[size_t(index)] : nullptr;
}

AudioAlgorithmPreset* AudioAlgorithmPresetRegistry::find(const char16_t* name) const
{
    if (!name)
        return nullptr;
    for (const Entry& entry : entries)
        if (entry.name == name)
            return entry.preset;
    return nullptr;
}

// Looks only at the name table, so a built-in name has its number even when no such preset is
// registered.
int32_t AudioAlgorithmPresetRegistry::presetNumber(const char16_t* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kBuiltInCount; ++i)
        if (std::u16string(kPresetNames[i].text()) == name)
            return i;
    return -1;
}

const char16_t* AudioAlgorithmPresetRegistry::presetName(int32_t number)
{
    return number >= 0 && number < kBuiltInCount ? kPresetNames[number].text() : nullptr;
}

AudioAlgorithmPreset* AudioAlgorithmPresetRegistry::customPreset() const
{
    return find(kPresetNames[kCustom].text());
}

void AudioAlgorithmPresetRegistry::assignDefaultRoles()
{
    defaultMix = find(kPresetNames[kMix].text());
    defaultSolo = find(kPresetNames[kSolo].text());
}

void AudioAlgorithmPresetRegistry::registerBuiltIns()
{
    struct BuiltIn { int32_t grain; double overlap; double variance; int32_t flags; };
    // Row i belongs to kPresetNames[i]: row 4, with grain 3480 and flag 0x08, becomes "Standard -
    // Mix". Row 5, the custom preset, starts with the same parameters but no flags.
    const BuiltIn sola[6] = {{600, 0.2, 0.8, 0x20},   {5480, 0.2, 1.0, 0x01}, {14800, 0.05, 1.0, 0x04},
                             {8500, 0.4, 0.3, 0x10},  {3480, 0.14, 1.0, 0x08}, {3480, 0.14, 1.0, 0}};
    for (int32_t i = 0; i < 6; ++i) {
        auto preset = IPtr<SolaPreset>::adopt(new SolaPreset(sola[i].grain, sola[i].overlap, sola[i].variance, 3));
        // add takes a reference of its own, so the preset outlives the local pointer that ends
        // with this pass.
        add(kPresetNames[i].text(), preset, sola[i].flags, kCategory.text());
    }
    auto solo = IPtr<Tarvolund::AudioAlgorithm::SoloistPreset>::adopt(new Tarvolund::AudioAlgorithm::SoloistPreset);
    add(kPresetNames[kSolo].text(), solo, 0x12, kCategory.text());
}

} // namespace vorn
