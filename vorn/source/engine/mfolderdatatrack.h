// MFolderDataTrack, the hidden companion track that shows a folder's row as one block per
// stretch of its tracks' events, MFolderDataEvent, one such block, and IVolatileEvent, the face
// through which a block hands out the events it stands for.
#pragma once

#include "engine/mcontext.h"
#include "engine/mfolderrange.h"
#include "engine/mtrackevent.h"
#include "transport/irecord.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GPreferenceManager;
class MFolderTrack;
class MRoot;
class UValue;

// An event that stands for other events: editors act on the collected events instead.
class IVolatileEvent : public FUnknown
{
public:
    static const FUID& iid();

    // Adds the events the object stands for, each with the track holding it; false when it
    // cannot tell.
    virtual bool collectEvents(std::vector<MFolderRange::Candidate>& list) = 0;
};

// Not in any track list: its parent node is the root's list node, and only the folder's link
// leads to it. GUI thread; the transport calls its recorder face from its own thread, which
// only posts a message.
class MFolderDataTrack : public MTrackEvent, public IRecord
{
public:
    VORN_DECLARE_CMCLASS(MFolderDataTrack, MTrackEvent)

    // Bits of the track flag word: some content of the folder counts ticks or bars, which the
    // tempo moves; some counts bars, which the signature moves too.
    static constexpr uint32_t kMusicalContent = 0x200;
    static constexpr uint32_t kBarContent = 0x400;
    // Change flags of the data track's node after a mute made through its blocks: only the
    // mute states are refreshed.
    static constexpr uint32_t kMuteChangeFlags = 0x800;
    // The attribute with the range a paste into the folder leaves selected.
    static constexpr uint32_t kIdSelection = eventAttributeId("Selc");

    // The process-wide choice when folders show data.
    enum DataMode : int32_t
    {
        kAlwaysShowData = 0,
        kNeverShowData = 1,
        kHideDataWhenExpanded = 2,
    };

    MFolderDataTrack();
    // For the folder track whose content the context maps: attaches to the folder, takes its
    // length, gets the folder's root and a full rebuild; selected with the folder.
    explicit MFolderDataTrack(const MContext& folderContext);
    MFolderDataTrack(const MFolderDataTrack& other);

    CmObject* clone() const override { return new MFolderDataTrack(*this); }
    // Never copied with its folder: null for every mode.
    MEvent* copy(int32_t mode) const override { return nullptr; }
    FString getName() const override;
    bool isLocked() const override;
    // The data track keeps the domain of its own making.
    void setDomain(const TTimeDomain& domain) override {}
    bool vetoesExternalEdit() const override { return true; }
    bool isFolder() const override { return true; }
    // The data tracks' instance of the folder edit methods.
    MEditMethods& getEditMethods() const override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Rebuild": a full rebuild, 1. "Select None" and "Find Objects": the folder's answer (0
    // without one). Anything else 0.
    int64_t notify(FMessage* message) override;

    // The recorder face: the start does nothing. The stop only posts "Rebuild": the GUI thread
    // then clears the recording mark, unregisters and rebuilds.
    void startRecord() override {}
    void stopRecord() override;

    // The folder track, or null.
    MFolderTrack* getFolderTrack() const;
    const MContext& getFolderContext() const { return folderContext_; }
    // Full: the blocks made again from the folder's tracks; else only their mute states.
    void rebuild(bool full);
    // The events lying entirely inside the data event's span (within 0.0001 s), from every
    // track of the folder at any depth; point events and the content of non-track events are
    // never collected.
    void collectEvents(const MEvent& dataEvent, std::vector<MFolderRange::Candidate>& list) const;
    // Whether the folder shows data now under the process-wide mode.
    bool showsData() const;

    static int32_t getFolderDataMode();
    // Rebuilds the data tracks of every folder of every open project when the mode changes.
    static void setFolderDataMode(int32_t mode);
    // "Always Show Data", "Never Show Data", "Hide Data When Expanded", translated.
    static const char16_t* dataModeText(int32_t mode);
    // The tag of the preference's value.
    static constexpr int32_t kDataModeTag = 100;
    // The preference "Show Data on Folder Tracks" on the page "Editing", kept under
    // "PEventEdit" / "Show Folder Data Mode"; a start-up procedure adds it when the manager
    // exists. True when it was added.
    static bool addDataModePreference(GPreferenceManager& manager);
    // The preference's callback: shows the mode, or applies the value's choice.
    static void dataModePreferenceChanged(UValue* value, int32_t reason);

protected:
    ~MFolderDataTrack() override;

private:
    void attach();
    void detach();
    void refreshMutes();
    void endRecording();

    MContext folderContext_;
    bool registeredRecorder_ = false;
};

// One block on a folder's row: an absolute span and the events it stands for.
class MFolderDataEvent : public MEvent, public IVolatileEvent
{
public:
    VORN_DECLARE_CMCLASS(MFolderDataEvent, MEvent)

    static constexpr uint32_t kIdParent = eventAttributeId("Prnt");
    static constexpr uint32_t kIdCandidates = eventAttributeId("SubL");

    MFolderDataEvent() = default;
    // Key, span and flags; the candidates and the data track link are not copied.
    MFolderDataEvent(const MFolderDataEvent& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return MEvent::addRef(); }
    uint32_t release() override { return MEvent::release(); }
    CmObject* clone() const override { return new MFolderDataEvent(*this); }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    // Not while its data track records.
    bool isEditable() const override;
    void setName(const ConstString& name) override {}
    // The folder track's name; "Folder" without one.
    FString getName() const override;
    bool split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const override { return false; }
    MEvent* merge(const MContext& ctx, MEvent* other) const override { return nullptr; }
    bool vetoesExternalEdit() const override { return true; }

    // False without a data track.
    bool collectEvents(std::vector<MFolderRange::Candidate>& list) override;

    uint64_t getKey() const { return key_; }
    void setKey(uint64_t key) { key_ = key; }
    // The data track it belongs to (not held); null when none.
    MFolderDataTrack* getDataTrack() const;
    void setDataTrack(MFolderDataTrack* track);
    // The range whose candidates it stands for (held by the event); null when none.
    MFolderRange* getCandidates() const;
    void setCandidates(MFolderRange* range);

protected:
    ~MFolderDataEvent() override = default;

private:
    uint64_t key_ = 0;
    double start_ = 0.0;
    double length_ = 0.0;
};

// The candidates of a data event shown on a data track: its stored ones, else collected now
// and stored with it. Null for other tracks and events. No reference added.
MFolderRange* getFolderCandidates(MEvent* track, MEvent* event);

// Every track inside the folder of the data track, depth first; each node's walk stops at its
// first event that is not a track.
void collectFolderTracks(const MFolderDataTrack& dataTrack, std::vector<MEvent*>& tracks);

} // namespace vorn
