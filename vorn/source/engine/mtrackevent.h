// MTrackEvent, the base of every track: a container event whose content node is its own list
// node, with its track implementation and its track flag word.
#pragma once

#include "engine/mevent.h"

namespace vorn {

class GPreferenceManager;
class MAutomationNode;
class MDataNode;
class MListNode;
class MTrack;
class MTrackEventColorController;
class PSoloHandler;
class TrackLoopHandler;

class MTrackEvent : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MTrackEvent, MEvent)

    enum TrackFlags : uint32_t
    {
        // Set by the automation, lane, marker and other auxiliary tracks: no mixer number.
        kNoMixerChannel = 0x01,
        kPermanentLock = 0x04,
        // The track plays its own loop (while the transport is not offline).
        kLoopActive = 0x10,
        // Whether the loop was on when its last holder let it go.
        kSavedLoop = 0x20,
        kSuppressesContextUpdates = 0x40,
        // The same bit: touched ranges are not tracked, their walks stop here.
        kNoTouchedRange = 0x40,
        kDeviceTrack = 0x80,
    };
    // The height the track list gives a track whose height is not set.
    static constexpr int32_t kDefaultHeight = 35;
    // Attributes removed when the track is activated: it was frozen, it is a duplicate.
    static constexpr uint32_t kIdFrozen = eventAttributeId("frzn");
    static constexpr uint32_t kIdDuplicate = eventAttributeId("Cpyd");
    // Attributes only of the binary form: the automation node's display flags, the lanes shown.
    static constexpr uint32_t kIdDisplayFlags = eventAttributeId("DrpC");
    static constexpr uint32_t kIdLanesShown = eventAttributeId("Auto");
    static constexpr uint32_t kIdLanesExpanded = eventAttributeId("LExp");
    // The automation node's own mode (when not the global one) and its isolation: the node's
    // binary record keeps neither, so they travel in the event while it is written.
    static constexpr uint32_t kIdAutomationMode = eventAttributeId("AMod");
    static constexpr uint32_t kIdIsolated = eventAttributeId("AIso");

    // Without node and implementation.
    MTrackEvent();
    // Takes its own references on both.
    MTrackEvent(MListNode* node, MTrack* track);
    // Shares the other's node and implementation.
    MTrackEvent(const MTrackEvent& other);

    CmObject* clone() const override { return new MTrackEvent(*this); }
    // A deep copy has a content node of its own with copies of the events; the copy shares the
    // track implementation and the automation, as a clone does. A copy without content is an
    // empty track with a node and an implementation of its own and no automation.
    MEvent* copy(int32_t mode) const override;

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    // While the content belongs to a project the project's length: a track spans the project.
    double getLength() const override;
    // The event's mute, the implementation's, and both nodes told.
    void setMuted(bool on) override;
    // Locked permanently or by the event's lock bits.
    bool isLocked() const override;
    // "HasOutput": 1 when the message's "Device" is the implementation's output, else 0.
    // "TriggerRecordEnable": updateRecordEnable, answer 1. Other messages as the event answers
    // them.
    int64_t notify(FMessage* message) override;
    // The content, then the implementation connected.
    bool activate() override;
    // The implementation disconnected (unless other tracks still play through it), then the
    // content.
    bool deactivate() override;
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isTrack() const override { return true; }
    bool isContentHolder() const override { return true; }
    // Whether the track's content is other tracks.
    virtual bool isFolder() const { return false; }
    uint16_t getSavedFlagsMask() const override { return uint16_t(MEvent::getSavedFlagsMask() | kSelected); }

    bool setListNode(MListNode* node) override;
    MListNode* getListNode() const override { return content_; }
    void setRoot(MRoot* root) override;

    MTrack* getTrack() const { return track_; }
    // Null clears the link.
    void setTrack(MTrack* track);
    uint32_t getTrackFlags() const { return trackFlags_; }
    void setTrackFlags(uint32_t flags) { trackFlags_ = flags; }
    int32_t getHeight() const { return height_; }
    void setHeight(int32_t height) { height_ = height; }
    // The track's delay in seconds.
    double getDelay() const { return delay_; }
    void setDelay(double delay) { delay_ = delay; }
    // The track's delay plus its implementation's own delay, seconds.
    double getTotalDelay() const;
    // Sets or clears the permanent lock, on the track and its automation tracks; the content node
    // is told when it changed.
    void setPermanentLock(bool on);
    // Automation tracks answer true.
    virtual bool isAutomationTrack() const { return false; }
    // The node of the track's automation tracks; null when it has none. The track holds a
    // reference and is the node's owner; copies share it.
    MAutomationNode* getAutomationNode() const { return automation_; }
    void setAutomationNode(MAutomationNode* node);
    // The automation node is the track's one extra node (index 0).
    MDataNode* getExtraNode(int32_t index) const override;
    int32_t countExtraNodes() const override { return automation_ ? 1 : 0; }
    // Whether the track permits the action of the mode: not mode 1 while the track holds
    // events, nothing for a track that may not be deleted or is frozen.
    virtual bool isPermitted(int32_t mode) const;
    // The participant through which the solo manager solos the track; none here.
    virtual PSoloHandler* getSoloHandler() const { return nullptr; }
    // Whether the track belongs to the track above it (lanes): its touched range is that one's.
    virtual bool belongsToParentTrack() const { return false; }

    // A change of the selection asks, when selecting enables recording, the parent track (else
    // this one) to follow with "TriggerRecordEnable", posted coalesced. GUI thread.
    void setSelected(bool on) override;
    // Whether selecting the track enables it for recording: the parent track's answer, false
    // without one; the kinds with a preference of their own answer it.
    virtual bool enableRecordOnSelect() const;
    // The record-enable value (tag 4002) of the output follows the track's selection, while the
    // track is connected, selecting enables recording, and it neither belongs to its parent nor
    // is an automation track; a disabled value is left alone. GUI thread.
    void updateRecordEnable();

    // The range in which the track's events changed since the last playback refresh. The walk
    // goes up through tracks that belong to their parent, and stops at kNoTouchedRange.
    static void extendTouchedRange(MTrackEvent* track, double from, double to);
    // False when the walk finds no range or an empty one.
    static bool getTouchedRange(const MTrackEvent* track, double& start, double& end);
    // "Sync Project and Mixer Selection": whether the mixer's selection follows the project's
    // (true at first); the preference is registered at start, kept under "Edit" / "Mixer
    // Selection Follows Project", on the page "Editing" / "Project & Mixer". GUI thread.
    static bool mixerSelectionFollowsProject();
    static void setMixerSelectionFollowsProject(bool on);
    static bool addMixerSelectionPreference(GPreferenceManager& manager);
    static void clearTouchedRange(MTrackEvent* track);
    // The implementation rebuilds its playback for the touched range, (0, 0) for everything.
    virtual void invalidatePlayback();
    // A delivered change of one of the track's nodes, whose pending bits still tell what
    // changed: the track hears of it (onChanged, message 1), and a change of its content is
    // carried to the node above when a track (a folder) owns that one. Under the root's write
    // lock, GUI thread.
    virtual void processUpdate(MDataNode* node);

    // The binary form: the event's part (with the automation node's display flags as "DrpC",
    // its own mode as "AMod" and its isolation as "AIso" while it is written), the implementation
    // (shared), int32 height, double delay and the automation node (null allowed). Reading takes
    // version 1 (a colour and the height) and 0 (nothing more) too, clears the flags 0x800 and
    // 0x1000, and fails without an implementation; the height is kept as written (0, never set,
    // stays 0); a device track read without automation gets a new empty node; "DrpC", "AMod" and
    // "AIso" go to the automation node (a number that is none of the modes leaves it following
    // the global mode), and they, "Auto" and "LExp" leave the event.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;
    // "Track Device" (the implementation), "Height" unless 0 or the default, "Delay" unless 0,
    // "Automation" (the automation node) when there is one.
    bool store(FAttributes& attributes) const override;
    // False without an implementation and without a stored one, when the implementation
    // refuses its stored list, and when a stored automation node cannot be made; a height not stored is the default. A track that has an automation
    // node keeps it.
    bool restore(const FAttributes& attributes) override;

    // The track's own loop; every track event has one (a copy a new one of its own).
    TrackLoopHandler* getLoopHandler() const { return loopHandler_; }
    // The track's colour controller, made on first request and destroyed with the track (a
    // copy makes its own). No reference for the caller. GUI thread.
    MTrackEventColorController* getColorController();

protected:
    ~MTrackEvent() override;

    // Whether other tracks still play through the implementation, so that deactivating this one
    // leaves it connected. Never in the base.
    virtual bool implementationShared() const { return false; }

private:
    // The owner of the content node when that is another track event.
    MTrackEvent* parentTrack() const;

    MListNode* content_ = nullptr;
    MAutomationNode* automation_ = nullptr;
    MTrack* track_ = nullptr;
    double start_ = 0.0;
    double length_ = 0.0;
    double delay_ = 0.0;
    int32_t height_ = 0;
    double touchedStart_ = 0.0;
    double touchedEnd_ = -1.0;
    uint32_t trackFlags_ = 0;
    TrackLoopHandler* loopHandler_;
    MTrackEventColorController* colorController_ = nullptr;
};

} // namespace vorn
