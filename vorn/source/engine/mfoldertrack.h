// MFolderTrack, the track whose content is other tracks: expanded and edit-group state, its
// companion data track, and the operations it passes down to the tracks inside.
#pragma once

#include "engine/mtrackevent.h"
#include "engine/mtrackeventconstructor.h"

namespace vorn {

class MRoot;

class MFolderTrack : public MTrackEvent
{
public:
    VORN_DECLARE_CMCLASS(MFolderTrack, MTrackEvent)

    enum FolderFlags : uint32_t
    {
        kExpanded = 0x200,
        kEditGroup = 0x400,
    };
    // Node change flags announced when the folder opens or closes, and when its edit group
    // changes.
    static constexpr uint32_t kExpandChangeFlags = 0x410;
    static constexpr uint32_t kEditGroupChangeFlags = 0x800;
    // The transient bit of the solo flag word: never stored.
    static constexpr uint32_t kSoloedBit = 0x2;
    static constexpr uint32_t kIdExpanded = eventAttributeId("Expd");
    static constexpr uint32_t kIdSolo = eventAttributeId("Solo");
    static constexpr uint32_t kIdEditGroup = eventAttributeId("EdGr");

    // Empty and expanded.
    MFolderTrack();
    // A new track implementation for the root and a new track list with the name; expanded.
    MFolderTrack(MRoot* root, const ConstString& name);
    // Shares the other's node and implementation; copies the expanded, edit-group and solo state.
    MFolderTrack(const MFolderTrack& other);

    CmObject* clone() const override { return new MFolderTrack(*this); }
    // Enters the component class "Folder" of the category "Track Class" (no instance limit),
    // which makes a folder track named "Folder" for the root it is given. Once; true. Start-up.
    static bool registerTrackClass();
    // Mode 0: the whole tree of child tracks copied; mode 1: an empty, unnamed, expanded folder
    // with the same attributes; mode 2: null.
    MEvent* copy(int32_t mode) const override;

    bool isFolder() const override { return true; }
    // The folder tracks' instance of the folder edit methods.
    MEditMethods& getEditMethods() const override;
    // True and nothing added: a folder has no timing of its own, and its tracks switch by
    // themselves.
    bool switchDomain(const MContext& ctx, MMacroCommand* macro, const TTimeDomain& domain,
                      const MEditMethods* converter) override
    {
        return true;
    }
    // A folder is muted through its tracks and the solo manager, never by itself.
    void setMuted(bool) override {}
    void setActive(bool) override {}
    // The data track first, then the folder.
    void setSelected(bool on) override;
    // Yes only when the folder and every child track allow range edits.
    bool canRangeEdit() const override;
    // A change of the folder's own node reaches the data track first.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "UpdateState" goes to every child track; "Select None" too, and a child that does not
    // answer 1 has the events of its content deselected. "Find Objects" goes to every child;
    // where the child does not answer 1, each event of its content that is, or holds beneath
    // it, an object of "To Find" (as event or as content node) is added to "Result", once per
    // such object; with "Expand On Find" above 0 a find opens the folder. All answer 1.
    int64_t notify(FMessage* message) override;

    bool isExpanded() const { return (getTrackFlags() & kExpanded) != 0; }
    // Quiet changes only the bit. Collapsing deselects every track inside, at any depth.
    void setExpanded(bool expanded, bool quiet);
    bool isEditGroup() const { return (getTrackFlags() & kEditGroup) != 0; }
    void setEditGroup(bool on);

    // The folder's data track, held without a reference; never stored or copied.
    MTrackEvent* getDataTrack() const { return dataTrack_; }
    void setDataTrack(MTrackEvent* track) { dataTrack_ = track; }

    uint32_t getSoloFlags() const { return soloFlags_; }
    void setSoloFlags(uint32_t flags) { soloFlags_ = flags; }

    // The track event's state, then "Expanded", "Solo" (without the soloed bit) and, for an
    // edit group only, "EditGroup".
    bool store(FAttributes& attributes) const override;
    // A missing "Expanded" reads as collapsed.
    bool restore(const FAttributes& attributes) override;
    // The track event's form carrying "Expd", "Solo" (without the soloed bit) and, for an edit
    // group, "EdGr" as attributes for the write only. Reading takes them out again; a missing
    // "Expd" reads as expanded.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MFolderTrack() override = default;

private:
    void setTrackFlag(uint32_t flag, bool on);
    int64_t findObjects(FMessage& message);

    MTrackEvent* dataTrack_ = nullptr;
    uint32_t soloFlags_ = 0;
};

// The folder levels above an event, for indentation: 1 for each folder track above it.
int32_t getFolderDepth(const MEvent* event);

// Makes a folder track named "Folder" for a folder data event (dropped on the track list or
// pasted where no folder is). Registered at start-up by "MFolderTrackConstructor". GUI thread.
class MFolderTrackConstructor : public MTrackEventConstructor
{
public:
    MTrackEvent* create(FUnknown* source, MRoot* root) override;
    bool canCreate(FUnknown* source, MRoot* root) override;
};

} // namespace vorn
