// AudioAlgorithmPresetRegistry, the process-wide list of algorithm presets with the built-in
// names, the custom preset and the default roles, and its start-up registration.
#pragma once

#include "audio/algorithms/audioalgorithmpreset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// Filled by the start procedure "AudioAlgorithmRegistrator" (priority 25) on the GUI thread and
// read from the GUI thread afterwards; no lock.
class AudioAlgorithmPresetRegistry
{
public:
    static constexpr int32_t kBuiltInCount = 7;

    struct Entry
    {
        std::u16string name;
        AudioAlgorithmPreset* preset; // retained by the registry
        int32_t flags;
        std::u16string category;
    };

    static AudioAlgorithmPresetRegistry& instance();

    AudioAlgorithmPresetRegistry() = default;
    AudioAlgorithmPresetRegistry(const AudioAlgorithmPresetRegistry&) = delete;
    AudioAlgorithmPresetRegistry& operator=(const AudioAlgorithmPresetRegistry&) = delete;
    // Releases the presets.
    ~AudioAlgorithmPresetRegistry();

    // Appends an entry, retaining the preset; false for null.
    bool add(const char16_t* name, AudioAlgorithmPreset* preset, int32_t flags, const char16_t* category);
    // Releases every preset and forgets the roles.
    void removeAll();
    int32_t count() const { return int32_t(entries.size()); }
    const Entry* entryAt(int32_t index) const;
    // The first preset of the name, or null; no reference added.
    AudioAlgorithmPreset* find(const char16_t* name) const;
    // 0 ... 6 for the translated built-in names, -1 for any other name.
    static int32_t presetNumber(const char16_t* name);
    // The translated built-in name of 0 ... 6, null outside.
    static const char16_t* presetName(int32_t number);

    // "Standard - Custom", whose parameters the user edits.
    AudioAlgorithmPreset* customPreset() const;
    // The roles of "Standard - Mix" and "Standard - Solo".
    AudioAlgorithmPreset* defaultPreset() const { return defaultMix; }
    AudioAlgorithmPreset* defaultSoloPreset() const { return defaultSolo; }
    void assignDefaultRoles();

    // The built-in presets in the order of their numbers, filed under "Standard".
    void registerBuiltIns();

private:
    std::vector<Entry> entries;
    AudioAlgorithmPreset* defaultMix = nullptr;
    AudioAlgorithmPreset* defaultSolo = nullptr;
};

} // namespace vorn
