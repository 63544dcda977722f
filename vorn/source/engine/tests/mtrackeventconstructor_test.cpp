// Tests of the registry of track-event constructors: the first accepting constructor makes the
// track.
#include "engine/mtrackeventconstructor.h"

#include "engine/mroot.h"
#include "engine/mtrackevent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// Accepts sources of one class and makes a track named after itself.
class NamedConstructor : public MTrackEventConstructor
{
public:
    NamedConstructor(const char* accepted, const char* name, std::vector<std::string>* made)
        : accepted_(accepted), name_(name), made_(made)
    {
    }
    MTrackEvent* create(FUnknown*, MRoot*) override
    {
        made_->push_back(name_);
        return new MTrackEvent;
    }
    bool canCreate(FUnknown* source, MRoot*) override
    {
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
        for (MTrackEventConstructor* constructor : registered)
            unregisterTrackEventConstructor(constructor);
    }
    void add(const char* accepted, const char* name)
    {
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
    add("MEvent", "late events");
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    IPtr<MTrackEvent> forTrack = IPtr<MTrackEvent>::adopt(createTrackEventFor(track.get(), root.get()));
    IPtr<MTrackEvent> forRoot = IPtr<MTrackEvent>::adopt(createTrackEventFor(project.get(), root.get()));
    EXPECT_TRUE(forTrack);
    EXPECT_TRUE(forRoot);
    EXPECT_EQ(made, (std::vector<std::string>{"tracks", "events"}));
    EXPECT_TRUE(canCreateTrackEventFor(project.get(), root.get()));
}

TEST_F(ConstructorTest, ASourceNoConstructorAcceptsGetsNoTrack)
{
    add("MTrackEvent", "tracks");
    IPtr<MRoot> project = IPtr<MRoot>::adopt(new MRoot);
    EXPECT_EQ(createTrackEventFor(project.get(), root.get()), nullptr);
    EXPECT_FALSE(canCreateTrackEventFor(project.get(), root.get()));
    EXPECT_FALSE(canCreateTrackEventFor(nullptr, root.get()));
    EXPECT_TRUE(made.empty());
}

TEST_F(ConstructorTest, TheRegistryOwnsItsConstructorsAndIgnoresNull)
{
    int32_t before = countTrackEventConstructors();
    registerTrackEventConstructor(nullptr);
    EXPECT_EQ(countTrackEventConstructors(), before);
    add("MEvent", "events");
    EXPECT_EQ(countTrackEventConstructors(), before + 1);
    EXPECT_TRUE(unregisterTrackEventConstructor(registered.back()));
    EXPECT_FALSE(unregisterTrackEventConstructor(registered.back()));
    registered.clear();
    EXPECT_EQ(countTrackEventConstructors(), before);
}

} // namespace
} // namespace vorn
