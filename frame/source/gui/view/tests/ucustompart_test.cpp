// Tests of custom part lists: adding the first unused template, removing down to the minimum,
// replacing through the template menu, storing and reading back the list, and the template list.
#include "gui/view/ucustompart.h"

#include "collect/fattributes.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/menus/umenu.h"
#include "gui/skin/ftagnode.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Edits the values of part controllers the way buttons and menus would and checks the part list
// afterwards. The fixture holds the template list and the collection, and makeController hands
// both to a new controller. A test therefore fills the collection first, builds the controller,
// edits a value and compares the identifiers in order. Deferred messages are delivered between an
// edit and its checks, so that item controllers and menus have caught up with the collection.
class CustomPartTest : public controllertest::ScriptedControllerTest
{
protected:
    void SetUp() override
    {
        templates_ = IPtr<CustomPartTemplates>::adopt(new CustomPartTemplates());
        const char* names[] = {"Name", "Mixer Index", "Channel Type", "Channel Name",
                               "Project Name", "Counter", "Cycle Marker Name", "Cycle Marker ID"};
        // Identifier and position are the same here, 0 to 7, so a number in these tests names a
        // template as well as its place in the menu.
        for (int32_t i = 0; i < 8; ++i)
            templates_->addTemplate(ConstString(names[i]), i);
        collection_ = IPtr<CustomPartCollection>::adopt(new CustomPartCollection());
    }
    void addParts(std::vector<int32_t> identifiers)
    {
        for (int32_t identifier : identifiers) {
            IPtr<CustomPart> part = IPtr<CustomPart>::adopt(templates_->createPartWithIdentifier(identifier));
            // A failed assertion leaves this helper only; the test body goes on with the parts
            // inserted so far.
            ASSERT_TRUE(part);
            // Position -1 appends, which keeps the parts in the order of the given list.
            collection_->insertPart(part, -1);
        }
    }
    // Without a second argument the maximum is INT32_MAX, so in such tests the supply of unused
    // templates is what ends adding.
    IPtr<UCustomPartController> makeController(int32_t minimum, int32_t maximum = INT32_MAX)
    {
        auto controller = IPtr<UCustomPartController>::adopt(
            new UCustomPartController(collection_, templates_, UCustomPartController::kPartRow, minimum, maximum));
        return controller;
    }
    // The enabled flags of a part's template menu, in template order.
    std::vector<bool> enabledTemplates(UCustomPartController* owner, int32_t part)
    {
        std::vector<bool> out;
        // The cast is unchecked and relies on "list" being a UMenuValue, which the template menu
        // test confirms with isTypeOf.
        auto* list = static_cast<UMenuValue*>(owner->getItemController(part)->getValue("list"));
        for (int32_t k = 0; k < list->getMenu()->countItems(); ++k)
            out.push_back(list->getMenu()->getItem(k)->isEnabled());
        return out;
    }
    std::vector<int32_t> identifiers() const
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < collection_->countParts(); ++i)
            out.push_back(collection_->partAt(i)->getIdentifier());
        return out;
    }
    // Presses the per-part controller's value the way its button or menu would.
    void edit(UCustomPartController* owner, int32_t part, const char* name, int32_t value)
    {
        // Looked up by position at each call, because the item controllers follow the collection:
        // once the first of three parts is gone, position 0 stands for the former second one.
        UCustomPartItemController* item = owner->getItemController(part);
        ASSERT_NE(item, nullptr);
        item->getValue(name)->editInt(value);
        controller().flushDeferred();
    }

    IPtr<CustomPartTemplates> templates_;
    IPtr<CustomPartCollection> collection_;
};

TEST_F(CustomPartTest, AddPartAppendsTheFirstTemplateNoPartUses)
{
    addParts({0, 1, 3});
    auto owner = makeController(1);
    owner->getValue("addPart")->editInt(1);
    controller().flushDeferred();
    // Templates 0, 1 and 3 are taken, so 2 is the first free one; it goes to the end of the list,
    // not between 1 and 3.
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(std::string(collection_->partAt(3)->getName().text8()), "Channel Type");
    EXPECT_EQ(owner->countItemControllers(), 4);
}

TEST_F(CustomPartTest, AddPartDoesNothingWhenEveryTemplateIsUsed)
{
    addParts({0, 1, 2, 3, 4, 5, 6, 7});
    auto owner = makeController(1);
    owner->getValue("addPart")->editInt(1);
    // Neither the press nor the return to 0 may add a part, as no template is free.
    owner->getValue("addPart")->editInt(0);
    controller().flushDeferred();
    EXPECT_EQ(collection_->countParts(), 8);
}

TEST_F(CustomPartTest, TheTemplateMenuReplacesAPartAndTwoPartsMayShareATemplate)
{
    addParts({0, 1});
    auto owner = makeController(1);
    auto* list = static_cast<UMenuValue*>(owner->getItemController(1)->getValue("list"));
    ASSERT_TRUE(list->isTypeOf("UMenuValue", true));
    EXPECT_EQ(list->getInt(), 1);
    // Part 0 uses template 0, so that item is disabled in this menu; an edit of the value itself
    // still goes through, and this is how two parts come to share a template.
    edit(owner, 1, "list", 0);
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{0, 0}));
    owner->getValue("addPart")->editInt(1);
    controller().flushDeferred();
    // With both parts on template 0, template 1 is free again and is the first one addPart finds.
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{0, 0, 1}));
    // An identifier no template has changes nothing.
    EXPECT_FALSE(owner->replacePart(collection_->partAt(0), 42));
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{0, 0, 1}));
}

TEST_F(CustomPartTest, EachMenuOffersOnlyItsOwnTemplateAndTheUnusedOnes)
{
    addParts({0, 3});
    auto owner = makeController(1);
    // The parts use templates 0 and 3: the first menu disables 3, the second disables 0, and both
    // leave their own part's template enabled.
    EXPECT_EQ(enabledTemplates(owner, 0), (std::vector<bool>{true, true, true, false, true, true, true, true}));
    EXPECT_EQ(enabledTemplates(owner, 1), (std::vector<bool>{false, true, true, true, true, true, true, true}));
    // Choosing another template frees the old one in the other part's menu.
    edit(owner, 1, "list", 5);
    // Part 1 went from 3 to 5, so in the other menu item 3 comes back and item 5 goes off.
    EXPECT_EQ(enabledTemplates(owner, 0), (std::vector<bool>{true, true, true, true, true, false, true, true}));
}

TEST_F(CustomPartTest, AddPartIsEnabledBelowTheMaximumAndRemoveAboveTheMinimum)
{
    addParts({0, 1});
    // A minimum of 2 and a maximum of 3 lie one part apart, so a single addition moves the list
    // from one limit to the other.
    auto owner = makeController(2, 3);
    EXPECT_TRUE(owner->getValue("addPart")->isEnabled());
    EXPECT_FALSE(owner->getItemController(0)->getValue("remove")->isEnabled()) << "at the minimum";
    owner->getValue("addPart")->editInt(1);
    controller().flushDeferred();
    ASSERT_EQ(identifiers(), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(owner->getValue("addPart")->isEnabled()) << "at the maximum";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(owner->getItemController(i)->getValue("remove")->isEnabled()) << i;
}

TEST_F(CustomPartTest, RemovingStopsAtTheMinimum)
{
    addParts({4, 5, 6});
    auto owner = makeController(2);
    edit(owner, 0, "remove", 1);
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{5, 6}));
    ASSERT_EQ(owner->countItemControllers(), 2);
    // Two parts are left and the minimum is 2, so this edit changes nothing, even though it
    // bypasses the disabled button and sets the value directly.
    edit(owner, 1, "remove", 1);
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{5, 6}));
    // Replacing at the minimum works: the new part comes first, so the old one may go.
    edit(owner, 0, "list", 7);
    // Removing first would be refused at two parts; adding first makes three for a moment, and the
    // new part takes over the old position.
    EXPECT_EQ(identifiers(), (std::vector<int32_t>{7, 6}));
}

TEST_F(CustomPartTest, TheListStoresAndReadsBack)
{
    addParts({3, 1, 6});
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(collection_->store(*stored));
    int32_t count = 0;
    EXPECT_TRUE(stored->getInt32("numParts", count));
    EXPECT_EQ(count, 3);
    IPtr<CustomPartCollection> read = IPtr<CustomPartCollection>::adopt(new CustomPartCollection());
    ASSERT_TRUE(read->restore(*stored));
    // The order survives as well: 3 comes first and 6, "Cycle Marker Name", last.
    ASSERT_EQ(read->countParts(), 3);
    EXPECT_EQ(read->partAt(0)->getIdentifier(), 3);
    EXPECT_EQ(std::string(read->partAt(2)->getName().text8()), "Cycle Marker Name");

    // A count beyond the stored parts reads what is there; no count reads nothing.
    stored->setInt("numParts", 1000000);
    ASSERT_TRUE(read->restore(*stored));
    EXPECT_EQ(read->countParts(), 3);
    IPtr<FAttributes> empty = IPtr<FAttributes>::adopt(new FAttributes());
    // A failed restore must leave the list alone, so the three parts read before are still there.
    EXPECT_FALSE(read->restore(*empty));
    EXPECT_EQ(read->countParts(), 3);

    IPtr<FAttributes> part = IPtr<FAttributes>::adopt(new FAttributes());
    // A part can also be stored without its list; the one at position 1 carries identifier 1 and
    // the name "Mixer Index".
    EXPECT_TRUE(read->partAt(1)->store(*part));
    IPtr<CustomPart> copy = IPtr<CustomPart>::adopt(new CustomPart());
    ASSERT_TRUE(copy->restore(*part));
    EXPECT_EQ(copy->getIdentifier(), 1);
    EXPECT_EQ(std::string(copy->getName().text8()), "Mixer Index");
}

TEST_F(CustomPartTest, TemplatesKeepOneRecordPerIdentifier)
{
    // Identifier 3 is taken, so the call adds no record and the first name stays.
    templates_->addTemplate(ConstString("Other"), 3);
    EXPECT_EQ(templates_->countTemplates(), 8);
    EXPECT_EQ(std::string(templates_->getTemplateName(3).text8()), "Channel Name");
    // Eight templates end at position 7, which makes 8 the first one out of range; creating by
    // position or by unknown identifier gives null, and the index lookup gives -1.
    EXPECT_EQ(templates_->createPart(8), nullptr);
    EXPECT_EQ(templates_->createPartWithIdentifier(-5), nullptr);
    EXPECT_EQ(templates_->indexOfIdentifier(9), -1);
    EXPECT_EQ(templates_->getIdentifier(5), 5);
    EXPECT_FALSE(templates_->getFlag());
    ICustomPartTemplates* face = nullptr;
    ASSERT_EQ(templates_->queryInterface(ICustomPartTemplates::iid().data(), reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(face->countTemplates(), 8);
    // Gives back the reference that queryInterface added for the caller.
    face->release();
}

TEST_F(CustomPartTest, CopiesAndClassNames)
{
    addParts({2, 4});
    IPtr<CustomPartCollection> copy = IPtr<CustomPartCollection>::adopt(static_cast<CustomPartCollection*>(collection_->clone()));
    ASSERT_EQ(copy->countParts(), 2);
    // Different addresses show that the clone has parts of its own and does not share those of the
    // source.
    EXPECT_NE(copy->partAt(0), collection_->partAt(0));
    EXPECT_EQ(copy->partAt(1)->getIdentifier(), 4);
    EXPECT_STREQ(copy->className(), "CustomPartCollection");
    EXPECT_STREQ(copy->partAt(0)->className(), "CustomPart");
    EXPECT_TRUE(copy->partAt(0)->isTypeOf("FObject", true));
    auto owner = makeController(0);
    EXPECT_TRUE(owner->isTypeOf("FController", true));
}

TEST_F(CustomPartTest, TheItemControllerRemembersItsRemoveView)
{
    addParts({0});
    auto owner = makeController(0);
    UCustomPartItemController* item = owner->getItemController(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getPart(), collection_->partAt(0));
    IPtr<UView> view = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("remove")));
    std::unique_ptr<FTagNode> other(FTagNode::createByKind(kTagView));
    std::unique_ptr<FTagNode> remove(FTagNode::createByKind(kTagView));
    ASSERT_TRUE(other && remove);
    other->setName(ConstString("list"));
    remove->setName(ConstString("remove"));
    // The node's name decides, not the view: the same view is ignored when reported under "list"
    // and remembered when reported under "remove".
    item->viewCreated(view, other.get());
    EXPECT_EQ(item->getRemoveView(), nullptr);
    item->viewCreated(view, remove.get());
    EXPECT_EQ(item->getRemoveView(), view.get());
}

} // namespace
} // namespace vorn
