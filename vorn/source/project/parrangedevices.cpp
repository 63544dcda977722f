// PArrangement's device tracks: finding and making the device folders, the device track made
// on request ("CreateAutomation") and the time range a device plays in ("GetFreezeParams").
#include "project/parrange.h"

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "engine/mdatanode.h"
#include "engine/mdevicetrackevent.h"
#include "engine/mfoldertrack.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "engine/mtrackconnection.h"
#include "engine/mtrackeventcolorcontroller.h"
#include "project/pdevicefolders.h"
#include "storage/fnpath.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstmixerdevice.h"

#include <vector>

namespace vorn {

namespace {

constexpr int32_t kAtTheEnd = 32767;

// Performs the insert now, outside the history, or adds it to the macro; the command owns the
// track until it is in place. False when the insert failed: the track is gone then.
bool insertTrack(MEvent* track, MListNode* node, int32_t index, MMacroCommand* macro)
{
    auto* insert = new MInsertTrackCommand(track, node, index);
    if (macro) {
        macro->addCommand(insert);
        return true;
    }
    const bool inserted = insert->execute();
    insert->release();
    return inserted;
}

// The channel's place among the mixer's channels of its kind; -1 outside a mixer.
int32_t channelIndex(const VSTChannel& channel)
{
    VSTMixerDevice* mixer = channel.getMixer();
    if (!mixer)
        return -1;
    for (int32_t i = 0; i < mixer->countChannelsOfKind(channel.getKind()); ++i)
        if (mixer->getChannelOfKind(channel.getKind(), i) == &channel)
            return i;
    return -1;
}

// Where a mixer channel's track goes in the list: before the first track of a channel with a
// higher index; at the end otherwise and for other devices.
int32_t placeInList(const PDeviceNode& device, MListNode& list)
{
    if (!device.isTypeOf("VSTChannel", true))
        return kAtTheEnd;
    const int32_t index = channelIndex(static_cast<const VSTChannel&>(device));
    for (int32_t i = 0; i < list.countEvents(); ++i) {
        MEvent* event = list.eventAt(i);
        PDeviceNode* other =
            event->isTypeOf("MDeviceTrackEvent", true) ? static_cast<MDeviceTrackEvent*>(event)->getDevice() : nullptr;
        if (other && other->isTypeOf("VSTChannel", true) && channelIndex(*static_cast<VSTChannel*>(other)) > index)
            return i;
    }
    return kAtTheEnd;
}

} // namespace

MFolderTrack* PArrangement::findDeviceFolder(int32_t kind)
{
    uint32_t tag = 0;
    String name;
    if (!root_ || !getDeviceFolderInfo(kind, tag, name))
        return nullptr;
    std::vector<MTrackEvent*> tracks;
    root_->collectTracks(tracks, true);
    for (MTrackEvent* track : tracks) {
        if (!track->isTypeOf("MFolderTrack", true))
            continue;
        auto* folder = static_cast<MFolderTrack*>(track);
        int64_t value = 0;
        if (folder->getIntAttribute(kDeviceFolderAttribute, value) && value == int64_t(tag)) {
            const FString current = folder->getName();
            if (!current.isEmpty() && String(current).compare(name) != 0)
                folder->setName(name);
            return folder;
        }
        if (folder->getIntAttribute(tag, value) && value > 0) {
            folder->removeAttribute(tag);
            folder->setIntAttribute(kDeviceFolderAttribute, tag);
            return folder;
        }
    }
    return nullptr;
}

MFolderTrack* PArrangement::createDeviceFolder(int32_t kind, MMacroCommand* macro)
{
    uint32_t tag = 0;
    String name;
    if (!root_ || !getDeviceFolderInfo(kind, tag, name))
        return nullptr;
    auto* folder = new MFolderTrack(root_, name);
    folder->setIntAttribute(kDeviceFolderAttribute, tag);
    folder->setIntAttribute(kFixedHeightAttribute, kDeviceFolderHeight);
    return insertTrack(folder, root_->getListNode(), kAtTheEnd, macro) ? folder : nullptr;
}

MListNode* PArrangement::getDeviceFolderNode(int32_t kind, MMacroCommand* macro)
{
    if (!root_)
        return nullptr;
    MFolderTrack* folder = findDeviceFolder(kind);
    if (!folder)
        folder = createDeviceFolder(kind, macro);
    return folder ? folder->getListNode() : root_->getListNode();
}

int64_t PArrangement::createAutomation(FMessage& message)
{
    // No track is made for a project that is still being activated.
    if (root_ && root_->isActivating())
        return 0;
    CmObject* object = message.getObject("DeviceNode");
    if (!root_ || !object || !object->isTypeOf("PDeviceNode", true))
        return -1;
    auto* device = static_cast<PDeviceNode*>(object);
    const int32_t kind = MDeviceTrackEvent::classifyDevice(device);
    if (kind == MDeviceTrackEvent::kUnknown)
        return -1;
    MTrackConnection connection;
    connection.type = MTrackConnection::kDevice;
    String path;
    device->getPath(path);
    connection.deviceName = path;
    auto* track = new MDeviceTrackEvent(root_, connection, kind);
    track->getTrack()->setOutput(device);
    track->setName(deviceNameText(device->getDeviceNodeName()));
    // Instrument tracks and their folder are made outside the history.
    const bool instrument =
        kind == MDeviceTrackEvent::kInstrumentChannel || kind == MDeviceTrackEvent::kInstrumentAutomation;
    MMacroCommand* macro = instrument ? nullptr : new MMacroCommand;
    MListNode* list = getDeviceFolderNode(kind, macro);
    insertTrack(track, list, placeInList(*device, *list), macro);
    if (macro) {
        MTrackEventColorController::markInsertedTracksForAutoColor(macro);
        macro->executeAsAction(UTranslator::translateText(u"Add Track"), root_);
        macro->release();
    }
    return 1;
}

int64_t PArrangement::answerFreezeParams(FMessage& message)
{
    IPtr<FNPath> folder = root_ ? root_->findProjectFolder() : IPtr<FNPath>();
    if (!folder)
        return -1;
    if (CmObject* device = message.getObject("Device")) {
        MFreezeParamsLookup lookup(device);
        root_->traverse(lookup, true, false);
        if (!lookup.found())
            return -1;
        message.setFloat("End", lookup.getEnd());
        message.setFloat("Start", lookup.getStart());
    } else {
        message.setFloat("End", root_->getContentEnd());
    }
    message.setObject("Path", folder.detach(), true);
    message.setFloat("MaxEnd", root_->getLength());
    return 1;
}

} // namespace vorn
