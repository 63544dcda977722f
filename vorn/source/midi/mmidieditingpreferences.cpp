// The split options of MIDI parts as preferences.
#include "midi/mmidieditingpreferences.h"

#include "base/onetimeprocedure.h"
#include "collect/utranslator.h"
#include "gui/preferences/gpreferencemanager.h"
#include "gui/preferences/gpreferencevalue.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"

#include <cstdint>

namespace vorn {

namespace {

// Offers the split options of MIDI events as two check boxes, each described by a table row and
// tied to one bit. At start-up gStart runs registerAtStart, which passes the global preference
// manager to addMidiEditingPreferences. From then on a box's callback reaches splitOptionChanged
// with its bit, and the value is copied from the option to the box or back. The options word
// itself lives in MMidiEvent.
struct SplitEntry
{
    const char16_t* title;
    const char* key;
    int32_t id;
    uint32_t bit;
};

const SplitEntry kSplitEntries[] = {
    {u"Split MIDI Events", "MIDI-Split Events", 1009, MMidiEvent::kSplitNotes},
    {u"Split MIDI Controllers", "MIDI-Split Controllers", 1015, MMidiEvent::kSplitMessages},
};

void splitOptionChanged(uint32_t bit, UValue* value, int32_t reason)
{
    if (!value)
        return;
    const uint32_t options = MMidiEvent::getSplitOptions();
    // Showing reads the option into the box; any other reason writes the box into its bit and
    // keeps the other bits.
    if (reason == GPreferenceValue::kShowSetting)
        value->setInt((options & bit) ? 1 : 0);
    else
        MMidiEvent::setSplitOptions(value->getInt() != 0 ? (options | bit) : (options & ~bit));
}

bool registerAtStart()
{
    if (GPreferenceManager* manager = GPreferenceManager::global())
        addMidiEditingPreferences(*manager);
    return true;
}

const OneTimeProcedure gStart(true, &registerAtStart, "MMidiEditingPreferences", 50);

} // namespace

bool addMidiEditingPreferences(GPreferenceManager& manager)
{
    const char16_t* folder[] = {UTranslator::translateText(u"Editing"), UTranslator::translateText(u"MIDI"), nullptr};
    bool added = true;
    for (const SplitEntry& entry : kSplitEntries) {
        const uint32_t bit = entry.bit;
        auto* preference = new GPreferenceValue(
            GPreferenceValue::kCheckBox, UTranslator::translateText(entry.title),
            [bit](UValue* value, int32_t reason) { splitOptionChanged(bit, value, reason); }, entry.id, nullptr);
        preference->setKey(entry.key);
        // The call stands before the && so that one refused entry does not keep the next from
        // being added.
        added = manager.addPreference(preference, folder, "MIDI", false) && added;
    }
    return added;
}

} // namespace vorn
