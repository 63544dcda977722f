// MTransferMatrix, the copy of a time range of several tracks with its range and virtual groups;
// MTransferEvent, an entry its users attach; MLinkMap, the pairing of old and new groups that
// every per-track copy and paste of one matrix shares.
#pragma once

#include "base/fobject.h"
#include "collect/cmilinkedlist.h"
#include "engine/meditmethods.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

class MCommandPreparer;
class MContext;
class MEvent;
class MListNode;
class MRoot;
class MTrackEvent;
class MTransferTrack;
class MVirtualGroupEvent;

// Holds one reference to its object.
class MTransferEvent
{
public:
    explicit MTransferEvent(FUnknown* object);
    MTransferEvent(const MTransferEvent& other);
    MTransferEvent& operator=(const MTransferEvent&) = delete;
    ~MTransferEvent();

    FUnknown* getObject() const { return object_; }

private:
    FUnknown* object_;
};

// Independent of the projects it is copied from and pasted into; one reference per holder. Not
// stored. GUI thread.
class MTransferMatrix : public CmObject
{
public:
    VORN_DECLARE_TYPE(MTransferMatrix, CmObject)

    enum Flags : int32_t
    {
        // Made by a project range copy.
        kProjectCopy = 0x1,
    };

    MTransferMatrix();
    // Clones of the transfer tracks; the groups are made anew over the cloned events, so that
    // the copy keeps the grouping of its own events.
    MTransferMatrix(const MTransferMatrix& other);
    MTransferMatrix& operator=(const MTransferMatrix&) = delete;

    CmObject* clone() const override { return new MTransferMatrix(*this); }

    // Appends, taking over the caller's reference.
    bool addTrack(MTransferTrack* track);
    const CmILinkedList& getTracks() const { return tracks_; }
    int32_t countTracks() const { return tracks_.count(); }
    // The first transfer track (null text) or the first of that source class; null when none.
    MTransferTrack* findTrack(const char* sourceClass) const;
    // The first transfer track's index; -1 without tracks.
    int32_t getFirstIndex() const;
    // Appends every transfer track that is not a folder, depth first through the folders;
    // whether the list is not empty afterwards. No references added.
    bool collectTracks(std::vector<MTransferTrack*>& tracks) const;

    // Seconds start .. end, ticks and bars through the context; without one 0 .. 0.
    void setRange(double start, double end, const MContext* ctx);
    const MRangeTriple& getRange() const { return range_; }
    void setRange(const MRangeTriple& range) { range_ = range; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }

    // A new group of that name, listed here; no reference for the caller.
    MVirtualGroupEvent* addVirtualGroup(const ConstString& name);
    // The first group whose members hold the event; null when none does.
    MVirtualGroupEvent* findGroupOf(const MEvent* event) const;
    // Appends a shared-content copy of each virtual group event of the list.
    void collectGroups(const CmIDLinkedList& groups);
    const CmIDLinkedList& getGroups() const { return groups_; }
    int32_t countGroups() const { return groups_.count(); }

    // Entries: the matrix owns them. Inserted behind after, or appended when after is not here.
    void addEvent(MTransferEvent* entry);
    void insertEventAfter(MTransferEvent* entry, const MTransferEvent* after);
    // Frees the entry (and so releases its object) when it is here; false otherwise.
    bool removeObject(MTransferEvent* entry);
    int32_t countEvents() const { return int32_t(transferEvents_.size()); }
    MTransferEvent* eventAt(int32_t index) const;
    // Further counted objects, a reference held for each.
    void addObject(FUnknown* object);
    const std::vector<IPtr<FUnknown>>& getObjects() const { return objects_; }

    // Moves every transfer track into the linear or the musical matrix by its time base
    // (folders split into their halves); both get this matrix's range and copies of its groups.
    // This matrix ends without transfer tracks. True.
    bool splitByTimeBase(MTransferMatrix& linear, MTransferMatrix& musical);
    // Moves the paste range so that the snap point of the first transfer track whose first
    // event has one lands where the range starts; nothing when none has.
    void alignToSnapPoint(MRangeTriple& range, const MContext* ctx) const;

protected:
    ~MTransferMatrix() override;

private:
    std::vector<std::unique_ptr<MTransferEvent>> transferEvents_;
    CmILinkedList tracks_;
    CmIDLinkedList groups_;
    MRangeTriple range_;
    int32_t flags_ = 0;
    std::vector<IPtr<FUnknown>> objects_;
};

// A new track for the transfer track, inserted through the preparer at the end of the node (a
// track list): an empty copy of its template, a folder for a transfer folder, else a track the
// constructors make for its first event. It takes the transfer track's name and, counting ticks,
// the project's tempo map. Null when none can be made or the node takes no tracks; no reference
// for the caller.
MTrackEvent* createTrackForTransfer(const MTransferTrack& transfer, MRoot& root, MCommandPreparer& preparer,
                                    MListNode* node);

// Handed to every per-track copy and paste of one matrix, so that all members of one virtual
// group end in one new group: the matrix (which makes and finds the transfer groups) and an
// association of each old group with the object that stands for it on the other side. Holds a
// reference to each of them. GUI thread.
class MLinkMap
{
public:
    // A reference to the matrix is taken; it may be null.
    explicit MLinkMap(MTransferMatrix* matrix = nullptr) : matrix_(matrix) {}

    MTransferMatrix* getMatrix() const { return matrix_.get(); }
    // Null when the key has no partner yet; no reference added.
    CmObject* find(const CmObject* key) const;
    void add(CmObject* key, CmObject* value);
    int32_t count() const { return int32_t(associations_.size()); }

private:
    IPtr<MTransferMatrix> matrix_;
    std::vector<std::pair<IPtr<CmObject>, IPtr<CmObject>>> associations_;
};

} // namespace vorn
