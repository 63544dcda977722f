// Tests of virtual groups: membership and the in-group flag, the group event, the root's group
// list and the filtered member cursor.
#include "engine/mvirtualgroup.h"

#include "audio/edit/meventfilter.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/tests/testcommands.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using test::SmallProject;

// Checks that a group's member list and the kGrouped flag on its events keep agreeing, whichever
// way membership changes: through the group, through the root's list of groups, or through a write
// cursor. Later tests write a group to a memory stream or an attribute set, read it back and look
// at the same two places again. Groups refer to events that usually live in a track as well, so
// leaving a group must not take an event out of its track. The helper returns an owning handle, so
// a test that stops early still lets its group event go.
IPtr<MVirtualGroupEvent> newGroup(const char* name)
{
    return IPtr<MVirtualGroupEvent>::adopt(new MVirtualGroupEvent(ConstString(name)));
}

TEST(MVirtualGroup, AnEventIsInOneGroupAtATime)
{
    SmallProject project({0.0, 1.0});
    MEvent* event = project.eventAt(0);
    auto a = newGroup("A");
    auto b = newGroup("B");
    EXPECT_TRUE(a->getGroup()->addMember(event));
    EXPECT_TRUE(event->hasFlag(MEvent::kGrouped));
    // B's own list is empty at this point, so the refusal comes from the event being grouped
    // elsewhere and not from a search for a duplicate in B.
    EXPECT_FALSE(b->getGroup()->addMember(event));
    EXPECT_FALSE(a->getGroup()->addMember(nullptr));
    EXPECT_EQ(a->getGroup()->countEvents(), 1);
    EXPECT_EQ(b->getGroup()->countEvents(), 0);

    // B does not hold the event, so its removal has to fail and leave the flag alone. Clearing it
    // here would make the event look free while A still lists it.
    EXPECT_FALSE(b->getGroup()->removeMember(event));
    EXPECT_TRUE(event->hasFlag(MEvent::kGrouped));
    EXPECT_TRUE(a->getGroup()->removeMember(event));
    EXPECT_FALSE(event->hasFlag(MEvent::kGrouped));
    // Only a removal that ended a membership answers true; repeating it finds nothing to remove.
    EXPECT_FALSE(a->getGroup()->removeMember(event));
}

TEST(MVirtualGroup, TheGroupEventHasNoPlaceAndPassesSelectionOn)
{
    SmallProject project({0.0, 1.0, 2.0});
    auto group = newGroup("G");
    // Events 0 and 2 become members and event 1 stays out, so that the selection below can be seen
    // to reach members only.
    group->getGroup()->addMember(project.eventAt(0));
    group->getGroup()->addMember(project.eventAt(2));
    group->setStart(10.0);
    group->setLength(5.0);
    // The 10.0 and 5.0 set above have no visible effect: a group event takes up no time of its
    // own, and both getters still answer 0.0.
    EXPECT_EQ(group->getStart(), 0.0);
    EXPECT_EQ(group->getLength(), 0.0);
    EXPECT_STREQ(group->getName().text8(), "G");
    group->setSelected(true);
    EXPECT_TRUE(group->isSelected());
    EXPECT_TRUE(project.eventAt(0)->isSelected());
    EXPECT_FALSE(project.eventAt(1)->isSelected());
    EXPECT_TRUE(project.eventAt(2)->isSelected());

    IPtr<MVirtualGroupEvent> copy = IPtr<MVirtualGroupEvent>::adopt(static_cast<MVirtualGroupEvent*>(group->clone()));
    // A clone points at the same group object, so a member added through one group event shows in
    // the other. The two owners counted next are the original and its clone.
    EXPECT_EQ(copy->getGroup(), group->getGroup());
    EXPECT_EQ(group->getGroup()->countOwners(), 2);
}

TEST(MVirtualGroup, TheRootListsGroupsAndClearsTheFlagsOfRemovedOnes)
{
    SmallProject project({0.0, 1.0});
    MEvent* member = project.eventAt(1);
    // The pointer is borrowed from the root, which keeps the group in its list; the test therefore
    // neither adopts nor releases it.
    MVirtualGroupEvent* group = project.root->createVirtualGroup(ConstString("G"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(project.root->countVirtualGroups(), 1);
    group->getGroup()->addMember(member);
    EXPECT_EQ(project.root->findVirtualGroup(member), group);
    EXPECT_EQ(project.root->findVirtualGroup(project.eventAt(0)), nullptr);
    EXPECT_FALSE(project.root->addVirtualGroup(group));

    // The root lets go of the group when it is removed. This extra reference keeps the group alive
    // for the checks that follow and for adding it again.
    IPtr<MVirtualGroupEvent> held(group);
    ASSERT_TRUE(project.root->removeVirtualGroup(group));
    EXPECT_FALSE(project.root->removeVirtualGroup(group));
    // Removal clears the member's flag but leaves the group's own list as it was, which is why one
    // event is still counted. Adding the group again sets the flag from that list, so nobody has
    // to add the members a second time.
    EXPECT_FALSE(member->hasFlag(MEvent::kGrouped));
    EXPECT_EQ(project.root->findVirtualGroup(member), nullptr);
    EXPECT_EQ(group->getGroup()->countEvents(), 1);
    ASSERT_TRUE(project.root->addVirtualGroup(group));
    EXPECT_TRUE(member->hasFlag(MEvent::kGrouped));
    EXPECT_EQ(project.root->findVirtualGroup(member), group);
}

class OnlyLongEvents : public MEventFilter
{
public:
    // The comparison is strict: a length of exactly 1.0 is refused and 2.0 is accepted.
    bool accept(MEvent* event) const override { return event->getLength() > 1.0; }
};

TEST(MVirtualGroup, TheFilteredCursorCountsIndexesAndRemovesAcceptedMembersOnly)
{
    SmallProject project;
    auto group = newGroup("G");
    std::vector<MEvent*> events;
    for (int32_t i = 0; i < 5; ++i) {
        // Events 0, 2 and 4 get length 2.0 and pass the filter; events 1 and 3 get 1.0 and do not.
        // The track keeps the events alive, so the plain pointers stay usable after they leave the
        // group.
        auto* event = test::makeLeaf(double(i), i % 2 == 0 ? 2.0 : 1.0);
        project.trackNode()->addEvent(event);
        group->getGroup()->addMember(event);
        events.push_back(event);
    }
    OnlyLongEvents filter;
    MAccessor* accessor = group->getGroup()->newAccessor(MAccessor::kWrite);
    // The filter is a local object, so the cursor has to be released before the end of this scope.
    accessor->setFilter(&filter);
    EXPECT_EQ(accessor->count(), 3);
    // Indexes count accepted members only: event 2 is the second accepted one and has index 1,
    // event 1 has none, index 2 is event 4, and index 3 lies past the end and gives null.
    EXPECT_EQ(accessor->indexOf(events[2]), 1);
    EXPECT_EQ(accessor->indexOf(events[1]), -1);
    EXPECT_EQ(accessor->at(2), events[4]);
    EXPECT_EQ(accessor->at(3), nullptr);
    std::vector<MEvent*> visited;
    // A new cursor stands before the first member, so the first next() already yields event 0.
    // Null ends the walk.
    while (MEvent* event = accessor->next())
        visited.push_back(event);
    EXPECT_EQ(visited, (std::vector<MEvent*>{events[0], events[2], events[4]}));
    accessor->last();
    EXPECT_EQ(accessor->current(), events[4]);
    // Unlike indexOf, contains pays no heed to the filter: event 1 is refused by it and is still
    // reported as a member.
    EXPECT_TRUE(accessor->contains(events[1]));
    // With the filter set, removeAll takes out the three accepted members and leaves the other two
    // grouped. The track still counts five, since leaving a group does not remove an event from
    // its node.
    ASSERT_TRUE(accessor->removeAll());
    accessor->release();

    EXPECT_EQ(group->getGroup()->countEvents(), 2);
    EXPECT_FALSE(events[0]->hasFlag(MEvent::kGrouped));
    EXPECT_TRUE(events[1]->hasFlag(MEvent::kGrouped));
    EXPECT_EQ(project.trackNode()->countEvents(), 5);
}

TEST(MVirtualGroup, TheCursorRemovesAndAddsThroughTheGroup)
{
    SmallProject project({0.0, 1.0, 2.0});
    auto group = newGroup("G");
    MAccessor* accessor = group->getGroup()->newAccessor(MAccessor::kWrite);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(accessor->add(project.eventAt(i)));
    // The cursor's add keeps the rule of the group: an event that is already grouped is refused.
    EXPECT_FALSE(accessor->add(project.eventAt(0)));
    accessor->setTo(project.eventAt(1));
    EXPECT_EQ(accessor->current(), project.eventAt(1));
    // Removing the current member puts the cursor on the one that followed it, here event 2,
    // without a call of next().
    EXPECT_TRUE(accessor->removeCurrent());
    EXPECT_EQ(accessor->current(), project.eventAt(2));
    EXPECT_FALSE(project.eventAt(1)->hasFlag(MEvent::kGrouped));
    EXPECT_FALSE(accessor->contains(project.eventAt(1)));
    EXPECT_TRUE(accessor->contains(project.eventAt(2)));
    // Event 0 stands before the cursor. Taking it out shifts the positions, yet the cursor has to
    // stay on the same member.
    EXPECT_TRUE(accessor->remove(project.eventAt(0)));
    EXPECT_EQ(accessor->current(), project.eventAt(2));
    EXPECT_EQ(accessor->count(), 1);
    accessor->release();
}

TEST(MVirtualGroup, ACopyWithoutContentHasANewEmptyGroupOfTheSameName)
{
    SmallProject project({0.0});
    auto group = newGroup("Drums");
    // The colour belongs to the group event and not to its group, so it shows that a copy without
    // content still takes over the event's own attributes.
    group->setIntAttribute(MEvent::kIdColorIndex, 4);
    ASSERT_TRUE(group->getGroup()->addMember(project.eventAt(0)));
    IPtr<MEvent> empty = IPtr<MEvent>::adopt(group->copy(MEvent::kCopyWithoutContent));
    IPtr<MEvent> sharing = IPtr<MEvent>::adopt(group->copy(MEvent::kCopySharingContent));
    ASSERT_TRUE(empty && sharing);
    auto* emptyGroup = static_cast<MVirtualGroupEvent*>(empty.get());
    // The copy needs a group object of its own: emptying a shared one would empty the original
    // too. It starts without members, as an event can be in one group only.
    EXPECT_NE(emptyGroup->getGroup(), group->getGroup());
    EXPECT_EQ(emptyGroup->getGroup()->countEvents(), 0);
    EXPECT_EQ(std::string(emptyGroup->getName().text8()), "Drums");
    int64_t colour = 0;
    EXPECT_TRUE(empty->getIntAttribute(MEvent::kIdColorIndex, colour));
    EXPECT_EQ(colour, 4);
    EXPECT_EQ(static_cast<MVirtualGroupEvent*>(sharing.get())->getGroup(), group->getGroup());
}

std::vector<uint8_t> archivedGroup(const MVirtualGroupEvent* group)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        // The inner block ends the writer before the stream's bytes are taken, so whatever it does
        // as it is destroyed is already done.
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(writer.writeObject(group));
    }
    const uint8_t* data = stream->getData();
    // The bytes are copied out because the stream goes away with this function.
    return std::vector<uint8_t>(data, data + stream->getSize());
}

IPtr<MVirtualGroupEvent> readGroup(std::vector<uint8_t> bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    CmObjectArchive reader(*stream, false);
    CmObject* object = reader.readObject("MVirtualGroupEvent");
    // The type is checked before the cast below. An object of another type is released here,
    // because readObject passes its reference to the caller; a null object falls through and
    // becomes an empty handle.
    if (object && !object->isTypeOf("MVirtualGroupEvent")) {
        object->release();
        return {};
    }
    return IPtr<MVirtualGroupEvent>::adopt(static_cast<MVirtualGroupEvent*>(object));
}

TEST(MVirtualGroup, ReadingAGroupFlagsEveryMemberReadAndRefusesATruncatedOne)
{
    auto group = newGroup("Take");
    IPtr<MMidiNote> first = IPtr<MMidiNote>::adopt(new MMidiNote(0.5, 1.0, 60));
    IPtr<MMidiNote> second = IPtr<MMidiNote>::adopt(new MMidiNote(1.5, 1.0, 64));
    ASSERT_TRUE(group->getGroup()->addMember(first.get()));
    ASSERT_TRUE(group->getGroup()->addMember(second.get()));
    const std::vector<uint8_t> bytes = archivedGroup(group.get());

    IPtr<MVirtualGroupEvent> back = readGroup(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->getName().text8()), "Take");
    ASSERT_EQ(back->getGroup()->countEvents(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        MEvent* member = back->getGroup()->eventAt(i);
        EXPECT_TRUE(member->hasFlag(MEvent::kGrouped));
        EXPECT_DOUBLE_EQ(member->getStart(), i == 0 ? 0.5 : 1.5);
    }
    // The cuts fall at a third, at half and four bytes before the end. Either no group at all or
    // one without members is accepted; a group holding only some of its members is not.
    for (size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 4}) {
        IPtr<MVirtualGroupEvent> truncated = readGroup(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_FALSE(truncated && truncated->getGroup()->countEvents() > 0) << cut;
    }
}

// The stored set refers to the live members: reading it back must not let go of them first.
TEST(MVirtualGroup, RestoringFromItsOwnStoredSetKeepsTheMembers)
{
    IPtr<MVirtualGroup> group = IPtr<MVirtualGroup>::adopt(new MVirtualGroup());
    MEvent* first = nullptr;
    {
        IPtr<MMidiNote> a = IPtr<MMidiNote>::adopt(new MMidiNote(0.5, 1.0, 60));
        IPtr<MMidiNote> b = IPtr<MMidiNote>::adopt(new MMidiNote(1.5, 1.0, 64));
        ASSERT_TRUE(group->addMember(a.get()));
        ASSERT_TRUE(group->addMember(b.get()));
        // The handles a and b end with this block, so from here on the group holds the only
        // references to the notes and this plain pointer relies on them.
        first = a.get();
    }
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(group->store(*stored));
    ASSERT_TRUE(group->restore(*stored));
    ASSERT_EQ(group->countEvents(), 2);
    EXPECT_EQ(group->eventAt(0), first);
    // One reference is the group's own. The attribute set is still alive here, so the count also
    // shows that it holds none: a restore that emptied the group first would destroy the notes the
    // set points at.
    EXPECT_EQ(first->getRefCount(), 1);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(group->eventAt(i)->hasFlag(MEvent::kGrouped));
        EXPECT_DOUBLE_EQ(group->eventAt(i)->getStart(), i == 0 ? 0.5 : 1.5);
    }
}

// Each group of a ring of groups is read with the next group's event as its member: the group
// that closes the ring would select itself without end, and is refused.
TEST(MVirtualGroup, ReadingAGroupThatReachesItsOwnEventThroughOtherGroupsIsRefused)
{
    for (int32_t length : {2, 3, 5}) {
        SCOPED_TRACE(length);
        std::vector<IPtr<MVirtualGroupEvent>> ring;
        for (int32_t i = 0; i < length; ++i)
            ring.push_back(newGroup("Ring"));
        for (int32_t i = 0; i < length; ++i) {
            MVirtualGroup* group = ring[size_t(i)]->getGroup();
            IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
            // Storing the empty group gives a set in the form restore expects; its member entry is
            // then filled with the next event of the ring.
            ASSERT_TRUE(group->store(*stored));
            stored->addObject("Members", ring[size_t((i + 1) % length)].get(), false);
            // With length 3, group 0 takes event 1 and group 1 takes event 2. Group 2 would take
            // event 0, from which groups 0 and 1 lead back to event 2, so this last restore fails
            // and leaves the group empty.
            const bool closesRing = i == length - 1;
            EXPECT_EQ(group->restore(*stored), !closesRing) << i;
            EXPECT_EQ(group->countEvents(), closesRing ? 0 : 1) << i;
        }
        // Event 0 was offered only to the group that refused it, so a failed restore must not
        // leave it flagged.
        EXPECT_FALSE(ring[0]->hasFlag(MEvent::kGrouped));
        for (const IPtr<MVirtualGroupEvent>& event : ring)
            event->setSelected(true);
        for (const IPtr<MVirtualGroupEvent>& event : ring)
            EXPECT_TRUE(event->isSelected());
    }
}

} // namespace
} // namespace vorn
