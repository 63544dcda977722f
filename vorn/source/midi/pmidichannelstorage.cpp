// PMidiChannel's stored forms: its entries in the track's attribute list and its binary record,
// the test that refuses a damaged list, and the settings the track hands on after a restore.
#include "midi/pmidichannel.h"

#include "base/fstreamer.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "devices/pdevicenode.h"
#include "devices/pportid.h"
#include "engine/mtrack.h"
#include "gui/values/unumericvalue.h"
#include "midi/mmiditrack.h"
#include "storage/cmobjectarchive.h"

#include <cmath>
#include <string>

namespace vorn {

namespace {

// Layouts of the binary record. Below kSectioned the first integer is the send count itself.
constexpr int32_t kSectioned = 0x10000000;
constexpr int32_t kWithName = 0x10000001;
constexpr int32_t kWithSendChannels = 0x10000002;
constexpr int32_t kWithMonitor = 0x10000003;
constexpr int32_t kLatest = 0x10000006;
// The layout without the send buffers' output ports, which this channel does not have.
constexpr int32_t kWritten = kWithMonitor;

// The racks of the record: the two splitters that frame the chain, four sends and six insert
// slots, slot 0 the track parameters.
constexpr int32_t kSplitterCount = 2;
constexpr int32_t kSendCount = 4;
constexpr int32_t kSlotCount = 6;
constexpr int32_t kSlotsOn = 0x1;
// The MIDI channel a send plays on until one is chosen.
constexpr int32_t kSendChannel = 0;
constexpr int32_t kInputTransformerModules = 0;
constexpr int32_t kInputTransformerOff = 0;
constexpr int32_t kInputTransformerMax = 2;
// An old layout's integer volume that stands for off.
constexpr int32_t kOldVolumeOff = 128;
// The "MMidiTrack" class versions above which an old layout holds an integer volume and the
// send channels.
constexpr int16_t kOldIntegerVolume = 3;
constexpr int32_t kSoloBits = 0x7;
constexpr int32_t kVolumeMax = 127;
constexpr int32_t kPanMax = 63;

constexpr const char* kVolumeKey = "Volume";
constexpr const char* kPanKey = "Pan";
constexpr const char* kNameKey = "IdString";
constexpr const char* kMonitorKey = "Monitor";
constexpr const char* kValueKey = "Value";

// The option of the storing pass under which a list's stored name is not taken either.
constexpr int32_t kSkipName = 0x400;

// A duplicate keeps the name it was given.
bool isDuplicating() { return (TrackPresetScope::get().kind & TrackPresetScope::kDuplicating) != 0; }

// A value's list under the key, when there is one, whose "Value", when it has one, is a finite
// number from low to high.
bool isValueList(const FAttributes& attributes, const char* key, double low, double high)
{
    if (!attributes.hasAttribute(key))
        return true;
    const FAttributes* list = attributes.getAttributes(key);
    if (!list)
        return false;
    double number = 0.0;
    return !list->hasAttribute(kValueKey) ||
           (list->getDouble(kValueKey, number) && std::isfinite(number) && number >= low && number <= high);
}

// The value's "Value" from its list under the key into the value; nothing when absent.
void restoreValue(const FAttributes& attributes, const char* key, UValue& value)
{
    const FAttributes* list = attributes.getAttributes(key);
    double number = 0.0;
    if (list && list->getDouble(kValueKey, number))
        value.setInt(int32_t(number));
}

bool readInRange(FStreamer& s, int32_t& value, int32_t low, int32_t high)
{
    return s.readInt32(value) && value >= low && value <= high;
}

// A count of effect records that must all be null: this channel holds no effects.
bool readEmptyEffects(CmStreamContext& archive, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        IPtr<CmObject> effect = IPtr<CmObject>::adopt(archive.readObject(nullptr));
        if (effect || archive.getResult() != 0)
            return false;
    }
    return true;
}

bool writeEmptyEffects(CmStreamContext& archive, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (!archive.writeObject(nullptr))
            return false;
    return true;
}

// What a binary record holds of the channel's values, taken only when the whole record reads.
struct StoredValues
{
    int32_t volume = PMidiChannel::kVolumeOff;
    int32_t pan = PMidiChannel::kPanOff;
    bool hasName = false;
    String name;
    bool hasMonitor = false;
    int32_t monitor = 0;
    int32_t soloBits = 0;
};

} // namespace

int32_t PMidiChannel::storedSoloBits() const
{
    return (hasFlag(kStoredSolo) ? 0x1 : 0) | (hasFlag(kStoredSoloDefeat) ? 0x2 : 0) |
           (hasFlag(kStoredThirdState) ? 0x4 : 0);
}

bool PMidiChannel::store(FAttributes& attributes) const
{
    auto* volume = new FAttributes;
    volume->setFloat(kValueKey, double(volume_->getInt()));
    attributes.setObject(kVolumeKey, volume, true);
    attributes.storeObject(kPanKey, *pan_);
    attributes.setString(kNameKey, deviceNameText(getDeviceNodeName()), true);
    attributes.setInt(kMonitorKey, monitor_->getInt());
    return true;
}

bool PMidiChannel::isRestorable(const FAttributes& attributes)
{
    int64_t monitor = 0;
    String name;
    return isValueList(attributes, kVolumeKey, kVolumeOff, kVolumeMax) &&
           isValueList(attributes, kPanKey, kPanOff, kPanMax) &&
           (!attributes.hasAttribute(kNameKey) || attributes.getString(kNameKey, name)) &&
           (!attributes.hasAttribute(kMonitorKey) ||
            (attributes.getInt64(kMonitorKey, monitor) && monitor >= 0 && monitor <= 1));
}

bool PMidiChannel::restore(const FAttributes& attributes)
{
    if (!isRestorable(attributes))
        return false;
    if (TrackPresetScope::get().kind & TrackPresetScope::kTrackPreset) {
        if (!isActive()) {
            restoreValue(attributes, kVolumeKey, *volume_);
            restoreValue(attributes, kPanKey, *pan_);
        }
        applyTrackSettings();
        return true;
    }
    restoreValue(attributes, kVolumeKey, *volume_);
    restoreValue(attributes, kPanKey, *pan_);
    const bool keepsName = isDuplicating() || (TrackPresetScope::get().skipFlags & kSkipName) != 0;
    if (String name; !keepsName && attributes.getString(kNameKey, name))
        setDeviceNodeName(PPortID::nameOf(name).c_str());
    int64_t monitor = 0;
    if (attributes.getInt64(kMonitorKey, monitor))
        monitor_->setInt(int32_t(monitor));
    return true;
}

bool PMidiChannel::writeBinary(CmStreamContext& archive) const
{
    FStreamer& s = archive.getStreamer();
    if (!s.writeInt32(kWritten))
        return false;
    StreamSizeHolder section(s);
    section.beginWrite();
    const bool written = s.writeInt32(kSendCount) && s.writeInt32(0) && s.writeInt32(0) && s.writeBool(false) &&
                         s.writeBool(false) && writeEmptyEffects(archive, kSplitterCount) && s.writeInt32(kSlotCount) &&
                         writeEmptyEffects(archive, kSlotCount) && s.writeInt32(kSlotsOn) &&
                         writeEmptyEffects(archive, kSendCount) && s.writeInt32(kInputTransformerModules) &&
                         s.writeFloat(float(volume_->getInt())) && s.writeInt32(pan_->getInt());
    if (!written)
        return false;
    for (int32_t k = 0; k < kSendCount; ++k)
        if (!s.writeInt32(kSendChannel))
            return false;
    if (!s.writeInt32(kInputTransformerOff) || !writeArchivedString(s, deviceNameText(getDeviceNodeName())) ||
        !s.writeInt32(monitor_->getInt()) || !s.writeInt32(storedSoloBits()))
        return false;
    section.endWrite();
    return archive.getResult() == 0;
}

bool PMidiChannel::readBinary(CmStreamContext& archive)
{
    FStreamer& s = archive.getStreamer();
    int32_t layout = 0;
    if (!s.readInt32(layout) || layout < 0 || layout > kLatest)
        return false;
    const bool sectioned = layout >= kSectioned;
    StreamSizeHolder section(s);
    int64_t sectionEnd = 0;
    int32_t sends = layout;
    if (sectioned) {
        // The section's size field and data lie inside the channel's own record.
        const int64_t rest = archive.countRestOfRecord();
        const int32_t size = section.beginRead();
        if (size <= 0 || (rest >= 0 && size > rest - 4))
            return false;
        sectionEnd = s.tell() + size;
        if (!s.readInt32(sends))
            return false;
    }
    const int16_t trackVersion = CmObjectArchive::storedVersion(archive, MMidiTrack::metaClass);
    if (sends < 0 || sends > kSendCount || (!sectioned && trackVersion <= kOldIntegerVolume))
        return false;
    const int32_t sendMask = (1 << sends) - 1;
    int32_t sendOn = 0;
    int32_t sendPre = 0;
    bool insertsBypassed = false;
    bool sendsBypassed = false;
    int32_t slots = 0;
    if (!s.readInt32(sendOn) || !s.readInt32(sendPre) || (sendOn & ~sendMask) || (sendPre & ~sendMask) ||
        !s.readBool(insertsBypassed) || !s.readBool(sendsBypassed) || !readEmptyEffects(archive, kSplitterCount) ||
        !readInRange(s, slots, 0, kSlotCount) || !readEmptyEffects(archive, slots))
        return false;
    int32_t slotsOn = 0;
    int32_t modules = 0;
    if (!s.readInt32(slotsOn) || (slotsOn & ~((1 << slots) - 1)) || !readEmptyEffects(archive, sends) ||
        !readInRange(s, modules, kInputTransformerModules, kInputTransformerModules))
        return false;
    StoredValues stored;
    if (sectioned) {
        float volume = 0.0f;
        if (!s.readFloat(volume) || !std::isfinite(volume) || volume < float(kVolumeOff) || volume > float(kVolumeMax))
            return false;
        stored.volume = int32_t(volume);
    } else {
        if (!readInRange(s, stored.volume, kVolumeOff, kOldVolumeOff))
            return false;
        if (stored.volume == kOldVolumeOff)
            stored.volume = kVolumeOff;
    }
    if (!readInRange(s, stored.pan, kPanOff, kPanMax))
        return false;
    if (layout >= kWithSendChannels || trackVersion > kOldIntegerVolume)
        for (int32_t k = 0; k < sends; ++k) {
            int32_t sendChannel = 0;
            if (!readInRange(s, sendChannel, MMidiTrack::kAnyChannel, 15))
                return false;
        }
    int32_t source = 0;
    if (!readInRange(s, source, kInputTransformerOff, kInputTransformerMax))
        return false;
    if (layout >= kWithName) {
        if (!readArchivedString(s, stored.name))
            return false;
        stored.hasName = !isDuplicating();
    }
    if (layout >= kWithMonitor) {
        stored.hasMonitor = true;
        if (!readInRange(s, stored.monitor, 0, 1) || !s.readInt32(stored.soloBits) || (stored.soloBits & ~kSoloBits))
            return false;
    }
    if (sectioned) {
        // The send buffers' output ports and the reserved list of the later layouts are skipped.
        if (s.tell() > sectionEnd)
            return false;
        section.endRead();
    }
    if (archive.getResult() != 0)
        return false;
    volume_->setInt(stored.volume);
    pan_->setInt(stored.pan);
    if (stored.hasName) {
        setDeviceNodeName(PPortID::nameOf(stored.name).c_str());
    }
    if (stored.hasMonitor) {
        monitor_->setInt(stored.monitor);
        takeStoredSoloBits(stored.soloBits);
    }
    return true;
}

void PMidiChannel::applyTrackSettings()
{
    if (track_)
        channel_->setInt(track_->getMidiChannelNumber());
    changed(kMsgChanged);
}

} // namespace vorn
