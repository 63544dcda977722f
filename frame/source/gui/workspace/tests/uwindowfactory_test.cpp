// Tests of window states and window factories: the attribute and older binary forms, frames,
// the factory register, and recording and re-creating windows through their factories.
#include "gui/workspace/uwindowfactory.h"

#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/graphics/urect.h"
#include "gui/workspace/uwindowmanager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks how a window's state is recorded, stored and brought back through the factory registered
// under the state's ID. The plain tests feed UWindowState attribute sets or binary streams and
// read back its ID, set and frame. The fixture tests capture a PlacedWindow and let PlacedFactory
// make a new one, with the window's corner showing whether the recorded set was applied. Factories
// enter the shared UWindowManager when they are made, so each test or the fixture's TearDown has
// to take them out again.
IPtr<FAttributes> newAttributes() { return IPtr<FAttributes>::adopt(new FAttributes); }

// A window that stores and restores its frame's corner, as the real windows do.
class PlacedWindow : public desktoptest::TestWindow
{
public:
    // The corner starts at the frame's top left, so a window made at (100, 50) stores that
    // position without being moved.
    explicit PlacedWindow(const URect& frame) : TestWindow(frame, 0), corner(frame.left, frame.top) {}
    bool store(FAttributes& attributes) const override
    {
        // Counted in a const method, hence the mutable field; a test uses it to see that each
        // capture asks the window again.
        ++stores;
        return attributes.storeObject("Position", corner);
    }
    bool restore(const FAttributes& attributes) override
    {
        // Noted at the moment of the restore, because the collection may have ended by the time
        // the test can look.
        restoredWhileCollecting = isCollectingUpdates();
        return attributes.restoreObject("Position", corner);
    }
    // A copy of the position kept beside the real frame; restore changes only this value and does
    // not move the window.
    UPoint corner;
    mutable int32_t stores = 0;
    bool restoredWhileCollecting = false;
};

// A factory of placed windows under an ID of its own; takes itself out of the register again.
class PlacedFactory : public UWindowFactory
{
public:
    // The base constructor registers the factory. The ID is copied into a string, so getFactoryID
    // stays valid for the factory's lifetime.
    explicit PlacedFactory(const char* id, bool belongs = true) : id_(id), belongs_(belongs) {}
    const char* getFactoryID() const override { return id_.c_str(); }
    // Null is refused before the type is asked.
    bool ownsWindow(UWindow* window) const override { return window && window->isTypeOf("UWindow"); }
    bool belongsToContext(UWindow*, CmObject*) const override { return belongs_; }
    // Makes a new window on each call, always at (0, 0), so any other corner seen later must come
    // from a restored set. The caller gets a plain pointer; the reference stays in windows.
    UWindow* createWindow(CmObject*) override
    {
        ++created;
        windows.push_back(IPtr<PlacedWindow>::adopt(new PlacedWindow(URect(0, 0, 100, 80))));
        return windows.back().get();
    }
    // Closes the windows it made; the factory keeps them alive until then.
    void closeWindows()
    {
        // All are closed while still referenced; only then does clear let them go.
        for (IPtr<PlacedWindow>& window : windows)
            window->close();
        windows.clear();
    }
    int32_t created = 0;
    std::vector<IPtr<PlacedWindow>> windows;

private:
    std::string id_;
    bool belongs_;
};

// Makes a factory, which registers itself, and keeps only the register's reference.
PlacedFactory* registerFactory(const char* id)
{
    // The returned pointer is valid only until removeFactory drops the register's reference.
    auto* factory = new PlacedFactory(id);
    factory->release();
    return factory;
}

TEST(UWindowState, AttributeFormKeepsTheFactoryIdAndACopyOfTheSet)
{
    IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
    // The ID alone is enough to store a state; the State entry appears only once there is a set.
    state->setFactoryID("PPoolWindow");
    IPtr<FAttributes> stored = newAttributes();
    ASSERT_TRUE(state->store(*stored));
    EXPECT_FALSE(stored->getAttributes("State")) << "no set, no State";

    IPtr<FAttributes> recorded = newAttributes();
    recorded->setInt("Opacity", 70);
    ASSERT_TRUE(state->restore(*stored));
    IPtr<FAttributes> withSet = newAttributes();
    withSet->setString("Factory ID", ConstString("Notepad"), true);
    withSet->setObject("State", recorded->clone(), true);
    // Restoring over a state that already has an ID replaces it: PPoolWindow gives way to Notepad.
    ASSERT_TRUE(state->restore(*withSet));
    EXPECT_EQ(std::string(state->getFactoryID().text8()), "Notepad");
    ASSERT_TRUE(state->getState());
    EXPECT_EQ(state->getState()->getIntValue("Opacity"), 70);

    IPtr<FAttributes> again = newAttributes();
    ASSERT_TRUE(state->store(*again));
    FAttributes* copy = again->getAttributes("State");
    ASSERT_TRUE(copy);
    // Different objects with the same value: changing the stored set later must not reach the
    // state.
    EXPECT_NE(copy, state->getState()) << "the stored value is a copy";
    EXPECT_EQ(copy->getIntValue("Opacity"), 70);

    // clone returns a new reference, which adopt takes over without adding another.
    IPtr<UWindowState> clone = IPtr<UWindowState>::adopt(static_cast<UWindowState*>(state->clone()));
    EXPECT_EQ(std::string(clone->getFactoryID().text8()), "Notepad");
    ASSERT_TRUE(clone->getState());
    EXPECT_NE(clone->getState(), state->getState());
    EXPECT_EQ(clone->getState()->getIntValue("Opacity"), 70);
}

TEST(UWindowState, FrameRunsFromThePositionByTheSize)
{
    // A position alone gives a 10 by 10 frame, (100, 50) to (110, 60). With the size 300 by 200 it
    // runs to (400, 250). A minimized window has no frame even with both values present, and a
    // size without a position gives none either.
    const struct
    {
        bool position;
        bool size;
        bool minimized;
        bool expected;
        URect frame;
    } cases[] = {
        {true, false, false, true, URect(100, 50, 110, 60)},
        {true, true, false, true, URect(100, 50, 400, 250)},
        {true, true, true, false, URect()},
        {false, true, false, false, URect()},
    };
    for (const auto& row : cases) {
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        state->setFactoryID("PMarkerWindow");
        IPtr<FAttributes> recorded = newAttributes();
        if (row.position)
            recorded->storeObject("Position", UPoint(100, 50));
        if (row.size)
            recorded->storeObject("Size", UPoint(300, 200));
        if (row.minimized)
            recorded->setInt("Minimized", 1);
        IPtr<FAttributes> stored = newAttributes();
        stored->setString("Factory ID", ConstString("PMarkerWindow"), true);
        stored->setObject("State", recorded->clone(), true);
        ASSERT_TRUE(state->restore(*stored));
        URect frame;
        String name;
        EXPECT_EQ(state->getFrame(frame, name), row.expected) << row.position << row.size << row.minimized;
        if (row.expected) {
            EXPECT_EQ(frame.left, row.frame.left);
            EXPECT_EQ(frame.top, row.frame.top);
            EXPECT_EQ(frame.right, row.frame.right);
            EXPECT_EQ(frame.bottom, row.frame.bottom);
        }
        // The name does not follow the return value: the row without a position gets no frame but
        // still the factory ID, while a minimized window leaves the name empty.
        EXPECT_EQ(std::string(name.text8()), row.minimized ? "" : "PMarkerWindow");
    }
    // A state that never received a set has no frame to give.
    IPtr<UWindowState> empty = IPtr<UWindowState>::adopt(new UWindowState);
    URect frame;
    String name;
    EXPECT_FALSE(empty->getFrame(frame, name));
}

TEST(UWindowState, AFrameOutOfRangeIsCutToFrameCoordinates)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kLimit = UWindow::kMaxStoredCoordinate;
    // Position and size are cut separately, before they are added. A left of kMax becomes kLimit,
    // and the width 10 then gives kLimit + 10; a width of kMax becomes kLimit, so the right edge
    // is 100 + kLimit. Adding first would overflow int32_t. A negative size counts as zero, so the
    // last frame is the empty one at (-5, 7).
    const struct
    {
        UPoint position;
        UPoint size;
        URect frame;
    } cases[] = {
        {UPoint(kMax, 0), UPoint(10, 10), URect(kLimit, 0, kLimit + 10, 10)},
        {UPoint(100, kMin), UPoint(kMax, 20), URect(100, -kLimit, 100 + kLimit, 20 - kLimit)},
        {UPoint(-5, 7), UPoint(-30, kMin), URect(-5, 7, -5, 7)},
    };
    for (const auto& row : cases) {
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        IPtr<FAttributes> recorded = newAttributes();
        recorded->storeObject("Position", row.position);
        recorded->storeObject("Size", row.size);
        IPtr<FAttributes> stored = newAttributes();
        // No factory ID is stored here; the frame is worked out without one.
        stored->setObject("State", recorded->clone(), true);
        ASSERT_TRUE(state->restore(*stored));
        URect frame;
        String name;
        ASSERT_TRUE(state->getFrame(frame, name));
        EXPECT_EQ(frame.left, row.frame.left) << row.position.x;
        EXPECT_EQ(frame.top, row.frame.top) << row.position.y;
        EXPECT_EQ(frame.right, row.frame.right) << row.size.x;
        EXPECT_EQ(frame.bottom, row.frame.bottom) << row.size.y;
    }
}

// The older binary form with the count given and the bytes that follow it.
IPtr<FMemoryStream> binaryForm(uint32_t count, uint32_t bytes)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    writer.getStreamer().writeString8("TransportWindow");
    // The count is written as given and need not match the bytes that follow, which is how a
    // truncated stream is made.
    writer.getStreamer().writeInt32u(count);
    std::vector<char> data(bytes, 'x');
    if (bytes)
        stream->writeRaw(data.data(), bytes);
    // Writing left the position at the end; the reader has to begin at the ID.
    stream->rewind();
    return stream;
}

TEST(UWindowState, OlderBinaryFormIsReadWithinItsLimit)
{
    // Exactly the limit is accepted and one byte more is refused although its bytes are present. A
    // count of 100 with 99 bytes behind it is refused as too short, and zero bytes is a valid
    // form.
    const struct
    {
        uint32_t count;
        uint32_t bytes;
        bool readable;
    } cases[] = {
        {UWindowState::kMaxRawBytes, UWindowState::kMaxRawBytes, true},
        {UWindowState::kMaxRawBytes + 1, UWindowState::kMaxRawBytes + 1, false},
        {100, 99, false},
        {0, 0, true},
    };
    for (const auto& row : cases) {
        IPtr<FMemoryStream> stream = binaryForm(row.count, row.bytes);
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        EXPECT_EQ(state->readBinary(reader), row.readable) << row.count;
        // After a refusal the state's contents are not checked, so nothing here promises what they
        // are.
        if (!row.readable)
            continue;
        EXPECT_EQ(std::string(state->getFactoryID().text8()), "TransportWindow");
        EXPECT_FALSE(state->getState()) << "the older form has no set";
        // Even a count of 0 leaves a raw byte object, with size 0, and not null.
        ASSERT_TRUE(state->getRawBytes());
        EXPECT_EQ(state->getRawBytes()->getSize(), int64_t(row.count));
        IPtr<UWindowState> clone = IPtr<UWindowState>::adopt(static_cast<UWindowState*>(state->clone()));
        EXPECT_FALSE(clone->getRawBytes()) << "the bytes are never carried on";
        EXPECT_FALSE(clone->getState());
    }
}

TEST(UWindowManager, FactoriesRegisterThemselvesAndTheFirstOfAnIdIsFound)
{
    UWindowManager& manager = UWindowManager::instance();
    const int32_t before = manager.countFactories();
    PlacedFactory* first = registerFactory("TestDuplicate");
    PlacedFactory* second = registerFactory("TestDuplicate");
    EXPECT_EQ(manager.countFactories(), before + 2);
    // Both stay registered, and the search runs in order of registration.
    EXPECT_EQ(manager.findFactory("TestDuplicate"), first);
    EXPECT_EQ(manager.findFactory("testduplicate"), nullptr) << "IDs compare case-sensitively";
    EXPECT_EQ(manager.findFactory(nullptr), nullptr);
    ASSERT_TRUE(manager.removeFactory(first));
    // Removing the first uncovers the second, so the order of registration also decides which one
    // takes over.
    EXPECT_EQ(manager.findFactory("TestDuplicate"), second);
    ASSERT_TRUE(manager.removeFactory(second));
    EXPECT_FALSE(manager.removeFactory(second));
    EXPECT_EQ(manager.countFactories(), before);
}

class WindowFactoryTest : public desktoptest::DesktopTest
{
protected:
    // Windows are closed while the factory still exists, since removeFactory drops its last
    // reference and its list of windows goes with it. Both steps come before the base class takes
    // down the desktop.
    void TearDown() override
    {
        for (PlacedFactory* factory : factories) {
            factory->closeWindows();
            UWindowManager::instance().removeFactory(factory);
        }
        DesktopTest::TearDown();
    }
    // Registers a factory and notes it for TearDown, so a test may stop early without leaving it
    // in the shared register.
    PlacedFactory* makeFactory(const char* id)
    {
        factories.push_back(registerFactory(id));
        return factories.back();
    }
    // Plain pointers: the register owns the factories.
    std::vector<PlacedFactory*> factories;
};

TEST_F(WindowFactoryTest, CapturedWindowIsRecreatedInPlaceThroughItsFactory)
{
    PlacedFactory* factory = makeFactory("TestPlacedWindow");
    auto* original = new PlacedWindow(URect(100, 50, 200, 130));
    IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
    // The state is told its ID separately; captureFrom takes the factory as an argument and does
    // not set the ID from it.
    state->setFactoryID(factory->getFactoryID());
    ASSERT_TRUE(state->captureFrom(*factory, original, nullptr));
    ASSERT_TRUE(state->captureFrom(*factory, original, nullptr)) << "a second capture empties the set first";
    EXPECT_EQ(original->stores, 2);
    // The original is let go before the restore, so the window that comes back is one the factory
    // made.
    original->release();

    UWindow* window = state->restoreWindow(nullptr);
    ASSERT_TRUE(window);
    EXPECT_EQ(factory->created, 1);
    // The cast holds because the ID leads to PlacedFactory, which makes no other kind of window.
    auto* placed = static_cast<PlacedWindow*>(window);
    // The factory builds at (0, 0); (100, 50) can only come from the recorded set.
    EXPECT_EQ(placed->corner.x, 100);
    EXPECT_EQ(placed->corner.y, 50);
    EXPECT_TRUE(placed->restoredWhileCollecting);
    EXPECT_FALSE(window->isCollectingUpdates()) << "the collection it began has ended";
    EXPECT_NE(window->getState() & UWindow::kStoredStateApplied, 0u);
    EXPECT_TRUE(window->isOpen()) << "shown";
}

TEST_F(WindowFactoryTest, AnOuterCollectionIsLeftToItsCaller)
{
    PlacedFactory* factory = makeFactory("TestPlacedWindow");
    IPtr<FAttributes> recorded = newAttributes();
    recorded->storeObject("Position", UPoint(30, 40));
    auto* window = new PlacedWindow(URect(0, 0, 100, 80));
    // The caller's collection is already running when the state is applied, so applyState must
    // neither end it nor leave a second one behind.
    window->collectUpdates(true);
    ASSERT_TRUE(factory->applyState(window, *recorded, nullptr));
    EXPECT_TRUE(window->isCollectingUpdates());
    EXPECT_EQ(window->corner.x, 30);
    // The test began this collection, so it also ends it, before the window is closed.
    window->collectUpdates(false);
    closeAndRelease({window});
}

TEST_F(WindowFactoryTest, AStateOfAMissingFactoryIsNotApplied)
{
    PlacedFactory* factory = makeFactory("TestPlacedWindow");
    auto* window = new PlacedWindow(URect(10, 20, 110, 100));
    IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
    state->setFactoryID("TestRemovedWindow");
    EXPECT_FALSE(state->applyTo(window)) << "no set yet";
    // Capturing succeeds with the factory passed in although the state's ID names none that is
    // registered. Applying and restoring look the factory up by that ID and fail.
    ASSERT_TRUE(state->captureFrom(*factory, window, nullptr));
    EXPECT_FALSE(state->applyTo(window));
    EXPECT_EQ(state->restoreWindow(nullptr), nullptr);
    EXPECT_EQ(factory->created, 0);

    // The set captured above is kept; only the ID changes, and now the lookup succeeds.
    state->setFactoryID("TestPlacedWindow");
    // Cleared so that the 10 read afterwards must have come from the recorded set and not from the
    // window's own start.
    window->corner = UPoint(0, 0);
    EXPECT_TRUE(state->applyTo(window));
    EXPECT_EQ(window->corner.x, 10);
    closeAndRelease({window});
}

} // namespace
} // namespace vorn
