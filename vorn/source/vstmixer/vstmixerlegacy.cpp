// VSTMixerDevice's reader of the binary mixer archives of older projects: effect returns, master
// inserts, rack instruments, master levels and the "vBus" bus set-up. Read only, never written.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/utranslator.h"
#include "gui/app/uloadreport.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdeck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

constexpr uint32_t kNewerFamily = 0x60000000;
constexpr int32_t kOldestVersion = 0x54320000;
constexpr int32_t kLastOlderVersion = 0x5432FFFF;
constexpr int32_t kMaxPluginSlot = 32;
constexpr int32_t kMaxStateSize = 0x0FFFFFFF;
// The smallest plug-in record: slot, a text of one character, three int16 and the state size.
constexpr int32_t kMinPluginRecord = 4 + 4 + 2 + 3 * 2 + 4;
constexpr uint32_t kRackTag = 0xFEDCFEDC;
constexpr int32_t kMaxBusBlock = 100000;
constexpr int32_t kMaxMasterLevels = 512;
constexpr int32_t kMaxLevel = 32767;

// The "vBus" block, integers little-endian as it lay in memory.
constexpr uint32_t kBusTag = 0x76427573;
constexpr int32_t kBusHeaderSize = 152;
constexpr int32_t kBusEntrySize = 32;
constexpr int32_t kBusAssignments = 16;
constexpr int32_t kBusDeviceNameOffset = 56;
constexpr int32_t kBusDeviceNameSize = 96;
constexpr int32_t kBusEntryNameOffset = 8;
constexpr int32_t kBusEntryNameSize = 24;

const char16_t* const kFxWarning = u"The plug-in \"%s\" could not be found for FX Channel \"%d\"!";
const char16_t* const kMasterWarning = u"The plug-in \"%s\" could not be found for Master Insert \"%d\"!";
const char16_t* const kSynthWarning = u"The plug-in \"%s\" could not be found for VST Synth \"%d\"!";

// One plug-in record: its slot and its identifier text; its "on" switch and state are stepped over.
struct LegacyPlugin
{
    int32_t slot = 0;
    std::string text;
};

// Steps over count bytes; false for a negative count or one that runs past the stream's end.
bool skipBytes(CmStreamContext& archive, int64_t count)
{
    if (count < 0 || count > INT32_MAX || !archive.countFits(static_cast<int32_t>(count), 1))
        return false;
    FStreamer& streamer = archive.getStreamer();
    const int64_t here = streamer.tell();
    return streamer.seek(count, FStreamer::kSeekCurrent) == here + count;
}

bool skipInt32s(CmStreamContext& archive, int32_t count)
{
    return archive.countFits(count, 4) && skipBytes(archive, int64_t(count) * 4);
}

// False for a slot above 32, a missing or empty text (read as "Error"), a short read or a state
// larger than 0x0FFFFFFF bytes or than what the stream holds.
bool readPluginRecord(CmStreamContext& archive, LegacyPlugin& plugin)
{
    FStreamer& streamer = archive.getStreamer();
    if (!streamer.readInt32(plugin.slot) || plugin.slot > kMaxPluginSlot)
        return false;
    char* text = streamer.readString8();
    plugin.text = text && *text ? text : "Error";
    std::free(text);
    if (plugin.text == "Error")
        return false;
    // Identifiers of the second plug-in generation were stored with a '2' where the catalogue
    // keeps '1'.
    if (plugin.text.size() > 1 && plugin.text[1] == '2')
        plugin.text[1] = '1';
    int16_t unused = 0;
    int32_t stateSize = 0;
    if (!streamer.readInt16(unused) || !streamer.readInt16(unused) || !streamer.readInt16(unused) ||
        !streamer.readInt32(stateSize) || stateSize < 0 || stateSize > kMaxStateSize)
        return false;
    return skipBytes(archive, stateSize);
}

// The program has no plug-in catalogue to find a stored identifier in: every plug-in of an older
// archive is reported missing, under its stored text, with the number of its place.
void reportMissingPlugin(const char16_t* format, const LegacyPlugin& plugin, int32_t number)
{
    String line;
    line.printf16(UTranslator::translateText(format), String(plugin.text.c_str()).text16(), int(number));
    ULoadReport::instance().addLine(line);
}

// A count of plug-in records that the stream can hold, each read and reported.
bool readPluginRecords(CmStreamContext& archive, int32_t count, const char16_t* warning, bool bySlot)
{
    if (!archive.countFits(count, kMinPluginRecord))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        LegacyPlugin plugin;
        if (!readPluginRecord(archive, plugin))
            return false;
        reportMissingPlugin(warning, plugin, (bySlot ? plugin.slot : i) + 1);
    }
    return true;
}

int32_t littleInt32(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24);
}

int16_t littleInt16(const uint8_t* bytes)
{
    return static_cast<int16_t>(uint16_t(bytes[0]) | uint16_t(bytes[1]) << 8);
}

// A zero-terminated text in a field of the size; a field without a terminator is taken whole.
std::string fieldText(const uint8_t* bytes, int32_t size)
{
    const auto* begin = reinterpret_cast<const char*>(bytes);
    return std::string(begin, std::find(begin, begin + size, '\0'));
}

} // namespace

bool VSTMixerDevice::readBinary(CmStreamContext& archive)
{
    int32_t first = 0;
    if (!archive.getStreamer().readInt32(first))
        return false;
    // The newer family hands whole sections to the driver front end's and the channels' own
    // binary readers, which this program does not have: refused with the mixer unchanged.
    if (static_cast<uint32_t>(first) >= kNewerFamily)
        return false;
    ULoadCollecting collecting;
    return readOlderArchive(archive, first);
}

bool VSTMixerDevice::readOlderArchive(CmStreamContext& archive, int32_t first)
{
    FStreamer& streamer = archive.getStreamer();
    // The oldest layout began with the effect-return count itself.
    const int32_t version = first >= kOldestVersion && first <= kLastOlderVersion ? first : kOldestVersion;
    int32_t count = first;
    if (version >= 0x54320001 && !streamer.readInt32(count))
        return false;
    if (!readPluginRecords(archive, count, kFxWarning, false))
        return false;
    // The effect returns' levels: none of them was kept.
    if (version >= 0x54320003 && (!streamer.readInt32(count) || !skipInt32s(archive, count)))
        return false;
    if (!readMasterInserts(archive, version) || (version >= 0x54320001 && !readRackInstruments(archive)))
        return false;
    std::vector<int32_t> masterLevels;
    if (version >= 0x54320002) {
        // The master level value and the device's former volume value, each a float.
        float level = 0.0f;
        int32_t size = 0;
        if (!streamer.readFloat(level) || !streamer.readFloat(level) || !streamer.readInt32(size) || size < 0 ||
            size > kMaxMasterLevels)
            return false;
        if (version >= 0x54320005 && !skipInt32s(archive, size / 2))
            return false;
        masterLevels.resize(static_cast<size_t>(size));
        if (!archive.countFits(size, 4) || !streamer.readInt32Array(masterLevels.data(), size))
            return false;
    }
    int32_t blockSize = 0;
    if (!streamer.readInt32(blockSize) || blockSize < 0 || blockSize > kMaxBusBlock ||
        !archive.countFits(blockSize, 1))
        return false;
    if (blockSize > 0) {
        std::vector<uint8_t> block(static_cast<size_t>(blockSize));
        if (streamer.readRaw(block.data(), blockSize) != blockSize || !importBusRecord(block))
            return false;
    }
    // The surround master's arrangement object: the class of older arrangements is not part of
    // this program, so its block is stepped over and no surround master is made.
    int16_t flag = 0;
    int32_t size = 0;
    if (!streamer.readInt16(flag) || (flag != 0 && (!streamer.readInt32(size) || !skipBytes(archive, size))))
        return false;
    applyMasterLevels(masterLevels);
    return readOlderTrailer(archive, version) && archive.getResult() == 0;
}

bool VSTMixerDevice::readMasterInserts(CmStreamContext& archive, int32_t version)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    if (!streamer.readInt32(count) || count < 0 || count > VSTChannel::kMaxInsertSlots)
        return false;
    if (countChannelsOfKind(kChannelOutput) == 0) {
        addOutputBusOfType("Master", ASpeakerArrangement::kStereo, true);
        if (VSTChannel* master = static_cast<VSTChannel*>(getChannelOfKind(kChannelOutput, 0)))
            master->getClickValue()->setInt(1);
    }
    for (int32_t i = 0; i < count; ++i) {
        int16_t unused16 = 0;
        int32_t unused32 = 0;
        if (version >= 0x54320006 && (!streamer.readInt16(unused16) || !streamer.readInt32(unused32)))
            return false;
        if (!readPluginRecords(archive, 1, kMasterWarning, true))
            return false;
    }
    int32_t unused = 0;
    return version < 0x54320006 || count == 0 || streamer.readInt32(unused);
}

bool VSTMixerDevice::readRackInstruments(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    int32_t count = 0;
    int32_t programNames = 0;
    if (!streamer.readInt32(count))
        return false;
    if (count < 0) {
        uint32_t tag = 0;
        if (!streamer.readInt32u(tag) || tag != kRackTag || !streamer.readInt32(programNames) ||
            !streamer.readInt32(count))
            return false;
    }
    if (count < 0 || count > kRackSlots || !archive.countFits(count, kMinPluginRecord))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readPluginRecords(archive, 1, kSynthWarning, true))
            return false;
        if (programNames != 0)
            std::free(streamer.readString8());
        // The settings of the instrument's output channels: there is no instrument to take them.
        int32_t outputs = 0;
        if (!streamer.readInt32(outputs) || !archive.countFits(outputs, 8))
            return false;
        for (int32_t output = 0; output < outputs; ++output) {
            int32_t unused = 0;
            int32_t size = 0;
            if (!streamer.readInt32(unused) || !streamer.readInt32(size) || !skipBytes(archive, size))
                return false;
        }
    }
    return true;
}

bool VSTMixerDevice::readOlderTrailer(CmStreamContext& archive, int32_t version)
{
    FStreamer& streamer = archive.getStreamer();
    int16_t flag = 0;
    int32_t count = 0;
    if (version >= 0x54320004) {
        if (!streamer.readInt16(flag) || (flag != 0 && (!streamer.readInt32(count) || !archive.countFits(count, 4))))
            return false;
        for (int32_t i = 0; flag != 0 && i < count; ++i) {
            int32_t size = 0;
            if (!streamer.readInt32(size) || size < 0 || !skipBytes(archive, int64_t(size) * 16))
                return false;
        }
    }
    // Mixer sets are read by the track mixer's sets, which this program does not have: an
    // archive that holds any cannot be followed past them.
    if (version >= 0x54320006 &&
        (!streamer.readInt16(flag) || (flag != 0 && (!streamer.readInt32(count) || count != 0))))
        return false;
    if (version < 0x54320007)
        return true;
    if (!streamer.readInt16(flag))
        return false;
    if (flag == 0)
        return true;
    int32_t groups = 0;
    if (!streamer.readInt32(groups) || groups < -1)
        return false;
    // -1 stands for one group.
    groups = groups == -1 ? 1 : groups;
    if (!archive.countFits(groups, 8))
        return false;
    for (int32_t group = 0; group < groups; ++group) {
        int32_t unused = 0;
        int32_t records = 0;
        if (!streamer.readInt32(unused) || !streamer.readInt32(records) ||
            !archive.countFits(records, 4 + kMinPluginRecord))
            return false;
        for (int32_t i = 0; i < records; ++i) {
            LegacyPlugin plugin;
            if (!streamer.readInt32(unused) || !readPluginRecord(archive, plugin))
                return false;
        }
        if (!skipInt32s(archive, 4))
            return false;
    }
    return true;
}

void VSTMixerDevice::applyMasterLevels(const std::vector<int32_t>& levels)
{
    size_t next = 0;
    for (VSTChannel* channel : *listOfKind(kChannelOutput)) {
        const ASpeakerArrangement* arrangement = channel->getBusArrangement();
        if (!arrangement || arrangement->getArrangementType() != ASpeakerArrangement::kStereo)
            continue;
        if (next >= levels.size())
            return;
        channel->getVolumeValue()->setFloatAndEdit(static_cast<float>(std::clamp(levels[next], 0, kMaxLevel)));
        next += 2;
    }
}

bool VSTMixerDevice::importBusRecord(const std::vector<uint8_t>& block)
{
    const int64_t size = static_cast<int64_t>(block.size());
    if (size < kBusHeaderSize)
        return false;
    const uint8_t* bytes = block.data();
    const int32_t inputs = littleInt32(bytes + 8);
    const int32_t outputs = littleInt32(bytes + 12);
    if (static_cast<uint32_t>(littleInt32(bytes)) != kBusTag || littleInt32(bytes + 4) < 1 || inputs < 0 ||
        outputs < 0 || kBusHeaderSize + (int64_t(inputs) + outputs) * kBusEntrySize > size)
        return false;
    if (VstDeck* deck = VstDeck::getEngineDevice()) {
        const String device(fieldText(bytes + kBusDeviceNameOffset, kBusDeviceNameSize).c_str());
        deck->selectDriverByName(device.text16(), false);
    }
    EngineLock lock;
    const uint8_t* entries = bytes + kBusHeaderSize;
    if (!importBusEntries(entries, inputs, true) ||
        !importBusEntries(entries + int64_t(inputs) * kBusEntrySize, outputs, false))
        return true;
    const int32_t assignments = std::clamp(littleInt32(bytes + 20), 0, kBusAssignments);
    for (int32_t i = 0; i < assignments; ++i) {
        const int16_t assignment = littleInt16(bytes + 24 + 2 * i);
        auto* fx = static_cast<VSTChannel*>(getChannelOfKind(kChannelFx, i));
        auto* output = static_cast<VSTOutputChannel*>(getChannelOfKind(kChannelOutput, assignment / 2));
        if (assignment > 0 && fx && output)
            routeOutputTo(fx, output->getMainBus());
    }
    return true;
}

bool VSTMixerDevice::importBusEntries(const uint8_t* entries, int32_t count, bool isInput)
{
    bool first = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries + int64_t(i) * kBusEntrySize;
        if (littleInt16(entry) != (isInput ? 0 : 1))
            return false;
        if (i % 2 != 0 || (littleInt16(entry + 2) & 1) == 0)
            continue;
        const std::string name = fieldText(entry + kBusEntryNameOffset, kBusEntryNameSize);
        VSTChannel* stereo = nullptr;
        for (VSTChannel* channel : *listOfKind(isInput ? kChannelInput : kChannelOutput)) {
            const ASpeakerArrangement* arrangement = channel->getBusArrangement();
            if (arrangement && arrangement->getArrangementType() == ASpeakerArrangement::kStereo) {
                stereo = channel;
                break;
            }
        }
        if (first && stereo)
            stereo->setChannelName(name.c_str());
        else if (isInput)
            addInputBusOfType(name.c_str(), ASpeakerArrangement::kStereo, true);
        else
            addOutputBusOfType(name.c_str(), ASpeakerArrangement::kStereo, true);
        first = false;
    }
    return true;
}

} // namespace vorn
