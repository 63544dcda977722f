// MEvent, the abstract base of everything on the project's time line: flags, additional
// attributes, the holding node, and the virtual operations every event answers.
#pragma once

#include "base/fstring.h"
#include "collect/cmcontainer.h"
#include "collect/cmilinkedlist.h"
#include "collect/fattributelist.h"
#include "engine/mprojectobject.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MContext;
class MDataNode;
class MListNode;
class MMacroCommand;
class MAccessor;
class MRoot;
class MEditMethods;
class MEventController;
class MEventFilter;
class FMessage;
class TTimeDomain;
class UTextEditorBuffer;

// Builds the 32-bit attribute id of four characters, the first in the lowest byte.
constexpr uint32_t eventAttributeId(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

// Start, length and offset are doubles in the time domain of the holding node; an MContext maps
// them to absolute seconds. Changed in the GUI thread only; other threads read events through
// the accessors of their node, which hold the root's reader/writer lock.
class MEvent : public CmIDLink
{
public:
    VORN_DECLARE_CMCLASS(MEvent, CmIDLink)

    enum Flags : uint32_t
    {
        kSelected = 0x1,
        kMuted = 0x2,
        kRecording = 0x4,
        kPositionLocked = 0x8,
        kNotDeletable = 0x10,
        kNoRangeEdits = 0x20,
        kSizeLocked = 0x40,
        kLengthFixed = 0x80,
        kNotMutable = 0x100,
        kGrouped = 0x400,
        kSavedMute = 0x800,
        kActive = 0x1000,
        // Kept out of the shuffle adjustments after an edit.
        kNoShuffle = 0x2000,
        kOthersLocked = 0x4000,
    };
    // Flags that never reach a copy.
    static constexpr uint32_t kNotCopiedFlags = kSelected | kRecording | kGrouped;

    // Order kinds of events of equal start (getOrderKind).
    enum OrderKind : int32_t
    {
        kOrderByPriority = 0,
        kOrderByVertical = 1,
        kOrderByInsertion = 2,
    };

    // Copy modes of copy().
    enum CopyMode : int32_t
    {
        kCopyDeep = 0,
        kCopyWithoutContent = 1,
        kCopySharingContent = 2,
    };

    // Attribute value flags this class looks at (the attribute list's own flags).
    static constexpr int32_t kAttrNotSaved = 0x40;
    static constexpr int32_t kAttrNotCopied = 0x80;

    static constexpr uint32_t kIdColorIndex = eventAttributeId("Farb");
    static constexpr uint32_t kIdColorValue = eventAttributeId("Colr");
    static constexpr uint32_t kIdController = eventAttributeId("Ctrl");
    static constexpr uint32_t kIdHidden = eventAttributeId("THid");
    static constexpr uint32_t kIdNotepad = eventAttributeId("NPad");
    static constexpr uint32_t kIdVertical = eventAttributeId("Vert");

    // Thirty days: the upper end of an event's time range.
    static constexpr double kMaxProjectSeconds = 2592000.0;

    MEvent() = default;
    // Copies the attributes except the not-copied ones and the flags except selected, recording
    // and grouped; the copy is in no node and no list.
    MEvent(const MEvent& other);
    MEvent& operator=(const MEvent&) = delete;

    // IProjectObject and IProjectObject2 answer the outside face, with a reference.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The outside face, without an added reference.
    MProjectObject* getProjectObject() { return &face_; }

    // By start: -1, 0 or 1. Another object that is no event compares equal.
    int32_t compare(const CmObject* other) const override;

    // A new event owned by the caller, or null for a mode this event cannot copy in.
    virtual MEvent* copy(int32_t mode) const;

    virtual void setStart(double start) = 0;
    virtual double getStart() const = 0;
    virtual void setLength(double length) = 0;
    virtual double getLength() const = 0;
    virtual void setOffset(double offset) {}
    virtual double getOffset() const { return 0.0; }
    // A length past the end that some kinds keep (notes); 0 and ignored by default.
    virtual void setTail(double tail) {}
    virtual double getTail() const { return 0.0; }
    // Where the snap point lies from the start; 0 and ignored by default.
    virtual void setSnapOffset(double offset) {}
    virtual double getSnapOffset() const { return 0.0; }
    virtual double getAuxPosition() const { return 0.0; }
    virtual void setAuxPosition(double position) {}
    virtual int32_t getVertical() const { return 0; }
    virtual void setVertical(int32_t vertical) {}
    virtual int32_t getPriority() const { return 0; }
    virtual void setPriority(int32_t priority) {}
    virtual int32_t getOrderKind() const = 0;

    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    bool hasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }

    virtual void setSelected(bool on) { setFlag(kSelected, on); }
    virtual void setRecording(bool on) { setFlag(kRecording, on); }
    virtual void setMuted(bool on) { setFlag(kMuted, on); }
    virtual void setActive(bool on) { setFlag(kActive, on); }
    bool isSelected() const { return hasFlag(kSelected); }
    bool isRecording() const { return hasFlag(kRecording); }
    bool isMuted() const { return hasFlag(kMuted); }
    // In a virtual group of the root.
    bool isGrouped() const { return hasFlag(kGrouped); }
    // The one active lane of a lane track.
    bool isActive() const { return hasFlag(kActive); }
    virtual bool isAudible() const { return !hasFlag(kMuted); }
    // Saves the mute bit before a temporary mute; restoreMuteState puts it back.
    void saveMuteState() { setFlag(kSavedMute, hasFlag(kMuted)); }
    void restoreMuteState() { setMuted(hasFlag(kSavedMute)); }

    // Not while recording, nor while the running take's record macro holds the command that
    // inserted the event (a container whose content node has a root).
    virtual bool isEditable() const;
    virtual bool canDelete() const { return isEditable() && !hasFlag(kOthersLocked | kNotDeletable); }
    virtual bool canRangeEdit() const { return isEditable() && !hasFlag(kNoRangeEdits); }
    // Editable, not size locked, no point event and with a sizeable length.
    virtual bool canResize() const
    {
        return isEditable() && !hasFlag(kSizeLocked | kLengthFixed) && !isPointEvent();
    }
    // Not for events that never mute, nor for one locked against other changes.
    virtual bool canMute() const { return !hasFlag(kOthersLocked | kNotMutable); }
    virtual bool isLocked() const { return hasFlag(kPositionLocked | kSizeLocked | kOthersLocked); }
    // Edit locks as a mask: 1 position, 2 size, 4 other attributes.
    int32_t getLockMask() const
    {
        return (hasFlag(kPositionLocked) ? 1 : 0) | (hasFlag(kSizeLocked) ? 2 : 0) | (hasFlag(kOthersLocked) ? 4 : 0);
    }
    virtual bool isContentHolder() const { return false; }
    virtual bool isTrack() const { return false; }
    virtual bool isPart() const { return false; }
    virtual bool isPointEvent() const { return false; }
    // MIDI parts answer true.
    virtual bool isMidiPart() const { return false; }
    // A content node that is no point event's.
    bool hasContent() const { return getListNode() && !isPointEvent(); }
    // The kind query of outside components, without regard to case: "track" as isTrack,
    // "part" as isPart; false for anything else and null.
    virtual bool isKind(const char* kind) const;
    // Folder data tracks and events and lane tracks: they structure the tree and carry no
    // identifiers of their own.
    virtual bool isStructuralEvent() const { return false; }
    virtual bool isSpecialEvent() const { return false; }
    // An event that stands for other events (a folder's data block): outside components and
    // controllers leave it alone and act on the events it stands for.
    virtual bool vetoesExternalEdit() const { return false; }
    // The event's own transposition in semitones; 0 in the base.
    virtual int32_t getTranspose() const { return 0; }
    // The key the event's pitch material counts from; -1 (none) in the base.
    virtual int32_t getRootKey() const { return -1; }
    // Whether the global transposition leaves the event alone.
    virtual bool ignoresGlobalTranspose() const { return false; }
    // A child with content whose content changes domain with its holder's though it is no
    // part or track.
    virtual bool convertsWithParent() const { return false; }
    // Whether the object is part of this event (an audio event's fades).
    virtual bool ownsSubObject(FUnknown* object) const { return false; }
    // The program's filters an event may have to pass (passesInputFilter).
    enum InputFilter : int32_t
    {
        // What playback sends again when it starts in the middle of a part.
        kChaseFilter = 1,
    };
    // Whether the event passes the program's filter of that kind; true in the base (MIDI events
    // consult the MIDI settings).
    virtual bool passesInputFilter(int32_t filter) const { return true; }

    // The content node's name; empty without content node. setName forwards to the node.
    virtual void setName(const ConstString& name);
    virtual FString getName() const;

    // The node a container event owns; null in the base.
    virtual bool setListNode(MListNode* node) { return true; }
    virtual MListNode* getListNode() const { return nullptr; }
    // The content node's time domain; without content node the seconds domain.
    virtual const TTimeDomain& getDomain() const;
    // Gives the content node and each extra node the domain.
    virtual void setDomain(const TTimeDomain& domain);
    MDataNode* getParentNode() const { return parentNode_; }
    void setParentNode(MDataNode* node) { parentNode_ = node; }
    // Whether the node is the content node or lies below it (through the events that own each
    // node on the way up): an event put there would hold itself and leave the project's tree.
    bool holdsNode(const MDataNode* node) const;
    // The project root through the content node, else through the parent node; null outside a
    // project.
    MRoot* getRoot() const;
    // Gives the root to the content node and each extra node (and through them to the
    // children).
    virtual void setRoot(MRoot* root);
    // Further nodes that belong to the event besides its content node (a track's automation);
    // none in the base. Null for an index without one; no reference for the caller.
    virtual MDataNode* getExtraNode(int32_t index) const { return nullptr; }
    virtual int32_t countExtraNodes() const { return 0; }
    // A new accessor of the content node (caller releases it); null without content node.
    MAccessor* newAccessor(int32_t kind) const;
    int32_t countChildren() const;
    virtual int32_t getInstanceCount() const;

    virtual bool activate();
    virtual bool deactivate();
    // Marks the own content node and every node below it changed; nothing without one.
    virtual void invalidateNodes();

    // The previous (next) event of the same class in the holding list; null at the end.
    MEvent* previousOfSameClass() const;
    MEvent* nextOfSameClass() const;

    // Hands the message down the tree: when the first event of the content node has content of
    // its own, every event of the node, in list order, gets the message in the context of this
    // event inside outer; else nothing. Event classes that react to a message override it.
    // GUI thread.
    virtual void broadcast(FMessage* message, const MContext& outer);

    // low 0, high thirty days; answers high.
    virtual double getTimeRange(const MContext& ctx, double& low, double& high) const;
    virtual bool getSizeLimits(const MContext& ctx, int32_t mode, double& startLow, double& startHigh,
                               double& endLow, double& endHigh) const;
    // The range the offset may take: every double in the base (an audio event: its clip).
    // True.
    virtual bool getOffsetLimits(const MContext& ctx, double& low, double& high) const;
    // Moves an absolute position onto the grid of the event's content (an audio event: a whole
    // sample of its clip). False, the position left alone, in the base.
    virtual bool snapToContent(const MContext& ctx, double& position) const { return false; }

    // Two new events (owned by the caller) cut at the absolute position; false and nothing made
    // when the position is not strictly inside the event. The event itself is not changed.
    // A context counting in bars cuts within its own bars, with the parts of bars, where the
    // seconds of a position would give the whole bar.
    virtual bool split(const MContext& ctx, double position, MEvent*& left, MEvent*& right) const;
    // Two new events (owned by the caller) cut at the local position, counted in the units of the
    // event's start, length and offset: the left one ends there, the right one starts there with
    // its offset moved by as much. False and nothing made when the position is not strictly
    // inside the event.
    bool cutAt(double position, MEvent*& left, MEvent*& right) const;
    // Null in the base: only parts merge.
    virtual MEvent* merge(const MContext& ctx, MEvent* other) const { return nullptr; }
    // Lets the event move an absolute border position it is sized to; unchanged in the base.
    virtual void adjustBorder(const MContext& ctx, double& position) const {}
    // Adds to the macro the commands that give the event's content node the domain with every
    // child keeping its absolute place: the event's own length, offset and tail anew in that
    // domain, each child's start, the length, offset and tail of each leaf, and the content
    // of each part, track or child converting with its parent, converted the same way. The
    // converter may take a node's conversion over and hears of each node it leaves. True with
    // nothing to do (no content node, or one counting in that domain already); false without
    // macro or accessor, and for a part whose shared content also lies in another node (the
    // commands added so far are the caller's to drop). ctx is the context of the event's
    // content, or one measuring the event in a list: the list holding it, or the one it is
    // about to move into (placed there, MContext::placeEvent). The change of the event's own
    // measures goes to the list holding it.
    virtual bool switchDomain(const MContext& ctx, MMacroCommand* macro, const TTimeDomain& domain,
                              const MEditMethods* converter = nullptr);
    // The shared edit operations of the event's kind; the plain events' in the base.
    virtual MEditMethods& getEditMethods() const;
    // Run over a node's events when the node is set up again: an event repairs what its place
    // in the node requires. True when it is in order.
    virtual bool refreshInNode() { return true; }

    // The events passing the filter, depth first or level by level, this event first. Found
    // events are appended to found without references. Answers whether any was found.
    bool findEvents(const MEventFilter& filter, std::vector<MEvent*>& found, bool depthFirst) const;
    // The first event found in that order; null when none passes.
    MEvent* findFirstEvent(const MEventFilter& filter, bool depthFirst) const;

    // Additional attributes, keyed by four-character ids. Values flagged kAttrNotSaved are not
    // stored; values flagged kAttrNotCopied stay out of copies.
    bool setIntAttribute(uint32_t id, int64_t value, int32_t flags = 0);
    // False when absent.
    bool getIntAttribute(uint32_t id, int64_t& value) const;
    // A double value (an audio event's stretch factor "StrF"); flags as setIntAttribute.
    bool setFloatAttribute(uint32_t id, double value, int32_t flags = 0);
    // False when absent or not a double.
    bool getFloatAttribute(uint32_t id, double& value) const;
    // An object value: mode as FAttributeList's object modes (plain pointer, take over the
    // caller's reference, add one); flags as setIntAttribute. A null object removes the value.
    bool setObjectAttribute(uint32_t id, CmObject* object, int32_t mode, int32_t flags = 0);
    // The object of an object value, no reference added; null when absent or not an object.
    CmObject* getObjectAttribute(uint32_t id) const;
    bool hasAttribute(uint32_t id) const;
    // The outside face's named attributes: the value under the id the name stands for
    // (MProjectObject::attributeIdOf); 0, or 1 when absent. Event classes with named values of
    // their own answer those first.
    virtual tresult getAttribute(const char* key, FVariant& value);
    virtual tresult hasAttribute(const char* key);
    bool removeAttribute(uint32_t id);
    int32_t countAttributes() const { return attributes_.count(); }
    // The controller cached under "Ctrl", else one the component registry makes for the
    // event's class (kind "EventController"), given the context and cached (not saved, not
    // copied). One reference for the caller; null when no class of the event has one.
    MEventController* getEventController(const MContext* context = nullptr);
    // The cached controller without a reference; null when none.
    MEventController* findEventController() const;
    // Drops the cache (and so the controller when nobody else holds it).
    void removeEventController();

    // The event's notepad, saved and copied with it; with create an empty wide one is made when
    // there is none. The event keeps it: no reference for the caller; null without one.
    UTextEditorBuffer* getNotepad(bool create);
    // Cuts the notepad's text to what its stored form takes (one archived string, its UTF-8 and
    // four bytes or its 8-bit text and terminator, at most kMaxArchivedStringBytes), never
    // inside a character; the caret stays within the text and an editor showing it shows what
    // is kept. For text that comes from the user, which the writer would refuse and so fail the
    // whole save. True when it cut. GUI thread.
    bool holdNotepadText();
    void removeNotepad() { removeAttribute(kIdNotepad); }

    // The colour as an index into the colour set ("Farb") or as a value ("Colr"); setting one
    // form removes the other. The getters answer false, leaving the argument alone, without it.
    bool getColorIndex(int32_t& index) const;
    bool hasColorIndex() const { return hasAttribute(kIdColorIndex); }
    void removeColorIndex() { removeAttribute(kIdColorIndex); }
    void setColorIndex(int32_t index);
    bool getColorValue(int32_t& value) const;
    bool hasColorValue() const { return hasAttribute(kIdColorValue); }
    void removeColorValue() { removeAttribute(kIdColorValue); }
    void setColorValue(int32_t value);

    // Inserts the child into the content node as one undoable action of the root's history
    // named title. Takes over the caller's reference to the child; false without content node
    // (the child is then released) and when the history refused or the insert failed. GUI
    // thread.
    bool insertWithUndo(MEvent* child, const char16_t* title);

    // The saved flags mask: everything but selected, recording and grouped, low 16 bits only.
    virtual uint16_t getSavedFlagsMask() const { return 0x7BFA; }

    // "Flags" (when not 0), "Start", "Length", "Offset" (when not 0), the content node as
    // "Node", the saved attributes under "Additional Attributes".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    // The content node as the object "Node" (nothing without one); always true. Restoring gives
    // the event the stored node, or none when nothing is stored; false when "Node" is there but
    // is no list node or cannot be made.
    virtual bool storeNode(FAttributes& attributes) const;
    virtual bool restoreNode(const FAttributes& attributes);
    // int16 saved flags, start, length and offset as doubles, the content node as an archived
    // object (or null), an int32 count and the saved attributes as archived objects (while the
    // storage pass copies in memory, the not-copied ones are left out as well). Reading or-s the
    // saved flags in and answers false on a short or damaged stream; an attribute that cannot
    // be read is skipped unless the archive is broken. Writing fails, nothing written, for a
    // start, length or offset that is not finite, which reading refuses.
    bool writeBinary(CmStreamContext& archive) const override;
    bool readBinary(CmStreamContext& archive) override;

protected:
    ~MEvent() override;

    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    // The saved additional attributes in the binary form: an int32 count and the attributes as
    // archived objects, as writeBinary writes them. Reading replaces the list, or answers false
    // on a short or damaged stream and leaves it as it was.
    bool writeAttributeList(CmStreamContext& archive) const;
    bool readAttributeList(CmStreamContext& archive);
    // The saved additional attributes under "Additional Attributes".
    void storeAttributeList(FAttributes& attributes) const;
    void restoreAttributeList(const FAttributes& attributes);

private:
    // Two deep copies for the pieces of a cut, the right one without auxiliary position; false
    // and nothing kept when either copy fails.
    bool copiesForCut(MEvent*& left, MEvent*& right) const;
    // The size command for the own measures in the context holding the event, when any is not 0.
    void switchOwnMeasures(const MContext& outer, MMacroCommand* macro, const TTimeDomain& domain);
    static bool switchNodeDomain(MListNode* node, const MContext& own, MMacroCommand* macro,
                                 const TTimeDomain& domain, const MEditMethods* converter);

private:
    friend class MProjectObject;

    MProjectObject face_{*this};
    FAttributeList attributes_;
    uint32_t flags_ = 0;
    MDataNode* parentNode_ = nullptr;
};

// Accepts the insert commands that put the event in.
class MWasRecordedFilter : public CmObjectFilter
{
public:
    explicit MWasRecordedFilter(const MEvent* event) : event_(event) {}
    bool test(CmObject* object) override;

private:
    const MEvent* event_;
};

} // namespace vorn
