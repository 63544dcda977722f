// Tests of the previewer bases and the preview container with a scripted previewer: the start,
// stop and pause handlers, the play-state values, the ruler's cursor at idle and its clicks, the
// "scale" element, and the container's choice of previewer.
#include "media/browser/ppreviewcontrollerbase.h"

#include "base/iupdatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/uhostlist.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/skin/fviewnode.h"
#include "gui/values/uvalue.h"
#include "gui/values/uvaluecontainer.h"
#include "media/browser/apctimescaleview.h"
#include "media/browser/ppreviewcontainer.h"
#include "media/qvimedium.h"
#include "timeedit/ptimescale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A previewer of the media type "Test" whose player is a position the test moves.
class ScriptedPreviewer : public PTimeScalePreviewControllerBase
{
public:
    // The key under which the fixture finds this previewer in the container.
    const char* getMediaType() override { return "Test"; }
    UView* createView(const URect& rect, bool small, int32_t flags) override
    {
        // The hooks append a word to calls, and the tests compare that log to see which hooks ran
        // and in what order.
        calls.push_back("createView");
        return new UView(rect, ConstString("panel"));
    }
    using PTimeScalePreviewControllerBase::createView;
    void setMedia(UHostList* media, bool allowAutoPlay) override { calls.push_back("setMedia"); }
    bool isPlaying() override { return playing; }
    bool isPaused() override { return paused; }
    bool startPlayback() override
    {
        // Sets the flag as a real player would, because updatePlayState reads isPlaying and
        // isPaused and not the result of this call.
        calls.push_back("start");
        playing = true;
        return true;
    }
    void stopPlayback() override
    {
        calls.push_back("stopPlayback");
        playing = paused = false;
    }
    void pausePlayback(bool pause) override
    {
        // With false this starts playing even from the stopped state, which the test of pause
        // while stopped relies on.
        calls.push_back(pause ? "pause" : "resume");
        paused = pause;
        playing = !pause;
    }
    // Not logged, so a click shows up in calls as "start" alone; the tests read the new position
    // from the field.
    void setPlayPosition(double value) override { position = value; }
    double getPlayPosition() override { return position; }
    double getPlayLength() override { return length; }
    void createPlayer(UView*) override { calls.push_back("createPlayer"); }
    void releasePlayer() override { calls.push_back("releasePlayer"); }
    void setActive(bool on) override { calls.push_back(on ? "active" : "inactive"); }

    // Tests write these fields directly to put the player into a state without any value edit or
    // log entry.
    bool playing = false;
    bool paused = false;
    double position = 0.0;
    double length = 1000.0;
    std::vector<std::string> calls;
};

// Registered and removed by its address, so SetUp and TearDown must name the same function.
IPreviewController* createScripted() { return new ScriptedPreviewer; }

// A medium of a given media type.
class Medium : public CmObject, public QvMedia::IMedium
{
public:
    // The attributes exist by now, since their member initializer runs before the constructor's
    // body.
    explicit Medium(const char* type) { attributes_->setString8("MediaType", type, true); }
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && iid && QvMedia::IMedium::iid() == FUID(iid)) {
            addRef();
            *obj = static_cast<QvMedia::IMedium*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, obj);
    }
    // Both bases declare the reference methods; forwarding them to CmObject keeps a single count
    // for the object.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    IAttributes* getAttributes() override { return attributes_->getIAttributes(); }
    bool storeAttributes() override { return false; }
    bool testAttribute(const char*, int32_t) override { return false; }
    bool isAvailable() override { return true; }

protected:
    // Gives back the one reference that came with new.
    ~Medium() override { attributes_->release(); }

private:
    FAttributes* attributes_ = new FAttributes;
};

class PreviewBaseTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Must come before the container is made: its constructor creates the previewers from the
        // functions registered at that moment.
        PPreviewerControllerRegistry::add(&createScripted);
        container_ = new QvMedia::PPreviewContainer;
        // Borrowed from the container, so it must not be released here and is not valid after
        // TearDown releases the container.
        previewer_ = static_cast<ScriptedPreviewer*>(toCmObject(container_->findPreviewer("Test")));
        ASSERT_NE(previewer_, nullptr);
        // Makes the previewer current, because the container passes the start, stop and pause
        // edits only to the current one. The log is cleared afterwards so each test begins with an
        // empty one.
        select("Test");
        previewer_->calls.clear();
    }
    void TearDown() override
    {
        // The container goes while the base fixture is still set up, and the creation function is
        // removed after it.
        container_->release();
        PPreviewerControllerRegistry::remove(&createScripted);
        ControlTest::TearDown();
    }
    UValueContainer& values() { return *container_->getValues(); }
    // The order is start, stop, pause, so {0, 1, 0} means stopped.
    std::vector<int32_t> playState()
    {
        return {values().getInt(IPreviewContainer::kStart), values().getInt(IPreviewContainer::kStop),
                values().getInt(IPreviewContainer::kPause)};
    }
    // A ruler built for the "scale" element, shown in the window.
    APCTimeScaleView* showRuler()
    {
        // Takes the skin's way of making a ruler, so the previewer attaches it and "createPlayer"
        // enters the log.
        FViewNode element;
        element.setName(ConstString("scale"));
        UView* view = previewer_->createView(&element, nullptr);
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        // The pixel numbers in the tests below rest on this width of 200.
        view->setFrame(URect(0, 0, 200, 30), false);
        show(view);
        // Asks the previewer instead of casting the view, which also shows that the ruler was
        // attached.
        return previewer_->getTimeScaleView();
    }
    void select(const char* type)
    {
        // Every call makes a new medium, so this never counts as selecting the same medium again.
        // The local reference ends with the call.
        auto medium = IPtr<Medium>::adopt(new Medium(type));
        container_->setMedium(static_cast<CmObject*>(medium.get()), false);
    }

    QvMedia::PPreviewContainer* container_ = nullptr;
    ScriptedPreviewer* previewer_ = nullptr;
};

TEST_F(PreviewBaseTest, StartWhilePausedResumesAndWhilePlayingOnlyRefreshesTheValues)
{
    // editInt notifies and so reaches play(); a plain setInt would change only the number.
    values().editInt(IPreviewContainer::kStart, 1);
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"start"});
    EXPECT_EQ(playState(), (std::vector<int32_t>{1, 0, 0}));
    values().editInt(IPreviewContainer::kStart, 1);
    EXPECT_EQ(previewer_->calls.size(), 1u) << "already playing";
    // Puts the player into the paused state behind the values' back, so the next start edit has to
    // take the resume branch.
    previewer_->paused = true;
    previewer_->playing = false;
    values().editInt(IPreviewContainer::kStart, 1);
    EXPECT_EQ(previewer_->calls.back(), "resume");
    EXPECT_EQ(previewer_->getStartPosition(), 0);
}

TEST_F(PreviewBaseTest, StopWhileStoppedOnlyRefreshesAndPauseWhileStoppedResumesAtThePosition)
{
    // Sets "start" without a notification, so it claims playback that never began. The stop edit
    // has to correct the values although it leaves the player alone.
    values().setInt(IPreviewContainer::kStart, 1);
    values().editInt(IPreviewContainer::kStop, 1);
    EXPECT_TRUE(previewer_->calls.empty());
    EXPECT_EQ(playState(), (std::vector<int32_t>{0, 1, 0}));

    // The fraction shows that the stored start position is cut and not rounded: 321.7 becomes 321.
    previewer_->position = 321.7;
    values().editInt(IPreviewContainer::kPause, 1);
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"resume"});
    EXPECT_EQ(previewer_->getStartPosition(), 321);

    previewer_->calls.clear();
    // The resume above left the player playing, so this edit logs nothing and the pause edit then
    // really pauses.
    values().editInt(IPreviewContainer::kStart, 1);
    values().editInt(IPreviewContainer::kPause, 1);
    EXPECT_EQ(previewer_->calls.back(), "pause");
    EXPECT_EQ(playState(), (std::vector<int32_t>{0, 0, 1}));
    values().editInt(IPreviewContainer::kStop, 1);
    EXPECT_EQ(previewer_->calls.back(), "stopPlayback");
    // The pause had stored 321 again, so 0 here proves that stop resets it.
    EXPECT_EQ(previewer_->getStartPosition(), 0);
}

TEST_F(PreviewBaseTest, OnlyAnElementNamedExactlyScaleGetsTheRuler)
{
    // Covers another case, a shorter name, a longer name and an empty one, so neither a prefix
    // match nor a match without regard to case would pass.
    for (const char* name : {"Scale", "scal", "scale2", ""}) {
        FViewNode element;
        element.setName(ConstString(name));
        EXPECT_EQ(previewer_->createView(&element, nullptr), nullptr) << name;
    }
    // A refused element must not have created a player either.
    EXPECT_TRUE(previewer_->calls.empty());
    APCTimeScaleView* ruler = showRuler();
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"createPlayer"});
    EXPECT_EQ(ruler->getAttachment() & 0xF00, 0xF00);
}

TEST_F(PreviewBaseTest, IdleMovesTheCursorByProgressUpToTheRightEdge)
{
    APCTimeScaleView* ruler = showRuler();
    ASSERT_NE(ruler, nullptr);
    // With length 1000 and width 200 each pixel stands for 5 units: 250 gives 50. The position
    // beyond the end stops at 200 and the negative one at 0.
    const struct
    {
        double position;
        int32_t pixel;
    } cases[] = {{250.0, 50}, {0.0, 0}, {1000.0, 200}, {5000.0, 200}, {-3.0, 0}};
    FMessage idle("Idle");
    for (const auto& c : cases) {
        previewer_->position = c.position;
        EXPECT_EQ(previewer_->notify(&idle), 1);
        EXPECT_EQ(ruler->getCursorPixel(), c.pixel) << c.position;
    }
    // A position above 0 with no length would divide by 0 if the handler did not test the length
    // first.
    previewer_->length = 0.0;
    previewer_->position = 500.0;
    previewer_->notify(&idle);
    EXPECT_EQ(ruler->getCursorPixel(), 0) << "no length, no progress";

    // Playback begins here without an edit, so "start" is still 0 and the next idle call has to
    // notice the difference.
    previewer_->playing = true;
    previewer_->notify(&idle);
    EXPECT_EQ(playState(), (std::vector<int32_t>{1, 0, 0})) << "idle brings the values in line";
}

TEST_F(PreviewBaseTest, AClickOnTheStoppedRulerStartsAndMovesToTheClickedFraction)
{
    APCTimeScaleView* ruler = showRuler();
    ASSERT_NE(ruler, nullptr);
    ASSERT_TRUE(ruler->isCursorShown());
    // Drops the "createPlayer" entry that showRuler left.
    previewer_->calls.clear();
    // Pixel 49 counts as 50 of 200 passed, a quarter of the length, so the expected position is
    // 250.
    press(ruler, UPoint(49, 10));
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"start"});
    EXPECT_DOUBLE_EQ(previewer_->position, 1000.0 * 50.0 / 200.0);
}

TEST_F(PreviewBaseTest, ShowingALengthFitsTheScaleAndNoLengthRemovesIt)
{
    APCTimeScaleView* ruler = showRuler();
    ASSERT_NE(ruler, nullptr);
    // Four seconds over 200 pixels make 0.02 seconds per pixel.
    previewer_->showLength(TTime(kTimeSeconds, 0.0, 4.0));
    PTimeScale* scale = ruler->getTimeScale();
    ASSERT_NE(scale, nullptr);
    EXPECT_DOUBLE_EQ(scale->getUnitsPerPixel(), 4.0 / 200.0);
    EXPECT_EQ(scale->getMinLabelSpacing(), PTimeScalePreviewControllerBase::kLabelSpacing);
    // showLength is not called again, so the ruler has to refit the same scale itself: 4 seconds
    // over 100 pixels make 0.04.
    ruler->setFrame(URect(0, 0, 100, 30), false);
    EXPECT_DOUBLE_EQ(scale->getUnitsPerPixel(), 4.0 / 100.0) << "the resized ruler fits again";
    // Removing the scale may drop its last reference, so the local pointer is not used after this.
    previewer_->showLength(TTime(kTimeSeconds, 0.0, 0.0));
    EXPECT_EQ(ruler->getTimeScale(), nullptr);
}

TEST_F(PreviewBaseTest, TheContainerChoosesThePreviewerByMediaTypeAndReselectingWhilePlayingStops)
{
    // Kept in a variable because the later step must select this very object again. It differs
    // from the fixture's medium but has the same type, so no "inactive" is expected.
    auto medium = IPtr<Medium>::adopt(new Medium("Test"));
    container_->setMedium(static_cast<CmObject*>(medium.get()), false);
    EXPECT_EQ(container_->getCurrent(), static_cast<IPreviewController*>(previewer_));
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"setMedia"}) << "the same previewer stays";
    values().editInt(IPreviewContainer::kStart, 1);
    ASSERT_TRUE(previewer_->playing);
    previewer_->calls.clear();
    // Only "stopPlayback" may appear: selecting the playing medium again must not hand it to the
    // previewer a second time.
    container_->setMedium(static_cast<CmObject*>(medium.get()), false);
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"stopPlayback"}) << "the same medium again stops it";

    // A medium without a media type keeps the previewer; a type without previewer leaves none.
    auto plain = IPtr<FAttributes>::adopt(new FAttributes);
    container_->setMedium(static_cast<CmObject*>(plain.get()), false);
    EXPECT_EQ(container_->getCurrent(), static_cast<IPreviewController*>(previewer_));
    select("Video");
    EXPECT_EQ(container_->getCurrent(), nullptr);
    EXPECT_EQ(previewer_->calls.back(), "inactive");
    // Brings a previewer back first, since otherwise the null selection would have nothing to
    // clear.
    select("Test");
    container_->setMedium(nullptr, false);
    EXPECT_EQ(container_->getCurrent(), nullptr) << "an empty selection has no previewer";
    EXPECT_EQ(container_->findPreviewer(""), nullptr);
}

TEST_F(PreviewBaseTest, TheHostViewShowsTheCurrentPanelAndIsForgottenWhenItGoes)
{
    FViewNode element;
    element.setName(ConstString("previewer"));
    IPtr<UView> host = IPtr<UView>::adopt(container_->createView(&element, nullptr));
    ASSERT_NE(host.get(), nullptr);
    EXPECT_EQ(container_->getHostView(), host.get());
    FMessage added("View Added");
    // The panel is made on this message and not in the container's createView, which only supplies
    // the empty host.
    EXPECT_EQ(container_->notify(&added), 2);
    EXPECT_EQ(previewer_->calls, std::vector<std::string>{"createView"});
    EXPECT_EQ(host->countSubViews(), 1);
    container_->notify(&added);
    EXPECT_EQ(previewer_->calls.size(), 1u) << "the panel is shown once";
    // Drops the test's reference, and the host goes with it. The container must hold no reference
    // of its own and has to forget the pointer.
    host = nullptr;
    EXPECT_EQ(container_->getHostView(), nullptr);
    // With the host gone, a new selection and another message must pass without touching the old
    // view. There is no expectation; getting through is the test.
    select("Other");
    container_->notify(&added);
}

TEST_F(PreviewBaseTest, TheShownPanelFollowsTheHostViewsSize)
{
    FViewNode element;
    element.setName(ConstString("previewer"));
    IPtr<UView> host = IPtr<UView>::adopt(container_->createView(&element, nullptr));
    ASSERT_NE(host.get(), nullptr);
    // Sized before the panel is made, so the first width check shows that the panel starts at the
    // host's size.
    host->setFrame(URect(0, 0, 300, 100), false);
    FMessage added("View Added");
    container_->notify(&added);
    ASSERT_EQ(host->countSubViews(), 1);
    auto* panel = static_cast<UView*>(host->getSubViews().at(0));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getWidth(), 300);
    // No message follows the resize, so the panel has to follow the host on its own.
    host->setFrame(URect(0, 0, 420, 160), false);
    EXPECT_EQ(panel->getWidth(), 420);
    EXPECT_EQ(panel->getHeight(), 160);
}

TEST_F(PreviewBaseTest, AHostViewThatGoesKeepsNoDependencyOnTheContainer)
{
    IUpdateHandler* hub = FObject::getUpdateHandler();
    ASSERT_NE(hub, nullptr);
    FViewNode element;
    element.setName(ConstString("previewer"));
    IPtr<UView> host = IPtr<UView>::adopt(container_->createView(&element, nullptr));
    ASSERT_NE(host.get(), nullptr);
    // The update handler is asked about the object's CmObject face, the same one that dependencies
    // are registered under.
    FUnknown* hostFace = static_cast<CmObject*>(host.get());
    // The container follows the view while it shows it ...
    EXPECT_EQ(hub->triggerUpdates(hostFace, kMsgChanged), kResultOk);
    // ... and once the view announces that it goes, nothing of the container stays behind
    // under it: an object made later at the view's place would inherit it.
    host->changed(kMsgDestroyed);
    EXPECT_EQ(container_->getHostView(), nullptr);
    EXPECT_EQ(hub->triggerUpdates(hostFace, kMsgChanged), kResultFalse);
}

TEST_F(PreviewBaseTest, ThePreviewValuesStartAsTheContainerMakesThem)
{
    // Values are looked up by name and checked by tag, because the previewers use both ways to
    // find them.
    const struct
    {
        const char* name;
        int32_t tag;
        int32_t value;
    } cases[] = {{"start", 20, 0},       {"stop", 21, 0},     {"pause", 22, 0},          {"cycle", 23, 0},
                 {"activate", 24, 1},    {"contextMode", 25, 0}, {"autoplay", 26, 1}, {"transportSync", 27, 0},
                 {"previewActive", 28, 1}};
    for (const auto& c : cases) {
        UValue* value = previewer_->getValue(c.name);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->getTag(), c.tag) << c.name;
        EXPECT_EQ(value->getInt(), c.value) << c.name;
    }
    // Checked apart from the table because it holds a fraction.
    UValue* volume = previewer_->getValue("commonpreviewvolume");
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->getFloat(), 0.75f);
    EXPECT_TRUE(previewer_->isActivated());
    EXPECT_TRUE(previewer_->isAutoPlay());
    // Has to be an edit: the container switches the other two values when it is notified of the
    // change.
    values().editInt(IPreviewContainer::kPreviewActive, 0);
    EXPECT_FALSE(previewer_->isActivated()) << "previewActive switches activate and autoplay";
    EXPECT_FALSE(previewer_->isAutoPlay());
}

} // namespace
} // namespace vorn
