// Tests of the skin host service that modules get from the class registry: a wizard per client,
// skin loads that leave the main scheme alone (the module's colours go to its own views), views, windows, pop-ups, dialogs and plug-in
// editors built for a module's controller, and colours by name.
#include "gui/skin/skinhostservice.h"

#include "base/classfactory.h"
#include "collect/rawresourceref.h"
#include "gui/app/tests/plugcomponenttesting.h"
#include "gui/app/tests/schemeslots.h"
#include "gui/app/uhostapplication.h"
#include "gui/controls/upopupwindow.h"
#include "gui/os/win/iplugview.h"
#include "gui/os/win/iplugviewobsolete.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/ucolortransform.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/view/ubaseview.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorn {
namespace {

using plugtest::Component;

// The skin that the fixture merges before each test. The differences between the entries matter:
// Body has a colour group and Plain has none, Reverb has a title and Editor has none, Sizable has
// size limits, and Ask has buttons plus one inner view.
const char kSkin[] = R"(<skin>
<scheme>
  <color name="Body" value="#336699" group="chassis"/>
  <color name="Plain" value="#102030"/>
</scheme>
<templates>
  <template name="Editor" size="0,0,120,60"/>
  <template name="Reverb" title="Reverb Settings" size="0,0,120,60"/>
  <template name="Sizable" size="0,0,120,60" sizelimit="-1,-1,400,300"/>
  <template name="Ask" size="0,0,200,80" buttons="ok|cancel">
    <view name="probe" size="0,0,10,10"/>
  </template>
</templates>
</skin>)";

// Its template name appears in no other skin here, so building it proves that the resource was
// loaded.
const char kResourceSkin[] = R"(<skin><templates><template name="FromResource" size="0,0,7,8"/></templates></skin>)";
// The resource is found by its name, and its object lives for the whole run at namespace scope.
// The length leaves out the zero that ends the string literal.
const RawResource resourceSkin("VORN-TEST-HOST-SKIN", kResourceSkin, int32_t(sizeof kResourceSkin - 1));

// A module skin that sets a colour the program has and adds one it lacks.
const char kColouredSkin[] = R"(<skin>
<scheme>
  <color name="text" value="#00FF00"/>
  <color name="Body" value="#336699" group="chassis"/>
</scheme>
<templates><template name="Painted" size="0,0,20,10" background="Body"/></templates>
</skin>)";
// The same text also serves as a file and as merged text, so that the three ways of loading can be
// compared.
const RawResource colouredSkin("VORN-TEST-HOST-COLOURED-SKIN", kColouredSkin, int32_t(sizeof kColouredSkin - 1));
// Its scheme section reads whole before the description breaks off.
const char kBrokenRecolouring[] = R"(<skin><scheme><color name="text" value="#0000FF"/></scheme><templates>)";
// The text colour here is blue, while the intact skin sets green. A scheme left over from the
// failed load would therefore show.
const RawResource brokenRecolouring("VORN-TEST-HOST-BROKEN-RECOLOURING", kBrokenRecolouring,
                                    int32_t(sizeof kBrokenRecolouring - 1));

// A list of one transform, as the program's colour group handler offers it.
class OneTransform : public IColorTransformList
{
public:
    // The pointer is kept without a reference, so the transform has to outlive the list.
    explicit OneTransform(IColorTransform* transform) : transform_(transform) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        // The output is cleared before the refusal, so a caller never sees a stale pointer.
        return kNoInterface;
    }
    // The list is made on the stack, so the counts are fixed and release never deletes it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // This list is a source of transforms and takes none itself, so it answers with a value other
    // than the 0 that stands for success in the calls below.
    int32_t applyColorGroups(IColorTransformList*) override { return 1; }
    int32_t countTransforms(int32_t& count) override
    {
        count = 1;
        return 0;
    }
    int32_t getTransform(int32_t index, IColorTransform*& transform) override
    {
        // There is one transform, at index 0. Any other index is refused and the output is not
        // written.
        if (index != 0)
            return 1;
        transform = transform_;
        return 0;
    }

private:
    IColorTransform* transform_;
};

// Creates a service through the class registry, as a module would, and returns it with the one
// reference that creation gave. When creation fails the result is an empty pointer, which the
// callers check.
IPtr<SkinHostService> makeService()
{
    FUnknown* made = nullptr;
    EXPECT_EQ(UHostApplication::instance().createInstance(ISkinHost::iid().data(), reinterpret_cast<void**>(&made)),
              kResultOk);
    CmObject* object = nullptr;
    if (made) {
        ISkinHost* host = static_cast<ISkinHost*>(made);
        // The service is reached by casting down from its interface. Asking for the object behind
        // the interface would not do, because that query answers with the service's wizard.
        object = static_cast<SkinHostService*>(host);
    }
    return IPtr<SkinHostService>::adopt(static_cast<SkinHostService*>(object));
}

// Every test gets its own service with the basic skin already merged, and a component whose
// unknown stands for the module's controller.
class SkinHostServiceTest : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        service_ = makeService();
        ASSERT_TRUE(service_);
        ASSERT_EQ(service_->mergeSkinText(kSkin), kResultOk);
    }

    IPtr<SkinHostService> service_;
    IPtr<Component> component_ = IPtr<Component>::adopt(new Component(plugtest::kController));
};

// The four identifiers must all lead to the same class, and each creation must make a new service
// and a new wizard, never a shared one.
TEST_F(SkinHostServiceTest, EachOfTheFourIdentifiersMakesANewServiceWithItsOwnWizard)
{
    const FUID* ids[] = {&ISkinHost::iid(), &ISkinHost::iid2(), &ISkinHost::iid3(), &ISkinHost::iid4()};
    // The fixture's wizard is entered first, so the new ones are compared with it too.
    std::vector<UIWizard*> wizards{service_->getWizard()};
    // Each service is held to the end, so that no later wizard can take a gone one's address.
    std::vector<IPtr<FUnknown>> services;
    for (const FUID* id : ids) {
        FUnknown* made = ClassFactory::instance()->createInstance(id->data());
        ASSERT_NE(made, nullptr);
        auto* host = static_cast<ISkinHost*>(made);
        void* again = nullptr;
        ASSERT_EQ(host->queryInterface(id->data(), &again), kResultOk);
        EXPECT_EQ(again, static_cast<void*>(host));
        // The query added a reference of its own, which is given back here. The one from creation
        // is kept in the list below.
        host->release();
        auto* service = static_cast<SkinHostService*>(host);
        EXPECT_EQ(std::count(wizards.begin(), wizards.end(), service->getWizard()), 0);
        wizards.push_back(service->getWizard());
        services.push_back(IPtr<FUnknown>::adopt(host));
    }
}

// Three queries on one object lead to three different places: the base interface answers with the
// colours interface, the object behind is the wizard, and the transform list belongs to the wizard
// as well.
TEST_F(SkinHostServiceTest, TheQueryAnswersColoursTransformsAndTheWizardAsTheObjectBehind)
{
    ISkinHost* host = service_.get();
    void* colours = nullptr;
    ASSERT_EQ(host->queryInterface(FUnknown::iid().data(), &colours), kResultOk);
    // With several base classes the interfaces of one object have different addresses. The
    // expected pointer has to be cast to the exact base before it is compared as void.
    EXPECT_EQ(colours, static_cast<void*>(static_cast<ISkinColors*>(service_.get())));
    static_cast<ISkinColors*>(colours)->release();
    EXPECT_EQ(toCmObject(host), service_->getWizard());
    void* transforms = nullptr;
    ASSERT_EQ(host->queryInterface(IColorTransformList::iid().data(), &transforms), kResultOk);
    EXPECT_EQ(transforms, static_cast<void*>(static_cast<IColorTransformList*>(service_->getWizard())));
    // Each successful query adds a reference, which is given back through the same interface that
    // was received.
    static_cast<IColorTransformList*>(transforms)->release();
}

// Each service looks up names in its own skin, so two modules may both call a template Editor: one
// gets 120 by 60, the other 33 by 22.
TEST_F(SkinHostServiceTest, TwoClientsTemplatesOfOneNameDoNotCollide)
{
    IPtr<SkinHostService> other = makeService();
    ASSERT_EQ(other->mergeSkinText(R"(<skin><templates><template name="Editor" size="0,0,33,22"/></templates></skin>)"),
              kResultOk);
    FUnknown* mine = nullptr;
    FUnknown* theirs = nullptr;
    ASSERT_EQ(service_->createView("Editor", component_->unknown(), &mine), kResultOk);
    ASSERT_EQ(other->createView("Editor", component_->unknown(), &theirs), kResultOk);
    // The view arrives with one reference for the caller, and adopt takes it over without adding
    // another.
    auto mineView = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(mine)));
    auto theirView = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(theirs)));
    EXPECT_EQ(mineView->getFrameRect(), Rect(0, 0, 120, 60));
    EXPECT_EQ(theirView->getFrameRect(), Rect(0, 0, 33, 22));

    // The output starts as something other than null, so the test can see that a failed build
    // clears it.
    FUnknown* none = component_->unknown();
    EXPECT_EQ(service_->createView("Missing", component_->unknown(), &none), kResultFalse);
    EXPECT_EQ(none, nullptr);
    // A missing output pointer is refused even though the template exists.
    EXPECT_EQ(service_->createView("Editor", component_->unknown(), nullptr), kResultFalse);
}

// While a view is being built the current wizard has to be that of the service, so that code
// called from the build sees the module's skin. Afterwards the previous one must be back.
TEST_F(SkinHostServiceTest, BuildingMakesTheServicesWizardCurrentAndRestoresTheOldOne)
{
    IPtr<Component> plug = IPtr<Component>::adopt(new Component(plugtest::kViewFactory2));
    UIWizard* during = nullptr;
    // The component's view factory runs in the middle of the build, which makes it a place to look
    // at the current wizard. It makes no view, and the build still succeeds.
    plug->makeView = [&during](const char*) -> FUnknown* {
        during = UIWizard::getCurrent();
        return nullptr;
    };
    UIWizard* before = UIWizard::getCurrent();
    FUnknown* view = nullptr;
    // Ask is the template with an inner view, which gives the build something to offer to the
    // factory.
    ASSERT_EQ(service_->createView("Ask", plug->unknown(), &view), kResultOk);
    static_cast<CmObject*>(toCmObject(view))->release();
    EXPECT_EQ(during, service_->getWizard());
    EXPECT_EQ(UIWizard::getCurrent(), before);
}

// A load made for a module must neither reset the main scheme nor change the options, even when
// the reset option is on and even when the load fails.
TEST_F(SkinHostServiceTest, AModuleSkinLeavesTheMainSchemeAndTheOptionsAsTheyWere)
{
    TempFolder temp;
    temp.write("skin.xml", R"(<skin><templates><template name="Loaded" size="0,0,5,5"/></templates></skin>)");
    temp.write("broken.xml", "<skin>\n<templates>\n<oops");
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(scheme, nullptr);
    // The value returned is the set of options from before the change, and the last line of the
    // test puts it back.
    const uint32_t options = changeSkinOption(kSkinResetScheme, true);
    // A named colour that no skin here defines. A reset would remove it, so its survival shows
    // that none took place.
    scheme->setSkinColor("plugTestKept", UColor(uint32_t(0x123456)));

    EXPECT_EQ(service_->loadSkinFromPath(temp.path("skin.xml")->getIPath()), kResultOk);
    UColor kept;
    EXPECT_TRUE(scheme->getSkinColor("plugTestKept", kept));
    EXPECT_TRUE(isSkinOptionSet(kSkinResetScheme));
    FUnknown* view = nullptr;
    ASSERT_EQ(service_->createView("Loaded", component_->unknown(), &view), kResultOk);
    static_cast<CmObject*>(toCmObject(view))->release();

    // The key is queued first because the failed load shows an alert and returns only when that is
    // closed. Without a waiting key the test would hang there.
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(service_->loadSkinFromPath(temp.path("broken.xml")->getIPath()), kResultFalse);
    // An empty queue proves that the alert really appeared, since nothing else here takes the key.
    EXPECT_FALSE(display().hasPendingEvents()) << "the validation alert ran and took the key";
    EXPECT_TRUE(isSkinOptionSet(kSkinResetScheme));
    // An object that is not a path is reported as a wrong argument, as null is, which differs from
    // the answer for a file that cannot be read as a skin.
    EXPECT_EQ(service_->loadSkinFromPath(component_->unknown()), kInvalidArgument);
    EXPECT_EQ(service_->loadSkinFromPath(nullptr), kInvalidArgument);

    // The program's own load with the option on does reset the scheme: the check above can fail.
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    ASSERT_TRUE(wizard->loadSkin(*temp.path("skin.xml")));
    EXPECT_FALSE(scheme->getSkinColor("plugTestKept", kept));
    setSkinOptions(options);
}

// Follows a module's colours through the whole path: load, build a view, merge a second text,
// apply the program's colour groups. After each change the view's scheme must show it and the
// program's scheme must not.
TEST_F(SkinHostServiceTest, AModuleSkinsColoursGoToItsViewsAndNeverToTheProgram)
{
    UScheme* program = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(program, nullptr);
    // Put back afterwards; no skin colours to begin with, text red.
    USchemeResetScope restore(program, true);
    // Red differs from the green of the module's skin, so a colour that leaked into the program
    // would be seen.
    program->setColor(UScheme::kText, UColor(uint32_t(0xFF0000)));
    // The skin under test does not set this colour. The value therefore serves twice: as proof
    // that the program is unchanged, and as what the module's scheme should pass on.
    const uint32_t listBack = program->getColor(UScheme::kListBack).getRGB();
    // Checks the two numbered colours and also that the module's names are unknown to the program,
    // since a leak could take either form.
    auto programUntouched = [&](const char* step) {
        EXPECT_EQ(program->getColor(UScheme::kText).getRGB(), 0xFF0000u) << step;
        EXPECT_EQ(program->getColor(UScheme::kListBack).getRGB(), listBack) << step;
        UColor named;
        EXPECT_FALSE(program->getSkinColor("Body", named)) << step;
        EXPECT_FALSE(program->getSkinColor("Extra", named)) << step;
    };
    TempFolder temp;
    temp.write("skin.xml", kColouredSkin);
    struct Load
    {
        const char* what;
        std::function<tresult(SkinHostService&)> load;
    };
    // The three ways a module can bring in a skin. All of them have to keep the colours apart, so
    // each goes through the same steps.
    const Load loads[] = {
        {"a skin file", [&](SkinHostService& s) { return s.loadSkinFromPath(temp.path("skin.xml")->getIPath()); }},
        {"a resource", [](SkinHostService& s) { return s.loadSkinFromResource(nullptr, u"VORN-TEST-HOST-COLOURED-SKIN"); }},
        {"merged text", [](SkinHostService& s) { return s.mergeSkinText(kColouredSkin); }},
    };
    for (const Load& l : loads) {
        // Each way starts with a fresh service, so that the second text and the shifted colours of
        // the round before do not carry over.
        IPtr<SkinHostService> module = makeService();
        ASSERT_EQ(l.load(*module), kResultOk) << l.what;
        programUntouched(l.what);

        FUnknown* made = nullptr;
        ASSERT_EQ(module->createView("Painted", component_->unknown(), &made), kResultOk) << l.what;
        auto view = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(made)));
        UScheme* own = view->getScheme();
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->getColor(UScheme::kText).getRGB(), 0x00FF00u) << l.what;
        // The module's scheme holds its own changes on top of the program's colours, so an index
        // the skin leaves alone shows the program's value.
        EXPECT_EQ(own->getColor(UScheme::kListBack).getRGB(), listBack) << l.what << ": the rest is the program's";
        UColor body;
        EXPECT_TRUE(own->getSkinColor("Body", body)) << l.what;
        EXPECT_EQ(body.getRGB(), 0x336699u) << l.what;
        // The background was given as a colour name, and that name exists only in the module's
        // skin. It is found because the lookup uses the module's scheme during the build.
        EXPECT_EQ(view->getBackgroundBrush().getColor().getRGB(), 0x336699u) << l.what << ": a colour name of the skin";

        // Merging adds to the skin already loaded. The view was built before this text, yet its
        // scheme shows the new colour, so view and service share one live scheme.
        EXPECT_EQ(module->mergeSkinText(R"(<skin><scheme><color name="listback" value="#010203"/>)"
                                        R"(<color name="Extra" value="#040506"/></scheme></skin>)"),
                  kResultOk);
        programUntouched("a second text");
        EXPECT_EQ(own->getColor(UScheme::kListBack).getRGB(), 0x010203u) << l.what;

        // The program's colour group shifts recolour the module's skin, not the program.
        IPtr<UColorTransform> chassis = IPtr<UColorTransform>::adopt(new UColorTransform(ColorGroup::kChassis, 90, 0, 0));
        OneTransform list(chassis.get());
        void* asked = nullptr;
        // The transform list is asked from the service but is the wizard's, which is how the
        // program's shifts reach the module's colours.
        ASSERT_EQ(module->queryInterface(IColorTransformList::iid().data(), &asked), kResultOk);
        auto* transforms = static_cast<IColorTransformList*>(asked);
        EXPECT_EQ(transforms->applyColorGroups(&list), 0);
        transforms->release();
        programUntouched("the colour groups");
        // The expected colour is worked out with the same three numbers as the transform. Body is
        // affected because it belongs to the chassis group.
        UColor turned(uint32_t(0x336699));
        turned.adjust(90, 0, 0);
        ASSERT_TRUE(own->getSkinColor("Body", body));
        EXPECT_EQ(body.getRGB(), turned.getRGB()) << l.what;
    }
}

// Loading replaces the whole skin, while merging adds to it. After the load the template merged by
// the fixture is therefore gone.
TEST_F(SkinHostServiceTest, AModuleResourceBecomesTheSkinAndAMissingOneIsReported)
{
    EXPECT_EQ(service_->loadSkinFromResource(nullptr, u"VORN-TEST-HOST-SKIN"), kResultOk);
    FUnknown* view = nullptr;
    ASSERT_EQ(service_->createView("FromResource", component_->unknown(), &view), kResultOk);
    auto built = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(view)));
    EXPECT_EQ(built->getFrameRect(), Rect(0, 0, 7, 8));
    EXPECT_EQ(service_->createView("Editor", component_->unknown(), &view), kResultFalse)
        << "the resource's skin replaced the merged text";

    // One key for each alert: both missing names below raise one, and each call must use up the
    // key queued for it.
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(service_->loadSkinFromResource(nullptr, u"VORN-TEST-NO-SUCH-SKIN"), kResultFalse);
    EXPECT_FALSE(display().hasPendingEvents()) << "the validation alert ran and took the key";
    pressKey(shelltest::kVkReturn);
    // A missing pack is reported the same way as a missing skin, with an alert and a plain
    // failure.
    EXPECT_EQ(service_->loadSkinPack(nullptr, u"VORN-TEST-NO-SUCH-PACK"), kResultFalse);
    EXPECT_FALSE(display().hasPendingEvents());
}

// Colour and group are both checked from a start value of 7, so a group of 0 for Plain shows that
// the output was written and not just left alone.
TEST_F(SkinHostServiceTest, ColoursAreFoundByNameWithTheirGroup)
{
    uint32_t colour = 7;
    uint32_t group = 7;
    ASSERT_EQ(service_->getColorEntry("Body", &colour, &group), kResultOk);
    EXPECT_EQ(colour, 0x336699u);
    // The chassis group of the skin text comes back as this number, while a colour without a group
    // gives 0.
    EXPECT_EQ(group, 65536u);
    ASSERT_EQ(service_->getColorEntry("Plain", &colour, &group), kResultOk);
    EXPECT_EQ(colour, 0x102030u);
    EXPECT_EQ(group, 0u);
    colour = 7;
    // Colour names are matched with their case, so "body" does not find Body.
    EXPECT_EQ(service_->getColorEntry("body", &colour, &group), kResultFalse);
    EXPECT_EQ(service_->getColor("Body", &colour), kResultOk);
    EXPECT_EQ(colour, 0x336699u);
    colour = 7;
    EXPECT_EQ(service_->getColor("Unknown", &colour), kResultFalse);
    EXPECT_EQ(colour, 7u) << "the output is left untouched";
}

// The service lists the windows it opened. A window leaves the list as soon as it closes, and
// those still open are closed and cancelled together with the service.
TEST_F(SkinHostServiceTest, WindowsAreListedUntilTheyCloseAndTheRestCloseWithTheService)
{
    FUnknown* first = nullptr;
    FUnknown* second = nullptr;
    ASSERT_EQ(service_->openWindow("Editor", component_->unknown(), &first), kResultOk);
    ASSERT_EQ(service_->openWindow2("Editor", component_->unknown(), &second), kResultOk);
    IPtr<UWindow> document = IPtr<UWindow>::adopt(static_cast<UWindow*>(toCmObject(first)));
    IPtr<UWindow> panel = IPtr<UWindow>::adopt(static_cast<UWindow*>(toCmObject(second)));
    ASSERT_TRUE(document && panel);
    // The pointer handed out must be the window interface itself, because a module will use it as
    // such without another query.
    EXPECT_EQ(first, static_cast<FUnknown*>(document->asWindowInterface())) << "windows are handed out as IWindow";
    EXPECT_EQ(second, static_cast<FUnknown*>(panel->asWindowInterface()));
    // The window holds a reference to itself while it lives, and the caller gets a second one.
    EXPECT_EQ(document->getRefCount(), 2) << "one reference for the caller, besides the window's own";
    EXPECT_STREQ(document->className(), "UDocWindow");
    EXPECT_STREQ(panel->className(), "UPanel");
    EXPECT_STREQ(document->getWindowName().text8(), "Editor");
    EXPECT_TRUE(document->isOpen());
    EXPECT_EQ(service_->getWindows().size(), 2u);

    // Closing takes the window out of the list at once, but does not cancel it yet. That step
    // waits for the next idle call.
    EXPECT_TRUE(document->close(true));
    EXPECT_EQ(service_->getWindows(), std::vector<UWindow*>{panel.get()});
    // Dropping the service is what closes the panel. The test's own reference keeps the object
    // alive so that its state can still be read.
    service_.reset();
    EXPECT_FALSE(panel->isOpen());
    EXPECT_TRUE(panel->isCanceled());
    EXPECT_FALSE(document->isCanceled()) << "the window the user closed is not touched";
    // No idle call follows in this test, so the closed window is cancelled by hand.
    document->cancel();

    FUnknown* none = component_->unknown();
    // The new service has no skin merged, and a failed open must leave its list empty.
    service_ = makeService();
    EXPECT_EQ(service_->openWindow("Missing", component_->unknown(), &none), kResultFalse);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(service_->getWindows().empty());
}

// The title falls back to the template's name, while the window name is the template's name in
// both cases.
TEST_F(SkinHostServiceTest, AWindowShowsItsTemplatesTitleAndATemplateWithoutOneItsName)
{
    const struct {
        const char* templateName;
        const char* title;
    } cases[] = {{"Reverb", "Reverb Settings"}, {"Editor", "Editor"}};
    for (const auto& c : cases) {
        FUnknown* opened = nullptr;
        ASSERT_EQ(service_->openWindow(c.templateName, component_->unknown(), &opened), kResultOk) << c.templateName;
        IPtr<UWindow> window = IPtr<UWindow>::adopt(static_cast<UWindow*>(toCmObject(opened)));
        ASSERT_TRUE(window) << c.templateName;
        EXPECT_STREQ(String(window->getTitle()).text8(), c.title) << c.templateName;
        EXPECT_STREQ(window->getWindowName().text8(), c.templateName);
        // Cancelling ends the window here, so that it does not stay open into the next round.
        window->cancel();
    }
}

// Closing and giving up the window's own reference are two steps. The second is put off until
// idle, so code still running inside the window during the close does not lose it.
TEST_F(SkinHostServiceTest, AWindowClosedByTheUserOrTheProgramGivesUpItsOwnReferenceAtTheNextIdle)
{
    const struct
    {
        const char* how;
        int32_t type;
        bool byUser;
    } cases[] = {{"window, close box", 1, true},        {"window, closed by the program", 1, false},
                 {"panel, close box", 2, true},         {"panel, closed by the program", 2, false},
                 {"pop-up, closed by the program", 3, false}};
    // Type 1 is a document window, 2 a panel and 3 a pop-up. The rule must hold for each of them,
    // and for panels and document windows whoever closes them.
    for (const auto& row : cases) {
        FUnknown* made = nullptr;
        const tresult result = row.type == 1   ? service_->openWindow("Editor", component_->unknown(), &made)
                               : row.type == 2 ? service_->openWindow2("Editor", component_->unknown(), &made)
                                               : service_->openPopup("Editor", component_->unknown(), false, &made);
        ASSERT_EQ(result, kResultOk) << row.how;
        IPtr<UWindow> window = IPtr<UWindow>::adopt(static_cast<UWindow*>(toCmObject(made)));
        ASSERT_TRUE(window->close(row.byUser)) << row.how;
        // This idle call does the delayed step. Before it the count is 2, the window's own
        // reference and the caller's; after it one is left.
        controller().idle(false);
        EXPECT_TRUE(window->isCanceled()) << row.how;
        EXPECT_EQ(window->getRefCount(), 1) << row.how << ": only the caller's reference is left";
    }
    EXPECT_TRUE(service_->getWindows().empty());
}

// The argument has two meanings: for a plain pop-up it says whether losing activation closes it,
// for a timed one it is the time. A time of 0 starts no timer, and a timed pop-up does not close
// on deactivation.
TEST_F(SkinHostServiceTest, PopupsCloseOnDeactivationOrAfterTheirTimeWhenAsked)
{
    struct Case
    {
        bool timed;
        int32_t argument;
        bool closesOnDeactivate;
        bool timeoutRunning;
    };
    const Case cases[] = {{false, 1, true, false}, {false, 0, false, false}, {true, 500, false, true}, {true, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timed) + " " + std::to_string(c.argument));
        FUnknown* made = nullptr;
        const tresult result = c.timed ? service_->openPopupTimed("Editor", component_->unknown(), c.argument, &made)
                                       : service_->openPopup("Editor", component_->unknown(), c.argument != 0, &made);
        ASSERT_EQ(result, kResultOk);
        IPtr<UWindow> window = IPtr<UWindow>::adopt(static_cast<UWindow*>(toCmObject(made)));
        // The class is checked by name first, because the static cast below does no check of its
        // own.
        ASSERT_TRUE(window->isTypeOf("UPopupWindow"));
        auto* popup = static_cast<UPopupWindow*>(window.get());
        EXPECT_EQ(popup->closesOnDeactivate(), c.closesOnDeactivate);
        EXPECT_EQ(popup->isTimeoutRunning(), c.timeoutRunning);
        window->cancel();
    }
    // Cancelling must also take a window out of the service's list, not just closing it.
    EXPECT_TRUE(service_->getWindows().empty());
}

// The dialog runs its own loop and returns when it is closed, so each key has to be waiting before
// the call. Return confirms, Escape does not.
TEST_F(SkinHostServiceTest, ADialogAnswersWhetherItWasConfirmed)
{
    pressKey(shelltest::kVkReturn);
    EXPECT_EQ(service_->runDialog("Ask", component_->unknown()), kResultOk);
    pressKey(shelltest::kVkEscape);
    EXPECT_EQ(service_->runDialog("Ask", component_->unknown()), kResultFalse);
    // No key is queued for a missing template: the call has to fail before any dialog is shown.
    EXPECT_EQ(service_->runDialog("Missing", component_->unknown()), kResultFalse);
}

// Whether an editor can be resized follows from the template: Sizable has size limits, Editor has
// none. The fixed editor also has to report the template's size, 120 by 60.
TEST_F(SkinHostServiceTest, PlugInEditorsWrapTheBuiltViewAndATemplateWithLimitsIsResizable)
{
    IPlugView* sizable = nullptr;
    IPlugView* fixed = nullptr;
    ASSERT_EQ(service_->createPlugView("Sizable", component_->unknown(), &sizable), kResultOk);
    ASSERT_EQ(service_->createPlugView("Editor", component_->unknown(), &fixed), kResultOk);
    EXPECT_EQ(sizable->canResize(), kResultTrue);
    EXPECT_EQ(fixed->canResize(), kResultFalse);
    ViewRect size;
    ASSERT_EQ(fixed->getSize(&size), kResultOk);
    EXPECT_EQ(size, (ViewRect{0, 0, 120, 60}));
    sizable->release();
    fixed->release();

    // The older editor interface is built from the same templates and has to clear its output on
    // failure in the same way.
    IPlugViewObsolete* legacy = nullptr;
    ASSERT_EQ(service_->createLegacyPlugView("Editor", component_->unknown(), &legacy), kResultOk);
    ASSERT_NE(legacy, nullptr);
    legacy->release();
    IPlugView* none = fixed;
    EXPECT_EQ(service_->createPlugView("Missing", component_->unknown(), &none), kResultFalse);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(service_->createLegacyPlugView("Missing", component_->unknown(), &legacy), kResultFalse);
    EXPECT_EQ(legacy, nullptr);
    // A bitmap name the skin lacks follows the same rule as views and editors: a plain failure and
    // a cleared output.
    FUnknown* bitmap = component_->unknown();
    EXPECT_EQ(service_->getBitmap("Missing", &bitmap), kResultFalse);
    EXPECT_EQ(bitmap, nullptr);
}

// A template may name a scheme that the program has installed. The module's colours must still
// win, and the named scheme decides at most the kind of look.
TEST_F(SkinHostServiceTest, AModuleTemplateNamingTheMainOrDialogSchemeKeepsTheModulesLook)
{
    // Two templates are added to the coloured skin just before its closing tag, so that they share
    // its colours and differ from Painted only in the scheme they name.
    std::string skin(kColouredSkin);
    skin.insert(skin.find("</templates>"),
                R"(<template name="D" scheme="dialog" size="0,0,20,10" background="Body"/>)"
                R"(<template name="M" scheme="main" size="0,0,20,10" background="Body"/>)");
    SchemeSlotsKeeper kept;
    UScheme* program = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(program, nullptr);
    // This dialog scheme is built over the program's scheme, so by itself it does not know the
    // module's colours.
    auto dialogScheme = IPtr<UDialogScheme>::adopt(new UDialogScheme(program));
    // The first row has the main scheme in the dialog slot, so naming "dialog" gives no dialog
    // look there. The other two keep a real dialog scheme installed, and only the template that
    // names it takes on that look.
    const struct
    {
        const char* what;
        UScheme* dialogSlot;
        const char* templateName;
        bool dialogLook;
    } cases[] = {
        {"the dialog slot holding the main scheme", program, "D", false},
        {"a dialog scheme in the dialog slot", dialogScheme.get(), "D", true},
        {"the main scheme named", dialogScheme.get(), "M", false},
    };
    for (const auto& c : cases) {
        // Only the dialog slot changes from row to row. The panel and system schemes are read and
        // put back in as they are, since the call sets all the slots together.
        UDelegatingScheme::installSchemes(program, c.dialogSlot, UDelegatingScheme::getPanelScheme(),
                                          UDelegatingScheme::getSystemScheme());
        IPtr<SkinHostService> module = makeService();
        ASSERT_EQ(module->mergeSkinText(skin.c_str()), kResultOk) << c.what;
        FUnknown* made = nullptr;
        ASSERT_EQ(module->createView(c.templateName, component_->unknown(), &made), kResultOk) << c.what;
        auto view = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(made)));
        ASSERT_TRUE(view->isTypeOf("UBaseView")) << c.what;
        EXPECT_EQ(static_cast<UBaseView*>(view.get())->getBackgroundBrush().getColor().getRGB(), 0x336699u) << c.what;
        UScheme* look = view->getScheme();
        ASSERT_NE(look, nullptr) << c.what;
        // Green text under a dialog look shows that the view was not simply given the installed
        // dialog scheme, which draws on the program's colours.
        EXPECT_EQ(look->getColor(UScheme::kText).getRGB(), 0x00FF00u) << c.what;
        EXPECT_EQ(look->isTypeOf("UDialogScheme"), c.dialogLook) << c.what;
        EXPECT_NE(program->getColor(UScheme::kText).getRGB(), 0x00FF00u) << c.what;
    }
}

// A load may make the module's scheme current while it runs, but must not leave it so, whether it
// succeeds or fails. A failed reload must also undo the colours it had already read.
TEST_F(SkinHostServiceTest, AModuleLoadLeavesNoCurrentSchemeAndAFailedReloadPutsTheModulesSchemeBack)
{
    // The test starts with no current scheme, otherwise the checks for null below would say
    // nothing about the load.
    ASSERT_EQ(UDelegatingScheme::getCurrentScheme(), nullptr);
    ASSERT_EQ(service_->loadSkinFromResource(nullptr, u"VORN-TEST-HOST-COLOURED-SKIN"), kResultOk);
    EXPECT_EQ(UDelegatingScheme::getCurrentScheme(), nullptr);
    FUnknown* made = nullptr;
    ASSERT_EQ(service_->createView("Painted", component_->unknown(), &made), kResultOk);
    auto view = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(made)));
    UScheme* own = view->getScheme();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->getColor(UScheme::kText).getRGB(), 0x00FF00u);

    pressKey(shelltest::kVkReturn);
    // The scheme section of this resource is read before the text breaks off, so text was already
    // set to blue when the load failed. Green afterwards means the old colours were put back.
    EXPECT_EQ(service_->loadSkinFromResource(nullptr, u"VORN-TEST-HOST-BROKEN-RECOLOURING"), kResultFalse);
    EXPECT_FALSE(display().hasPendingEvents()) << "the validation alert ran and took the key";
    EXPECT_EQ(UDelegatingScheme::getCurrentScheme(), nullptr);
    EXPECT_EQ(own->getColor(UScheme::kText).getRGB(), 0x00FF00u);
    UColor body;
    // The broken skin does not mention Body, so a scheme started afresh and left in place would
    // lack it.
    EXPECT_TRUE(own->getSkinColor("Body", body)) << "the reload started afresh and was put back";
}

// A view may outlive the service that built it, for example when a module lets go of its host
// first. The view has to keep the module's scheme alive by itself.
TEST_F(SkinHostServiceTest, AViewKeepsTheModulesSchemeAfterTheServiceIsGone)
{
    ASSERT_EQ(service_->mergeSkinText(kColouredSkin), kResultOk);
    FUnknown* made = nullptr;
    ASSERT_EQ(service_->createView("Painted", component_->unknown(), &made), kResultOk);
    auto view = IPtr<UView>::adopt(static_cast<UView*>(toCmObject(made)));
    // After this the view is the only one of the two left, so what it answers below cannot come
    // from the service.
    service_.reset();
    UScheme* own = view->getScheme();
    ASSERT_NE(own, nullptr);
    // Falling back to the program's scheme would still give a usable pointer, so the test rules
    // that out before it looks at the colours.
    EXPECT_NE(own, UDelegatingScheme::getDefaultScheme());
    EXPECT_EQ(own->getColor(UScheme::kText).getRGB(), 0x00FF00u);
    UColor body;
    EXPECT_TRUE(own->getSkinColor("Body", body));
}

} // namespace
} // namespace vorn
