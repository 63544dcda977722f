// Tests of window layouts: the attribute form, scaling to a smaller screen, and capturing and
// applying the open windows through their factories.
#include "gui/workspace/uwindowlayout.h"

#include "base/fstreamer.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/tests/streamprobe.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/graphics/urect.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks that a UWindowLayout survives its attribute and binary forms, works out scale factors,
// and captures and applies the windows on a test desktop. A layout holds a list of window states
// plus a stacking order of indexes into it. Capturing asks the registered factories which open
// windows they own, and applying makes windows again through the same factories. KindFactory and
// KindWindow are tied together by a name equal to the factory ID. Factories live in the shared
// UWindowManager, so the fixture has to close their windows and remove them after each test.
IPtr<FAttributes> newAttributes() { return IPtr<FAttributes>::adopt(new FAttributes); }

// A window that records its corner and the name of its factory's kind.
class KindWindow : public desktoptest::TestWindow
{
public:
    // In the initializers the inner kindName is the parameter, which is moved into the member of
    // the same name.
    KindWindow(const URect& frame, std::string kindName, int32_t kind = 0)
        : TestWindow(frame, kind), kindName(std::move(kindName)), corner(frame.left, frame.top)
    {
    }
    bool store(FAttributes& attributes) const override { return attributes.storeObject("Position", corner); }
    bool restore(const FAttributes& attributes) override { return attributes.restoreObject("Position", corner); }
    // Compared with the factory ID to decide who owns the window, so both must be spelled the
    // same.
    std::string kindName;
    UPoint corner;
};

// The factory of one kind of window; whether its windows belong to the context is its choice.
// It keeps the windows it makes alive and reuses an open one of its kind when it is single.
class KindFactory : public UWindowFactory
{
public:
    KindFactory(const char* id, bool belongs, bool single) : id_(id), belongs_(belongs), single_(single) {}
    const char* getFactoryID() const override { return id_.c_str(); }
    // The dynamic_cast gives null for a null pointer and for other window classes, so a plain test
    // window is owned by no KindFactory.
    bool ownsWindow(UWindow* window) const override
    {
        auto* kind = dynamic_cast<KindWindow*>(window);
        return kind && kind->kindName == id_;
    }
    bool belongsToContext(UWindow*, CmObject*) const override { return belongs_; }
    // A single factory that already holds a window returns the last one and leaves created as it
    // was. Otherwise a window is made at (0, 0), opened and counted, so created tells how many
    // windows an apply really had to make.
    UWindow* createWindow(CmObject*) override
    {
        if (single_ && !windows.empty())
            return windows.back().get();
        windows.push_back(IPtr<KindWindow>::adopt(new KindWindow(URect(0, 0, 100, 80), id_)));
        windows.back()->open();
        ++created;
        return windows.back().get();
    }
    // Opens a window as if it had been there before the layout acted: it is kept with the others
    // but not counted in created.
    KindWindow* openWindow(int32_t x, int32_t y)
    {
        windows.push_back(IPtr<KindWindow>::adopt(new KindWindow(URect(x, y, x + 100, y + 80), id_)));
        EXPECT_TRUE(windows.back()->open());
        return windows.back().get();
    }
    // Holds a reference to each window, also after it is closed, so tests can still ask about a
    // closed one.
    std::vector<IPtr<KindWindow>> windows;
    int32_t created = 0;

private:
    std::string id_;
    bool belongs_;
    bool single_;
};

class WindowLayoutTest : public desktoptest::DesktopTest
{
protected:
    // Tests close some windows themselves, so only those still on the desktop are closed here. The
    // references go next and the factory last, because the register's reference is the one that
    // keeps the factory alive.
    void TearDown() override
    {
        for (KindFactory* factory : factories) {
            for (IPtr<KindWindow>& window : factory->windows)
                if (desktop->containsWindow(window.get()))
                    window->close();
            factory->windows.clear();
            UWindowManager::instance().removeFactory(factory);
        }
        DesktopTest::TearDown();
    }
    KindFactory* makeFactory(const char* id, bool belongs, bool single = false)
    {
        auto* factory = new KindFactory(id, belongs, single);
        // The constructor registered the factory; dropping this reference leaves the register as
        // its owner.
        factory->release();
        factories.push_back(factory);
        return factory;
    }
    bool isOpen(UWindow* window) const { return desktop->containsWindow(window); }
    std::vector<KindFactory*> factories;
};

TEST(UWindowLayout, AttributeFormKeepsStatesOrderScreenLockAndId)
{
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    IPtr<FAttributes> windows = newAttributes();
    auto* first = new FAttributes;
    first->setString("Factory ID", ConstString("PPoolWindow"), true);
    // Adding again under the same key builds a list, and its order becomes the order of the
    // states.
    windows->addSubAttributes("Window States", first);
    auto* second = new FAttributes;
    second->setString("Factory ID", ConstString("Notepad"), true);
    windows->addSubAttributes("Window States", second);
    // Deliberately not 0, 1: an order rebuilt from the list of states would differ from this one.
    windows->addInt("Z-Order", 1);
    windows->addInt("Z-Order", 0);
    windows->setString("Name", ConstString("Mixing"), true);
    windows->setInt("ScreenWidth", 2560);
    windows->setInt("ScreenHeight", 1440);
    windows->setInt("Locked", 1);
    windows->setInt("ID", 3);
    ASSERT_TRUE(layout->restore(*windows));
    // Restoring counts as captured although no window was looked at.
    EXPECT_TRUE(layout->isCaptured());
    EXPECT_EQ(std::string(layout->getName().text8()), "Mixing");
    ASSERT_EQ(layout->countStates(), 2);
    EXPECT_EQ(std::string(layout->getState(1)->getFactoryID().text8()), "Notepad");
    EXPECT_EQ(layout->getZOrder(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(layout->getScreenWidth(), 2560);
    EXPECT_NE(layout->getFlags() & UWindowLayout::kLocked, 0);
    EXPECT_EQ(layout->getID(), 3);

    // The values pass through clone, store and restore in turn, so one lost in any of the three
    // shows in the checks on back.
    IPtr<UWindowLayout> copy = IPtr<UWindowLayout>::adopt(static_cast<UWindowLayout*>(layout->clone()));
    IPtr<FAttributes> stored = newAttributes();
    ASSERT_TRUE(copy->store(*stored));
    IPtr<UWindowLayout> back = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_EQ(back->countStates(), 2);
    EXPECT_NE(back->getState(0), layout->getState(0));
    EXPECT_EQ(std::string(back->getState(0)->getFactoryID().text8()), "PPoolWindow");
    EXPECT_EQ(back->getZOrder(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(back->getScreenHeight(), 1440);
    EXPECT_EQ(back->getID(), 3);
    EXPECT_NE(back->getFlags() & UWindowLayout::kLocked, 0);

    // A layout that was never filled stores the ID -1 and leaves out the screen size and the lock.
    IPtr<UWindowLayout> fresh = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    IPtr<FAttributes> plain = newAttributes();
    ASSERT_TRUE(fresh->store(*plain));
    EXPECT_FALSE(plain->getIntValue("ScreenWidth")) << "an unknown screen is left out";
    EXPECT_FALSE(plain->getIntValue("Locked"));
    EXPECT_EQ(plain->getIntValue("ID"), -1);
    EXPECT_FALSE(fresh->isCaptured());
    EXPECT_FALSE(fresh->apply(nullptr)) << "an empty layout does nothing";
}

TEST(UWindowLayout, BinaryFormReadsBackWhatItWrote)
{
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    IPtr<FAttributes> stored = newAttributes();
    // Each state carries its own set as well as an ID, so the nested attributes are tested in the
    // stream too.
    for (const char* id : {"PPoolWindow", "Notepad"}) {
        auto* state = new FAttributes;
        state->setString("Factory ID", ConstString(id), true);
        auto* recorded = new FAttributes;
        recorded->setInt("Opacity", 50);
        state->setObject("State", recorded, true);
        stored->addSubAttributes("Window States", state);
    }
    stored->addInt("Z-Order", 1);
    stored->addInt("Z-Order", 0);
    stored->setString("Name", ConstString("Edit"), true);
    stored->setInt("ScreenWidth", 1920);
    stored->setInt("ScreenHeight", 1200);
    ASSERT_TRUE(layout->restore(*stored));

    IPtr<FMemoryStream> stream = newMemoryStream();
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    ASSERT_TRUE(layout->writeBinary(writer));
    stream->rewind();
    PlainStreamContext reader(*stream, CmStreamContext::kReading);
    IPtr<UWindowLayout> back = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(back->readBinary(reader));
    EXPECT_EQ(std::string(back->getName().text8()), "Edit");
    ASSERT_EQ(back->countStates(), 2);
    EXPECT_EQ(std::string(back->getState(1)->getFactoryID().text8()), "Notepad");
    ASSERT_TRUE(back->getState(1)->getState());
    EXPECT_EQ(back->getState(1)->getState()->getIntValue("Opacity"), 50);
    EXPECT_EQ(back->getZOrder(), (std::vector<int32_t>{1, 0}));
    // Compared with the source's flags as a whole, so a flag gained on the way fails as well as
    // one lost.
    EXPECT_EQ(back->getFlags(), layout->getFlags());
    EXPECT_EQ(back->getScreenWidth(), 1920);
    EXPECT_EQ(back->getScreenHeight(), 1200);

    // Every shortened stream must be refused, not read as a smaller layout. The cuts start one
    // byte before the end and go down by 7: for 100 bytes they would be 99, 92 and so on to 1.
    for (int64_t cut = stream->getSize() - 1; cut > 0; cut -= 7) {
        IPtr<FMemoryStream> shortStream = newMemoryStream();
        shortStream->writeRaw(stream->getData(), cut);
        shortStream->rewind();
        PlainStreamContext shortReader(*shortStream, CmStreamContext::kReading);
        IPtr<UWindowLayout> broken = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        EXPECT_FALSE(broken->readBinary(shortReader)) << "cut at " << cut;
    }
}

// A workspace's name is the user's: characters the system code page lacks go through the binary
// form and stay in the written layout, and a name of 8-bit characters is written as before.
TEST(UWindowLayout, BinaryFormKeepsNamesBeyondTheSystemCodePage)
{
    // Covers characters outside Latin, a mix of Latin letters with the euro sign, a character that
    // needs two UTF-16 units, and the empty name.
    const std::u16string names[] = {u"\u65e5\u672c Mix", u"Gr\u00f6\u00dfe \u20ac", u"\U0001F3B5 Edit", u""};
    for (const std::u16string& name : names) {
        IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        layout->setName(ConstString(name.c_str()));
        IPtr<FMemoryStream> stream = newMemoryStream();
        PlainStreamContext writer(*stream, CmStreamContext::kWriting);
        ASSERT_TRUE(layout->writeBinary(writer));
        // Writing must not convert the name in place.
        EXPECT_EQ(std::u16string(layout->getName().text16()), name) << "the written layout keeps its name";
        stream->rewind();
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        IPtr<UWindowLayout> back = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        ASSERT_TRUE(back->readBinary(reader));
        EXPECT_EQ(std::u16string(back->getName().text16()), name);
    }
    IPtr<UWindowLayout> latin = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    latin->setName(ConstString("Caf\xe9"));
    IPtr<FMemoryStream> stream = newMemoryStream();
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    ASSERT_TRUE(latin->writeBinary(writer));
    // The name's bytes start at offset 8 and take 5: C, a, f, 0xE9 and the terminating zero. The
    // stream therefore needs at least 13 bytes before they can be compared.
    ASSERT_GE(stream->getSize(), 13);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->getData()) + 8, 5), std::string("Caf\xe9", 5))
        << "an 8-bit name: its bytes and terminator";
}

// An older or corrupt binary form: version, the name, the state count and the older states,
// then the stacking order count and entries.
IPtr<FMemoryStream> olderForm(int32_t version, int32_t states, int32_t zCount)
{
    IPtr<FMemoryStream> stream = newMemoryStream();
    PlainStreamContext writer(*stream, CmStreamContext::kWriting);
    FStreamer& out = writer.getStreamer();
    out.writeInt32(version);
    out.writeString8("Old");
    // The count is written as given, but at most three states follow. That is enough for the
    // readable rows, which have two, and keeps the row above kMaxStates short; a negative count
    // writes no state at all.
    out.writeInt32(states);
    for (int32_t i = 0; i < states && i < 3; ++i) {
        out.writeString8("Notepad");
        // A raw byte count of zero, so no data follows the ID.
        out.writeInt32u(0);
    }
    out.writeInt32(zCount);
    for (int32_t i = 0; i < zCount; ++i)
        out.writeInt32(0);
    // Written for each version, so the flags expected below show whether the reader took them from
    // the stream.
    out.writeInt16(UWindowLayout::kLocked);
    stream->rewind();
    return stream;
}

TEST(UWindowLayout, OlderAndCorruptBinaryFormsAreReadOrRefused)
{
    // All streams end with kLocked, yet only version 2 reports it; version 1 yields kCaptured and
    // version 0 no flags. Refused are three stacking entries for two states, one state more than
    // kMaxStates, and a negative count.
    const struct
    {
        int32_t version, states, zCount;
        bool readable;
        uint16_t flags;
    } cases[] = {
        {0, 2, 0, true, 0},
        {1, 2, 1, true, UWindowLayout::kCaptured},
        {2, 2, 2, true, UWindowLayout::kLocked},
        {1, 2, 3, false, 0},
        {1, UWindowLayout::kMaxStates + 1, 0, false, 0},
        {1, -1, 0, false, 0},
    };
    for (const auto& row : cases) {
        IPtr<FMemoryStream> stream = olderForm(row.version, row.states, row.zCount);
        PlainStreamContext reader(*stream, CmStreamContext::kReading);
        IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        EXPECT_EQ(layout->readBinary(reader), row.readable) << row.version << " " << row.states << " " << row.zCount;
        // A refused layout is not looked at further; its contents are not part of what is tested.
        if (!row.readable)
            continue;
        EXPECT_EQ(layout->countStates(), row.states);
        EXPECT_EQ(layout->getFlags(), row.flags);
        EXPECT_FALSE(layout->getState(0)->getState()) << "older states carry no set";
    }
}

TEST(UWindowLayout, ScalesOnlyToASmallerScreen)
{
    // The factor is the current size divided by the stored one: 1920 / 2560 and 1080 / 1440 are
    // both 0.75. One smaller side is enough, so an equal width keeps 1.0 while the height scales.
    // A larger screen does not enlarge, and a stored size of 0 means the screen is unknown.
    const struct
    {
        int32_t storedWidth, storedHeight, width, height;
        bool scales;
        double x, y;
    } cases[] = {
        {2560, 1440, 1920, 1080, true, 0.75, 0.75},
        {2560, 1440, 2560, 1080, true, 1.0, 0.75},
        {1920, 1080, 2560, 1440, false, 1.0, 1.0},
        {0, 0, 1920, 1080, false, 1.0, 1.0},
    };
    for (const auto& row : cases) {
        IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
        layout->setScreenSize(row.storedWidth, row.storedHeight);
        double x = 1.0;
        double y = 1.0;
        EXPECT_EQ(layout->getScaleFactors(row.width, row.height, x, y), row.scales) << row.storedWidth;
        EXPECT_DOUBLE_EQ(x, row.x);
        EXPECT_DOUBLE_EQ(y, row.y);
    }
}

TEST_F(WindowLayoutTest, ScalingMovesTheWindowAndSizesOnlyResizableOnes)
{
    IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
    IPtr<FAttributes> stored = newAttributes();
    IPtr<FAttributes> recorded = newAttributes();
    recorded->storeObject("Position", UPoint(1000, 400));
    stored->setString("Factory ID", ConstString("Editor"), true);
    stored->setObject("State", recorded->clone(), true);
    ASSERT_TRUE(state->restore(*stored));
    // The same state is applied to a resizable window and to one with no style bits.
    for (uint32_t style : {uint32_t(UWindow::kResizable), uint32_t(0)}) {
        IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 400, 200), style, ConstString("w")));
        // Read back from the window and not taken as 400 by 200, so the check does not assume how
        // the frame relates to the rectangle given.
        const int32_t width = window->getFrameRect().getWidth();
        const int32_t height = window->getFrameRect().getHeight();
        UWindowLayout::scaleWindow(window.get(), *state, 0.75, 0.75);
        // The place comes from the state, not from the window at (0, 0): 1000 * 0.75 is 750 and
        // 400 * 0.75 is 300.
        EXPECT_EQ(window->getFrameRect().left, 750);
        EXPECT_EQ(window->getFrameRect().top, 300);
        // The scaled size is cut to a whole number, not rounded: a width of 401 would give 300.75
        // and so 300.
        EXPECT_EQ(window->getFrameRect().getWidth(), style ? int32_t(width * 0.75) : width);
        EXPECT_EQ(window->getFrameRect().getHeight(), style ? int32_t(height * 0.75) : height);
    }
}

// A damaged stored screen size (1 pixel wide) gives a factor of 1920 on a full-HD screen: the
// scaled place stays within what a stored frame can hold.
TEST_F(WindowLayoutTest, ADamagedScreenSizeScalesWithinTheStoredRange)
{
    constexpr int32_t kLimit = UWindow::kMaxStoredCoordinate;
    IPtr<FAttributes> stored = newAttributes();
    stored->setInt("ScreenWidth", 1);
    // Taller than the 1080 asked about below, so the layout still counts as coming from a larger
    // screen and is scaled, although its width alone would not call for it.
    stored->setInt("ScreenHeight", 100000);
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(layout->restore(*stored));
    double x = 1.0;
    double y = 1.0;
    ASSERT_TRUE(layout->getScaleFactors(1920, 1080, x, y));
    ASSERT_DOUBLE_EQ(x, 1920.0);
    // Both ends of the range: kLimit * 1920 is far outside it and must come back as kLimit, and
    // the negative side likewise.
    for (const int32_t left : {kLimit, -kLimit}) {
        SCOPED_TRACE(left);
        IPtr<FAttributes> recorded = newAttributes();
        recorded->storeObject("Position", UPoint(left, 0));
        IPtr<FAttributes> set = newAttributes();
        set->setString("Factory ID", ConstString("Editor"), true);
        set->setObject("State", recorded->clone(), true);
        IPtr<UWindowState> state = IPtr<UWindowState>::adopt(new UWindowState);
        ASSERT_TRUE(state->restore(*set));
        IPtr<UWindow> window = IPtr<UWindow>::adopt(new UWindow(URect(0, 0, 400, 200), 0, ConstString("w")));
        UWindowLayout::scaleWindow(window.get(), *state, x, y);
        EXPECT_EQ(window->getFrameRect().left, left);
        EXPECT_EQ(window->getFrameRect().top, 0);
    }
}

TEST_F(WindowLayoutTest, ApplyRestoresTheLayoutsWindowsAndClosesOtherWindowsOfTheContext)
{
    // The project factory is single and its windows are outside the context, so they may be
    // recorded and reused but not closed by apply. The editor factory is the opposite in both.
    KindFactory* project = makeFactory("TestProject", false, true);
    KindFactory* editors = makeFactory("TestEditor", true);
    KindWindow* projectWindow = project->openWindow(0, 0);
    KindWindow* editor = editors->openWindow(300, 120);
    desktoptest::TestWindow* unowned = openWindow(600, 0);
    desktoptest::TestWindow* dialog = openWindow(700, 2);

    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(layout->capture(nullptr));
    ASSERT_EQ(layout->countStates(), 2) << "the unowned window and the modal dialog are not recorded";
    std::vector<std::string> expected;
    // The expected order is taken from the desktop itself, so the test does not depend on where
    // newly opened windows are placed. The cast leaves out the two windows without a factory.
    for (UWindow* window : desktop->getWindows())
        if (auto* kind = dynamic_cast<KindWindow*>(window))
            expected.push_back(kind->kindName);
    EXPECT_EQ(expected.size(), 2u);
    for (int32_t i = 0; i < layout->countStates(); ++i)
        EXPECT_EQ(std::string(layout->getState(i)->getFactoryID().text8()), expected[size_t(i)]) << "desktop order";
    // No window here has an owner, so the states already follow the desktop's order and each index
    // points at its own place.
    EXPECT_EQ(layout->getZOrder(), (std::vector<int32_t>{0, 1}));

    // After this the layout names an editor that is closed, and an open editor it does not know;
    // apply has to make the one and close the other.
    editor->close();
    KindWindow* later = editors->openWindow(50, 50);
    ASSERT_TRUE(layout->apply(nullptr));
    EXPECT_FALSE(isOpen(later)) << "a window of the context that the layout does not hold";
    EXPECT_TRUE(isOpen(projectWindow)) << "the project window never belongs to a context";
    EXPECT_TRUE(isOpen(unowned));
    EXPECT_TRUE(isOpen(dialog));
    EXPECT_EQ(project->created, 0) << "the open project window was found again";
    ASSERT_EQ(editors->created, 1);
    // createWindow appends, so the last entry is the window apply asked for. It was built at (0,
    // 0), and the corner (300, 120) comes from the state.
    KindWindow* restored = editors->windows.back().get();
    EXPECT_TRUE(isOpen(restored));
    EXPECT_EQ(restored->corner.x, 300);
    EXPECT_EQ(restored->corner.y, 120);
    closeAndRelease({unowned, dialog});
}

TEST_F(WindowLayoutTest, AStateOfAMissingFactoryIsLeftOutAndTheOthersAreRestored)
{
    KindFactory* editors = makeFactory("TestEditor", true);
    KindFactory* gone = makeFactory("TestGone", true);
    // Opened and closed at once: the factory still holds it, but capture must pass over it because
    // it is no longer on the desktop. Otherwise three states would be counted.
    editors->openWindow(10, 10)->close();
    KindWindow* editor = editors->openWindow(40, 30);
    gone->openWindow(80, 60);
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(layout->capture(nullptr));
    ASSERT_EQ(layout->countStates(), 2);
    editor->close();
    for (IPtr<KindWindow>& window : gone->windows)
        window->close();
    gone->windows.clear();
    // Taken from the fixture's list before the register drops its last reference, so TearDown does
    // not touch a factory that is gone.
    factories.erase(std::find(factories.begin(), factories.end(), gone));
    UWindowManager::instance().removeFactory(gone);

    // One state that cannot be restored does not make the whole apply fail.
    ASSERT_TRUE(layout->apply(nullptr));
    EXPECT_EQ(editors->created, 1);
    EXPECT_EQ(editors->windows.back()->corner.x, 40);
}

TEST_F(WindowLayoutTest, ParentsAreRecordedBeforeTheWindowsTheyOwn)
{
    KindFactory* editors = makeFactory("TestEditor", true);
    KindFactory* panels = makeFactory("TestPanel", true);
    KindWindow* owner = editors->openWindow(200, 0);
    KindWindow* panel = panels->openWindow(0, 0);
    panel->setOwner(owner);
    // Confirms the starting point: if the owner came first, the states would be in the right order
    // without any sorting.
    ASSERT_EQ(desktop->getWindows().front(), panel) << "the owned window comes first in the desktop's order";
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(layout->capture(nullptr));
    ASSERT_EQ(layout->countStates(), 2);
    EXPECT_EQ(std::string(layout->getState(0)->getFactoryID().text8()), "TestEditor");
    EXPECT_EQ(std::string(layout->getState(1)->getFactoryID().text8()), "TestPanel");
    // Each entry is an index into the states, listed in desktop order. The panel is in front and
    // is state 1, the editor behind it is state 0, hence 1, 0.
    EXPECT_EQ(layout->getZOrder(), (std::vector<int32_t>{1, 0})) << "stacking keeps the desktop's order";
    // Unties the two before TearDown, which closes the editor first because its factory was made
    // first.
    panel->setOwner(nullptr);
}

TEST_F(WindowLayoutTest, AnApplyWhileAnotherRunsDoesNothing)
{
    KindFactory* editors = makeFactory("TestEditor", true);
    KindWindow* editor = editors->openWindow(10, 10);
    IPtr<UWindowLayout> layout = IPtr<UWindowLayout>::adopt(new UWindowLayout);
    ASSERT_TRUE(layout->capture(nullptr));
    editor->close();
    // Sets the flag by hand to stand for an apply that is still running.
    UWindowManager::instance().setLayoutInProgress(true);
    EXPECT_FALSE(layout->apply(nullptr));
    // The flag belongs to the shared manager: left set, it would refuse the apply below and those
    // of later tests.
    UWindowManager::instance().setLayoutInProgress(false);
    EXPECT_EQ(editors->created, 0);
    // The refused call left the layout intact, so the same object can be applied once the flag is
    // cleared.
    EXPECT_TRUE(layout->apply(nullptr));
    EXPECT_EQ(editors->created, 1);
}

} // namespace
} // namespace vorn
