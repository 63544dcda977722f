// Tests of the control builders: a template of sliders, knobs, text displays and edits, switches,
// buttons and check boxes parsed from XML and built for a controller with values, the classes,
// styles and values of the built controls, a title drawn in its colour, the value box, bitmap,
// ribbon, multi-handle and range sliders, switch variants and layout views built and driven with
// injected events, registry values shared per controller, and a built slider and knobs of each
// knob mode driven with injected mouse events.
#include "gui/skin/uicontrolbuilders.h"

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/app/tests/schemeslots.h"
#include "gui/app/utimer.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/controls/ubitmapdisplay.h"
#include "gui/controls/ubitmapscrollbar.h"
#include "gui/dialogs/utextview.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/controls/ubitmaptextdisplay.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/ujoypad.h"
#include "gui/controls/uknob.h"
#include "gui/controls/ulistbox.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/uslider.h"
#include "gui/controls/uswitch.h"
#include "gui/controls/urangesliderview.h"
#include "gui/controls/urationalvaluebox.h"
#include "gui/controls/uscrolldisplay.h"
#include "gui/controls/uswitchvariants.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utexteditorview.h"
#include "gui/controls/utextswitch.h"
#include "gui/dialogs/ulinkview.h"
#include "gui/dialogs/uplugmatrix.h"
#include "gui/dialogs/upathselectorview.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/controls/uvaluebox.h"
#include "gui/graphics/udibitmap.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uanimatedimage.h"
#include "gui/skin/ufilmstripanimation.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uiwizardvariable.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/urationalvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/udependentcontentview.h"
#include "gui/view/uexpandview.h"
#include "gui/view/uframe.h"
#include "gui/view/uscrollview.h"
#include "gui/view/utextureview.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// A controller that hands out the values it was given by name.
class ValueController : public FController
{
public:
    // A null name is looked up as the empty string, so it gives null unless something was added
    // under that key. The pointer is borrowed, since the map keeps the reference. Tests compare it
    // by identity with the value a built control holds, so one name has to return the same object
    // throughout a build.
    UValue* getValue(const char* name) override
    {
        auto found = values_.find(name ? name : "");
        return found == values_.end() ? nullptr : found->second.get();
    }
    // Takes over the reference that the value was created with, so callers pass a fresh object and
    // do not release it. Adding a name again replaces the entry and drops the map's reference to
    // the earlier value, which is why tests needing a further value add it before they build.
    void add(const char* name, UValue* value) { values_[name] = IPtr<UValue>::adopt(value); }

protected:
    // Being protected, the destructor rules out a controller on the stack or a plain delete from a
    // test. The tests create it with new and let an IPtr adopt it, so that its lifetime follows
    // the reference count.
    ~ValueController() override = default;

private:
    std::map<std::string, IPtr<UValue>> values_;
};

// Control classes whose views take their font from the skin: a text display and a cross check box.
UView* createPlainDisplay(FTagNode* element, IController*)
{
    return new UTextDisplay(URect(static_cast<FViewNode*>(element)->getRect()), 0, nullptr, ConstString("plain"), -1);
}

// The cast to FViewNode is unchecked, so the class has to be named by a view element, whose
// rectangle the control then takes. Like the display above, this function sets no font, so a font
// found on the built view was given to it from outside these two functions.
UView* createPlainCheckBox(FTagNode* element, IController*)
{
    return new UCrossCheckBox(URect(static_cast<FViewNode*>(element)->getRect()), nullptr, ConstString("plain"));
}

// Runs while the test program initialises its statics, so both classes are known before a skin
// names them. The && skips the second registration when the first fails, and the test that uses
// the classes asserts this constant, so a refused registration shows up there and not as a missing
// view.
const bool kPlainClassesRegistered =
    registerControlClass("PlainDisplay", createPlainDisplay) && registerControlClass("PlainCheckBox", createPlainCheckBox);

// Bitmaps by name in place of a loaded skin's.
class TestResources : public ISkinResources
{
public:
    // Returns the stored object itself, without a new reference. The tests rely on that identity:
    // they check that a control's bitmap is the very pointer found here under the name the skin
    // used. An unknown name gives null, which is how the "missing" and "nothing" cases of the
    // skins come about.
    UBitmap* findBitmap(const char* name) override
    {
        auto found = bitmaps_.find(name ? name : "");
        return found == bitmaps_.end() ? nullptr : found->second.get();
    }
    // Collections have a map of their own, so a collection and a bitmap may share a name without
    // meeting. A skin naming an unknown one, such as bitmaps="missing", gets null here.
    UBitmapCollection* findBitmapCollection(const char* name) override
    {
        auto found = collections_.find(name ? name : "");
        return found == collections_.end() ? nullptr : found->second.get();
    }
    void add(const char* name, UBitmap* bitmap) { bitmaps_[name] = IPtr<UBitmap>::adopt(bitmap); }
    // Takes over the creation reference, as add does for bitmaps. The tests fill a collection
    // through a raw pointer first and hand it over here, after which the map holds it until the
    // fixture goes.
    void addCollection(const char* name, UBitmapCollection* collection)
    {
        collections_[name] = IPtr<UBitmapCollection>::adopt(collection);
    }

private:
    std::map<std::string, IPtr<UBitmap>> bitmaps_;
    std::map<std::string, IPtr<UBitmapCollection>> collections_;
};

// Sizes are left, top, width and height, and a 0 leaves that extent to the builder: the dial gets
// a frame of its strip, the value box and the check box a height of the scheme. Tests address the
// controls by their position in this template, so a new element belongs at the end, or the case
// table and the fixed indices have to move with it.
const char* const kPanelSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Panel" size="0,0,300,200">
      <slider name="gain" size="10,10,116,20" style="horizontal|jump"/>
      <knob name="pan" size="50,50,100,100" style="invert"/>
      <knob name="dial" bitmap="dialStrip" size="160,40,0,0"/>
      <knob name="drive" background="knobBack" handle="knobHandle" offset="1,2" size="200,40,40,40" style="rotate-handle"/>
      <text name="level" title="Level" size="10,160,160,18" titlecolor="#FF0000" units="dB" just="right" style="border"/>
      <edit name="label" size="180,160,60,18" style="immediate"/>
      <valuebox name="gain" size="10,130,50,0" style="no-updown|border"/>
      <optmenu name="level" size="70,130,50,18"/>
      <switch name="mute" bitmap="muteStrip" size="250,10,0,0"/>
      <button name="ok" title="OK" size="200,100,60,20" style="default"/>
      <checkbox name="mute" title="Mute" size="250,130,60,0"/>
    </template>
  </templates>
</skin>
)";

// A new fixture is made for each test, so values, bitmaps and the wizard start fresh. The usual
// path is load to parse a skin, build to create a template for controller_, childAt to pick a
// view, and a comparison with value() or with a bitmap of resources_.
class ControlBuilderTest : public ControlTest
{
protected:
    // The base fixture is set up first, and the values have to exist before a build, because the
    // tests expect a control to hold the controller's own object. The ranges matter to later sums:
    // gain runs from 0 to 100, pan from 0 to 1000 and dial from 0 to 3, the last matching the four
    // frames of its strip.
    void SetUp() override
    {
        ControlTest::SetUp();
        wizard_ = IPtr<UIWizard>::adopt(new UIWizard);
        controller_ = IPtr<ValueController>::adopt(new ValueController);
        controller_->add("gain", new UIntValue(0, 100));
        controller_->add("pan", new UIntValue(0, 1000));
        controller_->add("dial", new UIntValue(0, 3));
        controller_->add("drive", new UIntValue(0, 10));
        controller_->add("level", new UStringValue("-6.0"));
        controller_->add("label", new UStringValue("Bass"));
        controller_->add("mute", new UIntValue(0, 1));
        controller_->add("ok", new UIntValue(0, 1));
        controller_->add("ratio", new URationalValue(3, 4));
        // The picture is 120 by 40 pixels and is split into 4 columns and 1 row, so a frame
        // measures 30 by 40. That is the size expected of the knob and the ribbon slider whose
        // elements give an empty rectangle.
        auto frames = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(120, -40), 32));
        resources_.add("dialStrip", new UFilmStrip(frames, 4, 1, 0, 0));
        resources_.add("knobBack", new UDIBitmap(Point(40, -40), 32));
        resources_.add("knobHandle", new UDIBitmap(Point(8, -8), 32));
        resources_.add("muteStrip", new UDIBitmap(Point(24, -64), 32));
    }
    // The wizard was given the address of resources_, a member of this fixture, so it is detached
    // before the fixture dies. The knob mode is static state shared by all knobs of the process,
    // so it goes back to linear here and a test that changed it cannot influence the next one. The
    // base fixture is taken down last.
    void TearDown() override
    {
        wizard_->setSkinResources(nullptr);
        wizard_.reset();
        UKnob::setKnobMode(UKnob::kLinearMode);
        ControlTest::TearDown();
    }

    // Parses the skin into the wizard, with the test bitmaps as its resources.
    void load(const char* xml)
    {
        // An ASSERT inside this helper returns from the helper alone, so after a failed parse the
        // calling test goes on with whatever description the wizard had before. Calling load again
        // replaces the description while views built earlier stay alive, which the test of the
        // fitting content uses to change a template under a living view.
        skintest::ParsedSkin skin;
        skintest::parseSkin(xml, skin);
        ASSERT_TRUE(skin.ok);
        ASSERT_NE(skin.description, nullptr);
        wizard_->setDescription(skin.description);
        wizard_->setSkinResources(&resources_);
    }
    // Parses a skin whose resources hold the bitmap font "lcd" (capitals in 20-pixel cells over a
    // picture of the colour in folder) and whose templates section holds the templates.
    void loadWithBitmapFont(SkinFolder& folder, uint32_t colour, const std::string& templates)
    {
        // The picture is 200 pixels wide and the font has 10 columns, which gives the 20-pixel
        // cells the tests check. It is filled with one colour, so a drawn glyph can be recognised
        // by a single pixel. The file has to be in the folder before a build asks for the font.
        folder.writePng("glyphs.png", 200, 60, colour);
        load((R"(<skin><resources><bitmap name="glyphs" path="glyphs.png"/>
      <bitmapfont name="lcd" bitmap="glyphs" chars="capitals" columns="10"/></resources>
      <templates>)" + templates + "</templates></skin>")
                 .c_str());
        // Has to follow load, because load installs the description that gets the file system. The
        // path gives the description a place in the folder from which the relative "glyphs.png"
        // can be found. The caller declares the folder before its views, so it outlives them.
        FPath path(String(u"skin.xml"), kFile);
        wizard_->getDescription()->setFileSystem(folder.files(), &path);
    }
    // The template built for the controller; one reference for the caller.
    IPtr<UView> build(const char* name)
    {
        // createView hands back a view with one reference, which adopt takes without adding
        // another. The IPtr is null when nothing was built, so the tests assert it before they
        // look at children.
        return IPtr<UView>::adopt(wizard_->createView(name, controller_->asController()));
    }
    // The template built while the variables (name, value) are pushed, in order.
    IPtr<UView> buildWith(const char* name, std::initializer_list<std::pair<const char*, const char*>> variables)
    {
        // Scopes are held by pointer so that they stay in place while the vector grows. With
        // {"$face", "knobBack"} the text $face in the skin stands for knobBack, but just during
        // the build below: what was built must have taken the text by then.
        std::vector<std::unique_ptr<UIWizardVariableScope>> scopes;
        for (const auto& [variable, text] : variables)
            scopes.push_back(std::make_unique<UIWizardVariableScope>(wizard_.get(), variable, ConstString(text)));
        IPtr<UView> top = build(name);
        // Ends the last pushed scope first, the reverse of the order they were opened in, as a
        // stack of variables needs. Leaving this to the vector's destructor would not do, since
        // the language does not fix the order in which a vector destroys its elements.
        while (!scopes.empty())
            scopes.pop_back();
        return top;
    }
    // The expected side of most comparisons: the pointer is the controller's own, so an equal
    // pointer shows that the control shares the value instead of keeping a copy.
    UValue* value(const char* name) { return controller_->getValue(name); }

    // Declared first and so destroyed last, after the controller and the wizard, since members go
    // in reverse order. Whatever still refers to a bitmap of this object is then released before
    // the maps are.
    TestResources resources_;
    IPtr<UIWizard> wizard_;
    IPtr<ValueController> controller_;
};

// Reads the metric from the scheme in force at the moment of the call. Expected heights and widths
// are compared with it rather than with fixed numbers, so the tests hold whatever sizes the scheme
// uses.
int32_t currentSchemeMetric(int32_t index)
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme())->getMetric(index);
}

// Children are linked, so the walk takes index steps from the first. It gives null past the end:
// with three children, index 3 steps to the second, the third and then null, where the loop stops.
// The parent itself must not be null.
UView* childAt(UView* parent, int32_t index)
{
    UView* child = parent->getFirstSubView();
    for (int32_t i = 0; child && i < index; ++i)
        child = parent->getNextSubView(child);
    return child;
}

TEST_F(ControlBuilderTest, BuildsTheControlOfEachElementWithItsStyleAndValue)
{
    // Other tests make the same call again in the same process and expect true there too, so a
    // repeated registration has to count as success.
    ASSERT_TRUE(registerControlBuilders());
    load(kPanelSkin);
    IPtr<UView> top = build("Panel");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 11);

    // isTypeOf also accepts base classes: a knob passes as "UControl" below. Where a derived
    // control would pass for the expected one, notClass rules it out, as with a text edit built in
    // place of the plain text display.
    struct Case
    {
        const char* className;
        const char* notClass; // null: no second test
        uint32_t style;
        const char* valueName;
    };
    // Row i describes the i-th element of the Panel template. Names may repeat: the slider and the
    // value box both expect "gain", the switch and the check box both "mute", so one value serves
    // two controls.
    const Case cases[] = {
        {"USlider", nullptr, USlider::kHorizontal | USlider::kJump, "gain"},
        {"UKnob", "UBitmapKnob", UKnob::kInvert, "pan"},
        {"UAnimatedKnob", nullptr, 0, "dial"},
        {"UBitmapKnob", nullptr, UKnob::kRotateHandle, "drive"},
        {"UTextDisplay", "UTextEdit", UTextDisplay::kBorder, "level"},
        {"UTextEdit", nullptr, 0x20000, "label"},
        {"UValueBox", nullptr, UTextDisplay::kBorder | UValueBox::kNoUpDown, "gain"},
        {"UOptionMenu", "UTextEdit", UOptionMenu::kPopDown, "level"},
        {"USwitch", nullptr, USwitchBase::kOnOff, "mute"},
        {"UTextButton", nullptr, 0, "ok"},
        {"UCustomCheckBox", nullptr, 0, "mute"},
    };
    for (int32_t i = 0; i < int32_t(std::size(cases)); ++i) {
        const Case& c = cases[i];
        UView* view = childAt(top, i);
        ASSERT_NE(view, nullptr) << i;
        EXPECT_TRUE(view->isTypeOf(c.className)) << i << " " << view->className();
        if (c.notClass) {
            EXPECT_FALSE(view->isTypeOf(c.notClass)) << i;
        }
        // An ASSERT, because the cast below is unchecked and would be undefined for a view that is
        // no control.
        ASSERT_TRUE(view->isTypeOf("UControl")) << i;
        auto* control = static_cast<UControl*>(view);
        // The style is compared in its low 24 bits, and bits above them are ignored. Controls
        // drawn by the platform are left out of the comparison, so for them the table's style
        // column has no effect.
        if (!view->isTypeOf("UPlatformControl")) {
            EXPECT_EQ(control->getStyle() & 0xFFFFFF, c.style) << i << " " << c.className;
        }
        EXPECT_EQ(control->getValue(), value(c.valueName)) << i << " " << c.className;
    }

    // The index is the element's place in the template, and the cast relies on the class checked
    // in row 2 of the table. The film strip must be the registered object, and the rectangle
    // starts at 160,40 and adds one frame of 30 by 40, which ends it at 190,80.
    auto* animated = static_cast<UAnimatedKnob*>(childAt(top, 2));
    EXPECT_EQ(animated->getFilmStrip(), resources_.findBitmap("dialStrip"));
    EXPECT_EQ(animated->getFrameRect(), URect(160, 40, 190, 80)) << "an empty rectangle takes one frame";
    auto* bitmapKnob = static_cast<UBitmapKnob*>(childAt(top, 3));
    EXPECT_EQ(bitmapKnob->getBackgroundBitmap(), resources_.findBitmap("knobBack"));
    EXPECT_EQ(bitmapKnob->getHandleBitmap(), resources_.findBitmap("knobHandle"));

    // A title on a text display becomes the view's name, and the units attribute its unit. The
    // field must be narrower than the element's 160 pixels, since the title is drawn in what
    // remains. The exact split is left open, because it depends on the font.
    auto* level = static_cast<UTextDisplay*>(childAt(top, 4));
    EXPECT_STREQ(level->getName().text8(), "Level");
    EXPECT_STREQ(level->getUnit().text8(), "dB");
    EXPECT_EQ(level->getAlignment(), UTextDisplay::kAlignRight);
    // Given no width, a titled display leaves room for its title beside the field.
    EXPECT_GT(level->getValueWidth(), 0);
    EXPECT_LT(level->getValueWidth(), 160);
    auto* edit = static_cast<UTextDisplay*>(childAt(top, 5));
    EXPECT_EQ(edit->getValueWidth(), 0) << "the derived kinds choose no value width";
    // The value box, like the check box at the end, gives a height of 0 and must take it from the
    // scheme, each from its own metric.
    EXPECT_EQ(childAt(top, 6)->getFrameRect().getHeight(), currentSchemeMetric(UScheme::kDataFieldHeight));
    EXPECT_EQ(static_cast<UTextDisplay*>(childAt(top, 7))->getAlignment(), 1) << "option menus are left-justified";

    auto* mute = static_cast<USwitch*>(childAt(top, 8));
    EXPECT_EQ(mute->getBitmap(), resources_.findBitmap("muteStrip"));
    auto* ok = static_cast<UControl*>(childAt(top, 9));
    EXPECT_TRUE(ok->isDefaultControl());
    EXPECT_EQ(childAt(top, 10)->getFrameRect().getHeight(), currentSchemeMetric(UScheme::kCheckBoxHeight));
}

TEST_F(ControlBuilderTest, TextDisplayDrawsItsTitleInTheTitleColour)
{
    load(R"(<skin><templates><template name="T" size="0,0,300,40">
      <text name="level" title="Gain" size="10,10,200,20" titlecolor="#FF0000" displaywidth="100"/>
      <text name="label" title="Gain" size="10,40,200,20" displaywidth="100"/>
    </template></templates></skin>)");
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    // The extra reference is for the window, which takes the view over in show. The one held by
    // top stays the test's own, so the view can still be used and released normally after the
    // window has let go of it.
    top->addRef();
    show(top);
    // Drawing has to happen before pixels are read, since the surface holds what was last painted.
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // Counts the pixels that are clearly red, so that smoothed edges of the letters count as well.
    // Red has to exceed 0x90 and the other two channels by more than 0x40. Half red on white,
    // FF8080, counts because 0x80 + 0x40 is 0xC0 and below 0xFF, while white and grey fail because
    // their channels are equal.
    auto reddish = [&](const URect& r) {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                const uint32_t p = surface.pixelAt(x, y);
                const uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
                n += (red > 0x90 && green + 0x40 < red && blue + 0x40 < red) ? 1 : 0;
            }
        return n;
    };
    // The field takes 100 pixels from the left; the title follows it.
    EXPECT_GT(reddish(URect(115, 10, 210, 30)), 0);
    // The same display, left part: the field spans x from 10 to 110 and must stay free of red, so
    // the title colour touches the title alone. The area tested above begins at 115, a few pixels
    // past the field, to keep clear of the boundary.
    EXPECT_EQ(reddish(URect(10, 10, 110, 30)), 0);
    EXPECT_EQ(reddish(URect(115, 40, 210, 60)), 0) << "without a title colour the title keeps the scheme's";
}

TEST_F(ControlBuilderTest, TextDisplaysTakeTheFontAroundThemAndTheirBackground)
{
    load(R"(<skin><templates><template name="T" size="0,0,300,60">
      <font face="Courier New" size="23">
        <text name="level" size="10,10,100,20" bgcolor="#00FF00"/>
      </font>
      <text name="label" size="10,40,100,20"/>
    </template></templates></skin>)");
    // The font element is not a view of its own: the two displays are direct children of the
    // template. The first takes size 23 from the element around it, and the second, standing after
    // its end, shows that the font does not leak to later elements.
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    auto* inside = static_cast<UTextDisplay*>(childAt(top, 0));
    auto* outside = static_cast<UTextDisplay*>(childAt(top, 1));
    EXPECT_EQ(inside->getTextFont().size, 23);
    EXPECT_NE(outside->getTextFont().size, 23);
    // The background is checked from both sides too: the colour reaches the display that names it,
    // and the other keeps a different one.
    EXPECT_TRUE(inside->getFieldBrush().getColor().equals(UColor(0x00FF00u)));
    EXPECT_FALSE(outside->getFieldBrush().getColor().equals(UColor(0x00FF00u)));
}

TEST_F(ControlBuilderTest, ViewsOfControlClassesTakeTheFontAroundThem)
{
    // Registration took place during static initialisation. Asserting it first separates a refused
    // class name from a fault in passing the font on.
    ASSERT_TRUE(kPlainClassesRegistered);
    load(R"(<skin><templates><template name="T" size="0,0,300,60">
      <font face="Courier New" size="23">
        <control class="PlainDisplay" size="10,10,100,20"/>
        <control class="PlainCheckBox" size="10,30,100,20"/>
      </font>
      <control class="PlainDisplay" size="120,10,100,20"/>
    </template></templates></skin>)");
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    // Two controls lie inside the font element and one after it. The types are asserted before the
    // casts, because the display keeps its font as a text font and the check box as a title font,
    // read through different classes.
    ASSERT_EQ(top->countSubViews(), 3);
    ASSERT_TRUE(childAt(top, 0)->isTypeOf("UTextDisplay"));
    EXPECT_EQ(static_cast<UTextDisplay*>(childAt(top, 0))->getTextFont().size, 23);
    ASSERT_TRUE(childAt(top, 1)->isTypeOf("UCheckBoxBase"));
    EXPECT_EQ(static_cast<UCheckBoxBase*>(childAt(top, 1))->getTitleFont().size, 23);
    EXPECT_NE(static_cast<UTextDisplay*>(childAt(top, 2))->getTextFont().size, 23);
}

TEST_F(ControlBuilderTest, TitledPushSwitchWithoutBitmapIsTheSchemesButton)
{
    // The switch becomes the scheme's button when it has the button's height, so the test needs
    // the height really in force. Adding 7 gives a switch that is certainly taller: with a height
    // of 20, the second element would read 0,0,60,27 and must turn into a text switch.
    const int32_t buttonHeight = currentSchemeMetric(UScheme::kButtonHeight);
    const std::string tall = std::to_string(buttonHeight + 7);
    // The string is assembled in pieces, since a raw string cannot hold the computed height. The
    // first switch gives no size at all and must come out with the button height by itself.
    const std::string xml = R"(<skin><templates><template name="T" size="0,0,300,200">
      <switch name="mute" title="Go" style="push"/>
      <switch name="mute" title="Go" style="button" size="0,0,60,)" + tall + R"("/>
      <switch name="mute" title="Go" style="onoff"/>
      <switch name="mute" title="level" style="push"/>
      <switch name="mute" title="Go" style="push" bitmap="muteStrip" opacity="#80"/>
      <switch name="mute" style="scheme|push" bitmap="muteStrip"/>
      <rangeslider name="gain" name2="pan" size="0,0,100,20" style="vertical|respectwidth|jump"/>
    </template></templates></skin>)";
    load(xml.c_str());
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 7);
    struct Case
    {
        const char* className;
        const char* why;
    };
    // One row for each of the six switches, in document order. Style, height, title and bitmap
    // decide together: "push" with a title and no bitmap gives the button, "onoff" or a greater
    // height the text switch, and a title that is the name of a text value the switch that shows
    // that value's text.
    const Case cases[] = {
        {"UTextButton", "a titled push switch of the button height"},
        {"UTextSwitch", "taller than the scheme's button, no bitmap"},
        {"UTextSwitch", "not a push kind, no bitmap"},
        {"UStateTextSwitch", "the title names a text value"},
        {"UTextSwitch", "a title and a named bitmap"},
        {"USwitch", "the scheme makes no switch"},
    };
    // Stops at 6 because the seventh child is the range slider, which is checked by itself below
    // with its two values.
    for (int32_t i = 0; i < 6; ++i) {
        UView* view = childAt(top, i);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isTypeOf(cases[i].className)) << i << ": " << cases[i].why << " (" << view->className() << ")";
        EXPECT_EQ(static_cast<UControl*>(view)->getValue(), value("mute")) << i;
    }
    EXPECT_EQ(childAt(top, 0)->getFrameRect().getHeight(), buttonHeight);
    // Asserts merely that a bitmap is there. The effect of an opacity on a bitmap is checked with
    // the state text switch, where the value can be read.
    ASSERT_NE(static_cast<USwitchBase*>(childAt(top, 4))->getBitmap(), nullptr) << "the strip, made translucent";
    EXPECT_EQ(static_cast<USwitch*>(childAt(top, 5))->getKind(), USwitchBase::kPush);
    UView* range = childAt(top, 6);
    // Has to hold before the cast. name gives the low end and name2 the high end, and the two
    // values may have different ranges, here 100 and 1000.
    ASSERT_TRUE(range->isTypeOf("URangeSliderView"));
    auto* rangeView = static_cast<URangeSliderView*>(range);
    EXPECT_EQ(rangeView->getLow(), value("gain"));
    EXPECT_EQ(rangeView->getHigh(), value("pan"));
    EXPECT_TRUE(rangeView->isVertical());
    EXPECT_EQ(rangeView->getBarBitmap()->getWidth(), 100) << "respectwidth fits the bar";
}

TEST_F(ControlBuilderTest, AStateTextSwitchTakesTheFontAroundItAndItsOpacity)
{
    // The title "label" names a string value of the controller, which is what makes this a state
    // text switch. It has one font for on and one for off, and the font around the element has to
    // reach both.
    load(R"(<skin><templates><template name="T" size="0,0,300,60">
      <font face="Courier New" size="23">
        <switch name="mute" title="label" style="onoff" bitmap="muteStrip" opacity="#80" size="10,10,60,20"/>
      </font>
    </template></templates></skin>)");
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    auto* made = static_cast<UStateTextSwitch*>(childAt(top, 0));
    ASSERT_TRUE(made->isTypeOf("UStateTextSwitch")) << made->className();
    EXPECT_EQ(made->getOnFont().size, 23);
    EXPECT_EQ(made->getOffFont().size, 23);
    // The null test comes first in the condition, so isTypeOf is not called without a bitmap, and
    // the type is settled before the cast. The skin writes the opacity in hexadecimal: #80 is 128
    // of 255.
    ASSERT_TRUE(made->getBitmap() && made->getBitmap()->isTypeOf("UDIBitmap"));
    EXPECT_EQ(static_cast<UDIBitmap*>(made->getBitmap())->getOpacity(), 128);
}

TEST_F(ControlBuilderTest, SwitchesBlinkAtTheDefaultRateAndShowTheirIconOnAButtonWithoutAStrip)
{
    load(R"(<skin><templates><template name="T" size="0,0,300,200">
      <switch name="mute" bitmap="muteStrip" blink="ok" size="0,0,0,0"/>
      <switch name="mute" blink="ok" icon="knobHandle" size="30,0,20,20"/>
      <switch name="mute" icon="knobHandle" size="60,0,20,20"/>
      <switch name="mute" title="Go" icon="knobHandle" style="onoff" size="90,0,60,30"/>
      <switch name="mute" bitmap="muteStrip" blink="nosuchvalue" size="160,0,0,0"/>
      <switch name="mute" bitmap="muteStrip" icon="knobHandle" size="200,0,0,0"/>
    </template></templates></skin>)");
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 6);
    // Rows follow the order of the elements. A strip decides first: with one, a known blink value
    // gives the blink switch and an icon the icon switch. Without a strip, an icon gives the
    // transparent button, whether or not a title or a blink value is there too.
    const struct
    {
        const char* className;
        const char* bitmap;
        const char* why;
    } cases[] = {
        {"UBlinkSwitch", "muteStrip", "a blink value and a strip, no rate"},
        {"UTransparentButton", "knobHandle", "a blink value without a strip"},
        {"UTransparentButton", "knobHandle", "an icon without a strip"},
        {"UTransparentButton", "knobHandle", "a title and an icon"},
        {"USwitch", "muteStrip", "a blink naming no value"},
        {"UIconSwitch", "muteStrip", "a strip and an icon"},
    };
    for (int32_t i = 0; i < 6; ++i) {
        UView* view = childAt(top, i);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isA(cases[i].className)) << i << ": " << cases[i].why << " (" << view->className() << ")";
        // For a button without a strip the icon takes the place of the switch's bitmap, so the
        // same getter returns it. Comparing the pointer shows that the registered picture itself
        // is used.
        EXPECT_EQ(static_cast<USwitchBase*>(view)->getBitmap(), resources_.findBitmap(cases[i].bitmap)) << i;
    }
    // A minute of 60000 milliseconds divided by 120 gives the 500. The element names no rate, so
    // this is the default, and the same number comes out for rate="120" in the test of the real
    // classes.
    EXPECT_EQ(static_cast<UBlinkSwitch*>(childAt(top, 0))->getPeriod(), 500u) << "120 beats a minute";
}

TEST_F(ControlBuilderTest, LabelShowsItsTitleOrItsValuesText)
{
    load(R"(<skin><templates><template name="T" size="0,0,300,60">
      <label titleNT="Gain" size="10,10,100,20" just="right"/>
      <label name="label" title="Ignored" size="10,40,100,20"/>
    </template></templates></skin>)");
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    String text;
    // The first label has no name and so no value, and its text comes from titleNT. The second is
    // named after a value, whose text "Bass" wins over its title. One string serves both reads,
    // each overwriting it.
    auto* plain = static_cast<UTextDisplay*>(childAt(top, 0));
    plain->getText(text);
    EXPECT_STREQ(text.text8(), "Gain");
    EXPECT_EQ(plain->getAlignment(), UTextDisplay::kAlignRight);
    static_cast<UTextDisplay*>(childAt(top, 1))->getText(text);
    EXPECT_STREQ(text.text8(), "Bass");
}

TEST_F(ControlBuilderTest, RealClassesAreBuiltAndDrivenByTheUser)
{
    load(R"(<skin><templates><template name="Real" size="0,0,300,200">
      <valuebox name="gain" size="10,10,60,20"/>
      <slider name="pan" size="10,40,110,20" handle="knobHandle" background="knobBack" stripcolor="#FF0000"
              style="horizontal|jump|lightstriplinear"/>
      <slider name="dial" bitmap="dialStrip" rotary-multiplier="2" size="10,70,0,0" style="horizontal"/>
      <slider name="drive" handle="knobHandle" size="10,120,110,20" style="horizontal|multi-handle"/>
      <rangeslider name="gain" name2="pan" size="130,10,150,20" style="horizontal"/>
      <switch name="mute" bitmap="muteStrip" icon="knobHandle" size="130,40,0,0" style="onoff"/>
      <switch name="mute" bitmap="muteStrip" blink="ok" rate="120" size="170,40,0,0"/>
      <switch name="mute" title="Go" style="onoff" size="130,120,60,30"/>
      <rationalbox name="ratio" size="200,120,80,20"/>
    </template></templates></skin>)");
    IPtr<UView> top = build("Real");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 9);
    top->addRef();
    show(top);
    // Eight names for nine children: the ninth, the rational box, is checked further down, where
    // it is used. The classes have to be right before the casts that follow.
    const char* const classes[] = {"UValueBox",    "UBitmapSlider", "URibbonSlider", "UMultiHandleBitmapSlider",
                                   "URangeSliderView", "UIconSwitch", "UBlinkSwitch", "UTextSwitch"};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_TRUE(childAt(top, i)->isA(classes[i])) << i << " " << childAt(top, i)->className();

    // The value box steps by the wheel.
    value("gain")->setValue(40);
    // Injected events use screen coordinates, so the point inside the control is converted first.
    // A delta of 120 is one notch of the wheel and raises the value by one step, from 40 to 41.
    display().injectWheel(toScreen(childAt(top, 0), UPoint(20, 10)), 120);
    EXPECT_EQ(value("gain")->getInt(), 41);

    // The bitmap slider jumps to the click and has the skin's strip colour.
    auto* pan = static_cast<UBitmapSlider*>(childAt(top, 1));
    EXPECT_EQ(pan->getStripColor().getRGB(), 0xFF0000u);
    EXPECT_EQ(pan->getHandleBitmap(), resources_.findBitmap("knobHandle"));
    value("pan")->setValue(0);
    // 55 is the middle of the 110-pixel slider, so on a range of 1000 the jump should land near
    // 500. The accepted span of 401 to 599 leaves room for the way the handle's width enters the
    // sum.
    press(pan, UPoint(55, 10));
    EXPECT_GT(value("pan")->getInt(), 400);
    EXPECT_LT(value("pan")->getInt(), 600);

    auto* ribbon = static_cast<URibbonSlider*>(childAt(top, 2));
    EXPECT_EQ(ribbon->getRepeats(), 2);
    // The strip's frame of 30 by 40 added to the position 10,70 gives 40,110. The multiplier in
    // the element is the number of repeats checked above.
    EXPECT_EQ(ribbon->getFrameRect(), URect(10, 70, 40, 110)) << "an empty rectangle takes one frame";

    // The range slider's wheel moves the end nearer the mouse.
    value("gain")->setValue(25);
    // A quarter of gain's range and three quarters of pan's set the two ends well apart. The flush
    // delivers the changes before the wheel event, as the slider needs the new ends to tell which
    // is nearer. At x 140 of 150 that is the high end: pan goes from 750 to 740 and gain keeps its
    // 25.
    value("pan")->setValue(750);
    controller().flushDeferred();
    display().injectWheel(toScreen(childAt(top, 4), UPoint(140, 10)), 120);
    EXPECT_EQ(value("pan")->getInt(), 740);
    EXPECT_EQ(value("gain")->getInt(), 25);

    // The icon switch and the text switch toggle their value by a click.
    value("mute")->setValue(0);
    press(childAt(top, 5), UPoint(5, 5));
    // Both switches are bound to the same value, so the second click, on the other switch, turns
    // off what the first turned on: 0, then 1, then 0.
    EXPECT_EQ(value("mute")->getInt(), 1);
    press(childAt(top, 7), UPoint(30, 15));
    EXPECT_EQ(value("mute")->getInt(), 0);

    // The blink switch blinks while its value is on and its blink value off.
    auto* blink = static_cast<UBlinkSwitch*>(childAt(top, 6));
    EXPECT_EQ(blink->getPeriod(), 500u);
    // "mute" is the switch's own value and "ok" the one named by blink. Starting to blink is a
    // reaction to a change notice, so the pending notices are flushed before the state is read.
    value("ok")->setValue(0);
    value("mute")->setValue(1);
    controller().flushDeferred();
    EXPECT_TRUE(blink->isBlinking());

    // The rational box steps its numerator by its left box.
    auto* ratio = static_cast<URationalValueBox*>(childAt(top, 8));
    ASSERT_TRUE(ratio->isA("URationalValueBox"));
    // The fraction starts as 3/4. A press near the top left corner of the numerator's box makes it
    // 4/4. The denominator has to stay 4, so the step changes the one number and nothing is
    // reduced.
    press(ratio->getNumeratorBox(), UPoint(5, 3));
    auto* fraction = static_cast<URationalValue*>(value("ratio"));
    EXPECT_EQ(fraction->getNumerator(), 4);
    EXPECT_EQ(fraction->getDenominator(), 4);
}

TEST_F(ControlBuilderTest, AMultiHandleSliderShowsTheHandleItsSelectorsChoose)
{
    load(R"(<skin><templates><template name="Multi" size="0,0,200,100">
      <slider name="drive" handle="knobHandle" size="10,10,110,20" style="horizontal|multi-handle">
        <property name="handle" value="muteStrip"/>
        <property name="handle" value="$face"/>
        <property name="selector" value="mute"/>
        <property name="selector" value="$second"/>
      </slider>
    </template></templates></skin>)");
    // $face and $second stand for a bitmap and a value. They are replaced during this build, and
    // after it the slider must work without them, since the scopes have ended when buildWith
    // returns.
    IPtr<UView> top = buildWith("Multi", {{"$face", "knobBack"}, {"$second", "ok"}});
    ASSERT_NE(top, nullptr);
    auto* slider = static_cast<UMultiHandleBitmapSlider*>(childAt(top, 0));
    ASSERT_TRUE(slider->isA("UMultiHandleBitmapSlider")) << slider->className();
    // The element's handle, then the "handle" properties; one selector bit each.
    EXPECT_EQ(slider->countHandles(), 3);
    // The selectors form an index with the first as the lowest bit: mute + 2 * ok. Both off gives
    // 0, the element's own handle; mute alone gives 1, the first property; ok alone gives 2, the
    // second. The last row repeats the first to show that the slider also returns to its own
    // handle.
    const struct
    {
        int32_t mute;
        int32_t ok;
        const char* handle;
    } cases[] = {
        {0, 0, "knobHandle"},
        {1, 0, "muteStrip"},
        {0, 1, "knobBack"},
        {0, 0, "knobHandle"},
    };
    for (const auto& c : cases) {
        value("mute")->setValue(c.mute);
        value("ok")->setValue(c.ok);
        // The slider hears of its selectors through deferred notices, so without this flush it
        // would still show the handle of the previous row.
        controller().flushDeferred();
        EXPECT_EQ(slider->getHandleBitmap(), resources_.findBitmap(c.handle)) << c.mute << " " << c.ok;
    }
}

TEST_F(ControlBuilderTest, RegistryValuesAreSharedWithinAControllerAndNotAcross)
{
    load(R"(<skin><templates><template name="Shared" size="0,0,200,60">
      <valuebox name="ctrl:int:0:10:3:buildertest" size="10,10,60,20"/>
      <valuebox name="ctrl:int:0:10:3:buildertest" size="80,10,60,20"/>
      <valuebox name="ctrl:float:0:1" size="150,10,40,20"/>
    </template></templates></skin>)");
    // The numbers in the name are read in the order minimum, maximum and start value: 0 and 10
    // give the maximum checked here, and 3 is what the value holds at first. Two elements with the
    // same full name get one object, found a second time in the registry.
    IPtr<UView> first = build("Shared");
    ASSERT_NE(first, nullptr);
    auto* a = static_cast<UControl*>(childAt(first, 0));
    auto* b = static_cast<UControl*>(childAt(first, 1));
    EXPECT_EQ(a->getValue(), b->getValue());
    EXPECT_EQ(a->getValue()->getInt(), 3);
    EXPECT_EQ(a->getValue()->getMax(), 10);
    EXPECT_EQ(static_cast<UControl*>(childAt(first, 2))->getValue()->getMax(), 100)
        << "no registry value: the box made its own";
    // Moves the shared value off its start, so that the second controller's 3 below can come from
    // a value of its own and not from this one.
    a->getValue()->setInt(8);
    auto other = IPtr<ValueController>::adopt(new ValueController);
    // The second controller owns no values by name, and the same template is built for it. The
    // object has to be a different one and start at 3 again, although the name in the skin is
    // identical.
    IPtr<UView> second = IPtr<UView>::adopt(wizard_->createView("Shared", other->asController()));
    ASSERT_NE(second, nullptr);
    auto* elsewhere = static_cast<UControl*>(childAt(second, 0));
    EXPECT_NE(elsewhere->getValue(), a->getValue());
    EXPECT_EQ(elsewhere->getValue()->getInt(), 3);
}

TEST_F(ControlBuilderTest, AlternativeShowsTheChildOfItsValueAndAlignPlacesItsChild)
{
    load(R"(<skin><templates><template name="Layout" size="0,0,300,200">
      <alternative name="dial" size="0,0,100,50">
        <view size="0,0,100,50"/>
        <view size="0,0,100,50"/>
        <view size="0,0,100,50"/>
      </alternative>
      <align size="0,60,100,40" style="hcenter|bottom">
        <view size="0,0,30,10"/>
      </align>
    </template></templates></skin>)");
    // Set before the build, so the choice of the third child is tested on the first showing and
    // not through a change. The later switch to 0 needs the flush, as the view follows changes
    // through deferred notices.
    value("dial")->setValue(2);
    IPtr<UView> top = build("Layout");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    UView* alternative = childAt(top, 0);
    ASSERT_TRUE(alternative->isA("UAlternateView"));
    EXPECT_EQ(static_cast<UControl*>(alternative)->getValue(), value("dial"));
    // All three children are built and kept, and the choice just changes which one is visible. The
    // middle child is never chosen here.
    ASSERT_EQ(alternative->countSubViews(), 3);
    EXPECT_FALSE(childAt(alternative, 0)->isVisible());
    EXPECT_TRUE(childAt(alternative, 2)->isVisible());
    value("dial")->setValue(0);
    controller().flushDeferred();
    EXPECT_TRUE(childAt(alternative, 0)->isVisible());
    EXPECT_FALSE(childAt(alternative, 2)->isVisible());
    UView* align = childAt(top, 1);
    ASSERT_TRUE(align->isA("UAlignView"));
    // The rectangle is relative to the align view of 100 by 40. The child of 30 by 10 is centred
    // at (100 - 30) / 2 = 35 and set on the bottom edge at 40 - 10 = 30. Its size does not change.
    EXPECT_EQ(childAt(align, 0)->getFrameRect(), URect(35, 30, 65, 40));
}

TEST_F(ControlBuilderTest, RowsAndColumnsArrangeTheirChildrenByTheirStyleAndSpacingAndASizeHandleIsAGrip)
{
    load(R"(<skin><templates><template name="Layout" size="0,0,300,200">
      <rowcol name="row" size="0,0,300,50" style="horizontal" spacing="2,3,4,0">
        <view size="50,50,30,10"/>
        <view size="0,0,20,14"/>
      </rowcol>
      <rowcol name="column" size="0,60,100,100" style="vertical" spacing="1,1,0,2" rowheight="12">
        <view size="0,0,30,10"/>
        <view size="0,0,30,10"/>
      </rowcol>
      <sizehandle size="290,190,10,10"/>
    </template></templates></skin>)");
    IPtr<UView> top = build("Layout");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 3);
    UView* row = childAt(top, 0);
    ASSERT_TRUE(row->isA("URowColumn"));
    EXPECT_TRUE(row->getName() == ConstString("row"));
    // The spacing attribute reads left margin, top margin, gap across and gap down. The first
    // child goes to 2,3 whatever position its element gave, here 50,50. The second starts after
    // the gap at 32 + 4 = 36. Children keep their own sizes, 30 by 10 and 20 by 14.
    EXPECT_EQ(childAt(row, 0)->getFrameRect(), URect(2, 3, 32, 13));
    EXPECT_EQ(childAt(row, 1)->getFrameRect(), URect(36, 3, 56, 17));
    // The row shrinks from its given 300 by 50 to its content: 56 plus the margin of 2 is 58, and
    // the taller child's bottom of 17 plus the margin of 3 is 20.
    EXPECT_EQ(row->getFrameRect(), URect(0, 0, 58, 20));
    // In the column the second child starts at 15: top margin 1, row height 12 and gap 2. Going by
    // the child's own height of 10 it would be 13, so the number tells whether rowheight is used.
    UView* column = childAt(top, 1);
    ASSERT_TRUE(column->isA("URowColumn"));
    // The size handle keeps the plain view's class name and grips the bottom-right corner.
    UView* grip = childAt(top, 2);
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->getFrameRect(), URect(290, 190, 300, 200));
    // True means that the view has set a cursor of its own, as a grip does.
    EXPECT_TRUE(grip->adjustCursor());
    // The row height is the step from one cell to the next.
    EXPECT_EQ(childAt(column, 1)->getFrameRect(), URect(1, 15, 31, 25));
}

TEST_F(ControlBuilderTest, BitmapTextWithItsFontIsABitmapTextDisplay)
{
    // Declared before the views so that it is destroyed after them. The font's picture is read
    // from this folder.
    SkinFolder folder;
    loadWithBitmapFont(folder, 0x808080, R"(<template name="Texts" size="0,0,300,100">
        <bitmaptext name="label" bitmapfont="lcd" size="0,0,100,20"/>
        <bitmaptext name="label" bitmapfont="missing" size="0,20,100,20"/>
        <bitmaptext name="label" bitmapfont="lcd" style="rotate-180" size="0,40,100,20"/>
      </template>)");
    IPtr<UView> top = build("Texts");
    ASSERT_NE(top, nullptr);
    // A display is built for each of the three elements, even where the font is missing. Only the
    // class differs: without its font the text falls back to a plain display, and the rotate style
    // picks the class that turns the text.
    ASSERT_EQ(top->countSubViews(), 3);
    UView* withFont = childAt(top, 0);
    ASSERT_TRUE(withFont->isA("UBitmapTextDisplay")) << withFont->className();
    auto* display = static_cast<UBitmapTextDisplay*>(withFont);
    ASSERT_NE(display->getBitmapFont(), nullptr);
    // The picture's 200 pixels over 10 columns give 20.
    EXPECT_EQ(display->getBitmapFont()->getCellWidth(), 20);
    EXPECT_EQ(display->getValue(), value("label"));
    EXPECT_TRUE(childAt(top, 1)->isA("UTextDisplay")) << "without its font a plain display";
    ASSERT_TRUE(childAt(top, 2)->isA("UBitmapRotateTextDisplay")) << childAt(top, 2)->className();
    EXPECT_TRUE(static_cast<UTextDisplay*>(childAt(top, 2))->hasStyle(UBitmapRotateTextDisplay::kRotate180));
}

TEST_F(ControlBuilderTest, ATextViewShowsItsValueWithItsStyleAndWrappingWidth)
{
    load(R"(<skin><templates><template name="Notes" size="0,0,300,200">
        <textview name="label" size="0,0,60,20" maxwidth="150" style="auto-size|edit" just="left"/>
        <textview name="plain" title="Fixed words" size="0,30,80,20" just="center"/>
      </template></templates></skin>)");
    // "label" names a value and shows its text. "plain" names none, so that view falls back to its
    // title. The text of the view is read through getName in both cases.
    IPtr<UView> top = build("Notes");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isA("UTextView")) << first->className();
    auto* notes = static_cast<UTextView*>(first);
    EXPECT_EQ(std::string(String(notes->getName()).text8()), "Bass") << "the value's text";
    // Both options are masked out and compared at once, so both have to be set. The lowest two
    // bits hold the justification, 1 for left and 0 for centred.
    EXPECT_EQ(notes->getTextStyle() & (UTextView::kAutoHeight | UTextView::kEditable),
              UTextView::kAutoHeight | UTextView::kEditable);
    EXPECT_EQ(notes->getTextStyle() & 0x3, 0x1) << "left";
    // The flush brings the new text into the view, and fitToText then measures it. The view began
    // as 60 by 20 and may grow to the maxwidth of 150 and no further, so a text of this length has
    // to wrap and make the view taller than 20.
    value("label")->fromString(u"A longer text for the notes that wraps at one hundred and fifty pixels");
    controller().flushDeferred();
    notes->fitToText();
    EXPECT_LE(notes->getWidth(), 150);
    EXPECT_GT(notes->getHeight(), 20);
    UView* second = childAt(top, 1);
    ASSERT_TRUE(second->isA("UTextView")) << second->className();
    EXPECT_EQ(std::string(String(second->getName()).text8()), "Fixed words");
    EXPECT_EQ(static_cast<UTextView*>(second)->getTextStyle() & 0x3, 0) << "centred";
}

TEST_F(ControlBuilderTest, AScrollBarNamingACollectionIsABitmapScrollBarElseTheSchemes)
{
    // Filled through a raw pointer and then handed to the resources, which own it from there on.
    // The parts are found by their names, so these have to be spelled as the scroll bar looks them
    // up.
    auto* bars = new UBitmapCollection;
    bars->add(new UDIBitmap(Point(12, -24), 32), "up");
    bars->add(new UDIBitmap(Point(12, -24), 32), "down");
    for (const char* part : {"track", "thumb", "top", "bottom"})
        bars->add(new UDIBitmap(Point(12, -6), 32), part);
    resources_.addCollection("bars", bars);
    load(R"(<skin><templates><template name="Bars" size="0,0,300,200">
        <scrollbar name="pan" size="0,0,30,150" style="vertical" bitmaps="bars"/>
        <scrollbar name="pan" size="40,0,0,150" style="vertical" bitmaps="missing"/>
      </template></templates></skin>)");
    IPtr<UView> top = build("Bars");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    UView* skinned = childAt(top, 0);
    ASSERT_TRUE(skinned->isA("UBitmapScrollBar")) << skinned->className();
    auto* bar = static_cast<UBitmapScrollBar*>(skinned);
    EXPECT_TRUE(bar->isVertical());
    EXPECT_EQ(bar->getValue(), value("pan"));
    // The element asks for a width of 30, but the bar takes the 12 pixels of its pictures, while
    // the length of 150 stays as given.
    EXPECT_EQ(bar->getFrameRect(), URect(0, 0, 12, 150)) << "as thick as its end button";
    EXPECT_EQ(bar->getEndSize(), 12);
    EXPECT_TRUE(childAt(top, 1)->isA("UScrollBar")) << "an unknown collection leaves the scheme's bar";
}

TEST_F(ControlBuilderTest, BitmapTextSwitchTakesTheFontThatItsFontNamesNameAndItsMargin)
{
    SkinFolder folder;
    loadWithBitmapFont(folder, 0xC02030, R"(<template name="T" size="0,0,300,100">
        <bitmaptextswitch name="mute" title="REC" style="onoff|nodraw" fontNames="lcd" margin="4" just="left"
                          offset="2,0" size="10,10,120,20"/>
        <bitmaptextswitch name="mute" title="REC" style="onoff|nodraw" fontNames="missing" size="10,40,120,20"/>
      </template>)");
    IPtr<UView> top = build("T");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    ASSERT_TRUE(childAt(top, 0)->isA("UBitmapTextSwitch")) << childAt(top, 0)->className();
    ASSERT_TRUE(childAt(top, 1)->isA("UBitmapTextSwitch")) << childAt(top, 1)->className();
    auto* withFont = static_cast<UBitmapTextSwitch*>(childAt(top, 0));
    auto* withoutFont = static_cast<UBitmapTextSwitch*>(childAt(top, 1));
    // The font is fetched by name from the description, and the switch has to hold that same
    // object in all four states. fontNames lists a single name here, so the remaining states fall
    // back to it.
    UBitmapFont* lcd = wizard_->getDescription()->getBitmapFont("lcd");
    ASSERT_NE(lcd, nullptr);
    EXPECT_EQ(withFont->getFontNormal(), lcd);
    EXPECT_EQ(withFont->getFontPressed(), lcd);
    EXPECT_EQ(withFont->getFontRollover(), lcd);
    EXPECT_EQ(withFont->getFontDisabled(), lcd);
    EXPECT_EQ(withFont->getTextMargin(), 4);
    EXPECT_EQ(withFont->getJustification(), UTextSwitch::kJustifyLeft);
    EXPECT_EQ(withFont->getValue(), value("mute"));
    // The switch without its font is still built and works, but it has nothing to measure its
    // title with, so the width is 0.
    EXPECT_EQ(withoutFont->getFontNormal(), nullptr);
    EXPECT_EQ(withoutFont->getTitleWidth(), 0);

    top->addRef();
    show(top);
    // The title starts past the offset and the margin; the switch without its font shows none.
    EXPECT_NE(pixelAt(withFont, 5, 10), 0xC02030u);
    // The element's offset of 2 and its margin of 4 put the first column of the title at 6, and
    // column 5 is still background. This works because the font's picture is filled with this one
    // colour, so the glyph's very first column shows it.
    EXPECT_EQ(pixelAt(withFont, 6, 10), 0xC02030u);
    // Looks along the middle line of the switch over its whole width. ASSERT ends the test at the
    // first hit, so a failure reports one position and not a hundred.
    for (int32_t x = 0; x < 120; ++x)
        ASSERT_NE(pixelAt(withoutFont, x, 10), 0xC02030u) << x;
    press(withFont, UPoint(60, 10));
    EXPECT_EQ(value("mute")->getInt(), 1);
    EXPECT_EQ(pixelAt(withFont, 6, 10), 0xC02030u) << "every state draws in the one font";
}

TEST_F(ControlBuilderTest, BuiltSliderFollowsTheMouse)
{
    load(kPanelSkin);
    IPtr<UView> top = build("Panel");
    ASSERT_NE(top, nullptr);
    top->addRef();
    show(top);
    auto* slider = static_cast<USlider*>(childAt(top, 0));
    ASSERT_TRUE(slider->isTypeOf("USlider"));
    // Width 116: travel 100 for the value 0 to 100.
    press(slider, UPoint(57, 10), {moveTo(slider, UPoint(87, 10))});
    // At a travel of 100 pixels for 100 steps a pixel is worth one step. The jump to the press
    // sets 50, and the move from 57 to 87 adds 30. The release at the end must leave that value
    // and end the tracking.
    EXPECT_EQ(value("gain")->getInt(), 80);
    EXPECT_FALSE(slider->isTracking());
}

TEST_F(ControlBuilderTest, BuiltKnobDragsInTheModeItsSkinSets)
{
    struct Case
    {
        const char* mode;
        int32_t start;
        UPoint press;
        UPoint move;
        int32_t expected;
        int32_t tolerance;
    };
    // The knob is 100 by 100 with its middle at 50,50. Linear: 100 pixels up add 500 to 200.
    // Circular: a press at the top points at the middle of the range, so the start does not
    // matter. Relative: from the left to the top is a quarter turn, 90 of 270 degrees, a third of
    // 1000 on top of 500. The tolerance covers rounding of the angle.
    const Case cases[] = {
        {"linear", 200, UPoint(50, 50), UPoint(50, -50), 700, 0},
        {"circular", 200, UPoint(50, 5), UPoint(50, 5), 500, 0},
        {"relativ-circular", 500, UPoint(0, 50), UPoint(50, 0), 833, 2},
    };
    for (const Case& c : cases) {
        // Sets the process-wide mode to something other than what the skin asks for, linear for
        // the circular kinds and circular for the linear one. A knob that ignored its knobmode
        // would then drag in the wrong mode and miss the expected value.
        UKnob::setKnobMode(c.mode[0] == 'l' ? UKnob::kCircular : UKnob::kLinearMode);
        std::string xml = std::string(R"(<skin><templates><template name="K" size="0,0,200,200">)")
                          + R"(<knob name="pan" size="50,50,100,100" knobmode=")" + c.mode
                          + R"("/></template></templates></skin>)";
        load(xml.c_str());
        IPtr<UView> top = build("K");
        ASSERT_NE(top, nullptr) << c.mode;
        top->addRef();
        show(top);
        auto* knob = static_cast<UKnob*>(childAt(top, 0));
        ASSERT_TRUE(knob->isTypeOf("UKnob")) << c.mode;
        // Set after the knob is shown and before the press, because the linear and the relative
        // mode count from the value at the start of the drag.
        value("pan")->setValue(c.start);
        press(knob, c.press, {moveTo(knob, c.move)});
        EXPECT_NEAR(value("pan")->getInt(), c.expected, c.tolerance) << c.mode;
        EXPECT_FALSE(knob->isDragging()) << c.mode;
        // Taking the view out of the window lets the next round show its own knob alone. The
        // reference that was added for the window comes back with it and is released here, while
        // the one in top goes at the end of the round.
        ASSERT_TRUE(window_->removeView(top)) << c.mode;
        top->release();
    }
}

// "Rows" exists for the scroll view that names it in its child attribute. The scroll view "empty"
// has no content and yields no view, so everything after it sits one place earlier than in the
// document: the decor is child 3, not 4.
const char* const kContainerSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Rows" size="0,0,200,400">
      <view name="first" size="0,0,200,20"/>
      <view name="second" size="0,20,200,20"/>
    </template>
    <template name="Holders" size="0,0,400,300">
      <scrollview name="one" size="0,0,100,100" style="vscroll|border" vertical-value="gain" bgcolor="#102030">
        <rowcol name="lane" size="0,0,100,300"><view name="inside" size="0,0,10,10"/></rowcol>
      </scrollview>
      <scrollview name="two" size="100,0,100,100" style="hscroll">
        <view name="a" size="0,0,50,40"/>
        <view name="b" size="0,40,150,60"/>
      </scrollview>
      <scrollview name="templated" size="200,0,100,100" child="Rows"/>
      <scrollview name="empty" size="300,0,100,100"/>
      <decor name="box" size="0,100,200,100" style="groupframe" title="Group">
        <view name="framed" size="4,20,20,20"/>
      </decor>
      <progressbar name="gain" size="0,200,200,16" style="border"/>
      <scrollbar name="pan" size="0,220,0,80" style="vertical"/>
      <image name="picture" bitmap="knobBack" size="100,200,80,40" style="hrepeat">
        <view name="onpicture" size="2,2,10,10"/>
      </image>
    </template>
  </templates>
</skin>
)";

// The view's name as 8-bit text.
std::string nameOf(const UView* view)
{
    // Converts a copy, so the view's own name is untouched. 65001 is the Windows code page number
    // for UTF-8. The null test matters, because building a std::string from a null pointer is
    // undefined.
    String name(view->getName());
    name.toMultiByte(65001);
    return name.text8() ? name.text8() : "";
}

// The first view of that name below the view, depth first; null when none.
UView* findNamed(UView* view, const char* name)
{
    // A child is compared before its own children, and these before its next sibling, so the first
    // match in document order wins. The view passed in is not compared itself, and it must not be
    // null.
    for (UView* child = view->getFirstSubView(); child; child = view->getNextSubView(child)) {
        if (nameOf(child) == name)
            return child;
        if (UView* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

TEST_F(ControlBuilderTest, AnimatedImagesRunByTheValueOfTheirNameOrStartWhenShown)
{
    ASSERT_TRUE(registerControlBuilders());
    load(R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Lamps" size="0,0,200,100">
      <image name="mute" bitmap="dialStrip" style="animate" size="0,0,30,40"/>
      <image name="idle" bitmap="dialStrip" style="animate|scale" size="40,0,30,40">
        <property name="animation-mode" value="0"/>
      </image>
    </template>
  </templates>
</skin>
)");
    IPtr<UView> top = build("Lamps");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    UView* first = childAt(top, 0);
    UView* second = childAt(top, 1);
    ASSERT_TRUE(first->isTypeOf("UAnimatedImage")) << first->className();
    ASSERT_TRUE(second->isTypeOf("UAnimatedImage")) << second->className();
    auto* byValue = static_cast<UAnimatedImage*>(first);
    auto* shown = static_cast<UAnimatedImage*>(second);
    // "mute" is a value of the controller, so the image runs by it and does not start alone.
    // "idle" names no value, which leaves it to start when shown. The repeat setting is 1 unless
    // the animation-mode property changes it, as it does to 0 for the second.
    EXPECT_EQ(byValue->getRunValue(), value("mute"));
    EXPECT_FALSE(byValue->isAutoStart());
    ASSERT_NE(byValue->getAnimation(), nullptr);
    EXPECT_EQ(byValue->getAnimation()->getRepeat(), 1);
    EXPECT_EQ(shown->getRunValue(), nullptr);
    EXPECT_TRUE(shown->isAutoStart());
    ASSERT_NE(shown->getAnimation(), nullptr);
    EXPECT_EQ(shown->getAnimation()->getRepeat(), 0);
}

TEST_F(ControlBuilderTest, ScrollViewsFramesBarsAndImagesKeepTheViewsNestedInThem)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kContainerSkin);
    IPtr<UView> top = build("Holders");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 7) << "a scroll view with neither child nor children is not built";

    UView* one = childAt(top, 0);
    ASSERT_TRUE(one->isTypeOf("UScrollView")) << one->className();
    auto* scroll = static_cast<UScrollView*>(one);
    // getContent is the scrolled view. It is reached through this getter, since the scroll view
    // may have other children besides it.
    ASSERT_NE(scroll->getContent(), nullptr);
    EXPECT_EQ(nameOf(scroll->getContent()), "lane") << "a single child is scrolled itself";
    EXPECT_NE(findNamed(scroll->getContent(), "inside"), nullptr);
    EXPECT_EQ(scroll->getVerticalValue(), value("gain"));
    // In the lowest two bits vscroll sets 2, and the bit for horizontal scrolling has to stay
    // clear.
    EXPECT_EQ(scroll->getStyle() & 0x3, uint64_t(0x2));

    auto* two = static_cast<UScrollView*>(childAt(top, 1));
    ASSERT_TRUE(two->isTypeOf("UScrollView"));
    ASSERT_NE(two->getContent(), nullptr);
    EXPECT_EQ(two->getContent()->countSubViews(), 2) << "several children scroll in a container";
    // The container is as large as its children need: the second is the widest with 150 and ends
    // at 40 + 60 = 100. The first, 50 wide, does not limit it.
    EXPECT_EQ(two->getContent()->getWidth(), 150);
    EXPECT_EQ(two->getContent()->getHeight(), 100);

    auto* templated = static_cast<UScrollView*>(childAt(top, 2));
    ASSERT_TRUE(templated->isTypeOf("UScrollView"));
    ASSERT_NE(templated->getContent(), nullptr);
    // The child attribute is the name of a template, which is built as the content with its two
    // views and bears the template's name.
    EXPECT_EQ(nameOf(templated->getContent()), "Rows");
    EXPECT_EQ(templated->getContent()->countSubViews(), 2);

    UView* decor = childAt(top, 3);
    ASSERT_TRUE(decor->isTypeOf("UFrame")) << decor->className();
    EXPECT_EQ(static_cast<UFrame*>(decor)->getFrameStyle(), UFrame::kGroupFrameStyle);
    EXPECT_EQ(nameOf(decor), "Group") << "a titled frame shows its name as the title";
    EXPECT_NE(findNamed(decor, "framed"), nullptr);

    UView* progress = childAt(top, 4);
    ASSERT_TRUE(progress->isTypeOf("UControl")) << progress->className();
    EXPECT_EQ(static_cast<UControl*>(progress)->getValue(), value("gain"));

    UView* bar = childAt(top, 5);
    ASSERT_TRUE(bar->isTypeOf("UControl")) << bar->className();
    // The zero width comes from the metric, while the given height of 80 stays, so the two sides
    // are treated separately.
    EXPECT_EQ(bar->getWidth(), currentSchemeMetric(UScheme::kScrollBarWidth)) << "a width of 0 takes the metric";
    EXPECT_EQ(bar->getHeight(), 80);
    EXPECT_EQ(static_cast<UControl*>(bar)->getValue(), value("pan"));

    UView* picture = childAt(top, 6);
    ASSERT_TRUE(picture->isTypeOf("URepeatedImage")) << picture->className();
    EXPECT_EQ(static_cast<UImage*>(picture)->getCurrentBitmap(), resources_.findBitmap("knobBack"));
    EXPECT_EQ(picture->getWidth(), 80);
    EXPECT_NE(findNamed(picture, "onpicture"), nullptr);
}

TEST_F(ControlBuilderTest, AnImageOfSeveralBitmapsShowsTheOneItsValueSelects)
{
    // The resources take the collection over below. Its three parts are numbered in the order they
    // are added, which is what the image's value counts.
    auto* bank = new UBitmapCollection;
    for (const char* part : {"off", "low", "high"})
        bank->add(new UDIBitmap(Point(8, -8), 32), part);
    resources_.addCollection("bank", bank);
    load(R"(<skin><templates><template name="Images" size="0,0,300,200">
        <image name="dial" bitmap="knobBack" size="0,0,40,40">
          <property name="bitmap" value="knobHandle"/>
          <property name="bitmap" value="$extra"/>
        </image>
        <image name="dial" bitmap="knobBack" collection="$bank" size="50,0,40,40"/>
      </template></templates></skin>)");
    IPtr<UView> top = buildWith("Images", {{"$extra", "muteStrip"}, {"$bank", "bank"}});
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    // The element's bitmap, then its "bitmap" properties, their variables replaced.
    auto* listed = static_cast<UImage*>(childAt(top, 0));
    ASSERT_TRUE(listed->isTypeOf("UImage")) << listed->className();
    // knobBack from the element, then knobHandle and, through $extra, muteStrip. The order
    // matters, as the value selects by index.
    EXPECT_EQ(listed->countBitmaps(), 3);
    EXPECT_EQ(listed->getValue(), value("dial"));
    // A collection takes the image's bitmaps over, so that the value's index is the collection's.
    auto* collected = static_cast<UImage*>(childAt(top, 1));
    ASSERT_TRUE(collected->isTypeOf("UImage")) << collected->className();
    // The collection's three, not four: the knobBack that the element names as well is not added
    // in front, where it would shift the indices by one.
    EXPECT_EQ(collected->countBitmaps(), 3);
    EXPECT_EQ(collected->getValue(), value("dial"));
}

const char* const kTextureSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Textures" size="0,0,300,100">
      <texture name="tiles" bitmap="knobBack" size="0,0,100,50" style="tiled" align="window" alpha="128">
        <view name="ontiles" size="2,2,10,10"/>
      </texture>
      <texture name="stretched" bitmap="knobBack" size="100,0,100,50" style="scale" align="parent"/>
      <texture name="plain" bitmap="knobBack" size="200,0,100,50"/>
      <texture name="missing" bitmap="nothing" size="0,50,100,50" style="tiled"/>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, TexturesAreTiledOrScaledAndNeedTheirBitmapAndAStyle)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kTextureSkin);
    IPtr<UView> top = build("Textures");
    ASSERT_NE(top, nullptr);
    // Of four elements, "plain" has no style that would pick a way to fill, and "missing" names an
    // unknown bitmap. Neither is built, and both stand at the end, so the first two keep their
    // indices.
    ASSERT_EQ(top->countSubViews(), 2) << "no view without a style or without the bitmap";

    UView* tiles = childAt(top, 0);
    ASSERT_TRUE(tiles->isTypeOf("UTextureTiledView")) << tiles->className();
    auto* tiled = static_cast<UTextureViewBase*>(tiles);
    EXPECT_EQ(tiled->getSource(), resources_.findBitmap("knobBack"));
    EXPECT_EQ(tiled->getReference(), UTextureViewBase::kWindow);
    // The alpha is read as a decimal number here. The second texture gives none and is opaque at
    // 255.
    EXPECT_EQ(tiled->getAlpha(), 128);
    EXPECT_EQ(tiles->getWidth(), 100);
    EXPECT_NE(findNamed(tiles, "ontiles"), nullptr);

    UView* stretched = childAt(top, 1);
    ASSERT_TRUE(stretched->isTypeOf("UTextureScaleView")) << stretched->className();
    EXPECT_EQ(static_cast<UTextureViewBase*>(stretched)->getReference(), UTextureViewBase::kParent);
    EXPECT_EQ(static_cast<UTextureViewBase*>(stretched)->getAlpha(), 255);
}

const char* const kScrollDisplaySkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Marquees" size="0,0,300,100">
      <scrolldisplay name="label" size="0,0,100,20" step="2" distance="30" rate="25" modeval="mute" style="scroll-via-modeval|nodrag"/>
      <scrolldisplay name="level" size="0,30,100,20"/>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, ScrollDisplaysRunTheirValueWithTheElementsStepping)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kScrollDisplaySkin);
    IPtr<UView> top = build("Marquees");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);

    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isTypeOf("UScrollDisplay")) << first->className();
    auto* marquee = static_cast<UScrollDisplay*>(first);
    EXPECT_EQ(marquee->getValue(), value("label"));
    EXPECT_EQ(marquee->getModeValue(), value("mute"));
    // The whole style word is compared, so no further bit may be set besides the two named in the
    // element.
    EXPECT_EQ(marquee->getStyle(), UScrollDisplay::kScrollViaModeValue | UScrollDisplay::kNoDrag);
    EXPECT_EQ(marquee->getStep(), 2);
    EXPECT_EQ(marquee->getDistance(), 30);
    EXPECT_EQ(marquee->getRate(), 25);
    EXPECT_EQ(marquee->getFrameRect(), URect(0, 0, 100, 20));
    const int32_t textWidth = marquee->getItem(0)->getWidth();
    EXPECT_GT(textWidth, 0) << "the item shows the value's text";
    // Two items carry the same text so that it can run round without a hole. The second starts one
    // distance behind the first, but not before the display's right edge: a text of 40 pixels
    // gives max(70, 100) = 100, one of 90 gives 120.
    EXPECT_EQ(marquee->getItem(1)->getFrameRect().left, std::max(textWidth + 30, 100));

    show(top.get());
    top->addRef();
    // With the mode value at 0 the display is shown but stands still. It starts once the change
    // has been delivered by the flush.
    EXPECT_FALSE(marquee->isRunning()) << "its mode value is off";
    value("mute")->setInt(1);
    controller().flushDeferred();
    ASSERT_TRUE(marquee->isRunning());
    EXPECT_EQ(marquee->getTimer()->getInterval(), 25);
    // A timer message is sent by hand, so the test does not wait for real time. One message moves
    // the text by one step of 2 pixels.
    FMessage timer("Timer");
    marquee->notify(&timer);
    EXPECT_EQ(marquee->getPosition(), 2);

    auto* plain = static_cast<UScrollDisplay*>(childAt(top, 1));
    ASSERT_TRUE(plain->isTypeOf("UScrollDisplay"));
    // The element gives no stepping at all. The reader leaves 0 for what is absent, and the
    // display takes that as a wish for its own default.
    EXPECT_EQ(plain->getStep(), UScrollDisplay::kDefaultStep) << "0 in the element keeps the display's own";
    EXPECT_EQ(plain->getDistance(), UScrollDisplay::kDefaultDistance);
    EXPECT_EQ(plain->getRate(), UScrollDisplay::kDefaultRate) << "a read without a rate leaves 0";
    EXPECT_EQ(plain->getValue(), value("level"));
}

TEST_F(ControlBuilderTest, AScrollDisplayRunsItsTextInTheBitmapFontItNames)
{
    SkinFolder folder;
    loadWithBitmapFont(folder, 0x808080, R"(<template name="Marquees" size="0,0,300,100">
        <font face="Courier New" size="23">
          <scrolldisplay name="label" bitmapfont="lcd" size="0,0,100,20"/>
          <scrolldisplay name="label" bitmapfont="missing" size="0,30,100,20"/>
        </font>
      </template>)");
    IPtr<UView> top = build("Marquees");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);

    ASSERT_TRUE(childAt(top, 0)->isTypeOf("UScrollDisplay")) << childAt(top, 0)->className();
    auto* marquee = static_cast<UScrollDisplay*>(childAt(top, 0));
    // The display keeps two items for the running text, and both have to be of the bitmap kind
    // with the same font and value, or the text would change its look as it passes.
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(marquee->getItem(i), nullptr);
        ASSERT_TRUE(marquee->getItem(i)->isA("UBitmapTextDisplay")) << i << " " << marquee->getItem(i)->className();
        auto* item = static_cast<UBitmapTextDisplay*>(marquee->getItem(i));
        ASSERT_NE(item->getBitmapFont(), nullptr);
        EXPECT_EQ(item->getBitmapFont()->getCellWidth(), 20);
        EXPECT_EQ(item->getValue(), value("label")) << i;
        EXPECT_NE(item->getTextFont().size, 23) << i << ": the font around it is not the bitmap items'";
    }
    // The line is as long as the value's text in the bitmap font's cells.
    String text;
    // The expected width is computed from the value's text with the item's own font. The text is
    // made wide first, since text16 and the font's measuring work on wide characters.
    value("label")->toString(text);
    text.toWideString();
    ASSERT_GT(text.length(), 0);
    EXPECT_GT(marquee->getItem(0)->getWidth(), 0);
    EXPECT_EQ(marquee->getItem(0)->getWidth(),
              static_cast<UBitmapTextDisplay*>(marquee->getItem(0))->getBitmapFont()->getTextWidth(text.text16()));

    // With an unknown bitmap font the items are plain text displays, and then the font element
    // around them does apply, in contrast to the bitmap items above.
    auto* plain = static_cast<UScrollDisplay*>(childAt(top, 1));
    ASSERT_TRUE(plain->isTypeOf("UScrollDisplay"));
    ASSERT_NE(plain->getItem(0), nullptr);
    ASSERT_TRUE(plain->getItem(0)->isA("UTextDisplay")) << "without its font the plain items";
    EXPECT_EQ(static_cast<UTextDisplay*>(plain->getItem(0))->getTextFont().size, 23) << "in the font around them";
}

const char* const kCheckBoxSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Boxes" size="0,0,300,100">
      <checkbox name="mute" title="Mute" bitmap="knobBack" size="0,0,0,0"/>
      <checkbox name="mute" title="Cross" style="cross" size="0,20,0,0"/>
      <checkbox name="mute" title="Tap" style="radio|push" size="0,40,0,0"/>
      <radiobutton name="mute" title="Mono" size="0,60,0,0"/>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, CheckBoxElementsBuildTheirKindWithOptionsAndSchemeSizes)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kCheckBoxSkin);
    IPtr<UView> top = build("Boxes");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 4);
    const int32_t boxHeight = currentSchemeMetric(UScheme::kCheckBoxHeight);
    const int32_t radioHeight = currentSchemeMetric(UScheme::kRadioButtonHeight);
    struct Case
    {
        const char* className;
        int32_t boxSize;
        uint16_t options;
        int32_t height;
    };
    // The box is 40 pixels for the first, the size of its bitmap, and 13 where the box is drawn.
    // Height comes from the scheme, and the radio button has a metric of its own. In the third row
    // "radio" is just an option of a check box, so the check box height remains.
    const Case cases[] = {
        {"UCheckBoxBase", 40, 0, boxHeight},
        {"UCheckBoxBase", 13, 0, boxHeight},
        {"UCustomCheckBox", 13, UCheckBoxBase::kRadio | UCheckBoxBase::kPush, boxHeight},
        {"UCustomRadioButton", 13, UCheckBoxBase::kRadio, radioHeight},
    };
    for (int32_t i = 0; i < 4; ++i) {
        UView* view = childAt(top, i);
        ASSERT_TRUE(view->isTypeOf("UCheckBoxBase")) << i << " " << view->className();
        auto* box = static_cast<UCheckBoxBase*>(view);
        // Compares the reported name itself, which is stricter than isTypeOf. The bitmap and the
        // cross kinds report the name of their base, so this row cannot tell them apart, and the
        // bitmap is checked separately below.
        EXPECT_STREQ(box->className(), cases[i].className) << i;
        EXPECT_EQ(box->getBoxSize(), cases[i].boxSize) << i;
        EXPECT_EQ(box->getOptions() & (UCheckBoxBase::kRadio | UCheckBoxBase::kPush), cases[i].options) << i;
        EXPECT_EQ(box->getHeight(), cases[i].height) << i;
        EXPECT_EQ(box->getValue(), value("mute")) << i;
    }
    auto* bitmapBox = static_cast<UBitmapCheckBox*>(childAt(top, 0));
    EXPECT_EQ(bitmapBox->getBitmap(), resources_.findBitmap("knobBack"));
    // compare gives 0 for equal texts. The title is kept as the view's name.
    EXPECT_EQ(childAt(top, 1)->getName().compare(ConstString("Cross")), 0);
}

std::string text8(const ConstString& text)
{
    // As in nameOf, a copy is converted to UTF-8, and a null result becomes an empty text. This
    // one serves texts that are not the name of a view, such as a link.
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8() ? copy.text8() : "";
}

const char* const kListAndLinkSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Lists" size="0,0,400,300">
      <listbox name="dial" title="Mode" size="0,0,100,80" style="vscroll|select|extLastCol"/>
      <updownbox name="gain" size="100,0,0,0" style="updown"/>
      <a name="site" href="https://example.org/vorn" title="%url" size="120,0,100,16"/>
      <a name="mail" href="mailto:team@example.org" size="120,20,100,16"/>
      <pathselector name="label" title="Folder" size="0,100,200,40" style="dirs-only"/>
      <expandable name="mute" title="More" size="0,150,200,20" style="vertical" expandtemplate="Rows" id="more">
        <view name="inexpand" size="0,0,10,10"/>
      </expandable>
    </template>
    <template name="Rows" size="0,0,200,40"/>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, ListsUpDownBoxesLinksPathSelectorsAndExpandablesAreBuiltWithTheirChildren)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kListAndLinkSkin);
    IPtr<UView> top = build("Lists");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 6);

    UView* list = childAt(top, 0);
    ASSERT_TRUE(list->isTypeOf("UListBox")) << list->className();
    auto* box = static_cast<UListBox*>(list);
    EXPECT_EQ(box->getValue(), value("dial"));
    ASSERT_NE(box->getList(), nullptr);
    // dial runs from 0 to 3 and so has four steps, counting both ends.
    EXPECT_EQ(box->countRows(), 4) << "one row per step of the value";

    UView* updown = childAt(top, 1);
    ASSERT_TRUE(updown->isTypeOf("UUpDownBox")) << updown->className();
    EXPECT_EQ(static_cast<UControl*>(updown)->getValue(), value("gain"));
    EXPECT_EQ(updown->getWidth(), currentSchemeMetric(UScheme::kButtonHeight)) << "0 takes the button height";
    EXPECT_EQ(updown->getHeight(), currentSchemeMetric(UScheme::kButtonHeight));

    UView* site = childAt(top, 2);
    ASSERT_TRUE(site->isTypeOf("ULinkView")) << site->className();
    EXPECT_EQ(text8(static_cast<ULinkView*>(site)->getLinkText()), "https://example.org/vorn");
    EXPECT_EQ(nameOf(site), "https://example.org/vorn") << "the title %url shows the link";
    // The title is shown by a text display built inside the link, so a link with a title has one
    // child and one without has none. %url is replaced by the link itself before it becomes the
    // name.
    ASSERT_EQ(site->countSubViews(), 1);
    UView* shown = site->getFirstSubView();
    ASSERT_TRUE(shown->isTypeOf("UTextDisplay")) << shown->className();
    String text;
    static_cast<UTextDisplay*>(shown)->getText(text);
    EXPECT_EQ(text8(text), "https://example.org/vorn");
    UView* mail = childAt(top, 3);
    ASSERT_TRUE(mail->isTypeOf("ULinkView")) << mail->className();
    EXPECT_EQ(text8(static_cast<ULinkView*>(mail)->getLinkText()), "mailto:team@example.org");
    EXPECT_EQ(mail->countSubViews(), 0) << "without a title the link shows no text";

    UView* selector = childAt(top, 4);
    ASSERT_TRUE(selector->isTypeOf("UPathSelectorView")) << selector->className();
    EXPECT_EQ(static_cast<UPathSelectorView*>(selector)->getStyle(), 0x20);
    EXPECT_EQ(nameOf(selector), "Folder");

    UView* expandable = childAt(top, 5);
    ASSERT_TRUE(expandable->isTypeOf("UExpandView")) << expandable->className();
    auto* expand = static_cast<UExpandView*>(expandable);
    EXPECT_TRUE(expand->isVertical());
    EXPECT_EQ(text8(expand->getSecondName()), "more");
    // The element's height of 20 is what remains when the view is collapsed, since it expands
    // downwards.
    EXPECT_EQ(expand->getCollapsedExtent(), 20);
    EXPECT_NE(findNamed(expandable, "inexpand"), nullptr) << "the element's children are kept";
    // The expansion is built by the global wizard from the element's template.
    UIWizard* global = UIWizard::getGlobal();
    ASSERT_NE(global, nullptr);
    // The global wizard knows nothing of this skin, so it borrows the description for the one call
    // that builds the expansion. It is taken away again right after, so that later tests do not
    // find this skin in shared state. "Rows" has to be in the same skin.
    global->setDescription(wizard_->getDescription());
    EXPECT_TRUE(expand->setExpanded(true, false));
    global->setDescription(nullptr);
    ASSERT_NE(expand->getExpansion(), nullptr);
    EXPECT_EQ(nameOf(expand->getExpansion()), "Rows");
    // Growing by the expansion's height keeps the header visible: 20 + 40 = 60.
    EXPECT_EQ(expand->getHeight(), 60) << "the collapsed 20 and the template's 40";
}

// The swatch is 20 by 10 with a red left half and a blue right half, so the colour of a pixel
// tells which part of the template it came from. The four elements at the end are meant to give no
// view, and they stand last to keep the indices of the first three.
const char* const kRenderSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Swatch" size="0,0,20,10">
      <decor name="left" size="0,0,10,10" style="solidrect" bgcolor="#FF0000"/>
      <decor name="right" size="10,0,10,10" style="solidrect" bgcolor="#0000FF"/>
    </template>
    <template name="Renders" size="0,0,300,100">
      <render name="plain" template="Swatch" size="0,0,0,0"/>
      <render name="double" template="Swatch" scale="200" alpha="128" size="30,0,0,0"/>
      <render name="right" template="Swatch" clip="10,0,10,10" size="80,0,50,50"/>
      <render name="nothing" template="Missing" size="0,50,10,10"/>
      <render name="outside" template="Swatch" clip="40,40,10,10" size="0,60,10,10"/>
      <render name="huge" template="Swatch" scale="100000" size="0,0,0,0"/>
      <render name="negative" template="Swatch" scale="-50" size="0,0,0,0"/>
    </template>
  </templates>
</skin>
)";

// The colour of a bitmap's pixel without its alpha.
uint32_t rgbAt(UBitmap* bitmap, int32_t x, int32_t y)
{
    // The failure value has its top byte set, while a real result is masked to 24 bits. A null
    // bitmap, another kind of bitmap or a point outside can therefore not pass for an expected
    // colour.
    uint32_t pixel = 0;
    if (!bitmap || !bitmap->isTypeOf("UDIBitmap") || !static_cast<UDIBitmap*>(bitmap)->getPixel(Point(x, y), pixel))
        return 0xDEADBEEF;
    return pixel & 0xFFFFFF;
}

TEST_F(ControlBuilderTest, RenderDrawsItsTemplateIntoAPictureCroppedAndScaled)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kRenderSkin);
    IPtr<UView> top = build("Renders");
    ASSERT_NE(top, nullptr);
    // "nothing" names no template, "outside" clips at 40,40, beyond the 20 by 10 picture,
    // "negative" has a scale below zero, and "huge" would make a picture of 20000 by 10000 pixels.
    ASSERT_EQ(top->countSubViews(), 3) << "no view without the template, outside its picture or scaled beyond reason";

    const struct
    {
        const char* name;
        int32_t width;
        int32_t height;
        int16_t alpha;
        uint32_t leftColour;
        uint32_t rightColour;
    } cases[] = {
        {"plain", 20, 10, 255, 0xFF0000, 0x0000FF},
        {"double", 40, 20, 128, 0xFF0000, 0x0000FF},
        {"right", 10, 10, 255, 0x0000FF, 0x0000FF},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const auto& row = cases[i];
        UView* view = childAt(top, i);
        ASSERT_TRUE(view->isTypeOf("UTextureImageView")) << row.name << " " << view->className();
        auto* image = static_cast<UTextureViewBase*>(view);
        UBitmap* picture = image->getSource();
        ASSERT_NE(picture, nullptr) << row.name;
        EXPECT_EQ(picture->getWidth(), row.width) << row.name;
        EXPECT_EQ(picture->getHeight(), row.height) << row.name;
        EXPECT_EQ(image->getAlpha(), row.alpha) << row.name;
        // The samples lie one pixel inside opposite corners, for the double picture at 1,1 and
        // 38,18. This keeps them away from the middle, where scaling may mix the two colours.
        EXPECT_EQ(rgbAt(picture, 1, 1), row.leftColour) << row.name;
        EXPECT_EQ(rgbAt(picture, row.width - 2, row.height - 2), row.rightColour) << row.name;
    }
    EXPECT_EQ(childAt(top, 0)->getWidth(), 20) << "an empty rectangle takes the picture's size";
    EXPECT_EQ(childAt(top, 1)->getHeight(), 20);
    EXPECT_EQ(childAt(top, 2)->getWidth(), 50) << "a given rectangle stays";
}

TEST_F(ControlBuilderTest, JoypadControlsAreBitmapJoypadsOnlyWithABitmapOfTheSkin)
{
    // The joypad is a control class with a registration of its own, which has to take place before
    // the skin names it.
    ASSERT_TRUE(registerJoyPadClass());
    ASSERT_NE(findControlClass("UJoyPad"), nullptr);
    load(R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Pads" size="0,0,300,100">
      <control class="UJoyPad" name="plain" xvalue="gain" yvalue="pan" style="border|notUseYReversed" offset="3,4" size="0,0,80,80"/>
      <control class="UJoyPad" name="drawn" xvalue="pan" yvalue="gain" background="knobBack" handle="knobHandle" offset="3,4" size="100,0,40,40"/>
      <control class="UJoyPad" name="missing" xvalue="gain" background="nothing" style="transparent" size="200,0,40,40"/>
    </template>
  </templates>
</skin>
)");
    UIWizard* global = UIWizard::getGlobal();
    ASSERT_NE(global, nullptr);
    IPtr<UView> top;
    {
        // The control class builds through the global wizard.
        UIDescription* description = wizard_->getDescription();
        // Both the description and the bitmaps are lent to the global wizard, as neither belongs
        // to it. The resources are taken back right after the build, while the description stays
        // until the views are gone.
        global->setDescription(description);
        global->setSkinResources(&resources_);
        top = IPtr<UView>::adopt(global->createView("Pads", controller_->asController()));
        global->setSkinResources(nullptr);
    }
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 3);

    UView* plain = childAt(top, 0);
    ASSERT_TRUE(plain->isTypeOf("UJoyPad")) << plain->className();
    // Since a bitmap joypad is also a joypad, the class test alone would not show the difference.
    EXPECT_FALSE(plain->isTypeOf("UBitmapJoyPad")) << "an offset alone makes no bitmap joypad";
    auto* pad = static_cast<UJoyPad*>(plain);
    EXPECT_EQ(pad->getXValue(), value("gain"));
    EXPECT_EQ(pad->getYValue(), value("pan"));
    EXPECT_EQ(pad->getStyle(), uint32_t(UJoyPad::kBorder | UJoyPad::kNotUseYReversed));
    // The border takes 2 pixels from each side of the 80 by 80 view.
    EXPECT_EQ(pad->getPadRect(), URect(2, 2, 78, 78));

    UView* drawn = childAt(top, 1);
    ASSERT_TRUE(drawn->isTypeOf("UBitmapJoyPad")) << drawn->className();
    auto* bitmapPad = static_cast<UBitmapJoyPad*>(drawn);
    EXPECT_EQ(bitmapPad->getBackground(), resources_.findBitmap("knobBack"));
    EXPECT_EQ(bitmapPad->getHandle(), resources_.findBitmap("knobHandle"));
    EXPECT_EQ(bitmapPad->getHandleSize(), 8) << "the handle bitmap's larger side";

    UView* missing = childAt(top, 2);
    ASSERT_TRUE(missing->isTypeOf("UJoyPad")) << missing->className();
    EXPECT_FALSE(missing->isTypeOf("UBitmapJoyPad"));
    // Without a yvalue attribute the pad has no second value, and it is built all the same.
    EXPECT_EQ(static_cast<UJoyPad*>(missing)->getYValue(), nullptr);
    EXPECT_EQ(static_cast<UJoyPad*>(missing)->getStyle(), uint32_t(UJoyPad::kTransparent));
    // The views are released first, and then the global wizard lets go of the description they
    // were built from.
    top.reset();
    global->setDescription(nullptr);
}

const char* const kDependentSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Dependents" size="0,0,300,200">
      <dependentcontentview name="mute" template="Mode" size="10,10,50,50"/>
      <dependentcontentview name="mute" template="Mode" size="10,100,120,90" style="sizechild"/>
      <dependentcontentview name="mute" template="Missing" size="200,10,50,50"/>
    </template>
    <template name="Mode" size="0,0,80,30"/>
  </templates>
</skin>
)";

const char* const kTallerModeSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Mode" size="0,0,80,70"/>
  </templates>
</skin>
)";

const char* const kFittingSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Fitting" size="0,0,300,200">
      <view name="holder" size="5,5,200,100">
        <dependentcontentview name="mute" template="Mode" size="0,0,0,0" style="sizewindow"/>
      </view>
    </template>
    <template name="Mode" size="0,0,80,30"/>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, DependentContentIsBuiltFromItsTemplateAndRebuiltOnlyOnAChangeOfItsValue)
{
    // Makes sure that the update handler exists before values are changed, since the calls below
    // ask for the instance without that argument.
    UpdateHandler::instance(true);
    ASSERT_TRUE(registerControlBuilders());
    load(kDependentSkin);
    IPtr<UView> top = build("Dependents");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 3);

    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isTypeOf("UDependentContentView")) << first->className();
    auto* plain = static_cast<UDependentContentView*>(first);
    UView* content = plain->getContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(nameOf(content), "Mode");
    // The element asked for 50 by 50, but the content is 80 by 30, so the frame runs from 10,10 to
    // 90,40.
    EXPECT_EQ(plain->getFrameRect(), URect(10, 10, 90, 40)) << "without options the view takes the content's size";

    UValue* mute = value("mute");
    // Adds a reference to keep the first content alive past the rebuild. Without it the new
    // content might get the same address and the comparison would mislead, and getParent below
    // would be called on a destroyed view.
    IPtr<UView> keepOld(content);
    // The message 2 is delivered like the 1 further down, but it is not the notice of a change.
    // Both are deferred, so the handler is triggered after each before the content is compared.
    mute->changed(2);
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(plain->getContent(), content) << "another message does not rebuild";
    mute->changed(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_NE(plain->getContent(), nullptr);
    EXPECT_NE(plain->getContent(), content) << "a change notice builds new content";
    EXPECT_EQ(plain->countSubViews(), 1) << "the old content is gone";
    EXPECT_EQ(keepOld->getParent(), nullptr);

    auto* filled = static_cast<UDependentContentView*>(childAt(top, 1));
    ASSERT_NE(filled->getContent(), nullptr);
    // With sizechild the roles are reversed: the content of 80 by 30 is stretched to the element's
    // 120 by 90 and attached to all sides, so that it follows later changes of the size.
    EXPECT_EQ(filled->getContent()->getFrameRect(), URect(0, 0, 120, 90)) << "the fill option stretches the content";
    EXPECT_EQ(filled->getContent()->getAttachment(), uint32_t(UView::kAttachAll));
    EXPECT_EQ(filled->getFrameRect(), URect(10, 100, 130, 190));

    auto* missing = static_cast<UDependentContentView*>(childAt(top, 2));
    EXPECT_EQ(missing->getContent(), nullptr);
    EXPECT_EQ(missing->getFrameRect(), URect(200, 10, 200, 10)) << "no content: zero size at its place";
}

TEST_F(ControlBuilderTest, AFittingDependentContentGrowsItsAncestorsByTheContentsChange)
{
    UpdateHandler::instance(true);
    ASSERT_TRUE(registerControlBuilders());
    load(kFittingSkin);
    IPtr<UView> top = build("Fitting");
    ASSERT_NE(top, nullptr);
    UView* holder = findNamed(top, "holder");
    ASSERT_NE(holder, nullptr);
    UView* first = holder->getFirstSubView();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isTypeOf("UDependentContentView")) << first->className();
    auto* view = static_cast<UDependentContentView*>(first);
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 80, 30)) << "an empty frame grows by the first content";
    // Read after the first content is in place, so that growth caused by the build is not counted
    // in the difference checked below.
    const int32_t holderHeight = holder->getHeight();
    const int32_t topHeight = top->getHeight();

    // Replaces the skin under the living view. The view asks for "Mode" by name on the next change
    // of its value and finds the taller one: 70 instead of 30 pixels, which makes the 40 that the
    // holder and the top have to grow by.
    load(kTallerModeSkin);
    value("mute")->changed(1);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_NE(view->getContent(), nullptr);
    EXPECT_EQ(view->getContent()->getHeight(), 70);
    EXPECT_EQ(view->getHeight(), 70);
    EXPECT_EQ(holder->getHeight(), holderHeight + 40) << "40 pixels taller content, 40 pixels taller ancestors";
    EXPECT_EQ(top->getHeight(), topHeight + 40);
}

const char* const kReadoutSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Readouts" size="0,0,300,200">
      <bitmapdisplay name="dial" bitmap="muteStrip" icon="knobHandle" icon2="knobBack" offset="2,3" title="Pin" size="0,0,24,16" style="horizontal|inactive-dimmed"/>
      <bitmapdisplay name="dial" bitmap="missing" size="0,20,10,10"/>
      <bitmapscale name="gain" maximum="pan" bitmap="knobBack" background="muteStrip" offset="1,2" segmentsize="4" style="vertical" size="50,0,40,40"/>
      <bitmapscale name="gain" bitmap="knobBack" size="100,0,20,80" style="manipulate"/>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, BitmapDisplaysAndScalesAreBuiltWithTheirBitmapsOrDrawn)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kReadoutSkin);
    IPtr<UView> top = build("Readouts");
    ASSERT_NE(top, nullptr);
    // The display with the unknown bitmap is the second element, so the first scale follows as
    // child 1 and the other as child 2.
    ASSERT_EQ(top->countSubViews(), 3) << "a display without its strip is not built";

    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isTypeOf("UBitmapDisplay")) << first->className();
    auto* display = static_cast<UBitmapDisplay*>(first);
    EXPECT_EQ(display->getValue(), value("dial"));
    EXPECT_EQ(display->getStrip(), resources_.findBitmap("muteStrip"));
    // icon is the picture for off and icon2 the one for on, laid over the strip at the offset.
    EXPECT_EQ(display->getOffBitmap(), resources_.findBitmap("knobHandle"));
    EXPECT_EQ(display->getOnBitmap(), resources_.findBitmap("knobBack"));
    EXPECT_EQ(display->getOverlayOffset(), UPoint(2, 3));
    EXPECT_EQ(display->getStyle(), uint32_t(UBitmapDisplay::kHorizontal | UBitmapDisplay::kInactiveDimmed));
    EXPECT_EQ(nameOf(display), "Pin");

    UView* second = childAt(top, 1);
    ASSERT_TRUE(second->isTypeOf("UBitmapScale")) << second->className();
    auto* meter = static_cast<UBitmapScale*>(second);
    EXPECT_EQ(meter->getValue(), value("gain"));
    EXPECT_EQ(meter->getPeakValue(), value("pan")) << "the value named by maximum";
    EXPECT_EQ(meter->getLitBitmap(), resources_.findBitmap("knobBack"));
    EXPECT_EQ(meter->getUnlitBitmap(), resources_.findBitmap("muteStrip"));
    EXPECT_EQ(meter->getUnlitOffset(), UPoint(1, 2));
    EXPECT_EQ(meter->getSegmentSize(), 4);
    EXPECT_TRUE(meter->isVertical());

    UView* third = childAt(top, 2);
    // Both scales name a bitmap, and it is the background that makes the difference. The drawn one
    // also shows the defaults: no peak value, segments of 1 pixel and a horizontal direction.
    ASSERT_TRUE(third->isTypeOf("UDrawnScale")) << third->className();
    EXPECT_FALSE(third->isTypeOf("UBitmapScale")) << "without a background bitmap the scale is drawn";
    auto* drawn = static_cast<UDrawnScale*>(third);
    EXPECT_EQ(drawn->getPeakValue(), nullptr);
    EXPECT_EQ(drawn->getSegmentSize(), 1);
    EXPECT_FALSE(drawn->isVertical());
    EXPECT_TRUE(drawn->isEditable(UPoint(0, 0)));
}

const char* const kRadioSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Radios" size="0,0,300,200">
      <radiogroup name="dial" size="0,0,100,80" style="vertical" spacing="2,3,4,5">
        <switch name="mute" bitmap="muteStrip" size="0,0,0,0"/>
        <switch name="ok" bitmap="muteStrip" size="0,0,0,0"/>
      </radiogroup>
      <radiogroup name="modes" size="100,0,120,20" style="horizontal"/>
      <radiogroup name="pan" size="0,100,100,80">
        <view name="box" size="0,0,100,80">
          <switch name="mute" bitmap="muteStrip" size="0,0,0,0"/>
        </view>
        <switch name="ok" bitmap="muteStrip" size="50,0,0,0"/>
        <view name="outer" size="0,0,100,80">
          <view name="inner" size="0,0,100,80">
            <switch name="gain" bitmap="muteStrip" size="0,0,0,0"/>
          </view>
          <switch name="drive" bitmap="muteStrip" size="50,0,0,0"/>
        </view>
      </radiogroup>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, RadioGroupsAdoptTheirSwitchesOrMakeOneButtonPerStringOfTheirList)
{
    ASSERT_TRUE(registerControlBuilders());
    // The list of strings ends at the null pointer, which is not an entry of its own. The value
    // has to be added before the build, since the group makes its buttons from the strings it
    // finds then: three here.
    const char* const entries[] = {"Read", "Write", "Touch", nullptr};
    controller_->add("modes", new UStringListValue(entries));
    load(kRadioSkin);
    IPtr<UView> top = build("Radios");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 3);

    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isTypeOf("URadioGroup")) << first->className();
    auto* group = static_cast<URadioGroup*>(first);
    EXPECT_EQ(group->getValue(), value("dial"));
    ASSERT_EQ(group->countMembers(), 2) << "the switches built into it are its members";
    // Members are the values of the switches, in document order. The group's own value dial is not
    // among them.
    EXPECT_EQ(group->getMember(0), value("mute"));
    EXPECT_EQ(group->getMember(1), value("ok"));
    EXPECT_EQ(group->getLayout().getStyle() & URowColumnLayout::kVertical, URowColumnLayout::kVertical);
    // spacing="2,3,4,5" fills left margin, top margin, gap across and gap down. The first and the
    // last are read back here, and the top margin shows in the position of the first switch.
    EXPECT_EQ(group->getLayout().marginX, 2);
    EXPECT_EQ(group->getLayout().spacingY, 5);
    EXPECT_EQ(group->getControl(0)->getFrameRect().top, 3) << "laid out from the top margin";

    UView* second = childAt(top, 1);
    ASSERT_TRUE(second->isTypeOf("URadioGroupControl")) << second->className();
    auto* control = static_cast<URadioGroupControl*>(second);
    EXPECT_EQ(control->getValue(), value("modes"));
    EXPECT_EQ(control->getStyle(), uint32_t(URadioGroupControl::kHorizontal));
    EXPECT_EQ(control->countSubViews(), 3);

    UView* third = childAt(top, 2);
    ASSERT_TRUE(third->isTypeOf("URadioGroup")) << third->className();
    auto* loose = static_cast<URadioGroup*>(third);
    // Without a layout the controls inside the views join too, numbered by one deep search in
    // document order: the nested ones are not put behind the direct child.
    ASSERT_EQ(loose->countMembers(), 4);
    // The order is mute in the box, ok beside it, gain two views deep, then drive. Since the
    // group's value is an index into the members, a different order would make it select the wrong
    // switch.
    EXPECT_EQ(loose->getMember(0), value("mute"));
    EXPECT_EQ(loose->getMember(1), value("ok"));
    EXPECT_EQ(loose->getMember(2), value("gain"));
    EXPECT_EQ(loose->getMember(3), value("drive"));
}

const char* const kFlatRadioSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Flat" size="0,0,300,200">
      <radiogroup name="dial" size="0,0,200,20" style="horizontal">
        <row>
          <switch name="mute" bitmap="muteStrip" size="0,0,0,0"/>
          <variant condition="WINDOWS"><switch name="ok" bitmap="muteStrip" size="0,0,0,0"/></variant>
          <variant condition="NOT WINDOWS"><switch name="gain" bitmap="muteStrip" size="0,0,0,0"/></variant>
          <variant><switch name="pan" bitmap="muteStrip" size="0,0,0,0"/></variant>
          <view name="holder" size="0,0,20,20"><switch name="drive" bitmap="muteStrip" size="0,0,0,0"/></view>
        </row>
      </radiogroup>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, ARadioGroupWithADirectionTakesTheViewsBelowItFlattened)
{
    ASSERT_TRUE(registerControlBuilders());
    load(kFlatRadioSkin);
    IPtr<UView> top = build("Flat");
    ASSERT_NE(top, nullptr);
    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isTypeOf("URadioGroup")) << first->className();
    auto* group = static_cast<URadioGroup*>(first);
    // No row: every view element below the group becomes its own child, in document order (the
    // view's switch too, beside the view); a variant without a condition counts as failing here.
    ASSERT_EQ(group->countSubViews(), 4);
    ASSERT_EQ(group->countMembers(), 3);
    EXPECT_EQ(group->getMember(0), value("mute"));
    EXPECT_EQ(group->getMember(1), value("ok"));
    EXPECT_EQ(group->getMember(2), value("drive"));
    UView* holder = childAt(group, 2);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::string(holder->getName().text8()), "holder");
    // Its switch has been moved up beside it, so the holder itself is empty.
    EXPECT_EQ(holder->countSubViews(), 0);
}

const char* const kControlledLinkSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Links" size="0,0,200,40">
      <a name="label" href="https://example.org/fixed" title="%url" size="0,0,100,16"/>
      <a name="unknown" href="https://example.org/fixed" size="0,20,100,16"/>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, ALinkNamedAfterAControllerValueOpensThatValuesText)
{
    ASSERT_TRUE(registerControlBuilders());
    // Set before the build, because the link takes the text of the value when it is built. The
    // name wins over the fixed href, and the second link, whose name matches no value, keeps its
    // href.
    static_cast<UStringValue*>(value("label"))->setString(ConstString(u"https://example.org/from-value"));
    load(kControlledLinkSkin);
    IPtr<UView> top = build("Links");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 2);
    UView* controlled = childAt(top, 0);
    ASSERT_TRUE(controlled->isTypeOf("ULinkView")) << controlled->className();
    EXPECT_EQ(text8(static_cast<ULinkView*>(controlled)->getLinkText()), "https://example.org/from-value");
    EXPECT_EQ(nameOf(controlled), "https://example.org/from-value") << "%url shows the replaced link";
    UView* plain = childAt(top, 1);
    ASSERT_TRUE(plain->isTypeOf("ULinkView")) << plain->className();
    EXPECT_EQ(text8(static_cast<ULinkView*>(plain)->getLinkText()), "https://example.org/fixed");
}

const char* const kMatrixSkin = R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Tables" size="0,0,300,200">
      <matrix name="table" size="0,0,200,100" style="vscroll|select">
        <columns style="move|size" autosave="Test Table">
          <column name="Name" title="Name" width="80" style="text|edit" just="left"/>
          <column name="On" width="20" style="checkbox"/>
          <column name="Icon" style="bitmap" bitmap="knobHandle"/>
        </columns>
        <property name="selectColor" value="#FF0000"/>
      </matrix>
      <matrix name="gain" size="0,100,200,100"/>
    </template>
  </templates>
</skin>
)";

TEST_F(ControlBuilderTest, AMatrixOfAMatrixValueHasTheColumnsOfItsElement)
{
    ASSERT_TRUE(registerControlBuilders());
    // The matrix needs a value of the matrix kind. "gain" is a whole number, so the second matrix
    // of the skin is not built and one child remains.
    controller_->add("table", new UMatrixValue);
    load(kMatrixSkin);
    IPtr<UView> top = build("Tables");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->countSubViews(), 1) << "a matrix of another value kind is not built";
    UView* first = childAt(top, 0);
    ASSERT_TRUE(first->isTypeOf("UMatrixView")) << first->className();
    auto* table = static_cast<UMatrixView*>(first);
    auto* matrixValue = static_cast<UMatrixValue*>(value("table"));
    // The definition belongs to the value and is shared with the view, not copied. The columns of
    // the element are therefore found in the value too.
    UPlugMatrixDef* definition = matrixValue->getDefinition();
    EXPECT_EQ(table->getDefinition(), definition);
    ASSERT_EQ(definition->countColumns(), 3);
    ASSERT_NE(table->getColumnList(), nullptr);
    EXPECT_EQ(table->getColumnList()->countVisible(), 3) << "the list and the definition keep the same columns";
    // Columns are numbered from 0 in document order, so "On" is the second.
    EXPECT_EQ(definition->findColumn("On"), 1);
    EXPECT_EQ(definition->getColumn(0)->getType(), UPlugColDef::kText);
    EXPECT_TRUE(definition->getColumn(0)->hasOption(UPlugColDef::kEditable));
    EXPECT_EQ(definition->getColumn(1)->getType(), UPlugColDef::kCheckBox);
    EXPECT_EQ(definition->getColumn(2)->getBitmap(), resources_.findBitmap("knobHandle"));
    EXPECT_TRUE(definition->getClientColor(2).equals(UColor(0xFF0000u))) << "selectColor is colour 2";
    EXPECT_STREQ(table->getColumnList()->getSetupName().text8(), "Test Table") << "the layout is kept under the key";

    // The view asks the value for its rows, so the new count shows at once, without a flush.
    matrixValue->setRowCount(4);
    EXPECT_EQ(table->getRowCount(), 4);
}

TEST_F(ControlBuilderTest, ColourNamesAreTheMainSchemesWhereATemplateTakesTheDialogLook)
{
    ASSERT_TRUE(registerControlBuilders());
    SchemeSlotsKeeper kept;
    // A copy of the default scheme with two colours far apart, red for windows and grey for
    // dialogs, so that a colour found later tells which of the two it was taken from.
    auto base = IPtr<UScheme>::adopt(new UScheme(*UDelegatingScheme::getDefaultScheme()));
    base->setColor(UScheme::kWindowBack, UColor(0xFF0000u));
    base->setColor(UScheme::kDialogBack, UColor(0x808080u));
    auto dialog = IPtr<UDialogScheme>::adopt(new UDialogScheme(base.get()));
    UDelegatingScheme::installSchemes(base.get(), dialog.get(), nullptr, nullptr);
    load(R"(<?xml version="1.0"?>
<skin>
  <templates>
    <template name="Box" size="0,0,200,100" scheme="dialog" background="windowback">
      <scrollview name="pane" size="0,0,100,100" style="vscroll" bgcolor="windowback">
        <view name="lane" size="0,0,100,300"/>
      </scrollview>
      <texteditor name="label" size="100,0,100,20" bgcolor="windowback"/>
    </template>
  </templates>
</skin>
)");
    IPtr<UView> top = build("Box");
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(top->isTypeOf("UBaseView"));
    EXPECT_EQ(top->getScheme(), dialog.get()) << "the template takes the dialog look";
    // The dialog scheme answers the window colour with the dialog colour, grey. A skin's
    // "windowback" looked up there would come out grey, so the red found in the template, the
    // scroll view and the editor shows that the name was looked up in the main scheme.
    EXPECT_EQ(top->getScheme()->getColor(UScheme::kWindowBack).getRGB(), 0x808080u);
    EXPECT_EQ(static_cast<UBaseView*>(top.get())->getBackgroundBrush().getColor().getRGB(), 0xFF0000u);
    ASSERT_EQ(top->countSubViews(), 2);
    UView* pane = childAt(top, 0);
    ASSERT_TRUE(pane && pane->isTypeOf("UScrollView"));
    EXPECT_EQ(static_cast<UScrollView*>(pane)->getClientBackgroundBrush().getColor().getRGB(), 0xFF0000u);
    UView* editor = childAt(top, 1);
    ASSERT_TRUE(editor && editor->isTypeOf("UTextEditorView"));
    EXPECT_EQ(static_cast<UTextEditorView*>(editor)->getBackgroundColor().getRGB(), 0xFF0000u);
}

} // namespace
} // namespace vorn
