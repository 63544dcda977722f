// Tests of UDragPack and UDataPackage: drag steps over views with constraints, the target search,
// feedback and copy state, hand-over, leaving and dropping, driven as the platform's drop target
// drives them; and the package's contents.
#include "gui/view/udragpack.h"

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/udibitmap.h"
#include "gui/view/uscrollview.h"
#include "storage/fpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// Records the drag calls that reach it.
class DropView : public UView
{
public:
    DropView(const URect& frame, const char* name, std::vector<std::string>* log = nullptr)
        : UView(frame, ConstString(name)), name_(name), log_(log)
    {
    }

    bool dragEnter(const UPoint& point, UDragPack*) override
    {
        note("enter");
        return acceptEnter;
    }
    bool dragOver(const UPoint& point, UDragPack* pack) override
    {
        note("over");
        overPoints.push_back(point);
        if (handOverTo)
            pack->setHandOverView(handOverTo);
        return acceptOver;
    }
    bool dragLeave(const UPoint&, UDragPack*) override
    {
        note("leave");
        return true;
    }
    int32_t drop(const UPoint&, UDragPack*) override
    {
        note("drop");
        return dropAnswer;
    }
    int64_t notify(FMessage* message) override
    {
        if (message->isId("AllowDragConstrain"))
            return allowConstrain ? 1 : 0;
        return UView::notify(message);
    }

    void setNoAutoScroll() { setFlag(UDragPack::kNoAutoScroll, true); }

    bool acceptEnter = true;
    bool acceptOver = true;
    bool allowConstrain = false;
    int32_t dropAnswer = 1;
    UView* handOverTo = nullptr;
    std::vector<UPoint> overPoints;

private:
    void note(const char* what)
    {
        if (log_)
            log_->push_back(name_ + ":" + what);
    }

    std::string name_;
    std::vector<std::string>* log_;
};

class RecordingFeedback : public IDragFeedback
{
public:
    explicit RecordingFeedback(std::vector<std::string>& log, bool hidesWhileScrolling = true)
        : log_(log), hides_(hidesWhileScrolling)
    {
    }
    ~RecordingFeedback() override { log_.push_back("deleted"); }
    void show(UDragPack*, UView*) override { log_.push_back("show"); }
    void hide(UDragPack*, UView*) override { log_.push_back("hide"); }
    void move(UDragPack*, UView*, const UPoint&) override { log_.push_back("move"); }
    bool hideWhileScrolling() override { return hides_; }

private:
    std::vector<std::string>& log_;
    bool hides_;
};

class UDragPackTest : public ControllerTest
{
protected:
    UDragPackTest()
    {
        window = new UWindow(URect(100, 100, 500, 400), UWindow::kFramed, ConstString("drag"));
        EXPECT_TRUE(window->open());
        window->show();
    }
    ~UDragPackTest() override { window->release(); }

    // A pack dragged from the source view, started with the mouse at the screen point, entered
    // into the window as the drop target does.
    UDragPack* startAt(UView* source, Point screen, uint16_t options)
    {
        display().injectMouseMove(screen);
        auto* package = new UDataPackage();
        package->setText(ConstString("payload"));
        auto* pack = new UDragPack(static_cast<IDataPackage*>(package), source, options);
        UDragPack::enterFromPlatform(UDataPackage::create(), window);
        return pack;
    }

    UWindow* window;
};

} // namespace

TEST_F(UDragPackTest, OptionsBecomeFlagsAndThePackIsCurrentWhileItLives)
{
    struct Case
    {
        uint16_t options;
        uint32_t flags;
    };
    const Case cases[] = {
        {UDragPack::kOptionVertical, UDragPack::kVerticalConstraint},
        {UDragPack::kOptionHorizontal, UDragPack::kHorizontalConstraint},
        {UDragPack::kOptionConstrainAlways, UDragPack::kConstrainAlways},
        {UDragPack::kOptionCopy, UDragPack::kCopyAllowed},
        {15, UDragPack::kVerticalConstraint | UDragPack::kHorizontalConstraint | UDragPack::kConstrainAlways |
                 UDragPack::kCopyAllowed},
    };
    for (const Case& c : cases) {
        IPtr<CmString> object = IPtr<CmString>::adopt(new CmString());
        auto* pack = new UDragPack(object.get(), window, c.options);
        EXPECT_EQ(pack->getFlags(), c.flags);
        EXPECT_EQ(UDragPack::getCurrent(), pack);
        EXPECT_FALSE(pack->isExternal());
        EXPECT_EQ(pack->countObjects(), 1);
        pack->release();
        EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    }
}

TEST_F(UDragPackTest, ObjectsAreAnsweredByClass)
{
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString());
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(text.get(), window, 0));
    EXPECT_EQ(pack->getObject(0), text.get());
    EXPECT_EQ(pack->getObject(0, "CmString"), text.get());
    EXPECT_EQ(pack->getObject(0, "FPath"), nullptr);
    EXPECT_EQ(pack->getObject(1), nullptr);
    CmObject* same = pack->getObjectAs(0, "CmObject");
    ASSERT_EQ(same, text.get());
    same->release();
    EXPECT_EQ(pack->getObjectAs(0, "UDIBitmap"), nullptr);
    pack->newObjectList();
    EXPECT_EQ(pack->countObjects(), 0);
}

TEST_F(UDragPackTest, TheDragRectangleSetsTheGrabOffset)
{
    auto* source = new DropView(URect(10, 10, 110, 110), "source");
    window->addView(source);
    display().injectMouseMove(Point(150, 140)); // (40, 30) in the source view
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(UDataPackage::create(), source, 0));
    EXPECT_EQ(pack->getStartPosition(), UPoint(150, 140));
    EXPECT_EQ(pack->getStartLocalPosition(), UPoint(40, 30));
    EXPECT_EQ(pack->getDragRect(), URect(0, 0, 20, 20));
    pack->setDragRect(URect(30, 25, 60, 50));
    EXPECT_EQ(pack->getGrabOffset(), UPoint(10, 5));
    EXPECT_TRUE(pack->isSource(source));
    EXPECT_FALSE(pack->isSource(window));
}

TEST_F(UDragPackTest, AlwaysConstrainedVerticalDragsMoveOnlyVerticallyOverTheirSource)
{
    auto* source = new DropView(URect(10, 10, 310, 260), "source");
    window->addView(source);
    UDragPack* pack = startAt(source, Point(150, 150), UDragPack::kOptionVertical | UDragPack::kOptionConstrainAlways);
    // The start point in the source view is (40, 40); after the step that finds the target, x
    // stays there whatever is held.
    pack->dragOver(UPoint(200, 180), 0, false);
    pack->dragOver(UPoint(230, 200), UModifier::kCtrl, false);
    pack->dragOver(UPoint(260, 220), 0, false);
    ASSERT_EQ(source->overPoints.size(), 3u);
    EXPECT_EQ(source->overPoints[0], UPoint(90, 70));
    EXPECT_EQ(source->overPoints[1], UPoint(40, 90));
    EXPECT_EQ(source->overPoints[2], UPoint(40, 110));
    EXPECT_NE(pack->getFlags() & UDragPack::kHorizontalLocked, 0u);
    pack->dragLeave(UPoint(230, 200));
    pack->release();
}

TEST_F(UDragPackTest, WithTheConstrainKeyTheFirstDirectionLocksUntilTheKeyGoes)
{
    auto* source = new DropView(URect(10, 10, 310, 260), "source");
    window->addView(source);
    UDragPack* pack = startAt(source, Point(150, 150), UDragPack::kOptionVertical | UDragPack::kOptionHorizontal);
    pack->dragOver(UPoint(150, 150), UModifier::kCtrl, false); // finds the source as target
    // The mouse goes mostly right: the vertical position is locked (horizontal moves only).
    display().injectMouseMove(Point(170, 152));
    pack->dragOver(UPoint(170, 152), UModifier::kCtrl, false);
    EXPECT_NE(pack->getFlags() & UDragPack::kVerticalLocked, 0u);
    EXPECT_EQ(source->overPoints.back(), UPoint(60, 40));
    // Mostly down now, but the lock stays while Ctrl is held.
    display().injectMouseMove(Point(175, 200));
    pack->dragOver(UPoint(175, 200), UModifier::kCtrl, false);
    EXPECT_EQ(source->overPoints.back(), UPoint(65, 40));
    // Released: free movement.
    pack->dragOver(UPoint(175, 200), 0, false);
    EXPECT_EQ(pack->getFlags() & (UDragPack::kVerticalLocked | UDragPack::kHorizontalLocked), 0u);
    EXPECT_EQ(source->overPoints.back(), UPoint(65, 90));
    pack->dragLeave(UPoint(175, 200));
    pack->release();
}

TEST_F(UDragPackTest, ConstraintsActOnOtherViewsOnlyWhenTheyAllowIt)
{
    auto* source = new DropView(URect(10, 10, 100, 100), "source");
    auto* other = new DropView(URect(150, 10, 390, 290), "other");
    window->addView(source);
    window->addView(other);
    UDragPack* pack = startAt(source, Point(150, 150), UDragPack::kOptionVertical | UDragPack::kOptionConstrainAlways);
    pack->dragOver(UPoint(300, 200), 0, false);
    pack->dragOver(UPoint(310, 210), 0, false);
    EXPECT_EQ(other->overPoints.back(), UPoint(60, 100)); // (310, 210) unconstrained
    other->allowConstrain = true;
    pack->dragOver(UPoint(320, 220), 0, false);
    EXPECT_EQ(other->overPoints.back(), UPoint(-100, 110)); // x of the start point (150)
    pack->dragLeave(UPoint(320, 220));
    pack->release();
}

TEST_F(UDragPackTest, AViewRefusingTheDragIsSkippedForItsEnclosingView)
{
    std::vector<std::string> log;
    auto* outer = new DropView(URect(10, 10, 310, 260), "outer", &log);
    auto* inner = new DropView(URect(20, 20, 120, 120), "inner", &log);
    inner->acceptEnter = false;
    outer->addView(inner);
    window->addView(outer);
    auto* disabled = new DropView(URect(200, 20, 280, 100), "disabled", &log);
    outer->addView(disabled);
    disabled->setEnabled(false);
    UDragPack* pack = startAt(nullptr, Point(0, 0), 0);
    pack->dragOver(UPoint(150, 150), 0, false); // (40, 40) in outer, (20, 20) in inner
    EXPECT_EQ(log, (std::vector<std::string>{"inner:enter", "outer:enter", "outer:over"}));
    EXPECT_EQ(pack->getTarget(), outer);
    EXPECT_TRUE(pack->isAccepted());
    pack->dragLeave(UPoint(150, 150));
    pack->release();
    // A disabled view under the point is not asked at all.
    log.clear();
    pack = startAt(nullptr, Point(0, 0), 0);
    pack->dragOver(UPoint(330, 150), 0, false);
    EXPECT_EQ(log, (std::vector<std::string>{"outer:enter", "outer:over"}));
    pack->dragLeave(UPoint(330, 150));
    pack->release();
}

TEST_F(UDragPackTest, HoldingAltSwitchesToCopyAndMovesTheFeedbackOnce)
{
    std::vector<std::string> log;
    auto* source = new DropView(URect(10, 10, 100, 100), "source");
    auto* target = new DropView(URect(150, 10, 390, 290), "target");
    window->addView(source);
    window->addView(target);
    UDragPack* pack = startAt(source, Point(150, 150), UDragPack::kOptionCopy);
    pack->setFeedback(new RecordingFeedback(log));
    pack->dragOver(UPoint(300, 200), 0, false);
    EXPECT_FALSE(pack->isCopy());
    EXPECT_EQ(log, (std::vector<std::string>{"show"}));
    log.clear();
    pack->dragOver(UPoint(300, 200), UModifier::kAlt, false);
    EXPECT_TRUE(pack->isCopy());
    EXPECT_EQ(log, (std::vector<std::string>{"move"}));
    log.clear();
    pack->dragOver(UPoint(300, 200), UModifier::kAlt, false);
    EXPECT_TRUE(log.empty());
    pack->dragOver(UPoint(300, 200), 0, false);
    EXPECT_FALSE(pack->isCopy());
    // Leaving hides and deletes the feedback.
    log.clear();
    pack->dragLeave(UPoint(300, 200));
    EXPECT_EQ(log, (std::vector<std::string>{"hide", "deleted"}));
    pack->release();
}

TEST_F(UDragPackTest, WithoutCopyingAllowedAltStillMoves)
{
    auto* target = new DropView(URect(150, 10, 390, 290), "target");
    auto* source = new DropView(URect(10, 10, 100, 100), "source");
    window->addView(source);
    window->addView(target);
    UDragPack* pack = startAt(source, Point(150, 150), 0);
    pack->dragOver(UPoint(300, 200), UModifier::kAlt, false);
    EXPECT_TRUE(pack->isAccepted());
    EXPECT_FALSE(pack->isCopy());
    pack->dragLeave(UPoint(300, 200));
    pack->release();
}

TEST_F(UDragPackTest, ADragFromOutsideCopiesWhenAccepted)
{
    auto* target = new DropView(URect(150, 10, 390, 290), "target");
    window->addView(target);
    auto* outside = UDragPack::enterFromPlatform(UDataPackage::create(), window);
    ASSERT_EQ(UDragPack::getCurrent(), outside);
    EXPECT_TRUE(outside->isExternal());
    EXPECT_EQ(outside->getSource(), nullptr);
    outside->dragOver(UPoint(300, 200), 0, false);
    EXPECT_TRUE(outside->isAccepted());
    EXPECT_TRUE(outside->isCopy());
    // Its last reference is the one the leave releases.
    outside->dragLeave(UPoint(300, 200));
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(UDragPackTest, ADropAnsweredWithACopyActivatesTheWindowAndIsFollowedByALeave)
{
    UWindow* other = new UWindow(URect(600, 100, 700, 200), UWindow::kFramed, ConstString("other"));
    ASSERT_TRUE(other->open());
    other->show();
    ASSERT_EQ(display().activeWindow(), other->getNativeWindow());

    std::vector<std::string> log;
    auto* target = new DropView(URect(150, 10, 390, 290), "target", &log);
    window->addView(target);
    struct Case
    {
        int32_t answer;
        bool activates;
    };
    for (Case c : {Case{0, false}, Case{2, true}}) {
        other->activate();
        log.clear();
        target->dropAnswer = c.answer;
        UDragPack* pack = startAt(nullptr, Point(0, 0), 0);
        pack->dragOver(UPoint(300, 200), 0, false);
        EXPECT_EQ(pack->drop(UPoint(300, 200), 0), c.answer);
        EXPECT_EQ(pack->getDropResult(), c.answer);
        EXPECT_EQ(log.back(), "target:leave");
        EXPECT_EQ(log[log.size() - 2], "target:drop");
        EXPECT_EQ(display().activeWindow() == window->getNativeWindow(), c.activates) << c.answer;
        EXPECT_EQ(pack->getTargetRoot(), nullptr);
        pack->release();
    }
    other->release();
}

TEST_F(UDragPackTest, ATargetMayHandTheDragOver)
{
    std::vector<std::string> log;
    auto* first = new DropView(URect(10, 10, 200, 200), "first", &log);
    auto* second = new DropView(URect(250, 10, 390, 200), "second", &log);
    window->addView(first);
    window->addView(second);
    UDragPack* pack = startAt(nullptr, Point(0, 0), 0);
    pack->dragOver(UPoint(150, 150), 0, false);
    ASSERT_EQ(pack->getTarget(), first);
    first->handOverTo = second;
    log.clear();
    pack->dragOver(UPoint(155, 155), 0, false);
    // The hand-over case asks the root before the named view; the window refuses, the view takes it.
    EXPECT_EQ(log, (std::vector<std::string>{"first:over", "first:leave", "second:enter", "second:over"}));
    EXPECT_EQ(pack->getTarget(), second);
    pack->dragLeave(UPoint(155, 155));
    pack->release();
}

TEST_F(UDragPackTest, ATargetThatGoesDuringTheDragIsForgotten)
{
    auto* target = new DropView(URect(150, 10, 390, 290), "target");
    window->addView(target);
    UDragPack* pack = startAt(nullptr, Point(0, 0), 0);
    pack->dragOver(UPoint(300, 200), 0, false);
    ASSERT_EQ(pack->getTarget(), target);
    window->removeView(target);
    target->release();
    EXPECT_EQ(pack->getTarget(), nullptr);
    pack->dragOver(UPoint(300, 200), 0, false);
    pack->dragLeave(UPoint(300, 200));
    pack->release();
}

TEST_F(UDragPackTest, TheFeedbackOfATargetThatWentIsDeletedWithThePack)
{
    std::vector<std::string> log;
    auto* target = new DropView(URect(150, 10, 390, 290), "target");
    window->addView(target);
    UDragPack* pack = startAt(nullptr, Point(0, 0), 0);
    pack->dragOver(UPoint(300, 200), 0, false);
    ASSERT_EQ(pack->getTarget(), target);
    pack->setFeedback(new RecordingFeedback(log));
    window->removeView(target);
    target->release();
    ASSERT_EQ(pack->getTarget(), nullptr);
    pack->dragLeave(UPoint(300, 200));
    EXPECT_TRUE(std::find(log.begin(), log.end(), "hide") == log.end()) << "there is no target to hide it on";
    pack->release();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "deleted");
}

TEST_F(UDragPackTest, ADragNearTheEdgeOfAScrollViewScrollsItUnlessTheTargetRefuses)
{
    for (bool refuses : {false, true}) {
        auto* content = new DropView(URect(0, 0, 80, 1000), "content");
        if (refuses)
            content->setNoAutoScroll();
        auto* scroll = new UScrollView(URect(0, 0, 100, 100), 0, content, 0);
        window->addView(scroll);
        UDragPack* pack = startAt(nullptr, Point(0, 0), 0);
        display().injectMouseMove(Point(150, 195)); // 5 pixels above the bottom edge
        pack->dragOver(UPoint(150, 195), 0, false); // finds the content
        ASSERT_EQ(pack->getTarget(), content);
        EXPECT_EQ(scroll->getVerticalPosition(), 0);
        pack->dragOver(UPoint(150, 195), 0, false); // a step over it, near the edge
        if (refuses)
            EXPECT_EQ(scroll->getVerticalPosition(), 0);
        else
            EXPECT_GT(scroll->getVerticalPosition(), 0);
        pack->dragLeave(UPoint(150, 195));
        pack->release();
        window->removeView(scroll);
        scroll->release();
    }
}

TEST_F(UDragPackTest, FeedbackSetLaterShowsAtOnceWhileTheStateIsShown)
{
    std::vector<std::string> log;
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(UDataPackage::create(), window, 0));
    pack->setFeedback(new RecordingFeedback(log));
    pack->showFeedback();
    pack->showFeedback();
    EXPECT_EQ(log, (std::vector<std::string>{"show"}));
    pack->setFeedback(new RecordingFeedback(log));
    EXPECT_EQ(log, (std::vector<std::string>{"show", "hide", "deleted", "show"}));
    log.clear();
    pack->removeFeedback();
    EXPECT_EQ(log, (std::vector<std::string>{"hide", "deleted"}));
    EXPECT_TRUE(pack->isFeedbackShown());
    log.clear();
    pack->setFeedback(new RecordingFeedback(log, false));
    EXPECT_EQ(log, (std::vector<std::string>{"show"}));
    // A feedback that stays while scrolling is only moved when asked to show with respect to it.
    log.clear();
    pack->setFeedbackVisible(true, true);
    EXPECT_EQ(log, (std::vector<std::string>{"move"}));
    pack->setFeedbackVisible(false, false);
    EXPECT_FALSE(pack->isFeedbackShown());
    pack->removeFeedback();
}

TEST_F(UDragPackTest, StartingADragNeedsObjectsAndASourceView)
{
    IPtr<UDragPack> noSource = IPtr<UDragPack>::adopt(new UDragPack(UDataPackage::create(), nullptr, 0));
    EXPECT_EQ(noSource->startDrag(nullptr, nullptr), 0);
    IPtr<UDragPack> noObjects = IPtr<UDragPack>::adopt(new UDragPack(static_cast<IDataPackage*>(nullptr), window, 0));
    EXPECT_EQ(noObjects->startDrag(nullptr, nullptr), 0);
}

TEST(UDataPackage, HoldsWhatTheSourcePutsIn)
{
    IPtr<UDataPackage> package = IPtr<UDataPackage>::adopt(new UDataPackage());
    EXPECT_FALSE(package->hasObjects());
    EXPECT_FALSE(package->hasText());
    EXPECT_FALSE(package->hasPaths());
    EXPECT_FALSE(package->hasBitmap());
    String none;
    EXPECT_FALSE(package->getText(none));
    EXPECT_FALSE(package->getText2(none));

    IPtr<CmString> object = IPtr<CmString>::adopt(new CmString());
    package->addObject(object.get());
    package->addObject(nullptr);
    EXPECT_EQ(package->countObjects(), 1);
    EXPECT_EQ(package->getObject(0), object.get());
    EXPECT_EQ(package->getObject(1), nullptr);
    EXPECT_EQ(package->getObject(-1), nullptr);
    EXPECT_EQ(object->getRefCount(), 2);

    package->setText(ConstString("first"));
    package->setText2(ConstString("{\\rtf1 x}"));
    String text(ConstString("> "));
    ASSERT_TRUE(package->getText(text));
    String expected(ConstString("> first"));
    EXPECT_EQ(text.compare(expected), 0);
    EXPECT_TRUE(package->hasText2());

    package->addPath(new FPath(ConstString("/a/b.wav"), kFile));
    EXPECT_EQ(package->countPaths(), 1);
    ASSERT_NE(package->getPath(0), nullptr);
    EXPECT_EQ(package->getPath(1), nullptr);

    auto* first = new UDIBitmap(Point(2, 2), 32);
    first->addRef();
    package->setBitmap(first);
    EXPECT_EQ(package->getBitmap(), first);
    package->setBitmap(new UDIBitmap(Point(3, 3), 32));
    EXPECT_EQ(first->getRefCount(), 1); // the package let go of it
    first->release();
    package->setBitmap(nullptr);
    EXPECT_FALSE(package->hasBitmap());

    // The package answers the data interface of the platform layer.
    void* face = nullptr;
    ASSERT_EQ(package->queryInterface(IDataSource::iid().data(), &face), kResultOk);
    EXPECT_EQ(face, static_cast<IDataSource*>(package.get()));
    static_cast<IDataSource*>(face)->release();
}

} // namespace vorn
