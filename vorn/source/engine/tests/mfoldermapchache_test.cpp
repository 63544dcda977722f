// Tests of the mapping of events onto another folder: found tracks, created folders and track
// copies, the cache shared by one operation, refusals, and the created tracks through the
// history.
#include "engine/mfoldermapchache.h"

#include "collect/cmarray.h"
#include "engine/mcommandpreparer.h"
#include "engine/mdatanode.h"
#include "engine/mfolderdatatrack.h"
#include "engine/mfoldertrack.h"
#include "engine/mmacrocommand.h"
#include "engine/mroot.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testevents.h"
#include "graphed/gactionprocessor.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A track whose copies always fail.
class UncopyableTrack : public MMidiTrackEvent
{
public:
    VORN_DECLARE_TYPE(UncopyableTrack, MMidiTrackEvent)

    UncopyableTrack() : MMidiTrackEvent(ConstString("U")) {}
    MEvent* copy(int32_t) const override { return nullptr; }

protected:
    ~UncopyableTrack() override = default;
};

// Folder "A" holds track "A0" and sub-folder "Sub" with tracks "S0", "S1" and "S2" (the mapped
// track); folder "B" holds track "B0" only.
class FolderMapTest : public ::testing::Test
{
protected:
    FolderMapTest()
    {
        a = addFolder(root->getListNode(), "A");
        addTrack(a, "A0");
        sub = addFolder(a->getListNode(), "Sub");
        addTrack(sub, "S0");
        addTrack(sub, "S1");
        source = addTrack(sub, "S2");
        source->getListNode()->addEvent(new MMidiPartEvent(1.0, 2.0));
        b = addFolder(root->getListNode(), "B");
        addTrack(b, "B0");
        MContext rootContext(root.get());
        MContext folderContext(rootContext, b);
        data = IPtr<MFolderDataTrack>::adopt(new MFolderDataTrack(folderContext));
        cache->setOwnership(CmContainer::kHoldsPlain);
    }

    MFolderTrack* addFolder(MListNode* node, const char* name)
    {
        auto* folder = new MFolderTrack(root.get(), ConstString(name));
        node->addEvent(folder);
        return folder;
    }
    static MTrackEvent* addTrack(MEvent* folder, const char* name)
    {
        auto* track = new MMidiTrackEvent(ConstString(name));
        folder->getListNode()->addEvent(track);
        return track;
    }
    static std::vector<std::string> namesIn(const MEvent* folder)
    {
        std::vector<std::string> names;
        const MListNode* node = folder->getListNode();
        for (int32_t i = 0; i < node->countEvents(); ++i)
            names.push_back(node->eventAt(i)->getName().text8());
        return names;
    }
    int32_t countCommands() { return preparer.isEmpty() ? 0 : preparer.getMacroCommand()->countCommands(); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    MFolderTrack* a;
    MFolderTrack* sub;
    MFolderTrack* b;
    MTrackEvent* source;
    IPtr<MFolderDataTrack> data;
    MCommandPreparer preparer{root.get()};
    IPtr<CmArray> cache = IPtr<CmArray>::adopt(new CmArray);
};

TEST_F(FolderMapTest, AMissingSubFolderAndTrackAreCreatedOnceForTheWholeOperation)
{
    MContext first;
    ASSERT_TRUE(mapIntoFolder(*data, a, source, preparer, *cache, first));
    MEvent* target = first.getContainer();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->isA("MMidiTrackEvent"));
    EXPECT_EQ(std::string(target->getName().text8()), "S2");
    EXPECT_EQ(target->getListNode()->countEvents(), 0);
    EXPECT_EQ(countCommands(), 2);
    EXPECT_EQ(cache->count(), 2);
    EXPECT_EQ(cache->getOwnership(), CmContainer::kTakesOver);

    // A second event of the same operation on the same track.
    MContext again;
    ASSERT_TRUE(mapIntoFolder(*data, a, source, preparer, *cache, again));
    EXPECT_EQ(again.getContainer(), target);
    EXPECT_EQ(countCommands(), 2);
    EXPECT_EQ(cache->count(), 2);

    // The created tracks stand in the tree only once the preparer commits them.
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"B0"}));
    ASSERT_TRUE(preparer.commit(u"Move"));
    ASSERT_EQ(namesIn(b), (std::vector<std::string>{"B0", "Sub"}));
    MEvent* createdFolder = b->getListNode()->eventAt(1);
    EXPECT_TRUE(createdFolder->isA("MFolderTrack"));
    EXPECT_EQ(namesIn(createdFolder), (std::vector<std::string>{"S2"}));
    EXPECT_EQ(createdFolder->getListNode()->eventAt(0), target);

    GActionProcessor* history = root->getActionProcessor();
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"B0"}));
    ASSERT_TRUE(history->redo());
    EXPECT_EQ(namesIn(b), (std::vector<std::string>{"B0", "Sub"}));
    EXPECT_EQ(namesIn(b->getListNode()->eventAt(1)), (std::vector<std::string>{"S2"}));
}

TEST_F(FolderMapTest, FittingTracksAtTheSameIndicesAreUsedAndNothingIsCreated)
{
    MFolderTrack* inner = addFolder(b->getListNode(), "Inner");
    addTrack(inner, "I0");
    addTrack(inner, "I1");
    MTrackEvent* fitting = addTrack(inner, "I2");
    MContext result;
    ASSERT_TRUE(mapIntoFolder(*data, a, source, preparer, *cache, result));
    EXPECT_EQ(result.getContainer(), fitting);
    EXPECT_TRUE(preparer.isEmpty());
    EXPECT_EQ(cache->count(), 0);
    // Positions map through the context of the found track inside the destination folder.
    EXPECT_DOUBLE_EQ(result.localToAbsolute(1.0), 1.0);
}

TEST_F(FolderMapTest, ATrackOfAnotherClassAtTheIndexGetsANewTrackBesideIt)
{
    MFolderTrack* inner = addFolder(b->getListNode(), "Inner");
    addTrack(inner, "I0");
    addTrack(inner, "I1");
    addFolder(inner->getListNode(), "NotAMidiTrack");
    MContext result;
    ASSERT_TRUE(mapIntoFolder(*data, a, source, preparer, *cache, result));
    ASSERT_NE(result.getContainer(), nullptr);
    EXPECT_TRUE(result.getContainer()->isA("MMidiTrackEvent"));
    EXPECT_EQ(countCommands(), 1);
    ASSERT_TRUE(preparer.commit(u"Copy"));
    EXPECT_EQ(namesIn(inner), (std::vector<std::string>{"I0", "I1", "S2", "NotAMidiTrack"}));
}

TEST_F(FolderMapTest, AnUnnamedSourceFolderGivesAFolderNamedFolder)
{
    sub->setName(ConstString(""));
    MContext result;
    ASSERT_TRUE(mapIntoFolder(*data, a, source, preparer, *cache, result));
    ASSERT_TRUE(preparer.commit(u"Copy"));
    ASSERT_EQ(b->getListNode()->countEvents(), 2);
    EXPECT_EQ(std::string(b->getListNode()->eventAt(1)->getName().text8()), "Folder");
}

TEST_F(FolderMapTest, RefusalsAnswerFalseAndCreateNothing)
{
    MContext result;
    // The source folder is not a folder track.
    EXPECT_FALSE(mapIntoFolder(*data, source, source, preparer, *cache, result));
    // The event is not inside the source folder.
    auto* outside = new MMidiTrackEvent(ConstString("Outside"));
    root->getListNode()->addEvent(outside);
    EXPECT_FALSE(mapIntoFolder(*data, a, outside, preparer, *cache, result));
    // A track in no node at all.
    IPtr<MEvent> orphan = IPtr<MEvent>::adopt(new MMidiTrackEvent(ConstString("Orphan")));
    EXPECT_FALSE(mapIntoFolder(*data, a, orphan.get(), preparer, *cache, result));
    EXPECT_FALSE(mapIntoFolder(*data, nullptr, source, preparer, *cache, result));
    EXPECT_TRUE(preparer.isEmpty());
    EXPECT_EQ(cache->count(), 0);
    EXPECT_EQ(result.getContainer(), nullptr);
}

TEST_F(FolderMapTest, AnUncopyableSourceTrackIsRefusedAfterTheFoldersWereAdded)
{
    auto* uncopyable = new UncopyableTrack;
    sub->getListNode()->addEvent(uncopyable);
    MContext result;
    EXPECT_FALSE(mapIntoFolder(*data, a, uncopyable, preparer, *cache, result));
    // The folder made for the inner level stays in the preparer.
    EXPECT_EQ(countCommands(), 1);
}

} // namespace
} // namespace vorn
