// Tests of what the view-tree builder puts on every built view and template: tips and tip ids,
// commands, attachments, and the parts of a template built for a sub-controller.
#include "gui/skin/uiwizard.h"

#include "collect/fattributevalue.h"
#include "gui/app/ukeycode.h"
#include "gui/app/utooltiphandler.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/utextbutton.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/ubrush.h"
#include "gui/menus/gcommand.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/values/fcontroller.h"
#include "gui/view/useparatorview.h"
#include "gui/view/uview.h"
#include "storage/fpath.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <string>

namespace vorn {
namespace {

// Searches depth first in child order and returns the first match, so a parent is found before its
// descendants. The root itself is not compared. The result carries no reference of its own and is
// valid while the tree lives.
UView* findNamed(UView* root, const char* name)
{
    for (UView* child = root->getFirstSubView(); child; child = root->getNextSubView(child)) {
        if (child->getName().compare(ConstString(name)) == 0)
            return child;
        if (UView* deeper = findNamed(child, name))
            return deeper;
    }
    return nullptr;
}

// The text of the view's attribute of that name, either width; "" when it has none.
std::string attributeText(UView* view, const char16_t* name)
{
    FStringIDAttribute* attribute = view->find(ConstString(name));
    if (!attribute)
        return "";
    if (const char* narrow = attribute->getString8())
        return narrow;
    // A wide text is converted in this local String; the returned std::string copies the
    // characters before the String goes.
    String text;
    if (const char16_t* wide = attribute->getString16())
        text.assign16(wide);
    text.toMultiByte();
    return text.text8() ? text.text8() : "";
}

// A view class whose creator attaches its view to all four edges itself.
UView* createSelfAttached(FTagNode* element, IController*)
{
    auto* view = new UView(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("selfAttached"));
    // Set before the builder gets the view, so a test can tell whether the builder leaves these
    // bits or replaces them.
    view->setAttachment(uint16_t(UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop | UView::kAttachBottom));
    return view;
}

// The names the "NameProbe" control class was built with.
std::vector<std::string>& probedNames()
{
    static std::vector<std::string> names;
    return names;
}

UView* createNameProbe(FTagNode* element, IController*)
{
    probedNames().push_back(element->getName().text8() ? element->getName().text8() : "");
    return new UView(URect(static_cast<FViewNode*>(element)->getRect()), element->getName());
}

// Control classes making a button that can be the default control, a plain control that
// cannot, and a text display.
UView* createDefaultCapable(FTagNode* element, IController*)
{
    return new UTextButton(URect(static_cast<FViewNode*>(element)->getRect()), nullptr, ConstString("OK"), 0);
}

UView* createPlainControl(FTagNode* element, IController*)
{
    return new UControl(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("plain"), nullptr, 0);
}

UView* createTextDisplay(FTagNode* element, IController*)
{
    return new UTextDisplay(URect(static_cast<FViewNode*>(element)->getRect()), 0, nullptr, ConstString("text"), -1);
}

// Sub-controllers by name; records the names of the elements it is asked to build.
class PartsController : public FController
{
public:
    UView* createView(FTagNode* element, UIDescription*) override
    {
        // Notes the name the element carries at the moment of the call. The null returned next
        // leaves the making of the view to the wizard, so the list shows which names were already
        // replaced by then.
        asked.push_back(element->getName().text8() ? element->getName().text8() : "");
        return nullptr;
    }
    std::vector<std::string> asked;
    IController* getSubController(const char* name) override
    {
        // A null name is looked up as the empty string. An unknown name gives null, which tells
        // the wizard that there is no such part.
        auto it = parts.find(name ? name : "");
        return it == parts.end() ? nullptr : it->second;
    }
    // Plain pointers without references: whoever fills the map must keep the parts alive for as
    // long as a build may ask for them.
    std::map<std::string, IController*> parts;
};

// Builds the template "T" of the XML for the controller; null when it does not parse or build.
class DecorationTest : public ::testing::Test
{
protected:
    // Wraps the templates in a skin, parses it and hands the description to a new wizard, so one
    // test can build several times. Skin and wizard stay in the fixture afterwards, which lets a
    // test look at the parsed nodes.
    IPtr<UView> build(const char* templates, IController* controller = nullptr)
    {
        const std::string xml = std::string("<skin><templates>") + templates + "</templates></skin>";
        // The wizard of an earlier build holds its own reference to its description.
        if (skin_.description) {
            skin_.description->release();
            // Cleared so that no pointer to a released description remains if the parse fails.
            skin_.description = nullptr;
        }
        skintest::parseSkin(xml.c_str(), skin_);
        if (!skin_.ok)
            return IPtr<UView>();
        wizard_ = IPtr<UIWizard>::adopt(new UIWizard);
        wizard_->setDescription(skin_.description);
        // The creator's reference is handed over, so adopt takes it without adding another; a null
        // view gives an empty pointer, which the tests assert against.
        return IPtr<UView>::adopt(wizard_->createView("T", controller));
    }

    skintest::ParsedSkin skin_;
    IPtr<UIWizard> wizard_;
};

TEST_F(DecorationTest, TipsHaveTheirVariablesReplaced)
{
    // The loop builds its content with $i as 1 and then 2, so both the name and the tip of a row
    // must be replaced for the checks to pass.
    IPtr<UView> top = build(R"(<template name="T" size="0,0,100,100">
        <for variable="$i" range="1,2"><view name="row$i" size="0,0,5,5" tip="Row $i"/></for>
      </template>)");
    ASSERT_TRUE(top);
    for (const char* name : {"row1", "row2"}) {
        UView* row = findNamed(top.get(), name);
        ASSERT_TRUE(row) << name;
        String tip;
        row->getTooltip(tip, UPoint(0, 0));
        // name[3] is the digit behind "row": for "row2" it is '2', so the expected tip is "Row 2".
        EXPECT_EQ(std::string(tip.text8()), std::string("Row ") + name[3]) << name;
    }
}

TEST_F(DecorationTest, TipIdsAndViewNamesFollowTheSpyMode)
{
    // The spy mode is static and outlives this test, so the value found is kept for putting back
    // after the last row.
    const bool spy = UToolTipHandler::isSpyMode();
    const char* const xml = R"(<template name="T" size="0,0,100,100">
        <view name="quiet" size="0,0,5,5" tipexID="off"/>
        <view name="given" size="0,0,5,5" tipexID="help.given"/>
        <view name="named" size="0,0,5,5"/>
      </template>)";
    // The id "off" stays the tip id in both modes and adds the mark in spy mode. The view name is
    // stored in spy mode for the view without a tip id. A null viewName means that an empty text
    // is expected.
    const struct
    {
        bool spyMode;
        const char* view;
        const char* tipId;
        bool marked;
        const char* viewName;
    } cases[] = {
        {true, "quiet", "off", true, nullptr},
        {true, "given", "help.given", false, nullptr},
        {true, "named", "", false, "named"},
        {false, "quiet", "off", false, nullptr},
        {false, "named", "", false, nullptr},
    };
    for (const auto& row : cases) {
        UToolTipHandler::setSpyMode(row.spyMode);
        IPtr<UView> top = build(xml);
        ASSERT_TRUE(top);
        UView* view = findNamed(top.get(), row.view);
        ASSERT_TRUE(view) << row.view;
        EXPECT_STREQ(view->getTooltipExId().text8() ? view->getTooltipExId().text8() : "", row.tipId) << row.view;
        EXPECT_EQ(view->find(ConstString(u"NoTipExAutoAssign")) != nullptr, row.marked) << row.view << " " << row.spyMode;
        EXPECT_EQ(attributeText(view, u"ViewName"), row.viewName ? row.viewName : "") << row.view << " " << row.spyMode;
    }
    UToolTipHandler::setSpyMode(spy);
}

TEST_F(DecorationTest, CommandsOfExactlyTwoPartsBindWithVariablesReplaced)
{
    GCommandManager::instance()->addCommand("DecorationTest", "Run", ConstString("Run"), UKeyCode());
    // Names and settings of the mutable pair up by position at the bar: $cat becomes
    // DecorationTest and $cmd becomes Run, so the command text of "substituted" ends up equal to
    // that of "plain".
    IPtr<UView> top = build(R"(<template name="T" size="0,0,100,100">
        <view name="plain" size="0,0,5,5" command="DecorationTest|Run"/>
        <mutable variable="$cat|$cmd" setting="DecorationTest|Run">
          <view name="substituted" size="0,0,5,5" command="$cat|$cmd"/>
        </mutable>
        <view name="three" size="0,0,5,5" command="DecorationTest|Run|More"/>
        <view name="one" size="0,0,5,5" command="DecorationTest"/>
      </template>)");
    ASSERT_TRUE(top);
    // "three" begins with the two parts of a known command and "one" has its category alone;
    // neither may bind, not even in part, so both attributes are expected to be empty.
    const struct
    {
        const char* view;
        bool bound;
    } cases[] = {{"plain", true}, {"substituted", true}, {"three", false}, {"one", false}};
    for (const auto& row : cases) {
        UView* view = findNamed(top.get(), row.view);
        ASSERT_TRUE(view) << row.view;
        EXPECT_EQ(attributeText(view, u"commandCategory"), row.bound ? "DecorationTest" : "") << row.view;
        EXPECT_EQ(attributeText(view, u"commandName"), row.bound ? "Run" : "") << row.view;
    }
}

TEST_F(DecorationTest, AttachBitsApplyOnlyWhenGiven)
{
    // Registered before the build, since the name attribute of the two view elements selects this
    // creator.
    ASSERT_TRUE(registerViewClass("DecorationSelfAttached", &createSelfAttached));
    IPtr<UView> top = build(R"(<template name="T" size="0,0,100,100" attach="right|bottom">
        <view name="DecorationSelfAttached" size="0,0,5,5"/>
        <view name="DecorationSelfAttached" size="0,10,5,5" attach="left"/>
      </template>)");
    ASSERT_TRUE(top);
    const uint32_t all = UView::kAttachLeft | UView::kAttachRight | UView::kAttachTop | UView::kAttachBottom;
    EXPECT_EQ(top->getAttachment(), uint32_t(UView::kAttachRight | UView::kAttachBottom));
    UView* first = top->getFirstSubView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getAttachment(), all) << "no attach keeps the creator's";
    UView* second = top->getNextSubView(first);
    ASSERT_TRUE(second);
    // The given value replaces the creator's bits and is not added to them: of the four edges set
    // by createSelfAttached, left alone remains.
    EXPECT_EQ(second->getAttachment(), uint32_t(UView::kAttachLeft));
}

TEST_F(DecorationTest, ControllerNodesBuildOnlyForAKnownSubController)
{
    IPtr<PartsController> main = IPtr<PartsController>::adopt(new PartsController);
    IPtr<PartsController> part = IPtr<PartsController>::adopt(new PartsController);
    // Part2 alone is known. The loop asks for Part1 and Part2, so the content of its first pass is
    // dropped while that of the second is built.
    main->parts["Part2"] = part->asController();
    IPtr<UView> top = build(R"(<template name="T" size="0,0,100,100">
        <for variable="$n" range="1,2">
          <controller name="Part$n"><view name="inside$n" size="0,0,5,5"/></controller>
        </for>
        <controller name="Missing"><view name="missing" size="0,0,5,5"/></controller>
      </template>)",
                            main->asController());
    ASSERT_TRUE(top);
    EXPECT_FALSE(findNamed(top.get(), "inside1")) << "no sub-controller of that name";
    EXPECT_TRUE(findNamed(top.get(), "inside2")) << "the name with its variable replaced";
    EXPECT_FALSE(findNamed(top.get(), "missing"));
    // The one direct child is inside2: a controller element adds no view of its own around its
    // content.
    EXPECT_EQ(top->countSubViews(), 1);
}

TEST_F(DecorationTest, ViewAndControlElementsAreBuiltUnderTheirSubstitutedName)
{
    ASSERT_TRUE(registerControlClass("NameProbe", &createNameProbe));
    // The list lives as long as the process, so it is emptied before the build whose names are
    // compared.
    probedNames().clear();
    IPtr<PartsController> controller = IPtr<PartsController>::adopt(new PartsController);
    IPtr<UView> top = build(R"(<template name="T" size="0,0,100,100">
        <for variable="$i" range="1,2">
          <control class="NameProbe" name="probe$i" size="0,0,5,5"/>
          <view name="plain$i" size="0,0,5,5"/>
          <text name="label$i" size="0,0,5,5"/>
        </for>
      </template>)",
                            controller->asController());
    ASSERT_TRUE(top);
    EXPECT_EQ(probedNames(), (std::vector<std::string>{"probe1", "probe2"}));
    // Other kinds reach the controller with the name as written.
    EXPECT_EQ(controller->asked,
              (std::vector<std::string>{"probe1", "plain1", "label$i", "probe2", "plain2", "label$i"}));
    EXPECT_TRUE(findNamed(top.get(), "plain2"));
    // The nodes belong to the description and serve later builds as well. Were "probe2" left in
    // the node, the next build would find no $i to replace, so the written name must be back.
    FTagNode* templateNode = skin_.description->findTemplate("T");
    ASSERT_TRUE(templateNode);
    // Child 0 of the template is the for element. The loop is not unrolled in the parsed tree, so
    // the control is its child 0 and the view its child 1.
    FTagNode* loop = templateNode->getChild(0);
    ASSERT_TRUE(loop);
    EXPECT_STREQ(loop->getChild(0)->getName().text8(), "probe$i") << "the name as written afterwards";
    EXPECT_STREQ(loop->getChild(1)->getName().text8(), "plain$i");
}

TEST_F(DecorationTest, SeparatedChildrenGetASeparatorBetweenEachTwoNeighbours)
{
    // Three views have two gaps: 1 view before the block + 3 in it + 2 separators = 6 direct
    // children.
    IPtr<UView> top = build(R"(<template name="T" size="0,0,400,100">
        <view name="before" size="0,0,5,5"/>
        <separated min-topleft="40" min-bottomright="50">
          <view name="a" size="0,0,100,50"/>
          <view name="b" size="110,0,100,50"/>
          <view name="c" size="220,0,100,50"/>
        </separated>
      </template>)");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->countSubViews(), 6) << "the four views and two separators, all in the template's view";
    int32_t separators = 0;
    for (UView* child = top->getFirstSubView(); child; child = top->getNextSubView(child)) {
        if (!child->isTypeOf("USeparatorView"))
            continue;
        ++separators;
        auto* separator = static_cast<USeparatorView*>(child);
        EXPECT_EQ(separator->getMinTopLeft(), 40);
        EXPECT_EQ(separator->getMinBottomRight(), 50);
    }
    EXPECT_EQ(separators, 2) << "none between the view before the block and the first of it";
}

TEST_F(DecorationTest, ControlElementsMarkTheDefaultControlAndColourTextDisplays)
{
    ASSERT_TRUE(registerControlClass("DecorationDefaultCapable", &createDefaultCapable));
    ASSERT_TRUE(registerControlClass("DecorationPlainControl", &createPlainControl));
    ASSERT_TRUE(registerControlClass("DecorationTextDisplay", &createTextDisplay));
    // The cases in order: default among other style words, a longer word that merely starts with
    // it, the right word on a control that cannot be the default, a readable colour and an
    // unreadable one.
    IPtr<UView> top = build(R"(<template name="T" size="0,0,100,100">
        <control class="DecorationDefaultCapable" size="0,0,5,5" style="bold default"/>
        <control class="DecorationDefaultCapable" size="0,0,5,5" style="defaults"/>
        <control class="DecorationPlainControl" size="0,0,5,5" style="default"/>
        <control class="DecorationTextDisplay" size="0,0,5,5" bgcolor="#FF0000"/>
        <control class="DecorationTextDisplay" size="0,0,5,5" bgcolor="no colour"/>
      </template>)");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->countSubViews(), 5);
    // Indexed by position among the children, which relies on the views standing in the order of
    // their elements.
    const bool marked[] = {true, false, false, false, false};
    int32_t index = 0;
    for (UView* child = top->getFirstSubView(); child; child = top->getNextSubView(child), ++index)
        EXPECT_EQ(child->find(ConstString(UControl::kDefaultControlAttribute)) != nullptr, marked[index]) << index;
    UView* coloured = top->getFirstSubView();
    // Three steps from child 0 lead to child 3, the first text display.
    for (int32_t i = 0; i < 3; ++i)
        coloured = top->getNextSubView(coloured);
    ASSERT_TRUE(coloured->isTypeOf("UTextDisplay"));
    EXPECT_TRUE(static_cast<UTextDisplay*>(coloured)->hasOwnBackgroundBrush());
    EXPECT_EQ(static_cast<UTextDisplay*>(coloured)->getFieldBrush().getColor().getRGB(), 0xFF0000u);
    UView* plain = top->getNextSubView(coloured);
    ASSERT_TRUE(plain->isTypeOf("UTextDisplay"));
    // Text that is no colour must not set a brush of the display's own.
    EXPECT_FALSE(static_cast<UTextDisplay*>(plain)->hasOwnBackgroundBrush());
}

TEST_F(DecorationTest, LayoutNodesAreRowsAndColumnsThatKeepTheirLeastSize)
{
    // The skin gives position and size, while the rectangles checked below are edges. The written
    // positions are not kept: the container computes them from margin, spacing and child sizes.
    IPtr<UView> top = build(R"(<template name="T" size="0,0,400,300">
        <row title="wide" width="200" margin="0" spacing="10">
          <view name="a" size="0,0,70,20"/><view name="b" size="0,0,70,30"/>
        </row>
        <col title="stacked" margin="1" spacing="2">
          <view name="c" size="5,5,10,10"/><view name="d" size="5,5,10,10"/>
        </col>
      </template>)");
    ASSERT_TRUE(top) << skin_.ok << " " << skin_.error;
    UView* row = top->getFirstSubView();
    ASSERT_TRUE(row);
    String rowName(row->getName());
    rowName.toMultiByte();
    EXPECT_STREQ(rowName.text8(), "wide") << "the title names the container";
    ASSERT_TRUE(row->isTypeOf("URowColumn")) << row->className();
    // The children need 70 + 10 + 70 = 150, so the width of 200 decides. The height has no
    // attribute and comes from the taller child, 30 against 20.
    EXPECT_EQ(row->getFrameRect(), Rect(0, 0, 200, 30)) << "150 wide by its children, 200 by its width";
    // b starts at 70 + 10 = 80 and ends at 80 + 70 = 150; the 50 left over up to 200 stay free and
    // do not widen the children.
    EXPECT_EQ(findNamed(row, "b")->getFrameRect(), Rect(80, 0, 150, 30));
    UView* column = top->getNextSubView(row);
    ASSERT_TRUE(column);
    ASSERT_TRUE(column->isTypeOf("URowColumn"));
    EXPECT_EQ(findNamed(column, "c")->getFrameRect(), Rect(1, 1, 11, 11));
    // The margin puts c at 1, so it ends at 1 + 10 = 11, and the spacing of 2 puts d at 13.
    EXPECT_EQ(findNamed(column, "d")->getFrameRect(), Rect(1, 13, 11, 23));
    // A row keeps arranging: a view added later goes behind the others.
    auto* later = new UView(URect(0, 0, 5, 5), ConstString("later"));
    ASSERT_TRUE(row->addView(later));
    // b ends at 150, and the spacing of 10 makes it 160; the position 0 the view was made with is
    // overridden.
    EXPECT_EQ(later->getFrameRect().left, 160);
}

TEST(TemplateBackground, ABitmapGivesTheTemplateItsSizeAndHoldsItsChildren)
{
    SkinFolder folder;
    folder.writePng("bg.png", 40, 30, 0x336699);
    skintest::ParsedSkin skin;
    skintest::parseSkin(R"(<skin><resources><bitmap name="bg" path="bg.png"/></resources><templates>
        <template name="Fixed" background="bg"><view name="child" size="2,3,5,5"/></template>
        <template name="Stretched" background="bg" background-style="scale">
          <view name="wide" size="0,0,60,50"/>
        </template>
        <template name="Coloured" background="#FF0000" size="0,0,20,10"/>
      </templates></skin>)",
                        skin);
    ASSERT_TRUE(skin.ok);
    // The bitmap path is relative, so the description gets the folder's files and the path of the
    // skin within them before a view is built.
    FPath path(String(u"skin.xml"), kFile);
    skin.description->setFileSystem(folder.files(), &path);
    IPtr<UIWizard> wizard = IPtr<UIWizard>::adopt(new UIWizard);
    wizard->setDescription(skin.description);

    // Background style 0: the bitmap's size, not sized to the children afterwards.
    IPtr<UView> fixed = IPtr<UView>::adopt(wizard->createView("Fixed", nullptr));
    ASSERT_TRUE(fixed);
    // The child ends at 2 + 5 = 7 across and 3 + 5 = 8 down; a template fitted to it would be 7 by
    // 8, so 40 by 30 shows that the bitmap decides.
    EXPECT_EQ(fixed->getFrameRect(), Rect(0, 0, 40, 30));
    // The image lies between the template's view and its children: the child is looked for within
    // the image, not beside it.
    UView* image = fixed->getFirstSubView();
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->isTypeOf("UImage")) << image->className();
    EXPECT_EQ(image->getFrameRect(), Rect(0, 0, 40, 30));
    EXPECT_EQ(image->getAttachment(), 0u);
    UView* child = image->getFirstSubView();
    ASSERT_TRUE(child);
    EXPECT_EQ(std::string(child->getName().text8()), "child");

    // Another style: the image follows all four edges and the sizeless template grows to its
    // children.
    IPtr<UView> stretched = IPtr<UView>::adopt(wizard->createView("Stretched", nullptr));
    ASSERT_TRUE(stretched);
    UView* stretchedImage = stretched->getFirstSubView();
    ASSERT_TRUE(stretchedImage);
    ASSERT_TRUE(stretchedImage->isTypeOf("UImage"));
    EXPECT_EQ(stretchedImage->getAttachment(),
              uint32_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom));
    // The child is 60 by 50 against a bitmap of 40 by 30. The template grows to the child, and the
    // image, attached to both sides, widens from 40 to 60 with it.
    EXPECT_EQ(stretchedImage->getFrameRect().getWidth(), 60);
    EXPECT_EQ(stretched->getFrameRect().getWidth(), 60);
    EXPECT_EQ(stretched->getFrameRect().getHeight(), 50);

    // A text that names no bitmap is a colour: no image view.
    IPtr<UView> coloured = IPtr<UView>::adopt(wizard->createView("Coloured", nullptr));
    ASSERT_TRUE(coloured);
    // An image would show up here as a first child, as in the two templates above.
    EXPECT_EQ(coloured->countSubViews(), 0);
    EXPECT_EQ(coloured->getFrameRect(), Rect(0, 0, 20, 10));
}

} // namespace
} // namespace vorn
