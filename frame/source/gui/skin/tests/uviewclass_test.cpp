// Tests of the skin's class registries: registration and look-up by exact name, the first entry
// of a name winning, the entries themselves, and which registry the builder asks for which element.
#include "gui/skin/uviewclass.h"

#include "gui/app/uapplication.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/view/uview.h"
#include "freshprocess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Enters creators and schemes in the class registries and finds them again by name, first directly
// and later through skins that a wizard builds. makeFirst and makeSecond both make plain views
// that differ only in name, so the name of a built view tells which creator ran. A table of
// function pointers puts the view and the control registry through the same checks. The tests do
// not take their entries out again, so the names they enter are kept apart from test to test.
UView* makeFirst(FTagNode* element, IController*)
{
    // The cast is unchecked: whoever calls a creator has to hand it an FViewNode.
    return new UView(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("first"));
}

UView* makeSecond(FTagNode* element, IController*)
{
    return new UView(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("second"));
}

// The view registry's counterpart of isControlClass.
bool isViewClass(const char* name)
{
    // There is no separate question for view classes, so a look-up that finds a creator stands for
    // it.
    return findViewClass(name) != nullptr;
}

// One registry given as its functions, so that a check written once runs on both.
struct Registry
{
    const char* label;
    // True for a name newly entered and for one already there; false when the name is null or
    // empty or the creator is null.
    bool (*enter)(const char*, ViewClassCreator);
    ViewClassCreator (*find)(const char*);
    bool (*known)(const char*);
    // The other registry's look-up: a name entered here is unknown there.
    ViewClassCreator (*other)(const char*);
};

const Registry kRegistries[] = {
    {"view", &registerViewClass, &findViewClass, &isViewClass, &findControlClass},
    {"control", &registerControlClass, &findControlClass, &isControlClass, &findViewClass},
};

TEST(UViewClass, ANameRegisteredTwiceKeepsItsFirstCreatorInItsOwnRegistryOnly)
{
    for (const Registry& registry : kRegistries) {
        // The label makes the names differ, "twice-view" and "twice-control". With one name for
        // both, the second round would find it in the other registry and the check for that would
        // fail.
        const std::string name = std::string("twice-") + registry.label;
        EXPECT_TRUE(registry.enter(name.c_str(), &makeFirst)) << registry.label;
        // The second entry is answered with true but changes nothing: the look-up below still
        // gives makeFirst. The return value therefore does not tell whether this creator is the
        // one in use.
        EXPECT_TRUE(registry.enter(name.c_str(), &makeSecond)) << registry.label;
        EXPECT_EQ(registry.find(name.c_str()), &makeFirst) << registry.label;
        EXPECT_TRUE(registry.known(name.c_str())) << registry.label;
        EXPECT_EQ(registry.other(name.c_str()), nullptr) << registry.label;
        std::string otherCase = name;
        // Only the first letter changes, so "Twice-view" must not be found: names are compared
        // with their case.
        otherCase[0] = 'T';
        EXPECT_FALSE(registry.known(otherCase.c_str())) << registry.label;
        EXPECT_EQ(registry.find(nullptr), nullptr) << registry.label;
    }
}

TEST(UViewClass, BadRegistrationsAreRefused)
{
    for (const Registry& registry : kRegistries) {
        EXPECT_FALSE(registry.enter("", &makeFirst)) << registry.label;
        EXPECT_FALSE(registry.enter(nullptr, &makeFirst)) << registry.label;
        EXPECT_FALSE(registry.enter("refused-null-creator", nullptr)) << registry.label;
        // The refused name must not be left behind as an entry without a creator.
        EXPECT_FALSE(registry.known("refused-null-creator")) << registry.label;
    }
    EXPECT_FALSE(registerSchemeClass("refused-null-scheme", nullptr));
    EXPECT_EQ(findSchemeClass("refused-null-scheme"), nullptr);
}

TEST(UViewClass, EntriesAnswerTheirClassesAndCloneNameAndData)
{
    IPtr<UViewClass> view = IPtr<UViewClass>::adopt(new UViewClass("panel", &makeFirst));
    IPtr<UControlClass> control = IPtr<UControlClass>::adopt(new UControlClass("gauge", &makeSecond));
    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme);
    IPtr<USchemeClass> named = IPtr<USchemeClass>::adopt(new USchemeClass("dark", scheme.get()));
    // Each row pairs an entry with its class name and with the name of another entry class, which
    // it must not answer to.
    const struct
    {
        CmObject* entry;
        const char* className;
        const char* unrelated;
    } cases[] = {
        {view.get(), "UViewClass", "UControlClass"},
        {control.get(), "UControlClass", "UViewClass"},
        {named.get(), "USchemeClass", "UViewClass"},
    };
    for (const auto& row : cases) {
        EXPECT_STREQ(row.entry->className(), row.className);
        for (const char* base : {row.className, "CmILink", "CmObject", "FObject"})
            EXPECT_TRUE(row.entry->isTypeOf(base)) << row.className << " " << base;
        // Without this check an isTypeOf that says yes to every name would pass the loop above.
        EXPECT_FALSE(row.entry->isTypeOf(row.unrelated)) << row.className;
    }
    // clone is declared for the base class, so the copy is cast back to the type it was made from.
    IPtr<UViewClass> viewCopy = IPtr<UViewClass>::adopt(static_cast<UViewClass*>(view->clone()));
    EXPECT_EQ(viewCopy->getName(), "panel");
    EXPECT_EQ(viewCopy->getCreator(), &makeFirst);
    IPtr<UControlClass> controlCopy = IPtr<UControlClass>::adopt(static_cast<UControlClass*>(control->clone()));
    EXPECT_EQ(controlCopy->getName(), "gauge");
    EXPECT_EQ(controlCopy->getCreator(), &makeSecond);
    // Counted after the entry was made, so the difference shows the copy's reference alone: one
    // more while the copy lives, and back to the old count once it is gone.
    const int32_t before = scheme->getRefCount();
    {
        IPtr<USchemeClass> schemeCopy = IPtr<USchemeClass>::adopt(static_cast<USchemeClass*>(named->clone()));
        EXPECT_EQ(schemeCopy->getName(), "dark");
        EXPECT_EQ(schemeCopy->getScheme(), scheme.get());
        EXPECT_EQ(scheme->getRefCount(), before + 1);
    }
    EXPECT_EQ(scheme->getRefCount(), before);
}

TEST(UViewClass, ARegisteredSchemeOutlivesItsMakersReference)
{
    // Scheme classes stay registered for the process: a fresh one has none of this test's.
    runInFreshProcess([] {
        UScheme* scheme = new UScheme;
        ASSERT_TRUE(registerSchemeClass("outliving-scheme", scheme));
        // Gives up the reference that came with new. From here on only the registry's own keeps
        // the scheme alive.
        scheme->release();
        UScheme* found = findSchemeClass("outliving-scheme");
        // Stops the test here if the look-up failed, since found is used in the next line.
        ASSERT_EQ(found, scheme);
        EXPECT_GE(found->getRefCount(), 1);
        // The wizard's look-up has to reach the same object as the registry's.
        EXPECT_EQ(UIWizard::findScheme("outliving-scheme"), found);
        EXPECT_EQ(findSchemeClass("Outliving-scheme"), nullptr);
    });
}

TEST(UViewClass, TheFrameworkControlClassesAreControlClasses)
{
    // ClassLookupTest registers these again, so a repeated call has to answer true as well.
    ASSERT_TRUE(registerFrameworkControlClasses());
    for (const char* name : {"uoffsetview", "ustretchview", "combobox"}) {
        EXPECT_TRUE(isControlClass(name)) << name;
        EXPECT_FALSE(isViewClass(name)) << name;
    }
}

// An application that builds the "control" elements nobody else builds, recording their class.
class CustomViewApplication : public UApplication
{
public:
    UView* createCustomView(FTagNode* element, IController*) override
    {
        // Fits "control" elements only, as the unchecked cast takes the node for an FControlNode.
        const char* className = static_cast<FControlNode*>(element)->getControlAttribute("class");
        // A control without a class attribute is recorded as an empty string, since a std::string
        // cannot be made from null.
        asked.push_back(className ? className : "");
        return new UView(URect(static_cast<FViewNode*>(element)->getRect()), ConstString("custom"));
    }
    std::vector<std::string> asked;
};

class ClassLookupTest : public shelltest::ShellTest
{
protected:
    // The first view the template of the element builds, by class name, or "" when none.
    std::string built(const std::string& element)
    {
        const std::string xml = R"(<skin><templates><template name="Probe" size="0,0,200,50">)" + element +
                                "</template></templates></skin>";
        skintest::ParsedSkin skin;
        skintest::parseSkin(xml.c_str(), skin);
        // The words returned on failure match no expected value, so a mismatch shows how far the
        // building came.
        if (!skin.ok)
            return "unparsed";
        // A wizard of its own, so the global one keeps its skin.
        IPtr<UIWizard> wizard = IPtr<UIWizard>::adopt(new UIWizard);
        wizard->setDescription(skin.description);
        IPtr<UView> top = IPtr<UView>::adopt(wizard->createView("Probe", nullptr));
        if (!top)
            return "no template";
        UView* first = top->getFirstSubView();
        if (!first)
            return "";
        // Class and name together, as in "UComboBox:box": the class tells a combo box from a plain
        // view, and the name tells the creators apart.
        return std::string(first->className()) + ":" + first->getName().text8();
    }
};

TEST_F(ClassLookupTest, ControlsFindControlClassesAndFallBackToTheApplication)
{
    ASSERT_TRUE(registerFrameworkControlClasses());
    ASSERT_TRUE(registerViewClass("lookup-view-only", &makeFirst));
    ASSERT_TRUE(registerControlClass("lookup-control-only", &makeSecond));
    // Registered again with the other creator; the first stays in use, so the row for this class
    // expects "second".
    ASSERT_TRUE(registerControlClass("lookup-control-only", &makeFirst));
    // The wizard is not told about this object. While it exists the builder finds it by itself,
    // and after the release below it no longer does.
    auto* application = new CustomViewApplication;
    // A control asks the control classes, then the application: "ComboBox" fails on its case and
    // "lookup-view-only" is in the other registry, so both become "custom". A view element asks
    // the view classes only, and a name not found there gives a plain view that keeps the name.
    const struct
    {
        const char* element;
        const char* expected;
    } cases[] = {
        {R"(<control class="combobox" name="box" size="1,1,100,20"/>)", "UComboBox:box"},
        {R"(<control class="ComboBox" name="box" size="1,1,100,20"/>)", "UView:custom"},
        {R"(<control class="lookup-control-only" size="1,1,10,10"/>)", "UView:second"},
        {R"(<control class="lookup-view-only" size="1,1,10,10"/>)", "UView:custom"},
        {R"(<view name="lookup-view-only" size="1,1,10,10"/>)", "UView:first"},
        {R"(<view name="lookup-control-only" size="1,1,10,10"/>)", "UView:lookup-control-only"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(built(row.element), row.expected) << row.element;
    // In the order of the rows, and only the two controls without a registered class. The view
    // element with an unknown name never reached the application.
    EXPECT_EQ(application->asked, (std::vector<std::string>{"ComboBox", "lookup-view-only"}));
    application->release();
    EXPECT_EQ(built(R"(<control class="ComboBox" name="box" size="1,1,100,20"/>)"), "")
        << "without an application an unknown class builds nothing";
}

} // namespace
} // namespace vorn
