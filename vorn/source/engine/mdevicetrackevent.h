// MDeviceTrackEvent, the track that stands for a device of the studio (a channel, a plug-in, a
// MIDI device) in the track list, and IAudioTrack, the face through which a new group or effect
// track gets the speaker arrangement of the channel still to be made for it.
#pragma once

#include "engine/mtrackevent.h"
#include "engine/mtraversaltask.h"

#include <cstdint>

namespace vorn {

class MRoot;
class MTrackConnection;
class PDeviceNode;
class PSoloHandler;

class IAudioTrack : public FUnknown
{
public:
    static const FUID& iid();

    // Attaches a new arrangement of the type to the output connection, for the channel that is
    // yet to be made. False when the track has a device already or is no group or effect track.
    virtual bool setSpeakerArrangement(int32_t arrangementType) = 0;
};

// Holds no parts of its own: its device gives it its name, and the track follows the device's
// name value while it is in the active project. GUI thread.
class MDeviceTrackEvent : public MTrackEvent, public IAudioTrack
{
public:
    VORN_DECLARE_CMCLASS(MDeviceTrackEvent, MTrackEvent)

    enum DeviceKind : int32_t
    {
        kUnknown = 0,
        kGroup = 1,
        kPlugin = 2,
        kIOChannel = 3,
        kInstrumentChannel = 4,
        kInstrumentAutomation = 5,
        kRewire = 6,
        kEffect = 7,
        kMidiDevice = 8,
        kGenericDevice = 9,
    };
    // The tag of a device's name value.
    static constexpr int32_t kNameValueTag = 1024;

    // Empty, kind 0.
    MDeviceTrackEvent();
    // A track implementation for the root with the connection, an unnamed list node given the
    // root, the kind, and a new automation node.
    MDeviceTrackEvent(MRoot* root, const MTrackConnection& connection, int32_t kind);
    // From a track of an old project: the implementation is copied and the old one loses its
    // connection; kind 0 and a new automation node.
    explicit MDeviceTrackEvent(MTrack& oldTrack);
    MDeviceTrackEvent(const MDeviceTrackEvent& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MTrackEvent::addRef(); }
    uint32_t release() override { return MTrackEvent::release(); }
    CmObject* clone() const override { return new MDeviceTrackEvent(*this); }

    int32_t getDeviceKind() const { return kind_; }
    // Also sets or clears the no-range-edit flag: only group and effect tracks take range edits.
    void setDeviceKind(int32_t kind);
    // "group", "plugin", ... for the kinds 1 to 9; null for 0 and every other value.
    static const char* kindName(int32_t kind);
    // The kind a device's track has; 0 for devices of no known kind.
    static int32_t classifyDevice(const PDeviceNode* device);

    // "device" always, a kind name for its own kind (both without regard to case), else as an
    // event.
    bool isKind(const char* kind) const override;
    // The device's name while there is a device.
    FString getName() const override;
    // The device's name value first, when there is one; both take the longest beginning of the
    // name that the stored form holds.
    void setName(const ConstString& name) override;
    // Classifies the device while the kind is 0, clears the lock flags, binds the automation
    // node's automation to the device, takes the device's name and follows its name value. A
    // copied track whose node carries another name first gives that name to the device.
    bool activate() override;
    // Sets the device's mixer index to 0, stops following its name value and unbinds the
    // automation from the device.
    bool deactivate() override;
    // The device being destroyed removes the track with its automation tracks (and an owning
    // track left empty); its name value's change renames the track while the value is enabled.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Never for instrument channel and instrument automation tracks, nor for mode 1; otherwise
    // as a track.
    bool isPermitted(int32_t mode) const override;
    bool setSpeakerArrangement(int32_t arrangementType) override;
    // The device's solo face when the device is a channel.
    PSoloHandler* getSoloHandler() const override;

    // The device the track's implementation is connected to; null when none.
    PDeviceNode* getDevice() const;

protected:
    ~MDeviceTrackEvent() override;

private:
    void followNameValue(bool on);

    int32_t kind_ = kUnknown;
    CmObject* followedName_ = nullptr;
};

// The audio side of edit solo, run over all tracks of a root: the tracks whose sound does not
// come from their events (frozen channels) and that are not soloed yet are soloed and marked
// ('Edit' = 1, neither saved nor copied). Tracks are descended into; other events skip their
// node.
class MSetEditSoloForAudio : public MTraversalTask
{
public:
    static constexpr uint32_t kIdEditSolo = eventAttributeId("Edit");

    int32_t visit(MEvent* event, const MContext* ctx) override;
};

// Unsolos the tracks that edit solo marked, and removes every mark.
class MResetEditSoloForAudio : public MTraversalTask
{
public:
    int32_t visit(MEvent* event, const MContext* ctx) override;
};

} // namespace vorn
