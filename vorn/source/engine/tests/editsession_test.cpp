// A user's long session of edits: a few hundred edits of different kinds, chosen at random
// (from fixed seeds) among the tracks and events there are at that moment, made through the
// project edit interface, then undone all the way and redone all the way. The stored project
// after every undo and redo must be the one kept when the edit was made, and the model's tree
// must hold together after every step.
#include "base/classfactory.h"
#include "engine/iprojectedit.h"
#include "engine/mattributecommands.h"
#include "engine/mcommandpreparer.h"
#include "engine/meditcontext.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "engine/mvgroupcommands.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testroots.h"
#include "engine/tests/testtransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

FUnknown* unknownOf(CmObject* object) { return object; }

// Every event of the node and below: each event's parent is the node that holds it, and the
// events of a node lie in ascending start. Answers the first fault found, empty when none.
std::string treeFault(const MDataNode* node, const std::string& path)
{
    double previous = -1.0e300;
    for (int32_t i = 0; i < node->countEvents(); ++i) {
        MEvent* event = node->eventAt(i);
        const std::string here = path + "/" + std::to_string(i);
        if (event->getParentNode() != node)
            return here + ": parent is not the node that holds it";
        if (event->getStart() < previous)
            return here + ": starts before the event ahead of it";
        previous = event->getStart();
        if (MListNode* content = event->getListNode()) {
            const std::string inside = treeFault(content, here);
            if (!inside.empty())
                return inside;
        }
    }
    return {};
}

// The project as the program builds one: tracks in seconds and in ticks over a tempo change,
// one inside a folder, each with a few events.
struct SessionBed
{
    SessionBed()
    {
        // As long as a new project, so that no edit grows it (the length grows only).
        project.root->setLength(3600.0);
        MTrackEvent* a = project.addTrack("A");
        MTrackEvent* b = project.addTrack("B", true);
        auto* folder = new MFolderTrack(project.root.get(), ConstString("F"));
        project.root->getListNode()->addEvent(folder);
        auto* c = new test::LeafTrack("C", TTimeDomain::secondsDomain());
        folder->getListNode()->addEvent(c);
        c->setRoot(project.root.get());
        for (double start : {1.0, 3.0, 6.0})
            test::LeafProject::addLeaf(a, start, 1.5);
        for (double tick : {0.0, 960.0, 2880.0})
            test::LeafProject::addLeaf(b, tick, 480.0);
        test::LeafProject::addLeaf(c, 2.0, 4.0);
        FUnknown* made = ClassFactory::instance()->createInstance(IProjectEdit2::iid().data());
        edit = IPtr<IProjectEdit2>::adopt(static_cast<IProjectEdit2*>(made));
    }

    FUnknown* root() const { return unknownOf(project.root.get()); }
    IPtr<MEditContext> contextOf(MTrackEvent* track) const
    {
        return IPtr<MEditContext>::adopt(project.root->createEditContext(track));
    }
    // The context of the track list that holds the track: the root's or a folder's.
    IPtr<MEditContext> listContextOf(MEvent* track) const
    {
        MDataNode* parent = track->getParentNode();
        if (parent == project.root->getListNode())
            return contextOf(nullptr);
        for (MFolderTrack* folder : folders)
            if (folder->getListNode() == parent)
                return contextOf(folder);
        return {};
    }
    // The tracks (folders' tracks too) and the folders, in tree order.
    void refresh()
    {
        tracks.clear();
        folders.clear();
        std::vector<MTrackEvent*> all;
        project.root->collectTracks(all, true);
        for (MTrackEvent* track : all)
            if (track->isTypeOf("MFolderTrack", true))
                folders.push_back(static_cast<MFolderTrack*>(track));
            else if (track->isTypeOf("LeafTrack", true))
                tracks.push_back(track);
    }

    test::LeafProject project;
    IPtr<IProjectEdit2> edit;
    std::vector<MTrackEvent*> tracks;
    std::vector<MFolderTrack*> folders;
};

// One random edit chosen among what exists; answers its name, or an empty name for none made.
std::string randomEdit(SessionBed& bed, std::mt19937& random)
{
    bed.refresh();
    auto pick = [&random](size_t count) { return size_t(std::uniform_int_distribution<size_t>(0, count - 1)(random)); };
    auto halfSeconds = [&random](int32_t most) { return 0.5 * std::uniform_int_distribution<int32_t>(0, most)(random); };
    auto startIn = [&](MTrackEvent* track) {
        const bool ticks = track->getListNode()->getDomain().isMusical();
        return ticks ? 240.0 * std::uniform_int_distribution<int32_t>(0, 40)(random) : halfSeconds(40);
    };
    auto lengthIn = [&](MTrackEvent* track) {
        const bool ticks = track->getListNode()->getDomain().isMusical();
        return ticks ? 240.0 * std::uniform_int_distribution<int32_t>(1, 8)(random) : halfSeconds(8) + 0.5;
    };
    auto eventIn = [&pick](MListNode* node) { return node->eventAt(int32_t(pick(size_t(node->countEvents())))); };
    IProjectEdit2& edit = *bed.edit;
    MTrackEvent* track = bed.tracks.empty() ? nullptr : bed.tracks[pick(bed.tracks.size())];
    MListNode* events = track ? track->getListNode() : nullptr;
    switch (pick(14)) {
    case 0: {
        if (!track)
            return {};
        IPtr<MEvent> leaf = IPtr<MEvent>::adopt(test::makeLeaf(startIn(track), lengthIn(track)));
        return edit.insertEvent(unknownOf(bed.contextOf(track).get()), unknownOf(leaf.get())) == kEditOk ? "insert event" : "";
    }
    case 1:
        if (!events || events->countEvents() == 0)
            return {};
        return edit.removeEvent(unknownOf(bed.contextOf(track).get()), unknownOf(eventIn(events))) == kEditOk
            ? "remove event"
            : "";
    case 2: {
        if (!events || events->countEvents() == 0)
            return {};
        // Between tracks of one time domain: the interface keeps the number of the start, which
        // in the other domain is another place.
        MTrackEvent* to = bed.tracks[pick(bed.tracks.size())];
        if (!to->getListNode()->getDomain().isSameUnit(events->getDomain()))
            return {};
        MEvent* moved = eventIn(events);
        return edit.moveEvent(unknownOf(bed.contextOf(track).get()), unknownOf(bed.contextOf(to).get()), unknownOf(moved)) == kEditOk
            ? "move event to another track"
            : "";
    }
    case 3: {
        if (!track)
            return {};
        IPtr<MEditContext> list = bed.listContextOf(track);
        const int32_t count = track->getParentNode()->countEvents();
        return edit.moveTrack(unknownOf(list.get()), unknownOf(track), int32_t(pick(size_t(count)))) == kEditOk ? "move track" : "";
    }
    case 4: {
        const bool musical = pick(2) == 1;
        IPtr<MTrackEvent> added = IPtr<MTrackEvent>::adopt(
            new test::LeafTrack("N", musical ? bed.project.musical() : TTimeDomain::secondsDomain()));
        added->getListNode()->addEvent(test::makeLeaf(musical ? 480.0 : 1.0, musical ? 480.0 : 1.0));
        MFolderTrack* into = !bed.folders.empty() && pick(2) == 1 ? bed.folders[pick(bed.folders.size())] : nullptr;
        return edit.insertEvent(unknownOf(bed.contextOf(into).get()), unknownOf(added.get())) == kEditOk ? "insert track" : "";
    }
    case 5: {
        if (bed.tracks.size() < 2)
            return {};
        IPtr<MEditContext> list = bed.listContextOf(track);
        return edit.removeEvent(unknownOf(list.get()), unknownOf(track)) == kEditOk ? "remove track" : "";
    }
    case 6: {
        const double position = halfSeconds(20);
        const double length = halfSeconds(6) + 0.5;
        return edit.insertTime(bed.root(), position, length) == kEditOk
            ? "insert time " + std::to_string(length) + " at " + std::to_string(position)
            : "";
    }
    case 7: {
        const double start = halfSeconds(20);
        const double end = start + halfSeconds(6) + 0.5;
        const bool closeGap = pick(2) == 1;
        return edit.deleteTime(bed.root(), start, end, closeGap) == kEditOk
            ? (closeGap ? "delete time " : "delete range ") + std::to_string(start) + " to " + std::to_string(end)
            : "";
    }
    case 8:
    case 9:
    case 10:
    case 11: {
        // Edits a user makes with the mouse on one event, through the command preparer; as
        // many kinds again, so they come as often as the others.
        if (!events || events->countEvents() == 0)
            return {};
        MEvent* event = eventIn(events);
        IPtr<MEditContext> context = bed.contextOf(track);
        MCommandPreparer preparer(bed.project.root.get());
        const double start = event->getStart();
        const double end = start + event->getLength();
        std::string name;
        switch (pick(8)) {
        case 0:
            preparer.moveEventInside(event, *context, startIn(track), 0, -1);
            name = "move event in time";
            break;
        case 1:
            preparer.sizeEnd(event, *context, start + lengthIn(track));
            name = "size end";
            break;
        case 2:
            preparer.sizeStart(event, *context, std::max(0.0, end - lengthIn(track)));
            name = "size start";
            break;
        case 3:
            preparer.moveStart(event, *context, start + (end - start) / 2.0);
            name = "move start";
            break;
        case 4:
            // The other state, as the mute tool gives; undo gives back the state the event had.
            preparer.addCommand(new MMuteCommand(event, events, !event->isMuted()));
            name = "mute";
            break;
        case 5:
            preparer.addCommand(new MPriorityCommand(event, events, int32_t(pick(4))));
            name = "priority";
            break;
        case 6: {
            MTrackEvent* other = bed.tracks[pick(bed.tracks.size())];
            MListNode* otherEvents = other->getListNode();
            if (otherEvents->countEvents() == 0)
                return {};
            MEvent* partner = eventIn(otherEvents);
            if (partner == event)
                return {};
            auto* group = new MVGroupCreateCommand(bed.project.root.get());
            group->addMember(event);
            group->addMember(partner);
            preparer.addCommand(group);
            name = "group";
            break;
        }
        default: {
            const double from = context->getAbsoluteStart(event);
            preparer.splitAt(event, *context, from + (context->getAbsoluteEnd(event) - from) / 2.0);
            name = "split";
        }
        }
        return !preparer.isEmpty() && preparer.commit(u"Edit") ? name : "";
    }
    default: {
        const double start = halfSeconds(16);
        FUnknown* out = nullptr;
        if (edit.createTransferMatrix(bed.root(), start, start + halfSeconds(8) + 0.5, &out) != kEditOk || !out)
            return {};
        // Holds the matrix's reference until the paste is made.
        IPtr<CmObject> matrix = IPtr<CmObject>::adopt(toCmObject(out));
        return edit.applyTransferMatrix(bed.root(), out, halfSeconds(30), 0) == kEditOk ? "copy and paste a range" : "";
    }
    }
}

// The stored project with its object identifiers numbered, so that objects made again by a
// redo compare equal.
std::string stored(const SessionBed& bed) { return test::withNumberedIds(test::storedProject(bed.project.root.get())); }

// The sessions' seeds: a few fixed ones, or the one VORN_EDIT_SESSION_SEED names, so that a long
// sweep of seeds can run outside the suite.
std::vector<uint32_t> sessionSeeds()
{
    if (const char* text = std::getenv("VORN_EDIT_SESSION_SEED"))
        return {uint32_t(std::strtoul(text, nullptr, 10))};
    return {1u, 7u, 42u, 2027u};
}

TEST(EditSession, EveryEditOfALongSessionIsUndoneAndRedoneToTheStoredProjectItLeft)
{
    test::KeptUndoSettings kept;
    setUndoMergeWindow(0);
    setMaximumUndoCount(100000);
    for (uint32_t seed : sessionSeeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SessionBed bed;
        std::mt19937 random(seed);
        GActionProcessor* history = bed.project.root->getActionProcessor();
        std::vector<std::string> states{stored(bed)};
        std::vector<std::string> names{"start"};
        std::set<std::string> kinds;
        while (states.size() < 300) {
            const GAction* last = history->getUndoAction();
            const std::string name = randomEdit(bed, random);
            if (name.empty())
                continue;
            ASSERT_EQ(bed.edit->commit(bed.root(), u"Edit"), kEditOk) << name;
            const std::string fault = treeFault(bed.project.root->getListNode(), "");
            ASSERT_EQ(fault, "") << "after edit " << states.size() << ", " << name;
            // An edit that changes nothing leaves no step in the history.
            if (history->getUndoAction() == last) {
                ASSERT_EQ(stored(bed), states.back()) << "edit " << states.size() << ", " << name << " left no undo step";
                continue;
            }
            states.push_back(stored(bed));
            names.push_back(name);
            kinds.insert(name.substr(0, name.find_first_of("0123456789")));
        }
        EXPECT_EQ(kinds.size(), size_t(18)) << "every kind of edit is made";
        for (size_t step = states.size() - 1; step > 0; --step) {
            ASSERT_TRUE(history->undo()) << "undo of edit " << step << ", " << names[step];
            ASSERT_EQ(treeFault(bed.project.root->getListNode(), ""), "") << "undo of edit " << step << ", " << names[step];
            ASSERT_EQ(stored(bed), states[step - 1]) << "undo of edit " << step << ", " << names[step];
        }
        for (size_t step = 1; step < states.size(); ++step) {
            ASSERT_TRUE(history->redo()) << "redo of edit " << step << ", " << names[step];
            ASSERT_EQ(treeFault(bed.project.root->getListNode(), ""), "") << "redo of edit " << step << ", " << names[step];
            ASSERT_EQ(stored(bed), states[step]) << "redo of edit " << step << ", " << names[step];
        }
    }
}

} // namespace
} // namespace vorn
