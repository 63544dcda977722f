// Tests of other programs' drags as the display reports them: the drop targets of the windows
// under the pointer hear of them, and their file lists and texts arrive as paths and text.
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/oledroptarget.h"
#include "base/textconvert.h"
#include "gui/view/udragpack.h"
#include "gui/view/uview.h"
#include "storage/fpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

std::string utf8(const String& text)
{
    String copy(text);
    return copy.toMultiByte(kCodePageUtf8) && copy.text8() ? std::string(copy.text8()) : std::string();
}

// Takes drops and records what reached it.
class DropView : public UView
{
public:
    explicit DropView(const URect& frame) : UView(frame, ConstString("drops")) {}

    bool dragEnter(const UPoint&, UDragPack*) override
    {
        ++enters;
        return true;
    }
    bool dragOver(const UPoint&, UDragPack*) override { return true; }
    bool dragLeave(const UPoint&, UDragPack*) override
    {
        ++leaves;
        return true;
    }
    int32_t drop(const UPoint&, UDragPack* pack) override
    {
        ++drops;
        if (IDataPackage* data = pack->getObjects()) {
            hasText = data->getText(text);
            for (int32_t i = 0; i < data->countFiles(); ++i)
                if (FPath* path = data->getFile(i)) {
                    String full;
                    path->getFullPath(full);
                    std::string text = utf8(full);
                    // The framework's paths use backslashes; the test compares the system's form.
                    std::replace(text.begin(), text.end(), '\\', '/');
                    files.push_back(text);
                }
        }
        return 2;
    }

    int enters = 0;
    int leaves = 0;
    int drops = 0;
    bool hasText = false;
    String text;
    std::vector<std::string> files;
};

// Takes drops and fails in them.
class ThrowingDropView : public DropView
{
public:
    using DropView::DropView;
    int32_t drop(const UPoint& where, UDragPack* pack) override
    {
        DropView::drop(where, pack);
        throw std::runtime_error("the handler failed");
    }
};

// What another program drags, with the number of reads of each format.
class OtherProgramDrag : public OsDragData
{
public:
    explicit OtherProgramDrag(std::map<std::string, std::string> payloads) : payloads_(std::move(payloads))
    {
        for (const auto& entry : payloads_)
            formats_.push_back(entry.first);
    }
    uint64_t identity() const override { return 4711; }
    const std::vector<std::string>& formats() const override { return formats_; }
    bool data(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        ++reads[format];
        auto it = payloads_.find(format);
        if (it == payloads_.end())
            return false;
        bytes.assign(it->second.begin(), it->second.end());
        return true;
    }

    std::map<std::string, int> reads;

private:
    std::map<std::string, std::string> payloads_;
    std::vector<std::string> formats_;
};

class ForeignDropTest : public ControllerTest
{
protected:
    ~ForeignDropTest() override
    {
        for (UWindow* w : windows)
            w->release();
    }

    UWindow* openWindow(const URect& frame)
    {
        auto* w = new UWindow(frame, UWindow::kFramed, ConstString("drops"));
        windows.push_back(w);
        EXPECT_TRUE(w->open());
        w->show();
        return w;
    }

    OsDropReceiver* receiver() { return OsDisplay::instance().dropReceiver(); }

    std::vector<UWindow*> windows;
};

} // namespace

TEST_F(ForeignDropTest, AFileListAndATextFromAnotherProgramArriveAsPathsAndText)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* view = new DropView(URect(50, 50, 250, 150));
    w->addView(view);
    ASSERT_NE(receiver(), nullptr) << "windows with drop targets take other programs' drags";

    auto drag = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{
        {"text/uri-list", "# a comment\r\nfile:///tmp/take%201.wav\r\nhttp://example.org/x\r\nfile:///music/"
                          "caf%C3%A9.aif\n"},
        {"UTF8_STRING", "na\xC3\xAFve"},
    });
    const Point inside = w->clientToScreen(Point(100, 100));
    const uint32_t offered = OsDropEffect::kCopy | OsDropEffect::kMove;
    EXPECT_EQ(receiver()->dragMove(w->getNativeWindow(), drag, inside, offered), OsDropEffect::kCopy)
        << "from outside the program: a copy";
    EXPECT_EQ(view->enters, 1);
    EXPECT_EQ(receiver()->dragMove(w->getNativeWindow(), drag, Point(inside.x + 5, inside.y), offered),
              OsDropEffect::kCopy);
    EXPECT_EQ(view->enters, 1) << "a further move is no new entry";

    EXPECT_EQ(receiver()->drop(offered), OsDropEffect::kCopy);
    EXPECT_EQ(view->drops, 1);
    EXPECT_TRUE(view->hasText);
    EXPECT_EQ(utf8(view->text), "na\xC3\xAFve");
    EXPECT_EQ(view->files, (std::vector<std::string>{"/tmp/take 1.wav", "/music/caf\xC3\xA9.aif"}))
        << "file URIs decoded, other entries and comments passed over";
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(ForeignDropTest, MovingOffTheTargetsWindowLeavesItAndADropThenDoesNothing)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* view = new DropView(URect(0, 0, 300, 200));
    w->addView(view);
    auto drag = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "x"}});
    const Point inside = w->clientToScreen(Point(20, 20));
    ASSERT_EQ(receiver()->dragMove(w->getNativeWindow(), drag, inside, OsDropEffect::kCopy), OsDropEffect::kCopy);
    EXPECT_EQ(receiver()->dragMove(nullptr, drag, Point(1500, 900), OsDropEffect::kCopy), OsDropEffect::kNone);
    EXPECT_EQ(view->leaves, 1);
    EXPECT_EQ(receiver()->drop(OsDropEffect::kCopy), OsDropEffect::kNone);
    EXPECT_EQ(view->drops, 0);
    EXPECT_TRUE(drag->reads.empty()) << "nothing read for a drop that did not happen";
}

TEST_F(ForeignDropTest, TheOtherProgramGivingUpEndsTheDragAndANewOneStartsAfresh)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* view = new DropView(URect(0, 0, 300, 200));
    w->addView(view);
    const Point inside = w->clientToScreen(Point(20, 20));
    auto first = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "one"}});
    receiver()->dragMove(w->getNativeWindow(), first, inside, OsDropEffect::kCopy);
    receiver()->dragLeave();
    EXPECT_EQ(view->leaves, 1);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);

    auto second = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "two"}});
    EXPECT_EQ(receiver()->dragMove(w->getNativeWindow(), second, inside, OsDropEffect::kCopy), OsDropEffect::kCopy);
    EXPECT_EQ(view->enters, 2);
    EXPECT_EQ(receiver()->drop(OsDropEffect::kCopy), OsDropEffect::kCopy);
    EXPECT_EQ(utf8(view->text), "two");
    EXPECT_EQ(second->reads["UTF8_STRING"], 1);
    EXPECT_TRUE(first->reads.empty());
}

TEST_F(ForeignDropTest, ADropThatThrowsLetsTheOtherProgramsDataGoAndTheNextDragDrops)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* failing = new ThrowingDropView(URect(0, 0, 150, 200));
    auto* view = new DropView(URect(150, 0, 300, 200));
    w->addView(failing);
    w->addView(view);
    auto first = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "one"}});
    ASSERT_EQ(receiver()->dragMove(w->getNativeWindow(), first, w->clientToScreen(Point(20, 20)), OsDropEffect::kCopy),
              OsDropEffect::kCopy);
    EXPECT_THROW(receiver()->drop(OsDropEffect::kCopy), std::runtime_error);
    EXPECT_EQ(failing->drops, 1);
    EXPECT_EQ(first.use_count(), 1) << "the drag that failed is not held";
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);

    auto second = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "two"}});
    ASSERT_EQ(receiver()->dragMove(w->getNativeWindow(), second, w->clientToScreen(Point(200, 20)), OsDropEffect::kCopy),
              OsDropEffect::kCopy);
    EXPECT_EQ(receiver()->drop(OsDropEffect::kCopy), OsDropEffect::kCopy);
    EXPECT_EQ(utf8(view->text), "two");
    EXPECT_EQ(second.use_count(), 1);
}

TEST_F(ForeignDropTest, AMoveOnlyDragIsRefusedSinceDropsFromOutsideCopy)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* view = new DropView(URect(0, 0, 300, 200));
    w->addView(view);
    auto drag = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "x"}});
    EXPECT_EQ(receiver()->dragMove(w->getNativeWindow(), drag, w->clientToScreen(Point(20, 20)), OsDropEffect::kMove),
              OsDropEffect::kNone);
}

TEST_F(ForeignDropTest, AWindowThatGoesDuringTheDragEndsTheDragForItsViews)
{
    UWindow* w = openWindow(URect(100, 100, 400, 300));
    auto* view = new DropView(URect(0, 0, 300, 200));
    w->addView(view);
    IPtr<DropView> keep(view);
    auto drag = std::make_shared<OtherProgramDrag>(std::map<std::string, std::string>{{"UTF8_STRING", "x"}});
    ASSERT_EQ(receiver()->dragMove(w->getNativeWindow(), drag, w->clientToScreen(Point(20, 20)), OsDropEffect::kCopy),
              OsDropEffect::kCopy);
    ASSERT_NE(UDragPack::getCurrent(), nullptr);

    windows.clear();
    w->close();
    w->release();
    EXPECT_EQ(view->leaves, 1);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr) << "the drag pack went with the window";
    EXPECT_EQ(receiver()->dragMove(nullptr, drag, Point(1500, 900), OsDropEffect::kCopy), OsDropEffect::kNone);
    EXPECT_EQ(receiver()->drop(OsDropEffect::kCopy), OsDropEffect::kNone);
    EXPECT_EQ(view->drops, 0);
    EXPECT_EQ(view->leaves, 1);
}

} // namespace vorn
