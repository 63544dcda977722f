// MTransferTrack, what a range copy took from one track; MTransferFolder, the same for a folder
// with the transfer tracks of its children; MTransferAutoTrack, the copied automation of one
// parameter.
#pragma once

#include "base/fstring.h"
#include "collect/cmilinkedlist.h"
#include "transport/ttime.h"

#include <cstdint>
#include <vector>

namespace vorn {

class MContext;
class MEvent;
class MTrackEvent;
class MTransferAutoTrack;

// The items of a list of links in order, without references.
template <class T>
std::vector<T*> linksOf(const CmILinkedList& list)
{
    std::vector<T*> items;
    CmILinkedListIterator iterator(&list);
    while (CmObject* item = iterator.next())
        items.push_back(static_cast<T*>(item));
    return items;
}

// Independent of the project it came from: the events are copies that belong to no node and no
// root, their starts relative to the range start and counted in the time base. Not stored.
// GUI thread.
class MTransferTrack : public CmILink
{
public:
    VORN_DECLARE_TYPE(MTransferTrack, CmILink)

    // For the context's container: its track's class, the container's name, the context
    // domain; with keepTemplate an empty copy of the container when that is a track event.
    MTransferTrack(const MContext& ctx, int32_t index, bool keepTemplate);
    // For the track event itself, with its own domain.
    MTransferTrack(MTrackEvent* track, int32_t index, bool keepTemplate);
    // Clones of the events and automation tracks, the same template.
    MTransferTrack(const MTransferTrack& other);
    MTransferTrack& operator=(const MTransferTrack&) = delete;

    CmObject* clone() const override { return new MTransferTrack(*this); }

    // Appends, taking over the caller's reference; false for null or an event in a node (the
    // caller keeps it then).
    bool addEvent(MEvent* event);
    // Appends, taking over the caller's reference.
    bool addAutoTrack(MTransferAutoTrack* autoTrack);

    // Moves the other's events in front of or behind this one's, whichever keeps time order,
    // and merges the paired automation tracks; false (nothing moved) for another time base or
    // event ranges that interleave.
    virtual bool merge(MTransferTrack& other);
    // Lets the template's kind re-link the copies and removes every copy-source mark.
    virtual void prepareForPaste();
    // Every start later by s seconds (linear time base) or t ticks (musical). True.
    virtual bool shift(double s, double t);
    virtual bool isFolder() const { return false; }

    const CmIDLinkedList& getEvents() const { return events_; }
    int32_t countEvents() const { return events_.count(); }
    MEvent* firstEvent() const;
    const CmILinkedList& getAutoTracks() const { return autoTracks_; }
    // No reference added; null when none was kept.
    MTrackEvent* getTrackTemplate() const { return trackTemplate_; }
    // Null when the source was in no track.
    const char* getSourceClass() const { return sourceClass_; }
    const FString& getOwnerClass() const { return ownerClass_; }
    const FString& getName() const { return name_; }
    // The container copied from; not owned, it may be gone.
    MEvent* getSource() const { return source_; }
    int32_t getIndex() const { return index_; }
    // The index and the copier's record of the position among the tracks copied together.
    void setIndex(int32_t index)
    {
        index_ = index;
        position_ = index;
    }
    int32_t getPosition() const { return position_; }
    const TTimeDomain& getTimeBase() const { return timeBase_; }
    void setTimeBase(const TTimeDomain& domain) { timeBase_ = domain; }
    bool isLinear() const { return timeBase_.getKind() != kTimeTicks; }

protected:
    ~MTransferTrack() override;

    // For a folder's halves: the members without events, automation or children.
    struct MembersOnly
    {
    };
    MTransferTrack(const MTransferTrack& other, MembersOnly);

private:
    void takeTemplate(MTrackEvent* track, bool keepTemplate);
    void fillOwnerClass(const MTrackEvent* track);

    CmIDLinkedList events_;
    CmILinkedList autoTracks_;
    MTrackEvent* trackTemplate_ = nullptr;
    const char* sourceClass_ = nullptr;
    FString ownerClass_;
    FString name_;
    MEvent* source_ = nullptr;
    int32_t index_ = 0;
    int32_t position_ = 0;
    TTimeDomain timeBase_;
};

// The transfer of a folder track: its children's transfer tracks, in order. Its own events are
// left alone by merge, prepare and shift.
class MTransferFolder : public MTransferTrack
{
public:
    VORN_DECLARE_TYPE(MTransferFolder, MTransferTrack)

    MTransferFolder(const MContext& ctx, int32_t index, bool keepTemplate);
    MTransferFolder(MTrackEvent* track, int32_t index, bool keepTemplate);
    // The members of the other, without children.
    MTransferFolder(const MTransferFolder& other);

    CmObject* clone() const override { return new MTransferFolder(*this); }

    // Appends, taking over the caller's reference.
    bool addChild(MTransferTrack* child);
    const CmILinkedList& getChildren() const { return children_; }
    int32_t countChildren() const { return children_.count(); }

    // The other must be a folder; children are merged pairwise as far as the shorter list goes.
    bool merge(MTransferTrack& other) override;
    void prepareForPaste() override;
    bool shift(double s, double t) override;
    bool isFolder() const override { return true; }

    // Moves every child into a linear or a musical half (folders split in turn); a half is
    // made on first need, a copy of this folder without children and with the time base of its
    // first child. Either answer may stay null; the caller owns each. This folder ends empty.
    void split(MTransferFolder*& linear, MTransferFolder*& musical);

protected:
    ~MTransferFolder() override = default;

private:
    MTransferFolder(const MTransferFolder& other, MembersOnly);

    CmILinkedList children_;
};

// The copied automation of one parameter: its events in a transfer track of their own.
class MTransferAutoTrack : public CmILink
{
public:
    VORN_DECLARE_TYPE(MTransferAutoTrack, CmILink)

    // A reference to the content is taken.
    MTransferAutoTrack(MTransferTrack* content, int32_t parameter, const ConstString& parameterName);
    // Shares the content.
    MTransferAutoTrack(const MTransferAutoTrack& other);
    MTransferAutoTrack& operator=(const MTransferAutoTrack&) = delete;

    CmObject* clone() const override { return new MTransferAutoTrack(*this); }

    MTransferTrack* getContent() const { return content_; }
    int32_t getParameter() const { return parameter_; }
    const FString& getParameterName() const { return parameterName_; }
    // In the transfer domain; -1 until set.
    double getStart() const { return start_; }
    void setStart(double start) { start_ = start; }
    // 0: unlimited.
    double getLength() const { return length_; }
    void setLength(double length) { length_ = length; }
    // Whether the automation track was active.
    uint8_t getFlags() const { return flags_; }
    void setFlags(uint8_t flags) { flags_ = flags; }

protected:
    ~MTransferAutoTrack() override;

private:
    double start_ = -1.0;
    double length_ = 0.0;
    uint8_t flags_ = 0;
    MTransferTrack* content_;
    int32_t parameter_;
    FString parameterName_;
};

} // namespace vorn
