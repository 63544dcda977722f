// The track structure commands: a track inserted into a track list at a position, removed from
// it, moved to a position in the same or another list, or assigned to one of the project's track
// lists.
#pragma once

#include "engine/mcommand.h"

#include <cstdint>

namespace vorn {

class MEvent;
class MListNode;

// The insert command is handed the only reference to the track and owns it while it is outside
// the tree (bit 0 of the flags); bit 1 gives it a numbered name before the first do. In the
// active project the track is activated when it enters and deactivated when it leaves. GUI
// thread.
class MInsertTrackCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MInsertTrackCommand, MCommand)

    static constexpr uint16_t kNumberName = kOptionA;

    MInsertTrackCommand() = default;
    // In front of the track at the index; appended when there is none.
    MInsertTrackCommand(MEvent* track, MListNode* node, int32_t index) : track_(track), node_(node), index_(index) {}
    // The copy owns nothing.
    MInsertTrackCommand(const MInsertTrackCommand& other);
    CmObject* clone() const override { return new MInsertTrackCommand(*this); }

    // False when the node is no track list; the root numbers its mixer order again.
    bool doAction() override;
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

    MEvent* getTrack() const { return track_; }
    MListNode* getNode() const { return node_; }

protected:
    ~MInsertTrackCommand() override;

private:
    MEvent* track_ = nullptr;
    MListNode* node_ = nullptr;
    int32_t index_ = 0;
};

// Owns the track while it is out (state 1). Undo puts it back at its old position.
class MRemoveTrackCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MRemoveTrackCommand, MCommand)

    MRemoveTrackCommand() = default;
    MRemoveTrackCommand(MEvent* track, MListNode* node) : track_(track), node_(node) {}
    MRemoveTrackCommand(const MRemoveTrackCommand& other);
    CmObject* clone() const override { return new MRemoveTrackCommand(*this); }

    bool doAction() override;
    // False when the node cannot be changed; the root numbers its mixer order again.
    bool undoAction() override;
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MRemoveTrackCommand() override;

private:
    MEvent* track_ = nullptr;
    MListNode* node_ = nullptr;
    int32_t index_ = -1;
};

// After each perform it holds the place the track came from, so doing it again moves it back.
class MMoveTrackCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MMoveTrackCommand, MCommand)

    MMoveTrackCommand() = default;
    MMoveTrackCommand(MEvent* track, MListNode* node, int32_t index) : track_(track), node_(node), index_(index) {}
    CmObject* clone() const override { return new MMoveTrackCommand(*this); }

    // False when either node cannot be changed (nothing moves then).
    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MMoveTrackCommand() override = default;

private:
    MEvent* track_ = nullptr;
    MListNode* node_ = nullptr;
    int32_t index_ = 0;
};

// Sets the track's list index ("TLID"); a negative one removes it.
class MSetTrackListCommand : public MCommand
{
public:
    VORN_DECLARE_CMCLASS(MSetTrackListCommand, MCommand)

    MSetTrackListCommand() = default;
    MSetTrackListCommand(MEvent* track, int32_t trackList);
    CmObject* clone() const override { return new MSetTrackListCommand(*this); }

    bool doAction() override;
    bool undoAction() override { return doAction(); }
    void collectObjects(CmContainer* nodes, CmContainer* objects) const override;

protected:
    ~MSetTrackListCommand() override = default;

private:
    MEvent* track_ = nullptr;
    MListNode* node_ = nullptr;
    int32_t trackList_ = -1;
};

} // namespace vorn
