// ASlot, ASendSlot and ASlotFolder: the slots of a mixer channel in their folders, as the channel's
// processing unit sees them (send, direct-output and foldback slots; insert folders with their
// pre-fader count).
#pragma once

#include "base/fobject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class ASlotFolder;
class FAttributes;
class VstDirectMonitoringGainNode;
class VstDirectMonitoringRoot;
class VstOpBus;
class VstOpOutputPatcher;
class VstOpPatcher;
class VstOperator;
class VstProcessUnit;

// A slot of a channel. The folder that holds it is not counted. GUI thread.
class ASlot : public CmObject
{
public:
    VORN_DECLARE_TYPE(ASlot, CmObject)

    // Announced to the slot's dependents while it is about to leave its folder (its place still
    // holds).
    static constexpr int32_t kMsgLeavingFolder = 1017;

    ASlot() = default;
    ASlot(const ASlot&) = delete;

    ASlotFolder* getFolder() const { return folder_; }
    // The slot's place in its folder; -1 outside a folder.
    int32_t getIndex() const;
    // The slot's name in its rack ("1", "2", ... for the slots a channel builds); empty until set.
    const std::string& getName() const { return name_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    // The patcher the slot owns, through which its processing joins the channel's chain; null
    // when it has none.
    virtual VstOpPatcher* getPatcher() const { return nullptr; }

protected:
    friend class ASlotFolder;
    ~ASlot() override = default;

    ASlotFolder* folder_ = nullptr;
    std::string name_;
};

// A send, direct-output or foldback slot. It owns an output patcher that carries its signal to the
// destination bus, and announces its changes to its dependents (the channel unit it feeds) by
// message number. The channel unit it feeds is not counted.
class ASendSlot : public ASlot
{
public:
    VORN_DECLARE_TYPE(ASendSlot, ASlot)

    // Messages announced on a change.
    static constexpr int32_t kMsgDestinationChanged = 1000;
    static constexpr int32_t kMsgDestinationOperatorChanged = 1001;
    static constexpr int32_t kMsgPrePostChanged = 1002;
    static constexpr int32_t kMsgSwitchedOn = 1003;
    static constexpr int32_t kMsgSwitchedOff = 1004;
    static constexpr int32_t kMsgLevelChanged = 1005;

    // Off, post-fader, level 1, no destination.
    ASendSlot();

    VstOpPatcher* getPatcher() const override;
    VstOpOutputPatcher* getOutputPatcher() const { return patcher_; }

    bool isOn() const { return on_; }
    bool isPreFader() const { return preFader_; }
    float getLevel() const { return level_; }
    // The bus the slot feeds (not counted), or none.
    VstOpBus* getDestination() const { return destination_; }
    // The destination's input operator (not counted), or none.
    VstOperator* getDestinationOperator() const { return destinationOperator_; }

    // Each announces its message when the value changed.
    void setOn(bool on);
    void setPreFader(bool preFader);
    void setLevel(float level);
    void setDestination(VstOpBus* bus);
    void setDestinationOperator(VstOperator* op);

    // The channel unit the slot's patcher is linked into; set and cleared by that unit.
    VstProcessUnit* getChannelUnit() const { return channelUnit_; }
    void setChannelUnit(VstProcessUnit* unit) { channelUnit_ = unit; }
    // Whether the send has made its channel a solo source of the channels its bus feeds; set and
    // cleared by the channel unit, and kept while the send is switched off, so that the links go
    // with the send when it is removed or sent elsewhere, whatever its switch.
    bool hasSoloFeeds() const { return soloFeeds_; }
    void setSoloFeeds(bool made) { soloFeeds_ = made; }

    // The send's stage in the direct-monitoring graph: joins the root at gain 0 (nothing
    // without a root or while it exists) and leaves it again. While it exists it takes the
    // send's level while the send is on, else 0. GUI thread.
    void createMonitoringNode(VstDirectMonitoringRoot* root);
    void removeMonitoringNode(VstDirectMonitoringRoot* root);
    VstDirectMonitoringGainNode* getMonitoringNode() const { return monitoringNode_; }
    void refreshMonitoringNode();

protected:
    ~ASendSlot() override;

private:
    VstOpOutputPatcher* patcher_;
    VstOpBus* destination_ = nullptr;
    VstOperator* destinationOperator_ = nullptr;
    VstProcessUnit* channelUnit_ = nullptr;
    VstDirectMonitoringGainNode* monitoringNode_ = nullptr;
    float level_ = 1.0f;
    bool on_ = false;
    bool preFader_ = false;
    bool soloFeeds_ = false;
};

// The slots of one kind of a channel, in order; the folder holds one reference to each slot. The
// insert folder also knows how many of its slots sit before the fader. GUI thread.
class ASlotFolder : public CmObject
{
public:
    VORN_DECLARE_TYPE(ASlotFolder, CmObject)

    // Announced to the dependents when a slot was added, and when one was removed.
    static constexpr int32_t kMsgSlotAdded = 1015;
    static constexpr int32_t kMsgSlotRemoved = 1016;

    ASlotFolder() = default;
    ASlotFolder(const ASlotFolder&) = delete;

    // The rack's name ("Inserts", "Sends", "Outputs", "Foldbacks") and the title the user sees;
    // both empty until set.
    const std::string& getName() const { return name_; }
    const std::u16string& getTitle() const { return title_; }
    void setName(const char* name, const char16_t* title);

    int32_t countSlots() const { return static_cast<int32_t>(slots_.size()); }
    // Null outside the range.
    ASlot* getSlot(int32_t index) const;
    // -1 when the folder does not hold the slot.
    int32_t indexOfSlot(const ASlot* slot) const;
    // Takes a reference and announces kMsgSlotAdded; a slot of another folder, or none, is
    // refused (false).
    bool addSlot(ASlot* slot);
    // Takes a send slot out: the slot announces kMsgLeavingFolder while its place still holds,
    // then it leaves, the folder announces kMsgSlotRemoved and lets go of its reference. False
    // for a slot the folder does not hold, and for any slot other than a send slot (an insert's
    // processing has no way out of a running chain here).
    bool removeSlot(ASlot* slot);

    int32_t getPreFaderCount() const { return preFaderCount_; }
    // Held between 0 and the number of slots.
    void setPreFaderCount(int32_t count);

    // The stored insert folder: "SeparationPosition" (the pre-fader count) and one "Slot" set
    // per slot, in order, each written by the slot. True.
    bool store(FAttributes& attributes) const override;
    // Each insert slot in order takes the next stored "Slot" set (slots beyond the sets keep
    // what they hold), then "SeparationPosition" the pre-fader count. A stored plug-in the host
    // does not have, or whose controller class it cannot make, leaves its slot empty and adds
    // "The plug-in "%s" could not be found for Insert %d Channel "%s"!" (plug-in name, else the
    // class name; slot number from 1, owner's name) to the load
    // report. Stored sets beyond the slots are left out; in a project load (mode 0) the first
    // of them that holds a plug-in adds "Channel '%s' contains more insert slots than
    // supported by this program version. The slots are being discarded." (owner's name;
    // without one "The project file contains more insert slots ...", once until the report is
    // cleared). Refuse damage with isRestorable before. True.
    bool restoreState(const FAttributes& attributes, int32_t mode, const char* ownerName);
    // Whether a stored insert folder can be restored: a "SeparationPosition" from 0 and every
    // "Slot" set one an insert slot can take (APluginSlot::isRestorable).
    static bool isRestorable(const FAttributes& attributes);

protected:
    ~ASlotFolder() override;

private:
    std::vector<ASlot*> slots_;
    std::string name_;
    std::u16string title_;
    int32_t preFaderCount_ = 0;
};

} // namespace vorn
