// Tests of the custom part views as a user drives them: the row built from the skin, its remove
// buttons, reordering and removing parts by dragging, the template palette's layout, outline and
// drags, and the name images of the templates.
#include "gui/view/ucustompartviews.h"

#include "base/tests/testchangehub.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/oledropsource.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uscheme.h"
#include "gui/view/ucustompart.h"
#include "gui/view/udragpack.h"
#include "gui/tests/windowpixels.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Builds part rows and palettes from this small skin, drives them with injected mouse input and
// compares the collection, the view frames and window pixels. SetUp swaps the global skin
// description for this one and TearDown puts the former back, so showTemplate can create views by
// template name for the controller in owner_. Collection changes reach a row when deferred
// messages are delivered, hence the flushes before views are checked. A drag runs in a loop of its
// own, so its steps are queued beforehand and run by that loop's idle handler.
constexpr const char* kSkin = R"(<skin><templates>
<template name="PartView" size="0,0,60,30">
  <button name="remove" title="x" size="44,5,15,15"/>
</template>
<template name="PartRow" size="0,0,300,40">
  <control class="CustomPartCollection" PartTemplate="PartView" PartMargin="4" size="0,0,212,30"/>
</template>
<template name="HugeMarginRow" size="0,0,300,40">
  <control class="CustomPartCollection" PartTemplate="PartView" PartMargin="2147483647" size="0,0,212,30"/>
</template>
<template name="BrokenRow" size="0,0,300,40">
  <control class="CustomPartCollection" PartTemplate="NoSuchTemplate" PartMargin="4" size="0,0,212,30"/>
</template>
<template name="Palette" size="0,0,300,150">
  <control class="CustomPartCollection" size="0,50,300,60"/>
</template>
</templates></skin>)";

// Accepts every drag and keeps the identifier of the part dropped on it.
class DropRecorder : public UView
{
public:
    explicit DropRecorder(const URect& frame) : UView(frame, ConstString("recorder")) {}
    bool dragEnter(const UPoint&, UDragPack*) override { return true; }
    bool dragOver(const UPoint&, UDragPack*) override { return true; }
    int32_t drop(const UPoint&, UDragPack* pack) override
    {
        // The object is asked for by class name and may be null; such a drop records nothing but
        // is still reported as taken.
        if (auto* part = static_cast<CustomPart*>(pack->getObject(0, "CustomPart")))
            dropped.push_back(part->getIdentifier());
        return 1;
    }
    std::vector<int32_t> dropped;
};

// Counts the change messages of what it depends on.
class ChangeCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++changes;
    }
    int32_t changes = 0;
};

// The templates and the collection last for the whole test, while owner_ is replaced by each
// showTemplate call, so several rows in turn can show the same parts.
class CustomPartViewsTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        templates_ = IPtr<CustomPartTemplates>::adopt(new CustomPartTemplates());
        const char* names[] = {"Name", "Mixer Index", "Channel Type", "Channel Name", "Project Name"};
        // Identifiers start at 10 to keep them apart from positions: position 3 is identifier 13,
        // and a mix-up of the two fails a test.
        for (int32_t i = 0; i < 5; ++i)
            templates_->addTemplate(ConstString(names[i]), 10 + i);
        collection_ = IPtr<CustomPartCollection>::adopt(new CustomPartCollection());
        UIWizard* wizard = UIWizard::getGlobal();
        previous_ = wizard->getDescription();
        // A reference of the fixture's own keeps the former description alive while the wizard
        // holds the test's one; there may be none to keep.
        if (previous_)
            previous_->addRef();
        UIDescriptionParser parser(kSkin, int32_t(std::strlen(kSkin)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        wizard->setDescription(description);
        // Drops the reference from takeDescription; the wizard holds the description from here on.
        description->release();
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it must not stay installed when a test leaves a
        // drag early.
        setDragLoopIdleHandler(nullptr);
        controltest::ControlTest::TearDown();
        // The controller is let go after the base tear-down, so views shown up to then do not lose
        // it first.
        owner_ = nullptr;
        UIWizard::getGlobal()->setDescription(previous_);
        if (previous_)
            previous_->release();
    }
    void addParts(std::vector<int32_t> identifiers)
    {
        for (int32_t identifier : identifiers) {
            IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates_->createPartWithIdentifier(identifier));
            ASSERT_TRUE(part);
            collection_->insertPart(part, -1);
        }
        // Delivers the insertions at once, so a row built next, or a counter attached next, starts
        // with nothing pending.
        controller().flushDeferred();
    }
    // Builds the template for a new controller of the mode and shows it in the window.
    UView* showTemplate(const char* name, int32_t mode, int32_t minimum, int32_t maximum = 5)
    {
        // Replaces the controller of an earlier call; the loops that call this repeatedly take the
        // earlier view out of the window first.
        owner_ = IPtr<UCustomPartController>::adopt(new UCustomPartController(collection_, templates_, mode, minimum, maximum));
        UView* top = UIWizard::getGlobal()->createView(name, owner_);
        if (!top)
            return nullptr;
        show(top);
        // The skin templates used here wrap a single control, so the first subview is the row or
        // palette itself.
        return top->getFirstSubView();
    }
    // Gives null unless the built view really is a part row, so the cast is not made on another
    // class and the caller's assertion reports the failure.
    UCustomPartListView* showRow(int32_t minimum, int32_t maximum = 5)
    {
        UView* view = showTemplate("PartRow", UCustomPartController::kPartRow, minimum, maximum);
        return view && view->isTypeOf("UCustomPartListView", true) ? static_cast<UCustomPartListView*>(view) : nullptr;
    }
    std::vector<int32_t> identifiers() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < collection_->countParts(); ++i)
            out.push_back(collection_->partAt(i)->getIdentifier());
        return out;
    }
    // The identifiers of the parts the row's views show, left to right.
    static std::vector<int32_t> shown(const UCustomPartListView* row)
    {
        std::vector<int32_t> out;
        // Reads the views and not the collection, so a row that was not rebuilt shows up as a
        // difference. The result of customPartOf is used unchecked: a child without a part would
        // crash here.
        for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child))
            out.push_back(customPartOf(child)->getIdentifier());
        return out;
    }
    // Presses at the window point, moves past the drag threshold, then runs the steps in the drag
    // loop.
    void dragFrom(UView* view, const UPoint& local, std::vector<std::function<void()>> dragSteps)
    {
        dragSteps_ = std::move(dragSteps);
        next_ = 0;
        // One step runs per idle turn of the drag loop, and turns after the last step do nothing.
        // The lists therefore end with dropAt, whose button release finishes the drag.
        setDragLoopIdleHandler([this] {
            if (next_ < dragSteps_.size())
                dragSteps_[next_++]();
        });
        loop().buttons = OsButton::kLeft;
        loop().mouse = toScreen(view, local);
        const Point far = toScreen(view, UPoint(local.x + 3, local.y + 30));
        press(view, local, {[this, far] {
                  loop().mouse = far;
                  // The pointer is injected 28 pixels above the loop's mouse: for a press at (10,
                  // 15) the loop's mouse is at (13, 45) and the pointer at (13, 17), still inside
                  // a row 30 pixels high.
                  display().injectMouseMove(Point(far.x, far.y - 28));
              }},
              false);
        loop().buttons = 0;
        // Releases the button once more wherever the pointer ended up, so the next press does not
        // start with a button held down.
        display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
        setDragLoopIdleHandler(nullptr);
        controller().flushDeferred();
    }
    // Takes window coordinates and adds the window's origin to reach the screen. The move happens
    // when the step runs, not when the list of steps is built.
    std::function<void()> hoverAt(int32_t x, int32_t y)
    {
        return [this, x, y] { display().injectMouseMove(Point(kWindowLeft + x, kWindowTop + y)); };
    }
    std::function<void()> dropAt(int32_t x, int32_t y)
    {
        // Moves before it releases, so the drop lands on the given point even if the pointer was
        // elsewhere.
        return [this, x, y] {
            display().injectMouseMove(Point(kWindowLeft + x, kWindowTop + y));
            display().injectMouseButton(Point(kWindowLeft + x, kWindowTop + y), OsButton::kLeft, false);
        };
    }
    uint32_t pixel(int32_t x, int32_t y)
    {
        // Without a fresh paint the pixel could still show the state before the last change.
        window_->redraw();
        return painttest::windowPixel(window_, x, y);
    }
    static uint32_t packed(const UColor& colour)
    {
        // Keeps the high byte of each channel and packs them as 0xRRGGBB, so a red of 0xFF00 alone
        // becomes 0xFF0000, the form the window pixels are compared in.
        return (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) | uint32_t(colour.blue >> 8);
    }
    static int32_t defaultMargin() { return UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kMargin); }

    IPtr<CustomPartTemplates> templates_;
    IPtr<CustomPartCollection> collection_;
    IPtr<UCustomPartController> owner_;
    UIDescription* previous_ = nullptr;
    std::vector<std::function<void()>> dragSteps_;
    size_t next_ = 0;
};

TEST_F(CustomPartViewsTest, TheRowShowsOnePartViewPerPartInEqualSlots)
{
    addParts({12, 10, 14});
    UCustomPartListView* row = showRow(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getAttachment(), uint32_t(UView::kAttachAll));
    EXPECT_EQ(owner_->getListView(), row);
    ASSERT_EQ(shown(row), (std::vector<int32_t>{12, 10, 14}));
    // (212 - 3 * 4) / 3 = 66 pixels a slot, 4 apart, the first 4 from the left.
    const URect expected[] = {URect(4, 0, 70, 30), URect(74, 0, 140, 30), URect(144, 0, 210, 30)};
    int32_t i = 0;
    for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child), ++i) {
        EXPECT_EQ(child->getFrameRect(), expected[i]) << i;
        EXPECT_EQ(child->getAttachment(), uint32_t(UView::kAttachLeft)) << i;
        // Building a part view also reports its "remove" button to the item controller at the same
        // position.
        EXPECT_NE(owner_->getItemController(i)->getRemoveView(), nullptr) << i;
    }
    // A change of the collection rebuilds the row when the change is delivered.
    IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates_->createPartWithIdentifier(11));
    collection_->insertPart(part, 0);
    EXPECT_EQ(row->countSubViews(), 3) << "deferred";
    controller().flushDeferred();
    EXPECT_EQ(shown(row), (std::vector<int32_t>{11, 12, 10, 14}));
}

TEST_F(CustomPartViewsTest, AHugeMarginHoldsTheSlotsAtTheCoordinateLimit)
{
    addParts({10, 11});
    UView* row = showTemplate("HugeMarginRow", UCustomPartController::kPartRow, 1);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->countSubViews(), 2);
    // The margin alone exceeds the 212 pixels of the row, so no width is left for a slot. Left and
    // right both stop at INT32_MAX, which gives empty frames where unchecked sums would overflow.
    for (UView* child = row->getFirstSubView(); child; child = row->getNextSubView(child))
        EXPECT_EQ(child->getFrameRect(), URect(INT32_MAX, 0, INT32_MAX, 30));
}

TEST_F(CustomPartViewsTest, TheRemoveButtonsRemoveAPartDownToTheMinimum)
{
    addParts({10, 11, 12});
    UCustomPartListView* row = showRow(2);
    ASSERT_NE(row, nullptr);
    UView* remove = owner_->getItemController(0)->getRemoveView();
    ASSERT_NE(remove, nullptr);
    // The point is local to the button, which is 15 by 15, so (5, 5) hits it wherever the part
    // view stands in the row.
    press(remove, UPoint(5, 5));
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{11, 12}));
    ASSERT_EQ(shown(row), (std::vector<int32_t>{11, 12}));
    // At the minimum the buttons are disabled and a press changes nothing.
    remove = owner_->getItemController(0)->getRemoveView();
    // Fetched again because the row was rebuilt after the removal; the pointer from before may
    // belong to a view that is gone.
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(owner_->getItemController(0)->getValue("remove")->isEnabled());
    press(remove, UPoint(5, 5));
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{11, 12}));
}

TEST_F(CustomPartViewsTest, AddPartFollowsTheMaximumAndAPartTemplateThatCannotBeBuiltBuildsNoViews)
{
    struct Case
    {
        const char* row;
        int32_t maximum;
        size_t views;
        bool addEnabled;
    };
    // The broken row stops before the "addPart" state is updated, which the constructor set.
    const Case cases[] = {{"PartRow", 3, 2, true}, {"PartRow", 2, 2, false}, {"BrokenRow", 2, 0, false}};
    // Two parts are below a maximum of 3 and at a maximum of 2, which decides addEnabled. An
    // unknown part template costs the part views but not the row, so showTemplate still returns
    // one.
    addParts({10, 11});
    for (const Case& c : cases) {
        UView* row = showTemplate(c.row, UCustomPartController::kPartRow, 1, c.maximum);
        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(size_t(row->countSubViews()), c.views) << c.row;
        EXPECT_EQ(owner_->getValue("addPart")->isEnabled(), c.addEnabled) << c.row << " " << c.maximum;
        UView* top = row->getParent();
        // removeView leaves the reference with the caller, so the release that follows is needed
        // to let the view go.
        window_->removeView(top);
        top->release();
    }
}

TEST_F(CustomPartViewsTest, DraggingAPartReordersTheRowLiveAndFramesTheDraggedPart)
{
    addParts({10, 11, 12});
    UCustomPartListView* row = showRow(1);
    ASSERT_NE(row, nullptr);
    const uint32_t select = packed(row->getScheme()->getColor(UScheme::kSelect));
    std::vector<int32_t> whileDragging;
    uint32_t framed = 0;
    uint32_t inside = 0;
    // The press hits the first slot, x 4 to 70, and x 170 lies in the third, 144 to 210, so part
    // 10 moves to the end and the others close up.
    dragFrom(row, UPoint(10, 15),
             {hoverAt(170, 15), hoverAt(172, 16),
              [&] {
                  // Nothing is flushed by the test here: the row has to show the new order while
                  // the drag loop is still running.
                  whileDragging = shown(row);
                  // Part 10 now has the slot starting at x 144. A frame three pixels wide covers
                  // 144 to 146, so x 145 is on it and x 150 is inside it.
                  framed = pixel(145, 10);
                  inside = pixel(150, 10);
              },
              dropAt(172, 16)});
    EXPECT_EQ(whileDragging, (std::vector<int32_t>{11, 12, 10}));
    EXPECT_EQ(framed, select) << "the frame inside the dragged part's view";
    EXPECT_NE(inside, select) << "three pixels wide only";
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{11, 12, 10}));
    // The drop has to clear the dragged part, or the row would go on painting the frame around it.
    EXPECT_EQ(row->getDraggedPart(), nullptr);
    EXPECT_NE(pixel(145, 10), select) << "no frame after the drop";
}

TEST_F(CustomPartViewsTest, DraggingAPartOutOfTheRowRemovesItAboveTheMinimumAndBringsItBackOnReentry)
{
    // The field outside is the collection while the pointer is off the row, and after is the
    // result of the drop. Of three parts one may go at a minimum of 2 and none at a minimum of 3.
    struct Case
    {
        int32_t minimum;
        bool comeBack;
        std::vector<int32_t> outside;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {2, false, {11, 12}, {11, 12}},
        {3, false, {10, 11, 12}, {10, 11, 12}},
        {2, true, {11, 12}, {10, 11, 12}},
    };
    for (const Case& c : cases) {
        // Puts the cases on equal terms. The list can be emptied this way because the minimum is
        // kept by the controller, not by the collection.
        while (collection_->countParts() > 0)
            collection_->removePart(collection_->partAt(0));
        addParts({10, 11, 12});
        UCustomPartListView* row = showRow(c.minimum);
        ASSERT_NE(row, nullptr);
        std::vector<int32_t> outside;
        // The row ends at y 30, so y 120 is well outside; the third step reads the collection
        // before any drop, which shows that leaving the row already removes the part.
        std::vector<std::function<void()>> steps = {hoverAt(100, 120), hoverAt(102, 122), [&] { outside = identifiers(); }};
        // With two parts left the slots are (212 - 2 * 4) / 2 = 102 wide and the first spans 4 to
        // 106, so x 30 brings the part back in front of the others.
        if (c.comeBack)
            steps.push_back(hoverAt(30, 15));
        steps.push_back(dropAt(c.comeBack ? 31 : 102, c.comeBack ? 16 : 122));
        dragFrom(row, UPoint(10, 15), steps);
        EXPECT_EQ(outside, c.outside) << c.minimum;
        EXPECT_EQ(identifiers(), c.after) << c.minimum << " " << c.comeBack;
        EXPECT_EQ(shown(row), c.after);
        UView* top = row->getParent();
        window_->removeView(top);
        top->release();
    }
}

TEST_F(CustomPartViewsTest, TheRowRefusesDragsItDidNotStart)
{
    addParts({10, 11});
    UCustomPartListView* row = showRow(1);
    ASSERT_NE(row, nullptr);
    IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates_->createPartWithIdentifier(13));
    auto* other = new UView(URect(0, 100, 20, 120), ConstString("other"));
    show(other);
    // Part 13 comes from the controller's own templates, but the pack names another view as its
    // source; entering, hovering, dropping and leaving are all refused and the collection stays as
    // it was.
    IPtr<UDragPack> pack = IPtr<UDragPack>::adopt(new UDragPack(part, other, 0));
    EXPECT_FALSE(row->dragEnter(UPoint(10, 10), pack));
    EXPECT_FALSE(row->dragOver(UPoint(10, 10), pack));
    EXPECT_EQ(row->drop(UPoint(10, 10), pack), 0);
    EXPECT_FALSE(row->dragLeave(UPoint(10, 10), pack));
    controller().flushDeferred();
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{10, 11}));
}

TEST_F(CustomPartViewsTest, ThePaletteWrapsItsImagesIntoCentredRows)
{
    struct Case
    {
        int32_t width;
        bool oneRow;
    };
    // Read from the scheme, so the expected positions follow whatever margin it defines.
    const int32_t gap = defaultMargin();
    // A width of 1000 holds the five images side by side, while 10 is too narrow for two of them
    // and forces a row for each.
    for (const Case& c : {Case{1000, true}, Case{10, false}}) {
        owner_ = IPtr<UCustomPartController>::adopt(
            new UCustomPartController(collection_, templates_, UCustomPartController::kTemplatePalette, 1, 5));
        // The height of 5 is a mere starting value; the layout replaces it with what the rows
        // need.
        IPtr<UCustomPartPalette> palette = IPtr<UCustomPartPalette>::adopt(new UCustomPartPalette(URect(0, 0, c.width, 5), owner_));
        ASSERT_EQ(palette->countSubViews(), 5) << c.width;
        int32_t i = 0;
        const UView* previous = nullptr;
        for (UView* child = palette->getFirstSubView(); child; child = palette->getNextSubView(child), ++i) {
            ASSERT_TRUE(child->isTypeOf("UImage", true));
            CustomPart* part = customPartOf(child);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->getIdentifier(), 10 + i);
            EXPECT_EQ(child->getHeight(), 20);
            if (c.oneRow) {
                EXPECT_EQ(child->getFrameRect().top, 0);
                if (previous) {
                    EXPECT_EQ(child->getFrameRect().left, previous->getFrameRect().right + gap);
                }
            } else {
                // Each image alone in its row, centred on the narrow palette.
                EXPECT_EQ(child->getFrameRect().top, i * (20 + gap));
                // The difference may be negative, and the image then sticks out on both sides: one
                // 40 pixels wide would start at (10 - 40) / 2 = -15.
                EXPECT_EQ(child->getFrameRect().left, (c.width - child->getWidth()) / 2);
            }
            previous = child;
        }
        if (c.oneRow) {
            const int32_t left = palette->getFirstSubView()->getFrameRect().left;
            const int32_t right = c.width - palette->getLastSubView()->getFrameRect().right;
            // An odd remainder cannot be split evenly, so one side may be a pixel wider.
            EXPECT_LE(std::abs(left - right), 1) << "centred";
            // A row takes the image height of 20 plus a gap, the last one included, so the height
            // ends with a gap below the images.
            EXPECT_EQ(palette->getHeight(), 20 + gap);
        } else {
            EXPECT_EQ(palette->getHeight(), 5 * (20 + gap));
        }
    }
}

TEST_F(CustomPartViewsTest, ThePaletteIsOutlinedAndItsImagesDragTheirParts)
{
    UView* palette = showTemplate("Palette", UCustomPartController::kTemplatePalette, 1);
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->isTypeOf("UCustomPartPalette", true));
    // A palette is not entered as the controller's list view; that place is for the row.
    EXPECT_EQ(owner_->getListView(), nullptr);
    auto* recorder = new DropRecorder(URect(0, 160, 300, 200));
    show(recorder);
    UView* second = palette->getNextSubView(palette->getFirstSubView());
    ASSERT_NE(second, nullptr);
    const URect at = second->getFrameRect();
    // The skin puts the palette at y 50, so window coordinates are the palette's own plus 50; the
    // two corners checked belong to the black outline.
    EXPECT_EQ(pixel(0, 50), 0x000000u);
    EXPECT_EQ(pixel(299, 50 + palette->getHeight() - 1), 0x000000u);
    EXPECT_EQ(pixel(at.left + 1, 50 + at.top + 1), 0xFFFFFFu) << "the name image's margin";
    // The start point is in the palette's coordinates, but the steps take window ones; y 180 is
    // inside the recorder, which spans 160 to 200. The second image stands for identifier 11.
    dragFrom(palette, UPoint(at.left + 2, at.top + 2), {hoverAt(150, 180), hoverAt(152, 182), dropAt(152, 182)});
    EXPECT_EQ(recorder->dropped, (std::vector<int32_t>{11}));
    // A press beside every image starts nothing.
    EXPECT_FALSE(palette->mouseDown(UPoint(0, palette->getHeight() - 1)));
}

TEST_F(CustomPartViewsTest, TheNameImageFitsTheTextWithFourPixelsAround)
{
    const UFont font(nullptr, 12);
    // These are positions, not identifiers: 0 is "Name" and 3 is "Channel Name".
    for (int32_t index : {0, 3}) {
        IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates_->createPart(index));
        IPtr<UBitmap> image = IPtr<UBitmap>::adopt(templates_->renderName(part));
        ASSERT_TRUE(image);
        // Four pixels on either side add 8 to the text width; in height the font size of 12 and
        // the same 8 make 20.
        EXPECT_EQ(image->getWidth(), getStringWidthWithFont(font, part->getName().text16()) + 8);
        EXPECT_EQ(image->getHeight(), 20);
        IPtr<UDIBitmap> pixels = IPtr<UDIBitmap>::adopt(new UDIBitmap(image));
        bool dark = false;
        uint32_t value = 0;
        // Searches the area inside the margin for one pixel whose low byte is below 0x80. Smoothed
        // text may have no fully black pixel, so a test for exact black could fail.
        for (int32_t y = 4; y < 16 && !dark; ++y)
            for (int32_t x = 4; x < image->getWidth() - 4 && !dark; ++x)
                dark = pixels->getPixel(Point(x, y), value) && (value & 0xFFu) < 0x80u;
        EXPECT_TRUE(dark) << "the text is drawn";
        ASSERT_TRUE(pixels->getPixel(Point(1, 1), value));
        EXPECT_EQ(value & 0xFFFFFFu, 0xFFFFFFu);
    }
    EXPECT_EQ(templates_->renderName(nullptr), nullptr);
}

TEST_F(CustomPartViewsTest, OnlyTheCustomPartCollectionClassIsBuilt)
{
    // Mode 7 is neither the row nor the palette, so the right class name alone does not produce a
    // view.
    owner_ = IPtr<UCustomPartController>::adopt(new UCustomPartController(collection_, templates_, 7, 1, 5));
    std::unique_ptr<FTagNode> view(FTagNode::createByKind(kTagView));
    ASSERT_TRUE(view);
    view->setName(ConstString("CustomPartCollection"));
    EXPECT_EQ(owner_->createView(view.get(), nullptr), nullptr) << "no view for an unknown mode";
    owner_ = IPtr<UCustomPartController>::adopt(
        new UCustomPartController(collection_, templates_, UCustomPartController::kTemplatePalette, 1, 5));
    // createView hands over a new reference, which adopt takes so that the view is released at the
    // end of the test.
    IPtr<UView> built = IPtr<UView>::adopt(owner_->createView(view.get(), nullptr));
    ASSERT_TRUE(built);
    EXPECT_TRUE(built->isTypeOf("UCustomPartPalette", true));
    view->setName(ConstString("SomethingElse"));
    EXPECT_EQ(owner_->createView(view.get(), nullptr), nullptr);
}

TEST_F(CustomPartViewsTest, TheControllerForgetsARowThatIsGone)
{
    test::ScopedChangeHub hub;
    addParts({10, 11});
    UCustomPartListView* row = showRow(1);
    ASSERT_NE(row, nullptr);
    UView* top = row->getParent();
    window_->removeView(top);
    top->release();
    // The controller has to drop its pointer when the row goes, since the edit that follows
    // changes the collection and would otherwise reach a deleted view.
    EXPECT_EQ(owner_->getListView(), nullptr);
    owner_->getValue("addPart")->editInt(1);
    controller().flushDeferred();
    // Adding works without a view: 12 is the first template not in use, and the item controllers
    // grow to three with the collection.
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(owner_->countItemControllers(), 3);
    // Only the address is kept. Once owner_ is cleared the object is gone, so the pointer serves
    // as a key for the lookup and must not be dereferenced.
    IDependent* gone = owner_.get();
    owner_ = nullptr;
    EXPECT_FALSE(UpdateHandler::instance()->isRegistered(gone)) << "a pair outlived the row and its controller";
}

TEST_F(CustomPartViewsTest, ChangesAreDeliveredOncePerBurstAndAMoveInPlaceIsNoChange)
{
    addParts({10, 11, 12});
    ChangeCounter counter;
    FObject::addDependent(collection_, &counter);
    CustomPart* first = collection_->partAt(0);
    // The part already stands at position 0: the call succeeds, yet no change is announced.
    EXPECT_TRUE(collection_->movePart(first, 0));
    controller().flushDeferred();
    EXPECT_EQ(counter.changes, 0);
    // Position 99 is beyond the end and means the last place, giving 11, 12, 10; removing the
    // first part then leaves 12, 10.
    EXPECT_TRUE(collection_->movePart(first, 99));
    EXPECT_TRUE(collection_->removePart(collection_->partAt(0)));
    EXPECT_EQ(counter.changes, 0) << "deferred";
    controller().flushDeferred();
    // The move and the removal came before one delivery, so they arrive as a single message.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{12, 10}));
    // The counter lives on the stack and must be taken out before it goes, or a later change would
    // be sent to a dead object.
    FObject::removeDependent(collection_, &counter);
}

TEST_F(CustomPartViewsTest, RestoringSkipsEntriesThatAreNoPart)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    // The count covers the three stored objects, including the one that is no part. Reading passes
    // over that entry and goes on, so part 12 behind it is still found.
    stored->setInt("numParts", 3);
    stored->addObject("parts", new CustomPart(10, ConstString("Name")), true);
    stored->addObject("parts", new CustomPartCollection(), true);
    stored->addObject("parts", new CustomPart(12, ConstString("Channel Type")), true);
    ASSERT_TRUE(collection_->restore(*stored));
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{10, 12}));
}

} // namespace
} // namespace vorn
