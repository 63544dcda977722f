// Tests of the registry of track-event constructors: the first accepting constructor makes the
// track.
#include "engine/mtrackeventconstructor.h"

#include "engine/mfolderdatatrack.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "engine/mtracklist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Accepts sources of one class and makes a track named after itself.
class NamedConstructor : public MTrackEventConstructor
{
public:
    // The pointers are kept as given, not copied: both strings and the log have to outlive the
    // constructor. The tests pass string literals and the fixture's own vector.
    NamedConstructor(const char* accepted, const char* name, std::vector<std::string>* made)
        : accepted_(accepted), name_(name), made_(made)
    {
    }
    MTrackEvent* create(FUnknown*, MRoot*) override
    {
        // All the tracks made here are alike, so the name is logged as the only sign of which
        // constructor ran.
        made_->push_back(name_);
        return new MTrackEvent;
    }
    bool canCreate(FUnknown* source, MRoot*) override
    {
        // The null check comes before isTypeOf, so a null source, or one that yields no object, is
        // refused.
        CmObject* object = toCmObject(source);
        return object && object->isTypeOf(accepted_);
    }

private:
    const char* accepted_;
    const char* name_;
    std::vector<std::string>* made_;
};

struct ConstructorTest : ::testing::Test
{
    void TearDown() override
    {
        // The registry outlives a single test, so whatever a test added is taken out again here;
        // otherwise its constructors would still accept sources in later tests.
        for (MTrackEventConstructor* constructor : registered)
            unregisterTrackEventConstructor(constructor);
    }
    void add(const char* accepted, const char* name)
    {
        // The order of the calls is the order of registration, which decides who wins. Each
        // constructor is also remembered in registered for TearDown.
        registered.push_back(new NamedConstructor(accepted, name, &made));
        registerTrackEventConstructor(registered.back());
    }
    std::vector<MTrackEventConstructor*> registered;
    std::vector<std::string> made;
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
};

TEST_F(ConstructorTest, TheFirstConstructorThatAcceptsTheSourceMakesTheTrack)
{
    add("MTrackEvent", "tracks");
    add("MEvent", "events");
    // The project is no MTrackEvent, so "tracks" passes on it. Both MEvent constructors accept it,
    // and the earlier one is used: the log ends as "tracks", "events" and "late events" never
    // appears.
    add("MEvent", "late events");
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MTrackEvent> forTrack = IPtr<MTrackEvent>::adopt(createTrackEventFor(track.get(), root.get()));
    IPtr<MTrackEvent> forRoot = IPtr<MTrackEvent>::adopt(createTrackEventFor(static_cast<CmObject*>(project.get()), root.get()));
    EXPECT_TRUE(forTrack);
    EXPECT_TRUE(forRoot);
    EXPECT_EQ(made, (std::vector<std::string>{"tracks", "events"}));
    EXPECT_TRUE(canCreateTrackEventFor(static_cast<CmObject*>(project.get()), root.get()));
}

TEST_F(ConstructorTest, ASourceNoConstructorAcceptsGetsNoTrack)
{
    add("MTrackEvent", "tracks");
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    // The only constructor added here refuses an MRoot, so the search ends without a result and
    // create is not called, which the empty log confirms below.
    EXPECT_EQ(createTrackEventFor(static_cast<CmObject*>(project.get()), root.get()), nullptr);
    EXPECT_FALSE(canCreateTrackEventFor(static_cast<CmObject*>(project.get()), root.get()));
    EXPECT_FALSE(canCreateTrackEventFor(nullptr, root.get()));
    EXPECT_TRUE(made.empty());
}

TEST_F(ConstructorTest, TheRegistryOwnsItsConstructorsAndIgnoresNull)
{
    // Counts are compared with this starting value rather than with 0, so the test holds even if
    // other constructors are already registered.
    int32_t before = countTrackEventConstructors();
    registerTrackEventConstructor(nullptr);
    EXPECT_EQ(countTrackEventConstructors(), before);
    add("MEvent", "events");
    EXPECT_EQ(countTrackEventConstructors(), before + 1);
    EXPECT_TRUE(unregisterTrackEventConstructor(registered.back()));
    EXPECT_FALSE(unregisterTrackEventConstructor(registered.back()));
    // The constructor has been unregistered above, so its pointer is dropped here to keep TearDown
    // from handing it over once more.
    registered.clear();
    EXPECT_EQ(countTrackEventConstructors(), before);
}

// The folder kind's constructor takes folder data events only and makes a folder track of the
// project named "Folder", ready to hold tracks.
TEST_F(ConstructorTest, AFolderDataEventGetsANewFolderTrack)
{
    auto* folders = new MFolderTrackConstructor;
    // Listing it in the fixture lets TearDown unregister it, as with those made by add().
    registered.push_back(folders);
    registerTrackEventConstructor(folders);
    IPtr<MFolderDataEvent> data = IPtr<MFolderDataEvent>::adopt(new MFolderDataEvent);
    IPtr<MTrackEvent> other = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    EXPECT_TRUE(canCreateTrackEventFor(static_cast<CmObject*>(data.get()), root.get()));
    EXPECT_FALSE(canCreateTrackEventFor(static_cast<CmObject*>(other.get()), root.get()));
    EXPECT_FALSE(folders->canCreate(nullptr, root.get()));
    // create checks the source itself and does not rely on the caller having asked canCreate
    // first.
    EXPECT_EQ(folders->create(static_cast<CmObject*>(other.get()), root.get()), nullptr);
    // This local hides the fixture's log of the same name; the folder constructor does not write
    // to that log anyway.
    IPtr<MTrackEvent> made = IPtr<MTrackEvent>::adopt(createTrackEventFor(static_cast<CmObject*>(data.get()), root.get()));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isA("MFolderTrack"));
    EXPECT_EQ(made->getName(), FString("Folder"));
    // An ASSERT, because the next check dereferences the list node.
    ASSERT_NE(made->getListNode(), nullptr);
    EXPECT_TRUE(made->getListNode()->isA("MTrackList"));
    EXPECT_NE(made->getTrack(), nullptr);
}

} // namespace
} // namespace vorn
