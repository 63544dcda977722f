// Tests of the view-tree builder: skin XML parsed into a description, set on a wizard, and
// templates built for a controller into view trees.
#include "gui/skin/uiwizard.h"

#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "gui/app/ucursor.h"
#include "gui/app/ucursorview.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/gcommand.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizardvariable.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ubaseview.h"
#include "gui/view/uview.h"
#include "storage/ffilesystem.h"
#include "storage/fpath.h"
#include "storage/tests/filetesting.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A controller with named values, conditions and sub-controllers that records what it is told.
class RecordingController : public FController
{
public:
    // The pointer is lent: the map keeps its reference and the caller gets none of its own. An
    // unknown name gives null.
    UValue* getValue(const char* name) override
    {
        auto it = values_.find(name);
        return it == values_.end() ? nullptr : it->second;
    }
    bool testCondition(const char* name) override { return conditions_.count(name) > 0; }
    IController* getSubController(const char* name) override
    {
        auto it = subs_.find(name);
        return it == subs_.end() ? nullptr : it->second->asController();
    }
    // Null leaves the element to the builder. The view made here bears another name than its
    // element, so a test can tell who built it.
    UView* createView(FTagNode* element, UIDescription* description) override
    {
        // The check for an empty name keeps a controller that was given no own view from answering
        // for elements without a name.
        if (element->getName().compare(ConstString(ownViewName_.c_str())) == 0 && !ownViewName_.empty())
            return new UView(URect(0, 0, 7, 7), ConstString("made by controller"));
        return nullptr;
    }
    // The view answered here is the one that goes into the tree. Giving back the argument keeps
    // what was built.
    UView* verifyView(UView* view, FTagNode* element) override
    {
        if (element->getName().compare(ConstString("swapped")) == 0)
            return new UView(URect(0, 0, 3, 3), ConstString("replacement"));
        return view;
    }
    void viewCreated(UView* view, FTagNode* element) override
    {
        // text8 may answer null for an element without a name, which a std::string cannot be built
        // from, so such an element is recorded as empty text.
        created_.push_back(element->getName().text8() ? element->getName().text8() : "");
    }
    void viewsCreated(UView* top, FTagNode* templateElement) override
    {
        finished_.push_back(top->getName().text8() ? top->getName().text8() : "");
        // The number of views seen so far is kept, so a test can compare it with the final number
        // and show that none came after the top view.
        finishedCreatedCount_ = created_.size();
    }

    // The map keeps the reference from new, and the caller gets a lent pointer to compare with. A
    // name is to be added once, since the map has one place for each.
    UIntValue* addValue(const char* name)
    {
        auto* value = new UIntValue(0, 10);
        values_[name] = value;
        return value;
    }
    void addCondition(const char* name) { conditions_[name] = true; }
    // The reference passes to this controller, whose destructor releases it. The caller must not
    // release sub as well.
    void addSub(const char* name, RecordingController* sub) { subs_[name] = sub; }
    void buildOwnView(const char* name) { ownViewName_ = name; }
    const std::vector<std::string>& created() const { return created_; }
    const std::vector<std::string>& finished() const { return finished_; }
    size_t createdWhenFinished() const { return finishedCreatedCount_; }

protected:
    ~RecordingController() override
    {
        for (auto& entry : values_)
            entry.second->release();
        for (auto& entry : subs_)
            entry.second->release();
    }

private:
    std::map<std::string, UValue*> values_;
    std::map<std::string, bool> conditions_;
    std::map<std::string, RecordingController*> subs_;
    std::vector<std::string> created_;
    std::vector<std::string> finished_;
    size_t finishedCreatedCount_ = 0;
    std::string ownViewName_;
};

// A registered control class: a UControl bound to the controller's value of the element's name.
UView* createTestGauge(FTagNode* element, IController* controller)
{
    // The cast holds because the builder calls this function for view elements. With no controller
    // the gauge is still made, but without a value.
    auto* view = static_cast<FViewNode*>(element);
    UValue* value = controller ? controller->getValue(element->getName().text8()) : nullptr;
    return new UControl(URect(view->getRect()), element->getName(), value, 0);
}

// A registered view class for "view" elements of its name.
UView* createTestPanel(FTagNode* element, IController* controller)
{
    // The view gets a fixed name instead of the element's, so finding it proves that this function
    // ran and not the default path for "view".
    return new UView(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("registered panel"));
}

// Registration happens during static initialisation, before the tests run, and the fixture asserts
// the result. The second call is skipped if the first one fails.
const bool kRegistered = registerControlClass("TestGauge", createTestGauge) && registerViewClass("TestPanel", createTestPanel);

// A size is left, top, width and height, so "10,10,50,20" becomes the frame 10, 10, 60, 30.
// "subLevel" is used in three places on purpose, to show which controller a view was built for.
const char* const kSkin = R"(<skin>
<templates>
  <template name="Main" size="0,0,300,200" style="dialogstyle|sizable" sizelimit="-1,-1,800,600">
    <view name="plain" size="10,10,50,20" attach="left|right" tip="Hello" focus="no"/>
    <control class="TestGauge" name="level" size="0,30,40,10"/>
    <variant condition="wide">
      <view name="wideOnly" size="0,0,5,5"/>
    </variant>
    <variant condition="NOT wide">
      <view name="narrowOnly" size="0,0,5,5"/>
    </variant>
    <controller name="sub">
      <control class="TestGauge" name="subLevel" size="0,50,4,4"/>
    </controller>
    <view name="Panel" data="sub" size="100,100,0,0"/>
    <view name="TestPanel" size="1,2,3,4"/>
    <row margin="2" spacing="3">
      <view name="r1" size="0,0,10,5"/>
      <view name="r2" size="0,0,20,5"/>
    </row>
    <col margin="0" spacing="1">
      <view name="c1" size="0,0,10,5"/>
      <view name="c2" size="0,0,10,6"/>
    </col>
    <view name="outer" size="200,0,60,60">
      <view name="nested" size="5,5,10,10"/>
    </view>
    <view name="ownView" size="0,0,1,1"/>
  </template>
  <template name="Panel" size="0,0,60,40">
    <control class="TestGauge" name="subLevel" size="1,1,10,10"/>
  </template>
  <template name="Served" data="sub" size="0,0,20,20" scheme="SkinViewsTestScheme" view-style="focusController" help="served.help">
    <control class="TestGauge" name="subLevel" size="0,0,5,5"/>
  </template>
  <template name="Cursors" size="0,0,100,100">
    <view name="field" size="5,6,40,20" attach="left|right" cursor="beam"/>
    <view name="unknown" size="0,50,10,10" cursor="no such cursor"/>
    <view name="grown" size="0,70,0,0" cursor="cross">
      <view name="inner" size="0,0,30,12"/>
    </view>
  </template>
  <template name="Framed" size="0,0,100,100">
    <frame margin="1" spacing="2" width="40">
      <view name="f1" size="0,0,10,5"/>
      <view name="f2" size="0,0,20,6"/>
    </frame>
  </template>
  <template name="Loop" size="0,0,100,100">
    <view name="Loop" size="0,0,10,10"/>
  </template>
</templates>
</skin>)";

UView* findByName(UView* root, const char* name)
{
    // The search goes depth first in child order, and a child is tested before its own children.
    // For a repeated name, such as "subLevel" in "Main", it gives the earliest one. The root
    // itself is not tested.
    for (UView* child = root->getFirstSubView(); child; child = root->getNextSubView(child)) {
        if (child->getName().compare(ConstString(name)) == 0)
            return child;
        if (UView* deeper = findByName(child, name))
            return deeper;
    }
    return nullptr;
}

class UIWizardBuilder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kRegistered);
        skintest::parseSkin(kSkin, skin_);
        ASSERT_TRUE(skin_.ok) << skin_.error;
        ASSERT_TRUE(skin_.description);
        // The templates are resolved before the wizard gets the description, since elements may
        // name other templates, as "Panel" inside "Main" does.
        skin_.description->resolveTemplates();
        wizard_ = new UIWizard;
        wizard_->setDescription(skin_.description);
        controller_ = new RecordingController;
        sub_ = new RecordingController;
        // sub_ now belongs to controller_, so TearDown releases only controller_. The pointer
        // stays good until then.
        controller_->addSub("sub", sub_);
        level_ = controller_->addValue("level");
        subLevel_ = sub_->addValue("subLevel");
        controller_->buildOwnView("ownView");
    }
    void TearDown() override
    {
        // A failed assertion in SetUp returns before these objects are made, and TearDown still
        // runs, hence the checks for null.
        if (wizard_)
            wizard_->release();
        if (controller_)
            controller_->release();
    }

    // The caller owns the view and must release it or hand it to a parent.
    UView* build(const char* name) { return wizard_->createView(name, controller_); }

    skintest::ParsedSkin skin_;
    UIWizard* wizard_ = nullptr;
    RecordingController* controller_ = nullptr;
    RecordingController* sub_ = nullptr;
    UIntValue* level_ = nullptr;
    UIntValue* subLevel_ = nullptr;
};

TEST_F(UIWizardBuilder, TopViewIsABaseViewWithTheTemplateFields)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    // The type is asserted before the cast below, which has no check of its own.
    ASSERT_TRUE(top->isTypeOf("UBaseView"));
    auto* base = static_cast<UBaseView*>(top);
    EXPECT_STREQ(top->getName().text8(), "Main");
    EXPECT_STREQ(base->getTemplateName().text8(), "Main");
    EXPECT_EQ(top->getFrameRect(), Rect(0, 0, 300, 200));
    EXPECT_EQ(base->getWindowStyle(), 0x400F1u);
    // The template's limits are "-1,-1,800,600". Each -1 is filled with the template's own size,
    // so the minimum is 300 x 200.
    EXPECT_EQ(base->getSizeLimits(), Rect(300, 200, 800, 600));
    top->release();
}

TEST_F(UIWizardBuilder, ViewsGetClassesRectanglesAndCommonFields)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    UView* plain = findByName(top, "plain");
    ASSERT_TRUE(plain);
    EXPECT_STREQ(plain->className(), "UView");
    EXPECT_EQ(plain->getParent(), top);
    EXPECT_EQ(plain->getFrameRect(), Rect(10, 10, 60, 30));
    // Both names of "left|right" must arrive as flags, and no others.
    EXPECT_EQ(plain->getAttachment(), uint32_t(UView::kAttachLeft | UView::kAttachRight));
    EXPECT_FALSE(plain->wantsFocus());
    String tip;
    plain->getTooltip(tip, UPoint(0, 0));
    EXPECT_STREQ(tip.text8(), "Hello");

    UView* nested = findByName(top, "nested");
    ASSERT_TRUE(nested);
    ASSERT_TRUE(nested->getParent());
    EXPECT_STREQ(nested->getParent()->getName().text8(), "outer");
    // The frame is relative to the parent: "outer" stands at 200, 0, yet "nested" stays at 5, 5.
    EXPECT_EQ(nested->getFrameRect(), Rect(5, 5, 15, 15));
    top->release();
}

TEST_F(UIWizardBuilder, RegisteredControlClassIsBoundToTheControllersValue)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    UView* level = findByName(top, "level");
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->isTypeOf("UControl"));
    // The value must be the controller's very object, found by the element's name, and not a copy
    // of it.
    EXPECT_EQ(static_cast<UControl*>(level)->getValue(), level_);
    EXPECT_EQ(level->getFrameRect(), Rect(0, 30, 40, 40));
    top->release();
}

TEST_F(UIWizardBuilder, ControllerElementSwitchesToTheSubController)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    // This finds the gauge inside the controller element, which comes before the "Panel" view and
    // its own "subLevel" in the template.
    UView* subLevel = findByName(top, "subLevel");
    ASSERT_TRUE(subLevel);
    ASSERT_TRUE(subLevel->isTypeOf("UControl"));
    EXPECT_EQ(static_cast<UControl*>(subLevel)->getValue(), subLevel_);
    top->release();
}

TEST_F(UIWizardBuilder, ViewNamingATemplateBuildsItInPlaceForItsSubController)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    UView* panel = findByName(top, "Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getParent(), top);
    // The element gives the position, the template the size.
    EXPECT_EQ(panel->getFrameRect(), Rect(100, 100, 160, 140));
    // The search starts at panel, because from the top view it would find the earlier "subLevel"
    // of the controller element.
    UView* inner = findByName(panel, "subLevel");
    ASSERT_TRUE(inner);
    // data="sub" on the view element chose the controller for the whole template built in its
    // place.
    EXPECT_EQ(static_cast<UControl*>(inner)->getValue(), subLevel_);
    top->release();
}

TEST(UIWizard, TemplateBuiltInPlaceNearTheCoordinateLimitIsHeldInsideIt)
{
    skintest::ParsedSkin skin;
    // The view gives a position only, and the size of 60 x 40 comes from "Panel". The sums
    // 2147483600 + 60 and 2147483620 + 40 both exceed INT32_MAX, which is 2147483647.
    skintest::parseSkin(R"(<skin><templates>
  <template name="Far" size="0,0,10,10"><view name="Panel" size="2147483600,2147483620"/></template>
  <template name="Panel" size="0,0,60,40"/>
</templates></skin>)", skin);
    ASSERT_TRUE(skin.ok) << skin.error;
    skin.description->resolveTemplates();
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    wizard->setDescription(skin.description);
    auto top = IPtr<UView>::adopt(wizard->createView("Far", nullptr));
    ASSERT_TRUE(top);
    ASSERT_EQ(top->countSubViews(), 1);
    const Rect frame = top->getFirstSubView()->getFrameRect();
    EXPECT_EQ(frame.left, 2147483600);
    // The far edges are held at the end of the range and the position is kept, so the view becomes
    // narrower instead of moving.
    EXPECT_EQ(frame.right, INT32_MAX);
    EXPECT_EQ(frame.bottom, INT32_MAX);
    wizard->setDescription(nullptr);
}

TEST_F(UIWizardBuilder, ViewNamingACursorGetsACursorViewOverIt)
{
    IPtr<UView> top = IPtr<UView>::adopt(build("Cursors"));
    ASSERT_TRUE(top);
    std::vector<UView*> children;
    // The children are gathered in order, since the test also checks that a cursor view follows
    // directly after the view it belongs to.
    for (UView* child = top->getFirstSubView(); child; child = top->getNextSubView(child))
        children.push_back(child);
    ASSERT_EQ(children.size(), 5u) << "two cursor views beside the three described views";

    UView* field = children[0];
    ASSERT_TRUE(children[1]->isTypeOf("UCursorView"));
    auto* fieldCursor = static_cast<UCursorView*>(children[1]);
    EXPECT_EQ(fieldCursor->getCursor(), UCursor::getNamed("beam"));
    EXPECT_EQ(fieldCursor->getFrameRect(), field->getFrameRect());
    // The attachment must match as well as the frame, or the cursor's area would part from its
    // view when the parent is resized.
    EXPECT_EQ(fieldCursor->getAttachment(), field->getAttachment());
    // Two views without any attachment would also pass the comparison above, so the field's must
    // be shown to be set.
    EXPECT_NE(field->getAttachment(), 0u);

    EXPECT_STREQ(children[2]->getName().text8(), "unknown");
    EXPECT_FALSE(children[3]->isTypeOf("UCursorView")) << "a name that gives no cursor adds nothing";

    ASSERT_TRUE(children[4]->isTypeOf("UCursorView"));
    // "grown" is described as 0 x 0 and gets 30 x 12 from its child, so the cursor view's frame
    // must be taken after the children are built.
    EXPECT_EQ(children[4]->getFrameRect(), children[3]->getFrameRect()) << "the size the children gave";
    EXPECT_EQ(children[4]->getFrameRect().getWidth(), 30);
}

TEST_F(UIWizardBuilder, ViewNamingARegisteredClassUsesIt)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    // The registered function names its view itself, so the element's own name must not turn up in
    // the tree.
    EXPECT_TRUE(findByName(top, "registered panel"));
    EXPECT_FALSE(findByName(top, "TestPanel"));
    top->release();
}

TEST_F(UIWizardBuilder, VariantsFollowTheirConditions)
{
    // Neither the controller nor the wizard knows "wide" yet, so the variant with NOT is the one
    // built.
    UView* narrow = build("Main");
    ASSERT_TRUE(narrow);
    EXPECT_FALSE(findByName(narrow, "wideOnly"));
    EXPECT_TRUE(findByName(narrow, "narrowOnly"));
    narrow->release();

    controller_->addCondition("wide");
    UView* wide = build("Main");
    ASSERT_TRUE(wide);
    EXPECT_TRUE(findByName(wide, "wideOnly"));
    EXPECT_FALSE(findByName(wide, "narrowOnly"));
    wide->release();

    wizard_->define("wide");
    // This controller has no conditions, so the name defined on the wizard alone must make the
    // variant hold. It also answers null for values and sub-controllers, and the build has to
    // succeed all the same.
    RecordingController* plain = new RecordingController;
    UView* byVariable = wizard_->createView("Main", plain);
    ASSERT_TRUE(byVariable);
    EXPECT_TRUE(findByName(byVariable, "wideOnly"));
    byVariable->release();
    plain->release();
}

TEST_F(UIWizardBuilder, RowsColumnsAndFramesLayOutTheirViews)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    UView* r1 = findByName(top, "r1");
    UView* r2 = findByName(top, "r2");
    ASSERT_TRUE(r1 && r2);
    // Margin 2 puts r1 at 2 to 12. Spacing 3 starts r2 at 15, and its width of 20 ends it at 35.
    // The row adds the margin after that: 35 + 2 = 37 wide and 2 + 5 + 2 = 9 high.
    EXPECT_EQ(r1->getFrameRect(), Rect(2, 2, 12, 7));
    EXPECT_EQ(r2->getFrameRect(), Rect(15, 2, 35, 7));
    EXPECT_EQ(r1->getParent()->getFrameRect(), Rect(0, 0, 37, 9));

    UView* c1 = findByName(top, "c1");
    UView* c2 = findByName(top, "c2");
    ASSERT_TRUE(c1 && c2);
    // With no margin and spacing 1, c1 takes rows 0 to 5 and c2 starts at 5 + 1 = 6 and ends at
    // 12.
    EXPECT_EQ(c1->getFrameRect(), Rect(0, 0, 10, 5));
    EXPECT_EQ(c2->getFrameRect(), Rect(0, 6, 10, 12));
    top->release();

    // A frame stacks its views like a column and is widened to its width.
    UView* framed = build("Framed");
    ASSERT_TRUE(framed);
    UView* f1 = findByName(framed, "f1");
    UView* f2 = findByName(framed, "f2");
    ASSERT_TRUE(f1 && f2);
    // Margin 1 puts f1 at 1 to 6. Spacing 2 starts f2 at 8, and its height of 6 ends it at 14.
    // With the margin below, the frame is 15 high. The views need 21 + 1 = 22 in width, and
    // width="40" widens that.
    EXPECT_EQ(f1->getFrameRect(), Rect(1, 1, 11, 6));
    EXPECT_EQ(f2->getFrameRect(), Rect(1, 8, 21, 14));
    EXPECT_EQ(f1->getParent(), f2->getParent());
    EXPECT_TRUE(f1->getParent()->isTypeOf("URowColumn")) << f1->getParent()->className();
    EXPECT_EQ(f1->getParent()->getFrameRect(), Rect(0, 0, 40, 15));
    framed->release();
}

TEST_F(UIWizardBuilder, ControllerSeesEveryViewCreatedAndMayBuildItsOwn)
{
    UView* top = build("Main");
    ASSERT_TRUE(top);
    const std::vector<std::string>& created = controller_->created();
    // The names cover the different ways a view comes about: plain, registered class, variant,
    // nested and built by the controller. The last is recorded under its element's name.
    for (const char* name : {"plain", "level", "narrowOnly", "outer", "nested", "ownView"})
        EXPECT_NE(std::find(created.begin(), created.end(), name), created.end()) << name;
    // The top view is announced once, after every view of its tree.
    EXPECT_EQ(std::find(created.begin(), created.end(), "Main"), created.end());
    EXPECT_EQ(controller_->finished(), std::vector<std::string>{"Main"});
    // The number noted in viewsCreated equals the final one, so no view was announced after the
    // top view.
    EXPECT_EQ(controller_->createdWhenFinished(), created.size());
    // The sub-controller hears of the views built for it.
    const std::vector<std::string>& subCreated = sub_->created();
    EXPECT_NE(std::find(subCreated.begin(), subCreated.end(), "subLevel"), subCreated.end());

    // The controller's own view is in the tree under its own name, and the builder did not make a
    // second one for the element.
    EXPECT_TRUE(findByName(top, "made by controller"));
    EXPECT_FALSE(findByName(top, "ownView"));
    top->release();
}

TEST_F(UIWizardBuilder, TemplateDataSchemeAndStylesReachTheTopView)
{
    // Entered once: the registry keeps a name's first scheme until exit.
    static UScheme* const scheme = [] {
        // The static keeps this to one run for the process. The test's reference is released after
        // the entry because the registry holds one of its own, so the pointer stays good for the
        // comparison below.
        auto* made = new UDelegatingScheme(UDelegatingScheme::getDefaultScheme());
        const bool done = registerSchemeClass("SkinViewsTestScheme", made);
        made->release();
        return done ? made : nullptr;
    }();
    ASSERT_NE(scheme, nullptr);
    // The view is built for the main controller, but the template's own data="sub" moves it to the
    // sub-controller, as the gauge's value shows below.
    UView* top = build("Served");
    ASSERT_TRUE(top);
    auto* base = static_cast<UBaseView*>(top);
    EXPECT_EQ(base->getScheme(), scheme);
    EXPECT_TRUE(base->getViewFlags() & UBaseView::kTakesControllerFocus);
    EXPECT_STREQ(base->getHelpId().text8(), "served.help");
    UView* gauge = findByName(top, "subLevel");
    ASSERT_TRUE(gauge);
    EXPECT_EQ(static_cast<UControl*>(gauge)->getValue(), subLevel_) << "the template's data names its controller";
    top->release();
}

TEST_F(UIWizardBuilder, MissingTemplateGivesNull)
{
    // An unknown template name and a null name both give null instead of an empty view.
    EXPECT_EQ(build("Nowhere"), nullptr);
    EXPECT_EQ(wizard_->createView(nullptr, controller_), nullptr);
}

TEST_F(UIWizardBuilder, TemplateThatContainsItselfIsNotBuiltAgain)
{
    // The inner element names the template that is being built at that moment. It is dropped, so
    // the top view has no children and the build ends.
    UView* top = build("Loop");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->countSubViews(), 0);
    top->release();
}

TEST_F(UIWizardBuilder, GivenViewIsRefilled)
{
    UView* host = new UView(URect(0, 0, 5, 5), ConstString("host"));
    host->addView(new UView(URect(0, 0, 1, 1), ConstString("old")));
    // Passing a view fills it instead of making a new one: it is renamed, sized to the template
    // and cleared of its old children. The same pointer comes back, so host is released just once.
    UView* top = wizard_->createView("Panel", controller_, host);
    EXPECT_EQ(top, host);
    EXPECT_STREQ(host->getName().text8(), "Panel");
    EXPECT_EQ(host->getFrameRect(), Rect(0, 0, 60, 40));
    EXPECT_FALSE(findByName(host, "old"));
    EXPECT_TRUE(findByName(host, "subLevel"));
    host->release();
}

TEST_F(UIWizardBuilder, RadioButtonComesFromTheSchemeWithItsValue)
{
    const char* xml = R"(<skin><templates>
      <template name="Radio" size="0,0,100,100">
        <radiobutton name="level" size="5,5,0,0" titleNT="Choice"/>
      </template></templates></skin>)";
    skintest::ParsedSkin radioSkin;
    skintest::parseSkin(xml, radioSkin);
    ASSERT_TRUE(radioSkin.description);
    // This replaces the fixture's skin. The wizard takes its own reference, so it does not matter
    // that radioSkin goes away before TearDown releases the wizard.
    wizard_->setDescription(radioSkin.description);
    UView* top = build("Radio");
    ASSERT_TRUE(top);
    UView* button = top->getFirstSubView();
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isTypeOf("UControl"));
    EXPECT_EQ(static_cast<UControl*>(button)->getValue(), level_);
    // The element's size of 0 x 0 leaves the measure to the scheme, so the expected height is read
    // from its metric and not written as a number.
    int32_t side = UDelegatingScheme::getDefaultScheme()->getMetric(UScheme::kRadioButtonHeight);
    EXPECT_EQ(button->getFrameRect().top, 5);
    EXPECT_EQ(button->getFrameRect().getHeight(), side);
    top->release();
}

TEST(UIWizard, CommandTipAndReplacementFieldsReachTheViews)
{
    // The command has to be known to the process-wide manager before the build, because a view
    // gets its command fields only for a command that exists.
    GCommandManager::instance()->addCommand("SkinTest", "Open", ConstString("Open"), UKeyCode());
    const char* xml = R"(<skin><templates>
      <template name="Fields" size="0,0,100,100">
        <view name="known" size="0,0,5,5" command="SkinTest|Open" tipexID="help.known"/>
        <view name="unknown" size="0,0,5,5" command="SkinTest|Nothing"/>
        <view name="half" size="0,0,5,5" command="SkinTest|"/>
        <view name="swapped" size="0,0,5,5"/>
        <view name="remote" size="0,0,5,5" focus="noRemote"/>
      </template></templates></skin>)";
    skintest::ParsedSkin skin;
    skintest::parseSkin(xml, skin);
    ASSERT_TRUE(skin.description);
    UIWizard* wizard = new UIWizard;
    wizard->setDescription(skin.description);
    RecordingController* controller = new RecordingController;
    UView* top = wizard->createView("Fields", controller);
    ASSERT_TRUE(top);
    UView* known = findByName(top, "known");
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->find(ConstString("commandCategory")));
    EXPECT_TRUE(known->find(ConstString("commandName")));
    EXPECT_STREQ(known->getTooltipExId().text8(), "help.known");
    // "SkinTest|Nothing" names no known command and "SkinTest|" has no name part. Both views are
    // built, only without the command fields.
    for (const char* name : {"unknown", "half"}) {
        UView* view = findByName(top, name);
        ASSERT_TRUE(view) << name;
        EXPECT_FALSE(view->find(ConstString("commandCategory"))) << name;
    }
    // The controller's verifyView answered another view for this element, and that one must stand
    // in the tree in its place.
    EXPECT_FALSE(findByName(top, "swapped"));
    EXPECT_TRUE(findByName(top, "replacement"));
    UView* remote = findByName(top, "remote");
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->getFlags() & UView::kNoRemoteFocus);
    top->release();
    controller->release();
    wizard->release();
}

TEST(UIWizard, LookupValueReplacesSkinVariablesAndAddsAReference)
{
    UIWizard* wizard = new UIWizard;
    RecordingController* controller = new RecordingController;
    UIntValue* value = controller->addValue("channel3");
    UIWizardVariableScope scope(wizard, "$i", ConstString("3"));
    // The variable turns "channel$i" into "channel3" before the controller is asked. The
    // controller only lends its value, so findValue adds the reference that is released below.
    UValue* found = wizard->findValue("channel$i", controller);
    EXPECT_EQ(found, value);
    if (found)
        found->release();
    // An unknown name, no controller and an empty name each give null, with no reference to
    // release.
    EXPECT_EQ(wizard->findValue("channel4", controller), nullptr);
    EXPECT_EQ(wizard->findValue("channel3", nullptr), nullptr);
    EXPECT_EQ(wizard->findValue("", controller), nullptr);
    controller->release();
    wizard->release();
}

TEST(UIWizard, ExpandTextReplacesPushedVariablesInnermostFirst)
{
    UIWizard* wizard = new UIWizard;
    EXPECT_STREQ(String(wizard->substitute(ConstString("row$i"), false)).text8(), "row$i");
    {
        UIWizardVariableScope outer(wizard, "$ii", ConstString("X"));
        // $i is pushed last and so replaced first. In "row$i $ii flag" that turns "$ii" into "3i",
        // which leaves nothing for the outer $ii to match; hence "row3 3i flag".
        UIWizardVariableScope inner(wizard, "$i", ConstString("3"));
        EXPECT_EQ(wizard->countVariables(), 2);
        // A defined name serves conditions only. It has no value, so the word "flag" stays as it
        // is in the text.
        wizard->define("flag");
        EXPECT_STREQ(String(wizard->substitute(ConstString("row$i $ii flag"), false)).text8(), "row3 3i flag");
        // The value contains its own name. Each variable is applied once, so the result "x@self"
        // is not expanded again.
        UIWizardVariableScope self(wizard, "@self", ConstString("x@self"));
        EXPECT_STREQ(String(wizard->substitute(ConstString("@self"), false)).text8(), "x@self");
    }
    // The end of the block ended the scopes, so the same text is left unchanged again, as before
    // the first push.
    EXPECT_EQ(wizard->countVariables(), 0);
    EXPECT_STREQ(String(wizard->substitute(ConstString("row$i"), false)).text8(), "row$i");
    // A scope without a wizard must do nothing, both here and when it ends.
    UIWizardVariableScope none(nullptr, "$i", ConstString("3"));
    EXPECT_EQ(wizard->countVariables(), 0);
    wizard->release();
}

TEST(UIWizard, ValuesNamingOuterVariablesDoNotGrowTheTextWithoutBound)
{
    // Each variable's value names the next outer one twice: every level doubles the text.
    UIWizard* wizard = new UIWizard;
    std::vector<std::unique_ptr<UIWizardVariableScope>> scopes;
    // The closing semicolon keeps one name from being the start of another: "$v1" would also match
    // inside "$v10".
    const auto nameOf = [](int level) { return "$v" + std::to_string(level) + ";"; };
    const int levels = 18;
    for (int level = 0; level < levels; ++level) {
        // Level 0 is "x" and each further level is the one below it twice, so level n stands for 2
        // to the power n letters. The check at level 2 expects 4.
        const std::string value = level == 0 ? "x" : nameOf(level - 1) + nameOf(level - 1);
        scopes.push_back(std::make_unique<UIWizardVariableScope>(wizard, nameOf(level).c_str(), ConstString(value.c_str())));
        if (level == 2) {
            EXPECT_STREQ(String(wizard->substitute(ConstString(nameOf(2).c_str()), false)).text8(), "xxxx");
        }
    }
    // Level 17 would give 131,072 letters if nothing stopped it.
    const String grown = wizard->substitute(ConstString(nameOf(levels - 1).c_str()), false);
    EXPECT_LE(grown.length(), UIWizard::kMaxSubstitutedLength);
    // The lower bound shows that the text did grow close to the limit, so an answer that gave up
    // with an empty or unchanged text would fail.
    EXPECT_GE(grown.length(), UIWizard::kMaxSubstitutedLength / 2);
    scopes.clear();
    wizard->release();
}

TEST(UIWizard, VariablesAnswerTheirClassAndValueText)
{
    const char* name = "$n";
    auto* number = new UIWizardVariable(name, int64_t(-42));
    EXPECT_STREQ(number->className(), "UIWizardVariable");
    EXPECT_TRUE(number->isTypeOf("CmObject", true));
    EXPECT_STREQ(String(number->getValueText()).text8(), "-42");
    // The copy must carry both the name and the integer value, and it is released by itself.
    CmObject* copy = number->clone();
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<UIWizardVariable*>(copy)->getName(), name);
    EXPECT_EQ(static_cast<UIWizardVariable*>(copy)->getValue().getInt(), -42);
    copy->release();
    number->release();
    auto* text = new UIWizardVariable(name, ConstString("abc"));
    // The text was given as an 8-bit literal but is held as a 16-bit string.
    EXPECT_EQ(text->getValue().getKind(), CmVariant::kString16);
    EXPECT_STREQ(String(text->getValueText()).text8(), "abc");
    text->release();
}

TEST(UIWizard, DefinedNamesAndTheAlwaysDefinedWindows)
{
    UIWizard* wizard = new UIWizard;
    // This name holds without any call to define. Names are compared with case, so "windows" is
    // another one.
    EXPECT_TRUE(wizard->isDefined("WINDOWS"));
    EXPECT_TRUE(wizard->evaluateCondition("WINDOWS", nullptr));
    EXPECT_FALSE(wizard->evaluateCondition("NOT WINDOWS", nullptr));
    EXPECT_FALSE(wizard->isDefined("windows"));
    wizard->define("A");
    // Defining a name twice does not count twice: the single undefine below removes it.
    wizard->define("A");
    wizard->undefine("A");
    EXPECT_FALSE(wizard->isDefined("A"));
    // A OR B AND C, A true: (A or B) and C.
    wizard->define("A");
    // C is undefined, so (A or B) and C is false. If AND bound more tightly, A alone would make
    // this true, so skin authors cannot rely on the usual precedence.
    EXPECT_FALSE(wizard->evaluateCondition("A OR B AND C", nullptr));
    EXPECT_TRUE(wizard->evaluateCondition("A OR B", nullptr));
    {
        // The condition text is expanded first, so "$x" is tested as "A". After the scope ends,
        // "$x" itself is just an undefined name.
        UIWizardVariableScope scope(wizard, "$x", ConstString("A"));
        EXPECT_TRUE(wizard->evaluateCondition("$x", nullptr));
    }
    EXPECT_FALSE(wizard->evaluateCondition("$x", nullptr));
    wizard->release();
}

TEST(UIWizard, RepeatsAndSetsBuildWithTheirVariables)
{
    const char* xml = R"(<skin><templates>
      <template name="Strip" size="0,0,200,50">
        <for variable="$k" range="1,3" offset="20,0">
          <radiobutton name="ch$k" size="0,0,10,10"/>
        </for>
        <set condition="shown">
          <variant condition="shown"><view name="inSet" size="0,20,5,5"/></variant>
        </set>
        <variant condition="shown"><view name="afterSet" size="0,30,5,5"/></variant>
      </template></templates></skin>)";
    ASSERT_TRUE(kRegistered);
    skintest::ParsedSkin skin;
    skintest::parseSkin(xml, skin);
    ASSERT_TRUE(skin.description);
    UIWizard* wizard = new UIWizard;
    wizard->setDescription(skin.description);
    RecordingController* controller = new RecordingController;
    // One value for each pass. The repeat variable must be replaced in "ch$k" before the
    // controller is asked, or the buttons would find no value.
    UIntValue* values[3] = {controller->addValue("ch1"), controller->addValue("ch2"), controller->addValue("ch3")};
    UView* top = wizard->createView("Strip", controller);
    ASSERT_TRUE(top);
    for (int32_t i = 0; i < 3; ++i) {
        std::string name = "ch" + std::to_string(i + 1);
        UView* view = findByName(top, name.c_str());
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(static_cast<UControl*>(view)->getValue(), values[i]);
        EXPECT_EQ(view->getFrameRect().top, 0);
        if (i > 0) {
            // The pass offset is checked against the first button's place: the second stands 20
            // and the third 40 to its right.
            EXPECT_EQ(view->getFrameRect().left - findByName(top, "ch1")->getFrameRect().left, 20 * i);
        }
    }
    // "shown" is defined while the set's content is built, so the variant inside it appears and
    // the same condition after the set fails.
    EXPECT_TRUE(findByName(top, "inSet"));
    EXPECT_FALSE(findByName(top, "afterSet"));
    // Neither the repeat variable nor the set's name may outlast the build.
    EXPECT_FALSE(wizard->isDefined("$k"));
    EXPECT_FALSE(wizard->isDefined("shown"));
    top->release();
    controller->release();
    wizard->release();
}

// Builds the template "T" of a skin whose template body is given, and answers the names and
// frame origins of the top view's children in order.
struct BuiltChild
{
    // The name is a copy, and empty for a view without one, so the record stays good after the
    // tree is released.
    std::string name;
    int32_t left;
    int32_t top;
};

std::vector<BuiltChild> buildBody(UIWizard* wizard, const std::string& body)
{
    // Each skin also has a template "Inner" whose view name uses $m, for the test in which an
    // element names a child template.
    const std::string xml = "<skin><templates><template name=\"T\" size=\"0,0,400,400\">" + body
                            + "</template><template name=\"Inner\" size=\"0,0,30,30\">"
                              "<view name=\"in$m\" size=\"0,0,30,30\"/></template></templates></skin>";
    std::vector<BuiltChild> children;
    skintest::ParsedSkin skin;
    skintest::parseSkin(xml.c_str(), skin);
    if (!skin.description)
        return children;
    // The wizard keeps its own reference to the description after skin goes out of scope, so a
    // caller can build "T" again.
    wizard->setDescription(skin.description);
    UView* top = wizard->createView("T", nullptr);
    // A failed parse or build gives an empty list, the same answer as for a body that builds no
    // views.
    if (!top)
        return children;
    for (UView* child = top->getFirstSubView(); child; child = top->getNextSubView(child)) {
        const char* name = child->getName().text8();
        children.push_back({name ? name : "", child->getFrameRect().left, child->getFrameRect().top});
    }
    top->release();
    return children;
}

std::string namesOf(const std::vector<BuiltChild>& children)
{
    std::string names;
    for (const BuiltChild& child : children)
        names += (names.empty() ? "" : " ") + child.name;
    return names;
}

TEST(UIWizard, RepeatPassesFollowRangeDirectionAndStep)
{
    // A range counts up or down and includes its end: 1 to 4 gives four passes. Range 0 to 10 with
    // step 5 gives 0 and 5 but not 10, which fits (10 - 0 + 1) / 5 = 2 passes. A step of zero or
    // less builds nothing. In the last row the condition becomes "1", which is not defined.
    const struct {
        const char* attributes;
        const char* names;
    } cases[] = {
        {R"(range="1,4")", "v1 v2 v3 v4"},
        {R"(range="4,1")", "v4 v3 v2 v1"},
        {R"(range="0,10" step="5")", "v0 v5"},
        {R"(range="3,3")", "v3"},
        {R"(range="1,4" step="0")", ""},
        {R"(range="1,4" step="-1")", ""},
        {R"(range="1,4" condition="$k")", ""},
    };
    UIWizard* wizard = new UIWizard;
    for (const auto& c : cases) {
        std::string body = std::string("<for variable=\"$k\" ") + c.attributes
                           + "><view name=\"v$k\" size=\"0,0,5,5\"/></for>";
        EXPECT_EQ(namesOf(buildBody(wizard, body)), c.names) << c.attributes;
        // The repeat variable is taken off the wizard also when no pass was built.
        EXPECT_EQ(wizard->countVariables(), 0) << c.attributes;
    }
    wizard->release();
}

TEST(UIWizard, RepeatOffsetsAndFailingPasses)
{
    UIWizard* wizard = new UIWizard;
    wizard->define("Pass2");
    // The first pass fails its condition. Without a style that ends the repeat, so pass 2 is not
    // reached. "failskip" goes on and leaves no gap, so v2 stands at 0; "failspace" goes on but
    // keeps the room of pass 1, so v2 stands at 20.
    const struct {
        const char* style;
        const char* names;
        std::vector<int32_t> tops;
    } cases[] = {
        // The condition holds for pass 2 only: "Pass2" is defined, "Pass1" and "Pass3" are not.
        {"", "", {}},
        {R"(style="failskip")", "v2", {0}},
        {R"(style="failspace")", "v2", {20}},
    };
    for (const auto& c : cases) {
        std::string body = std::string("<for variable=\"$k\" range=\"1,3\" offset=\"0,20\" condition=\"Pass$k\" ")
                           + c.style + "><view name=\"v$k\" size=\"0,0,5,5\"/></for>";
        std::vector<BuiltChild> built = buildBody(wizard, body);
        EXPECT_EQ(namesOf(built), c.names) << c.style;
        // Both sizes bound the loop, because a failed comparison of the names does not stop the
        // test and the lists may then differ in length.
        for (size_t i = 0; i < built.size() && i < c.tops.size(); ++i)
            EXPECT_EQ(built[i].top, c.tops[i]) << c.style;
    }
    // Without a condition both passes are built, and the second is moved by one offset.
    std::vector<BuiltChild> plain = buildBody(wizard, R"(<for variable="$k" range="1,2" offset="0,20"><view name="v$k" size="0,0,5,5"/></for>)");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].top - plain[0].top, 20);
    wizard->release();
}

TEST(UIWizard, RepeatOffsetsRunningPastTheCoordinateRangeStopAtItsEnds)
{
    UIWizard* wizard = new UIWizard;
    // Pass 2 puts the left at 10 + INT32_MAX, which is held at INT32_MAX, and the top at INT32_MIN
    // + 10, which fits. In pass 3 the summed offset is itself held at the ends, so the top stays
    // at INT32_MIN + 10.
    std::vector<BuiltChild> built = buildBody(
        wizard,
        R"(<for variable="$k" range="1,3" offset="2147483647,-2147483648"><view name="v$k" size="10,10,5,5"/></for>)");
    // The names are asserted and not just expected, because the loop below uses the index into
    // arrays of three.
    ASSERT_EQ(namesOf(built), "v1 v2 v3");
    const int32_t lefts[] = {10, INT32_MAX, INT32_MAX};
    const int32_t tops[] = {10, INT32_MIN + 10, INT32_MIN + 10};
    for (size_t i = 0; i < built.size(); ++i) {
        EXPECT_EQ(built[i].left, lefts[i]) << built[i].name;
        EXPECT_EQ(built[i].top, tops[i]) << built[i].name;
    }
    wizard->release();
}

TEST(UIWizard, SetDefinesItsNamesForTheBlockAndUndefinesThemAfter)
{
    UIWizard* wizard = new UIWizard;
    // One of the two names is defined beforehand, to show what the set does to it.
    wizard->define("Before");
    std::vector<BuiltChild> built = buildBody(wizard, R"(<set condition="Before||During">
        <variant condition="Before AND During"><view name="both" size="0,0,5,5"/></variant></set>)");
    EXPECT_EQ(namesOf(built), "both");
    // The set does not remember the earlier state: its end undefines each name it lists, including
    // one that was defined before it.
    EXPECT_FALSE(wizard->isDefined("Before"));
    EXPECT_FALSE(wizard->isDefined("During"));
    wizard->release();
}

TEST(UIWizard, VariantBuildsWhenItsConditionHoldsOrIsEmpty)
{
    UIWizard* wizard = new UIWizard;
    wizard->define("On");
    // Three cases in one body: a defined name, an undefined one, and a variant without a
    // condition, which always builds.
    std::vector<BuiltChild> built = buildBody(wizard, R"(<variant condition="On"><view name="on" size="0,0,5,5"/></variant>
        <variant condition="Off"><view name="off" size="0,0,5,5"/></variant>
        <variant><view name="always" size="0,0,5,5"/></variant>)");
    EXPECT_EQ(namesOf(built), "on always");
    wizard->release();
}

TEST(UIWizard, MutablePushesItsVariablesAndImposesItsNames)
{
    UIWizard* wizard = new UIWizard;
    // The variables are split at the bar and matched with the settings in order. "$b" has no
    // setting and becomes empty, hence "xone-". The imposed name holds inside the element, so the
    // variant there is built.
    std::vector<BuiltChild> built = buildBody(wizard, R"(<mutable variable="$a|$b" setting="one" impose="Extra">
        <view name="x$a-$b" size="0,0,5,5"/>
        <variant condition="Extra"><view name="extra" size="0,0,5,5"/></variant></mutable>)");
    EXPECT_EQ(namesOf(built), "xone- extra");
    EXPECT_FALSE(wizard->isDefined("Extra"));
    EXPECT_EQ(wizard->countVariables(), 0);

    // A failing condition does not drop the content. The view is still built, but no variable is
    // pushed, so its name keeps the raw "$a".
    built = buildBody(wizard, R"(<mutable variable="$a" setting="one" condition="Nope" impose="Extra">
        <view name="x$a" size="0,0,5,5"/></mutable>)");
    EXPECT_EQ(namesOf(built), "x$a");

    built = buildBody(wizard, R"(<mutable variable="$m" setting="7" child="Inner"/>)");
    ASSERT_EQ(built.size(), 1u);
    // buildBody reports only the top view's children, and the view to check lies one level deeper,
    // so the template is built once more from the description that the wizard still holds.
    UView* top = wizard->createView("T", nullptr);
    ASSERT_TRUE(top);
    UView* holder = top->getFirstSubView();
    ASSERT_TRUE(holder);
    ASSERT_TRUE(findByName(holder, "in7"));
    // The element gives no size, so the holder takes the 30 of the "Inner" template.
    EXPECT_EQ(holder->getFrameRect().getWidth(), 30);
    top->release();
    EXPECT_EQ(wizard->countVariables(), 0);
    wizard->release();
}

TEST(UIWizard, MutableChildLeadingBackToItsTemplateBuildsAnEmptyHolder)
{
    // The number of holders nested below the top view: the last one is left empty because its
    // template is being built already.
    const struct {
        const char* what;
        const char* templates;
        // The count includes the empty one. When A names itself, the holder for A is empty at
        // once; when A and B name each other, the top view holds one for B, and that one holds an
        // empty one for A.
        int holders;
    } cases[] = {
        {"names itself", R"(<template name="A" size="0,0,40,40"><mutable variable="$x" setting="1" child="A"/></template>)",
         1},
        {"A and B name each other",
         R"(<template name="A" size="0,0,40,40"><mutable variable="$x" setting="1" child="B"/></template>
            <template name="B" size="0,0,40,40"><mutable variable="$y" setting="2" child="A"/></template>)",
         2},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<skin><templates>") + c.templates + "</templates></skin>";
        skintest::ParsedSkin skin;
        skintest::parseSkin(xml.c_str(), skin);
        ASSERT_TRUE(skin.description) << c.what;
        auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
        wizard->setDescription(skin.description);
        UView* top = wizard->createView("A", nullptr);
        ASSERT_TRUE(top) << c.what;
        UView* holder = top;
        for (int i = 0; i < c.holders; ++i) {
            // Each level must have exactly one child before the loop steps down, which also keeps
            // the step from reaching a null view.
            ASSERT_EQ(holder->countSubViews(), 1) << c.what << ", holder " << i;
            holder = holder->getFirstSubView();
        }
        EXPECT_EQ(holder->countSubViews(), 0) << c.what;
        // Cutting the recursion short must still take each pushed variable off again.
        EXPECT_EQ(wizard->countVariables(), 0) << c.what;
        top->release();
    }
}

TEST(UIWizard, DescriptionIsMadeOnFirstUseAndKeptWithAReference)
{
    UIWizard* wizard = new UIWizard;
    // A wizard that was given no description makes an empty one when asked and then keeps it, so
    // the second call answers the same object.
    UIDescription* first = wizard->getDescription();
    ASSERT_TRUE(first);
    EXPECT_EQ(wizard->getDescription(), first);
    EXPECT_EQ(wizard->getSkinResources(), first);

    UIDescription* other = new UIDescription;
    wizard->setDescription(other);
    EXPECT_EQ(wizard->getDescription(), other);
    // One reference is the test's own and one is the wizard's.
    EXPECT_EQ(other->getRefCount(), 2);

    CmObject* copy = wizard->clone();
    // The clone shares the description and takes a reference to it. After both wizards are
    // released only the test's is left.
    EXPECT_EQ(other->getRefCount(), 3);
    copy->release();
    wizard->release();
    EXPECT_EQ(other->getRefCount(), 1);
    other->release();
}

TEST(UIWizard, FirstWizardBecomesCurrentUntilItGoes)
{
    // The current wizard is shared by the whole process, so it is saved, cleared for the test and
    // put back at the end.
    UIWizard* saved = UIWizard::getCurrent();
    UIWizard::setCurrent(nullptr);
    UIWizard* first = new UIWizard;
    UIWizard* second = new UIWizard;
    EXPECT_EQ(UIWizard::getCurrent(), first);
    first->release();
    // Releasing the current wizard clears the pointer. The second wizard does not move up into its
    // place.
    EXPECT_EQ(UIWizard::getCurrent(), nullptr);
    second->release();
    UIWizard::setCurrent(saved);
}

TEST(UIWizard, NamedSchemesAreFoundByExactName)
{
    // Scheme classes stay registered for the process: a fresh one has none of this test's.
    runInFreshProcess([] {
        UScheme* scheme = new UScheme;
        EXPECT_TRUE(registerSchemeClass("TestDark", scheme));
        EXPECT_EQ(UIWizard::findScheme("TestDark"), scheme);
        // The lookup is exact, so another case finds nothing. Empty and null names are refused on
        // entry or answer null on lookup.
        EXPECT_EQ(UIWizard::findScheme("testdark"), nullptr);
        EXPECT_FALSE(registerSchemeClass("", scheme));
        EXPECT_FALSE(registerSchemeClass("X", nullptr));
        EXPECT_EQ(UIWizard::findScheme(""), nullptr);
        EXPECT_EQ(UIWizard::findScheme(nullptr), nullptr);

        UScheme* later = new UScheme;
        // Entering a taken name answers true but leaves the first scheme in place, so true does
        // not mean that this scheme is the one found.
        EXPECT_TRUE(registerSchemeClass("TestDark", later));
        EXPECT_EQ(UIWizard::findScheme("TestDark"), scheme);
        later->release();
        scheme->release();
    });
}

TEST(UIWizard, MainAndDialogNamesFallBackToTheProcessSchemes)
{
    // Nothing is entered under these two names here, so they answer the process's default and
    // dialog schemes, again with exact case.
    EXPECT_EQ(UIWizard::findScheme("main"), UDelegatingScheme::getDefaultScheme());
    EXPECT_EQ(UIWizard::findScheme("dialog"), UDelegatingScheme::getDialogScheme());
    EXPECT_EQ(UIWizard::findScheme("Main"), nullptr);
    // A scheme entered under "main" stays for the process: checked in a child of its own,
    // started afresh since the test process runs threads.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The "threadsafe" style makes GoogleTest start the test program anew for the child instead of
    // only forking. The setting is global, so the old one is put back below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is another process, so it cannot report through EXPECT. It puts both results into
    // its exit code, and only 0 passes.
    EXPECT_EXIT(
        {
            UScheme* own = new UScheme;
            const bool entered = registerSchemeClass("main", own);
            const bool found = UIWizard::findScheme("main") == own;
            std::_Exit(entered && found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(UIWizard, LoadsASkinPackFromItsXmlFile)
{
    skintest::SkinOptionsScope options(kSkinIncludes | kSkinSortedLookup);
    TempFolder temp;
    temp.makeFolder("Pack");
    temp.write("Pack/skin.xml", R"(<skin><templates>
        <template name="Loaded" size="0,0,30,20"><view name="inside" size="1,1,2,2"/></template>
        </templates></skin>)");
    UIWizard* wizard = new UIWizard;
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    // A successful load leaves no error text behind.
    EXPECT_TRUE(wizard->getErrorText().isEmpty());
    UView* top = wizard->createView("Loaded", nullptr);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->getFrameRect(), Rect(0, 0, 30, 20));
    EXPECT_TRUE(findByName(top, "inside"));
    top->release();
    // The pointer is kept to show below that a failed load leaves the very same description in
    // place, not an equal one.
    UIDescription* loaded = wizard->getDescription();

    // A pack that cannot be read keeps the loaded description and says why.
    temp.write("Pack/broken.xml", "<skin><templates>");
    // The tags are never closed, so the text does not parse. Both the reason and the place must be
    // filled in.
    EXPECT_FALSE(wizard->loadSkin(*temp.path("Pack/broken.xml")));
    EXPECT_FALSE(wizard->getErrorText().isEmpty());
    EXPECT_FALSE(wizard->getContextText().isEmpty());
    EXPECT_EQ(wizard->getDescription(), loaded);
    EXPECT_FALSE(wizard->loadSkin(*temp.path("Pack/missing.xml")));
    // A file that is neither XML nor an archive has a message of its own, distinct from one that
    // is missing or does not parse.
    temp.write("Pack/notes.txt", "not an archive");
    EXPECT_FALSE(wizard->loadSkin(*temp.path("Pack/notes.txt")));
    EXPECT_EQ(std::string(wizard->getErrorText().text8()), "Invalid Skin File!");
    wizard->release();
}

TEST(UIWizard, SkinFileSystemsNameTheDescriptionInside)
{
    TempFolder temp;
    temp.makeFolder("Pack");
    temp.write("Pack/skin.xml", "<skin/>");
    temp.write("Pack/other.xml", "<skin/>");
    temp.write("Pack/notes.txt", "not an archive");
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"Pack/skin.xml", "skin.xml"},
        {"Pack/other.xml", "other.xml"},
        {"Pack/notes.txt", nullptr},
        {"Pack", nullptr},
    };
    for (const auto& c : cases) {
        // The path is given a name beforehand, so the test can see that it is changed on success
        // only.
        FPath relative(ConstString("\\untouched.xml"), kFile);
        IPtr<FFileSystem> files = IPtr<FFileSystem>::adopt(openSkinFileSystem(*temp.path(c.path), relative));
        String name = relative.getName();
        // The name may be held as 16-bit text, so it is converted before text8 is read.
        name.toMultiByte();
        if (!c.name) {
            EXPECT_FALSE(files) << c.path;
            EXPECT_STREQ(name.text8(), "untouched.xml") << c.path;
            continue;
        }
        ASSERT_TRUE(files) << c.path;
        EXPECT_STREQ(name.text8(), c.name) << c.path;
        // The name written into the path must be usable as it is in the file system that came with
        // it.
        IPtr<FStream> stream = IPtr<FStream>::adopt(files->openStream(&relative, kStreamRead, nullptr));
        EXPECT_TRUE(stream) << c.path;
    }
}

TEST(UIWizard, AFailedLoadNamesTheFileAndTheLine)
{
    skintest::SkinOptionsScope options(kSkinIncludes | kSkinSortedLookup);
    TempFolder temp;
    temp.makeFolder("Pack");
    temp.makeFolder("Pack/parts");
    // The unexpected element stands on the twelfth line.
    std::string lines = "<skin><templates>\n";
    for (int i = 0; i < 10; ++i)
        lines += "<template name=\"T" + std::to_string(i) + "\" size=\"0,0,1,1\"/>\n";
    lines += "<bitmap name=\"b\" path=\"b.png\"/></templates></skin>\n";
    temp.write("Pack/skin.xml", lines);
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    ASSERT_FALSE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    const std::string error = wizard->getErrorText().text8();
    const std::string context = wizard->getContextText().text8();
    EXPECT_FALSE(error.empty());
    EXPECT_NE(context.find("skin.xml"), std::string::npos) << context;
    EXPECT_NE(context.find("Line 12"), std::string::npos) << context;
    // The message is put together from the two texts: the error first, the file and line after a
    // line break.
    EXPECT_EQ(std::string(wizard->getValidationMessage().text8()), "Skin validation failed: " + error + "\n" + context);

    // A broken include is named by its own file and line.
    temp.write("Pack/main.xml", R"(<skin><header><include file="parts/broken.xml"/></header></skin>)");
    temp.write("Pack/parts/broken.xml", "<skin>\n<templates>\n<bitmap name=\"b\" path=\"b.png\"/>\n</templates></skin>");
    // The outer file is sound, so the place must be that of the included one: its bitmap element
    // stands on the third line of its own text.
    ASSERT_FALSE(wizard->loadSkin(*temp.path("Pack/main.xml")));
    const std::string included = wizard->getContextText().text8();
    EXPECT_NE(included.find("broken.xml"), std::string::npos) << included;
    EXPECT_NE(included.find("Line 3"), std::string::npos) << included;
}

using ValidationAlert = shelltest::ShellTest;

TEST_F(ValidationAlert, IsShownUntilItsButtonIsPressed)
{
    TempFolder temp;
    temp.write("skin.xml", "<skin><templates><bitmap name=\"b\" path=\"b.png\"/></templates></skin>");
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    // The alert shows the outcome of the last load, so one has to fail first; a bitmap element
    // directly under templates does that.
    ASSERT_FALSE(wizard->loadSkin(*temp.path("skin.xml")));
    // The key is queued before the alert opens, because showValidationError does not return until
    // its button is pressed. Without it the test would wait there.
    pressKey(shelltest::kVkReturn);
    wizard->showValidationError();
    EXPECT_FALSE(display().hasPendingEvents()) << "the alert ran and took the key";
}

// Counts the skin changes it is told of.
class CountingDependent : public ISkinDependent
{
public:
    // The tests keep this object on the stack and the wizard knows it by address only, so it must
    // be removed from the wizard before it goes.
    void skinChanged() override { ++changes; }
    int32_t changes = 0;
};

// The 8-bit red, green and blue of the default scheme's colour of that name; 0xFFFFFFFF when it
// has none.
uint32_t defaultSchemeRgb(const char* name)
{
    UColor colour;
    if (!UDelegatingScheme::getDefaultScheme()->getColor(name, colour))
        return 0xFFFFFFFFu;
    // The colour's parts have 16 bits and the upper 8 of each are used. A real colour fits in 24
    // bits, so it cannot be mistaken for the 0xFFFFFFFF that stands for none.
    return uint32_t(colour.red >> 8) << 16 | uint32_t(colour.green >> 8) << 8 | uint32_t(colour.blue >> 8);
}

TEST(UIWizard, ReloadDescriptionReadsTheSkinAgainIntoAResetSchemeAndTellsTheDependents)
{
    // The scheme is reset before each read, as for a skin loaded the first time.
    skintest::SkinOptionsScope options(kSkinResetScheme | kSkinIncludes | kSkinSortedLookup);
    ASSERT_TRUE(UDelegatingScheme::getDefaultScheme());
    UDelegatingScheme::getDefaultScheme()->resetToDefaults();
    const uint32_t resetText = defaultSchemeRgb("text");
    // The second skin sets this very green. If the defaults already had it, the check after the
    // reload could not tell the skin's colour from the reset one.
    ASSERT_NE(resetText, 0x00FF00u);
    TempFolder temp;
    temp.write("skin.xml", R"(<skin><scheme><color name="text" value="#FF0000"/><color name="FirstOnly" value="#0000FF"/></scheme>
        <templates><template name="First" size="0,0,1,1"/></templates></skin>)");
    UIWizard* wizard = new UIWizard;
    CountingDependent dependent;
    wizard->addSkinDependent(&dependent);
    ASSERT_TRUE(wizard->loadSkin(*temp.path("skin.xml")));
    // The first load does not tell the dependents; a reload does, once.
    EXPECT_EQ(dependent.changes, 0);
    EXPECT_EQ(defaultSchemeRgb("text"), 0xFF0000u);
    EXPECT_EQ(defaultSchemeRgb("FirstOnly"), 0x0000FFu);

    // The file is rewritten under the same path, which the wizard remembers from loadSkin. The new
    // skin leaves out "FirstOnly" and the template "First", so both must vanish.
    temp.write("skin.xml", R"(<skin><scheme><color name="text" value="#00FF00"/></scheme>
        <templates><template name="Second" size="0,0,2,2"/></templates></skin>)");
    IPtr<FMessage> reload = IPtr<FMessage>::adopt(new FMessage("ReloadDescription"));
    EXPECT_EQ(wizard->notify(reload), 1);
    EXPECT_EQ(dependent.changes, 1);
    EXPECT_EQ(defaultSchemeRgb("text"), 0x00FF00u);
    EXPECT_EQ(defaultSchemeRgb("FirstOnly"), 0xFFFFFFFFu) << "what the old skin set is gone";
    EXPECT_EQ(wizard->createView("First", nullptr), nullptr);
    UView* second = wizard->createView("Second", nullptr);
    ASSERT_TRUE(second);
    second->release();

    // A description that no longer reads keeps the current one with its colours and tells
    // nobody; the message is still answered.
    temp.write("skin.xml", "<skin>");
    // The answer 1 only says that the message was understood. Whether the skin was read shows in
    // what reload itself returns and in the error text.
    EXPECT_EQ(wizard->notify(reload), 1);
    EXPECT_EQ(defaultSchemeRgb("text"), 0x00FF00u);
    EXPECT_FALSE(wizard->reload());
    EXPECT_FALSE(wizard->getErrorText().isEmpty());
    EXPECT_EQ(dependent.changes, 1);
    UView* still = wizard->createView("Second", nullptr);
    ASSERT_TRUE(still);
    still->release();
    IPtr<FMessage> other = IPtr<FMessage>::adopt(new FMessage("Other"));
    // A message under another name is left unhandled.
    EXPECT_EQ(wizard->notify(other), 0);
    wizard->removeSkinDependent(&dependent);
    wizard->release();

    // Nothing to read again: a wizard whose description came from no file.
    auto empty = IPtr<UIWizard>::adopt(new UIWizard);
    EXPECT_FALSE(empty->reload());
    EXPECT_EQ(empty->notify(reload), 1);
    // The default scheme is shared by all tests of the process, so the colours this skin set must
    // not stay in it.
    UDelegatingScheme::getDefaultScheme()->resetToDefaults();
}

TEST(UIWizard, AReloadThatOpensButDoesNotReadKeepsEverythingTheSchemeHeld)
{
    skintest::SkinOptionsScope options(kSkinResetScheme | kSkinIncludes | kSkinSortedLookup);
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_TRUE(scheme);
    // The skin changes three kinds of things, a colour the scheme has by itself, a colour of a new
    // name and a font, so that each can be checked after a failed reload.
    const std::string current = R"(<skin><scheme><color name="text" value="#FF0000"/>
        <color name="MeterGlow" value="#0000FF"/><font name="label" face="Times New Roman" size="23"/></scheme>
        <templates><template name="Current" size="0,0,1,1"/></templates></skin>)";
    struct Case
    {
        const char* what;
        std::string xml;
    };
    // Each failing skin has a text colour of its own, which must not reach the scheme.
    const std::string newColours = R"(<scheme><color name="text" value="#00FF00"/></scheme>)";
    // The skins fail at different stages: unclosed tags, an element nobody knows, a bitmap that is
    // not there and an include that does not parse. In each the scheme comes before the fault, so
    // the new colour may already have been read when the load fails.
    const Case cases[] = {
        {"does not parse", "<skin>" + newColours + "<templates>"},
        {"unknown element", "<skin>" + newColours + "<palette/></skin>"},
        {"missing bitmap", "<skin>" + newColours + R"(<templates><template name="T" size="0,0,9,9">
            <image bitmap="absent" size="0,0,1,1"/></template></templates></skin>)"},
        {"include that does not read", "<skin>" + newColours + R"(<header><include file="part.xml"/></header></skin>)"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        temp.write("skin.xml", current);
        temp.write("part.xml", "<skin><scheme>");
        auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
        CountingDependent dependent;
        wizard->addSkinDependent(&dependent);
        // Each case starts from the defaults, so what the case before it left in the shared scheme
        // cannot help it pass.
        scheme->resetToDefaults();
        ASSERT_TRUE(wizard->loadSkin(*temp.path("skin.xml"))) << c.what;
        const UFont label = scheme->getFont(UScheme::kLabelFont);
        // This proves that the skin's font was in force before the failing reload; otherwise an
        // unchanged size would say little.
        ASSERT_EQ(label.size, 23) << c.what;

        temp.write("skin.xml", c.xml);
        EXPECT_FALSE(wizard->reload()) << c.what;
        EXPECT_FALSE(wizard->getErrorText().isEmpty()) << c.what;
        EXPECT_EQ(defaultSchemeRgb("text"), 0xFF0000u) << c.what;
        EXPECT_EQ(defaultSchemeRgb("MeterGlow"), 0x0000FFu) << c.what;
        // Only "MeterGlow" counts as a colour added by the skin, since "text" is one the scheme
        // has anyway.
        EXPECT_EQ(scheme->getSkinColorCount(), 1) << c.what;
        EXPECT_EQ(scheme->getFont(UScheme::kLabelFont).size, label.size) << c.what;
        EXPECT_EQ(scheme->getFont(UScheme::kLabelFont).face.compare(label.face), 0) << c.what;
        EXPECT_TRUE(scheme->isCustomized()) << c.what;
        EXPECT_EQ(dependent.changes, 0) << c.what;
        // The old description must still be usable, not only its colours.
        UView* still = wizard->createView("Current", nullptr);
        EXPECT_TRUE(still) << c.what;
        if (still)
            still->release();

        // The skin mended, the reload takes the new colours and drops what only the old set.
        temp.write("skin.xml", "<skin>" + newColours + "</skin>");
        EXPECT_TRUE(wizard->reload()) << c.what;
        EXPECT_EQ(defaultSchemeRgb("text"), 0x00FF00u) << c.what;
        EXPECT_EQ(defaultSchemeRgb("MeterGlow"), 0xFFFFFFFFu) << c.what;
        EXPECT_NE(scheme->getFont(UScheme::kLabelFont).size, 23) << c.what;
        // dependent is declared after wizard and so is destroyed first, which is why it is taken
        // off here.
        wizard->removeSkinDependent(&dependent);
    }
    scheme->resetToDefaults();
}

TEST(UIWizard, ReloadOfASkinFileThatWillNotOpenKeepsTheSchemeAndNamesTheFileAsLoaded)
{
    skintest::SkinOptionsScope options(kSkinResetScheme | kSkinIncludes | kSkinSortedLookup);
    ASSERT_TRUE(UDelegatingScheme::getDefaultScheme());
    TempFolder temp;
    temp.write("skin.xml", R"(<skin><scheme><color name="text" value="#FF0000"/></scheme>
        <templates><template name="Only" size="0,0,1,1"/></templates></skin>)");
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    CountingDependent dependent;
    wizard->addSkinDependent(&dependent);
    ASSERT_TRUE(wizard->loadSkin(*temp.path("skin.xml")));
    ASSERT_EQ(defaultSchemeRgb("text"), 0xFF0000u);

    // With the file gone, the reload fails at opening, before any of the skin is read, and the
    // scheme must not have been reset by then.
    ASSERT_EQ(std::remove(temp.native("skin.xml").c_str()), 0);
    IPtr<FMessage> reload = IPtr<FMessage>::adopt(new FMessage("ReloadDescription"));
    EXPECT_EQ(wizard->notify(reload), 1);
    EXPECT_EQ(defaultSchemeRgb("text"), 0xFF0000u) << "the skin's colours stay while it stays current";
    EXPECT_EQ(dependent.changes, 0);
    EXPECT_FALSE(wizard->getErrorText().isEmpty());
    // The context is the whole native path as it was given to loadSkin, so the user can find the
    // file.
    EXPECT_EQ(std::string(wizard->getContextText().text8()), temp.native("skin.xml")) << "as the system writes it";
    // The template can still be built from the description in memory although its file no longer
    // exists.
    UView* still = wizard->createView("Only", nullptr);
    ASSERT_TRUE(still);
    still->release();
    wizard->removeSkinDependent(&dependent);
    UDelegatingScheme::getDefaultScheme()->resetToDefaults();
}

} // namespace
} // namespace vorn
