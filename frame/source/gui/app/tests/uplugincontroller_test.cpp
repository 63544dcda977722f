// Tests of the component controller bridge: values through a component's parameters, conditions,
// sub-controllers and presets, messages, custom views with their element description, and
// editors built from the component's own skin or hosted natively.
#include "gui/app/uplugincontroller.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "gui/app/tests/plugcomponenttesting.h"
#include "gui/app/upluginvalue.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/gaction.h"
#include "gui/os/win/uplugviewobsolete.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/fviewnode.h"
#include "gui/skin/uidescription.h"
#include "storage/ffilesystem.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/ubaseview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace vorn {
namespace {

using plugtest::Component;
using plugtest::Parameter;
using plugtest::RichParameter;

// A control class for the tests' skins: a control on the controller's value of the element's name.
UView* createPlugGauge(FTagNode* element, IController* controller)
{
    // A missing controller or an unknown name gives a null value, and the control is built all the
    // same. Tests therefore check getValue before they use it.
    UValue* value = controller ? controller->getValue(element->getName().text8()) : nullptr;
    return new UControl(URect(static_cast<FViewNode*>(element)->getRect()), element->getName(), value, 0);
}

// Runs while the program's statics are set up, before any test, so skins can name the class. The
// result is kept so that a test can check it.
const bool kGaugeRegistered = registerControlClass("PlugTestGauge", createPlugGauge);

// Counts the changes a value reports to its dependents.
class ChangeCounter : public FObject
{
public:
    void update(FUnknown*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// A framework controller that answers one value, messages with a number, and one view.
class Delegate : public FController
{
public:
    // Answers the same object each time and keeps its ownership, so tests can compare pointers to
    // see whether a value came from here.
    UValue* getValue(const char* name) override { return std::string(name) == "shared" ? value_ : nullptr; }
    // The answer 2 differs from the 1, 0 and -1 seen elsewhere in these tests, so a result of 2
    // shows that the delegate was the one to answer.
    int64_t notify(FMessage* message) override
    {
        told.push_back(message->getId().text8());
        return 2;
    }
    UView* createView(FTagNode* element, UIDescription* description) override
    {
        // Looks at the skin's file system once, at the first element that offers one. This comes
        // before the check of the name, so it also happens for elements the delegate builds no
        // view for.
        if (description && description->getFileSystem() && !fileSystemSeen) {
            fileSystemSeen = true;
            FFileSystem* files = description->getFileSystem();
            fileSystemClass = files->className();
            FPath path(ConstString("knob.png"), kFile);
            if (FStream* stream = files->openStream(&path, kStreamRead, nullptr)) {
                char bytes[8] = {};
                // The read runs while the arguments are worked out, so the array is filled before
                // assign copies from it, and only the bytes really read are taken.
                resourceBytes.assign(bytes, size_t(stream->readRaw(bytes, sizeof bytes)));
                files->closeStream(stream);
            }
        }
        if (element->getName().compare(ConstString("plain")) != 0)
            return nullptr;
        return new UView(URect(0, 0, 1, 1), ConstString("delegate's"));
    }

    std::vector<std::string> told;
    bool fileSystemSeen = false;
    std::string fileSystemClass;
    std::string resourceBytes;

protected:
    // Protected, so the object cannot be deleted from outside or put on the stack; it ends through
    // its reference count. The value's first reference is given back here.
    ~Delegate() override { value_->release(); }

private:
    UValue* value_ = new UIntValue(0, 3);
};

// Searches depth first: each child is checked before its own children, and the first match wins.
// The root's own name is not checked, and null means that nothing matched.
UView* findByName(UView* root, const char* name)
{
    for (UView* child = root->getFirstSubView(); child; child = root->getNextSubView(child)) {
        if (child->getName().compare(ConstString(name)) == 0)
            return child;
        if (UView* deeper = findByName(child, name))
            return deeper;
    }
    return nullptr;
}

class PluginControllerTest : public ::testing::Test
{
protected:
    // The bits in faces choose which interfaces the test component offers, so each test can show
    // what the controller does when one is absent.
    IPtr<Component> component(uint32_t faces) { return IPtr<Component>::adopt(new Component(faces)); }
    // Builds the controller without a context. The component is passed as its FUnknown, so the
    // controller has to find the other interfaces by asking for them.
    static IPtr<UPluginController> controllerOf(Component* component)
    {
        return IPtr<UPluginController>::adopt(new UPluginController(component->unknown(), nullptr));
    }
};

TEST_F(PluginControllerTest, AParameterBecomesOneKeptValueThatReadsAndWritesThroughIt)
{
    IPtr<Component> plug = component(plugtest::kController);
    // The plain pointer stays in the test to look at the parameter behind the value, while the
    // component is given the interface pointer.
    auto* parameter = new Parameter(true);
    plug->parameters["gain"] = static_cast<IValue*>(parameter);
    IPtr<UPluginController> controller = controllerOf(plug);

    UValue* value = controller->getValue("gain");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->isTypeOf("UPluginValue"));
    EXPECT_TRUE(value->isTypeOf("UValue"));
    EXPECT_EQ(controller->getValue("gain"), value);
    // Two calls for "gain" led to one question to the component, so the first answer was kept.
    // This is checked before "missing" is asked for, which could add to the list.
    EXPECT_EQ(plug->asked, std::vector<std::string>{"parameter gain"});
    EXPECT_EQ(controller->getValue("missing"), nullptr);

    EXPECT_EQ(value->getInt(), 5);
    EXPECT_EQ(value->getMax(), 100);
    String text;
    value->toString(text);
    EXPECT_STREQ(text.text8(), "P5");
    // The maximum is 100, so 250 is limited to it before it reaches the parameter.
    value->setInt(250);
    EXPECT_EQ(parameter->value, 100);
    EXPECT_EQ(parameter->edits, 1);
    value->setInt(100);
    EXPECT_EQ(parameter->edits, 1) << "an unchanged number is not written again";
    value->fromString(u"7");
    EXPECT_EQ(parameter->value, 7);
}

TEST_F(PluginControllerTest, ParameterChangesReachTheValuesDependentsByEitherRoute)
{
    // A parameter that takes listeners is watched through them, any other through the shared
    // update hub. Both runs expect the same final state but differ in the message that arrives.
    for (const bool notifier : {true, false}) {
        SCOPED_TRACE(notifier ? "listener interface" : "update hub");
        IPtr<Component> plug = component(plugtest::kController);
        auto* parameter = new Parameter(notifier);
        plug->parameters["gain"] = static_cast<IValue*>(parameter);
        IPtr<UPluginController> controller = controllerOf(plug);
        UValue* value = controller->getValue("gain");
        ASSERT_NE(value, nullptr);
        ChangeCounter counter;
        value->addDependent(&counter);

        if (notifier) {
            EXPECT_EQ(parameter->listeners.size(), 1u);
            parameter->announce();
            EXPECT_EQ(counter.messages, std::vector<int32_t>{kMsgChanged}) << "the code 7 is not passed on";
        } else {
            EXPECT_TRUE(parameter->listeners.empty());
            FObject::getUpdateHandler();
            // Over the hub the code 9 reaches the dependent unchanged, while the listener route
            // above turns whatever it is told into kMsgChanged.
            UpdateHandler::instance(true)->triggerUpdates(static_cast<IValue*>(parameter), 9);
            EXPECT_EQ(counter.messages, std::vector<int32_t>{9});
        }
        // The counter lives on the stack, so it must be detached before it goes out of scope, or
        // the value could still report to it.
        FObject::removeDependent(static_cast<CmObject*>(value), &counter);
        controller.reset();
        EXPECT_TRUE(parameter->listeners.empty()) << "the value unregisters when it goes";
    }
}

TEST_F(PluginControllerTest, ARicherParameterIsWrittenWithoutEditAndToldOfNotificationsAndGestures)
{
    IPtr<Component> plug = component(plugtest::kController);
    auto* parameter = new RichParameter;
    plug->parameters["level"] = static_cast<IValue2*>(parameter);
    IPtr<UPluginController> controller = controllerOf(plug);
    auto* value = static_cast<UPluginValue*>(controller->getValue("level"));
    ASSERT_NE(value, nullptr);
    // The cast above is right only if this holds, so the test stops here before it calls anything
    // that belongs to UPluginValue.
    ASSERT_TRUE(value->isTypeOf("UPluginValue")) << "a parameter that is no framework value is wrapped";

    value->setInt(20);
    value->editInt(30);
    value->setNotify(false);
    value->beginEdit();
    value->endGesture();
    // setInt and editInt arrive as different calls, and one setNotify(false) causes two: the
    // notify switch and option 1. The exact list also shows that no further calls were made.
    EXPECT_EQ(parameter->calls, (std::vector<std::string>{"set", "edit", "notify off", "option 1 off", "begin", "end"}));
    EXPECT_EQ(parameter->getInt(), 30);
    String text;
    value->toString(text);
    EXPECT_STREQ(text.text8(), "30");
    FUnknown* asked = nullptr;
    EXPECT_EQ(value->getParameter("level", &asked), kResultOk);
    EXPECT_EQ(asked, static_cast<FUnknown*>(static_cast<IValue2*>(parameter)));
    // A name other than the value's own is refused, and the pointer filled by the call before is
    // cleared.
    EXPECT_EQ(value->getParameter("other", &asked), kResultFalse);
    EXPECT_EQ(asked, nullptr);
}

// A parameter whose sized text claims a length of its choice; it writes its text into the room it
// is given, cut to fit, as the interface asks.
class ClaimingParameter : public RichParameter
{
public:
    explicit ClaimingParameter(int32_t claimed) : claimed_(claimed) {}
    // Called in two steps: a null buffer asks for the size, then a second call passes a buffer
    // with its room in size. The claimed size includes the closing zero, so an honest claim for
    // "gain" is 5.
    void getString(char16_t* buffer, int32_t& size) override
    {
        if (!buffer) {
            size = claimed_;
            return;
        }
        roomGiven = size;
        const std::u16string text(u"gain");
        // One place is kept for the closing zero, so a room of 3 gives "ga". The max keeps a room
        // of 0 from turning into a huge unsigned count.
        const size_t n = std::min(text.size(), size_t(std::max(size - 1, 0)));
        std::copy_n(text.data(), n, buffer);
        buffer[n] = 0;
    }
    // Stays 0 when the second call never comes.
    int32_t roomGiven = 0;

private:
    int32_t claimed_;
};

TEST_F(PluginControllerTest, AParameterClaimingAnyTextLengthGivesItsTextWithinABoundedRoom)
{
    // The cases are an honest claim, the largest possible one, and two that leave no room for
    // text. Claims of 0 and below must give an empty text.
    const struct
    {
        int32_t claimed;
        const char* expected;
    } cases[] = {{5, "gain"}, {std::numeric_limits<int32_t>::max(), "gain"}, {0, ""}, {-7, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claimed);
        IPtr<Component> plug = component(plugtest::kController);
        auto* parameter = new ClaimingParameter(c.claimed);
        plug->parameters["gain"] = static_cast<IValue2*>(parameter);
        IPtr<UPluginController> controller = controllerOf(plug);
        UValue* value = controller->getValue("gain");
        ASSERT_NE(value, nullptr);
        String text;
        value->toString(text);
        EXPECT_STREQ(text.text8(), c.expected);
        // The room offered is limited whatever the parameter claims; one is added for the closing
        // zero.
        EXPECT_LE(parameter->roomGiven, UPluginValue::kMaxTextLength + 1);
    }
}

TEST_F(PluginControllerTest, AFrameworkValueIsBoundDirectlyAndTheDelegateIsAskedFirst)
{
    IPtr<Component> plug = component(plugtest::kController);
    auto* own = new UIntValue(0, 9);
    plug->parameters["own"] = static_cast<CmObject*>(own);
    plug->parameters["shared"] = static_cast<IValue*>(new Parameter(false));
    IPtr<UPluginController> controller = controllerOf(plug);
    // A parameter that is already a framework value is handed out as the same object, with no
    // wrapper around it.
    EXPECT_EQ(controller->getValue("own"), own);

    auto delegate = IPtr<Delegate>::adopt(new Delegate);
    // Set before "shared" is first asked for. Both the component and the delegate know that name,
    // so the checks below show which of them wins.
    controller->setDelegate(delegate);
    UValue* shared = controller->getValue("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->isTypeOf("UPluginValue"));
    EXPECT_EQ(shared, delegate->getValue("shared"));
}

TEST_F(PluginControllerTest, AFrameworkValueWhoseReferenceTheComponentGaveAwayStaysAlive)
{
    IPtr<Component> plug = component(plugtest::kController);
    // For this entry the component gives away the reference along with the value, so the
    // controller has to take it over without adding another.
    plug->handOverValues["fresh"] = 9;
    IPtr<UPluginController> controller = controllerOf(plug);
    UValue* value = controller->getValue("fresh");
    ASSERT_NE(value, nullptr);
    EXPECT_FALSE(value->isTypeOf("UPluginValue"));
    EXPECT_EQ(value->getMax(), 9);
    // A count of 2 would mean a reference that nobody gives back; 0 would mean that the value had
    // already gone.
    EXPECT_EQ(value->getRefCount(), 1) << "held once, by the controller";
    // The clone needs a reference of its own, since the first controller goes next and the value
    // is read once more after that.
    IPtr<UPluginController> copy = IPtr<UPluginController>::adopt(static_cast<UPluginController*>(controller->clone()));
    controller.reset();
    EXPECT_EQ(value->getMax(), 9) << "the copy holds it too";
}

TEST_F(PluginControllerTest, AValueOutlivesItsControllerWhileAControlHoldsIt)
{
    IPtr<Component> plug = component(plugtest::kController);
    auto* parameter = new Parameter(true);
    plug->parameters["gain"] = static_cast<IValue*>(parameter);
    IPtr<UPluginController> controller = controllerOf(plug);
    // Built from the plain pointer without adopt, so it adds a reference, as a control holding the
    // value would.
    IPtr<UValue> held(controller->getValue("gain"));
    ASSERT_TRUE(held);
    controller.reset();
    // The number still comes from the component's parameter, so the value keeps what it needs
    // without its controller.
    EXPECT_EQ(held->getInt(), 5);
    held.reset();
    // Only the end of the value itself takes its listener off the parameter.
    EXPECT_TRUE(parameter->listeners.empty());
}

TEST_F(PluginControllerTest, ConditionsComeFromTheConditionInterfaceElseTheViewFactory)
{
    struct Case
    {
        uint32_t faces;
        bool expected;
    };
    // Either interface alone is enough to answer. In the last case the component holds the
    // condition but offers neither interface, so the answer is false.
    const Case cases[] = {
        {plugtest::kConditions, true},
        {plugtest::kViewFactory, true},
        {plugtest::kConditions | plugtest::kViewFactory, true},
        {plugtest::kController, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faces);
        IPtr<Component> plug = component(c.faces);
        plug->conditions.insert("wide");
        IPtr<UPluginController> controller = controllerOf(plug);
        EXPECT_EQ(controller->testCondition("wide"), c.expected);
        EXPECT_FALSE(controller->testCondition("narrow"));
    }
}

TEST_F(PluginControllerTest, SubControllersAreMadeOnceWithTheContext)
{
    IPtr<Component> plug = component(plugtest::kSubControllers);
    plug->subComponents["eq"] = new Component(plugtest::kController);
    auto context = IPtr<FController>::adopt(new FController);
    auto controller = IPtr<UPluginController>::adopt(new UPluginController(plug->unknown(), context->asController()));

    IController* eq = controller->getSubController("eq");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(controller->getSubController("eq"), eq);
    // IController is only an interface, so the way to the concrete class goes through toCmObject,
    // which finds the object behind it.
    auto* sub = static_cast<UPluginController*>(toCmObject(eq));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getComponent(), static_cast<FUnknown*>(static_cast<IPlugController*>(plug->subComponents["eq"])));
    // The sub-controller is given the context of its parent, not the parent itself.
    EXPECT_EQ(sub->getContext(), static_cast<FUnknown*>(context->asController()));
    EXPECT_EQ(controller->getSubController("none"), nullptr);
    // A component without the sub-controller interface answers null, just like one that does not
    // know the name.
    EXPECT_EQ(controllerOf(component(plugtest::kController))->getSubController("eq"), nullptr);
}

TEST_F(PluginControllerTest, StateAndPresetsGoThroughThePersistentInterface)
{
    IPtr<Component> plug = component(plugtest::kPersistent);
    const uint32_t alone = plug->count();
    IPtr<UPluginController> controller = controllerOf(plug);
    // getState hands its reference to the caller, so it is adopted here.
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(controller->getState());
    ASSERT_TRUE(state);
    plug->level = 8;
    EXPECT_TRUE(controller->setState(state));
    // The state was taken before level was changed to 8, so restoring it brings back 3.
    EXPECT_EQ(plug->level, 3);
    auto notState = IPtr<FController>::adopt(new FController);
    // An object of another class is refused, and so is null; neither is read as a state.
    EXPECT_FALSE(controller->setState(notState));
    EXPECT_FALSE(controller->setState(nullptr));
    plug->failSave = true;
    EXPECT_EQ(controller->getState(), nullptr);

    IController* presets = controller->getSubController("Preset");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(controller->getSubController("Preset"), presets);
    EXPECT_TRUE(toCmObject(presets)->isTypeOf("UPresetController"));
    controller.reset();
    // The count is back to its value before the controller was made. If the controller and its
    // preset chooser held each other, neither would go and the count would stay higher.
    EXPECT_EQ(plug->count(), alone) << "the preset chooser does not keep its controller alive";

    IPtr<UPluginController> plain = controllerOf(component(plugtest::kController));
    EXPECT_EQ(plain->getState(), nullptr);
    // Without the persistent interface there is nothing to save, so no preset chooser is offered
    // either.
    EXPECT_EQ(plain->getSubController("Preset"), nullptr);
}

TEST_F(PluginControllerTest, MessagesGoToTheComponentsInterfacesElseToTheDelegate)
{
    struct Case
    {
        const char* message;
        uint32_t faces;
        tresult answer;
        int64_t expected;
        const char* asked;
    };
    // An answer of kResultOk becomes 1 and kResultFailed becomes -1, and both end the message
    // there. With kResultFalse, or without the matching interface, the delegate is asked and gives
    // its 2. In the kResultFalse case the component is still asked first.
    const Case cases[] = {
        {"Interpret", plugtest::kCommands, kResultOk, 1, "do Edit/Undo"},
        {"CanInterpret", plugtest::kCommands, kResultOk, 1, "can Edit/Undo"},
        {"Interpret", plugtest::kCommands, kResultFailed, -1, "do Edit/Undo"},
        {"Interpret", plugtest::kCommands, kResultFalse, 2, "do Edit/Undo"},
        {"Interpret", plugtest::kController, kResultOk, 2, nullptr},
        {"modal apply", plugtest::kApply, kResultOk, 1, "apply"},
        {"Apply", plugtest::kApply, kResultFailed, -1, "apply"},
        {"Apply", plugtest::kController, kResultOk, 2, nullptr},
        {"Selection Changed", plugtest::kReceiver, kResultOk, 1, "received selection"},
        {"Selection Changed", plugtest::kController, kResultOk, 2, nullptr},
        {"Something", plugtest::kCommands | plugtest::kApply | plugtest::kReceiver, kResultOk, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + std::to_string(c.faces));
        IPtr<Component> plug = component(c.faces);
        plug->commandAnswer = c.answer;
        plug->applyAnswer = c.answer;
        IPtr<UPluginController> controller = controllerOf(plug);
        auto delegate = IPtr<Delegate>::adopt(new Delegate);
        controller->setDelegate(delegate);
        auto action = IPtr<GAction>::adopt(new GAction("Edit", "Undo"));
        FMessage message(c.message);
        message.setObject("Action", action, false);
        EXPECT_EQ(controller->notify(&message), c.expected);
        if (c.asked) {
            EXPECT_EQ(plug->asked, std::vector<std::string>{c.asked});
        }
        // The delegate must hear of the message exactly once when the component did not settle it,
        // and not at all otherwise.
        EXPECT_EQ(delegate->told.size(), c.expected == 2 ? 1u : 0u);
        controller->setDelegate(nullptr);
        // With the delegate gone, what it used to answer with 2 becomes 0, while answers from the
        // component stay the same.
        EXPECT_EQ(controller->notify(&message), c.expected == 2 ? 0 : c.expected);
    }
}

// "mode" appears twice so that reading by name and by position can be told apart. The elements
// "meter", "native" and "plain" each take a different way to a view. A size is x, y, width and
// height, so "5,5,50,50" reaches to 55,55.
const char kViewsSkin[] = R"(<skin><templates>
<template name="Panel" size="0,0,200,100">
  <view name="meter" size="10,20,30,40" title="#1F4" tip="Level 3 meter" attach="left">
    <property name="mode" value="  -12 dB"/>
    <property name="live" value="true"/>
    <property name="mode" value="second"/>
    <property name="one" value="1"/>
  </view>
  <view name="native" size="5,5,50,50" title="Native"/>
  <view name="plain" size="0,0,10,10"/>
</template>
</templates></skin>)";

class PluginViewsTest : public PluginControllerTest
{
protected:
    // Done in SetUp and not in a constructor, because ASSERT_TRUE returns from the function on
    // failure, which a constructor does not allow.
    void SetUp() override
    {
        wizard_ = IPtr<UIWizard>::adopt(new UIWizard);
        wizard_->loadText(kViewsSkin);
        ASSERT_TRUE(wizard_->getErrorText().isEmpty()) << wizard_->getErrorText().text8();
    }

    // The caller owns the view that comes back. The skin is loaded once per test, so a test can
    // build the panel more than once from it.
    IPtr<UView> build(UPluginController* controller)
    {
        return IPtr<UView>::adopt(wizard_->createView("Panel", controller->asController()));
    }

    IPtr<UIWizard> wizard_;
};

TEST_F(PluginViewsTest, TheSecondFactoryReadsTheElementAndItsViewIsUsed)
{
    IPtr<Component> plug = component(plugtest::kViewFactory2);
    std::vector<std::string> read;
    // Captures the list by reference, so read has to outlive every build made with this component.
    // Elements other than "meter" are passed over.
    plug->onDescription = [&read](IPlugViewDescription& d) {
        if (String(d.name()).compare(ConstString("meter")) != 0)
            return;
        read.push_back(String(d.title()).text8());
        read.push_back(String(d.tip()).text8());
        // An absent attribute gives null, and a std::string must not be made from null, hence the
        // replacement text.
        read.push_back(d.attributeText("attach") ? d.attributeText("attach") : "(none)");
        read.push_back(d.attributeText("nonsense") ? "present" : "(none)");
        read.push_back(std::to_string(d.attributeInteger("title", -1)));
        // "Level 3 meter" gives 3, as the number is found inside the text. The name "meter" holds
        // none, so the default -1 comes back.
        read.push_back(std::to_string(d.attributeInteger("tip", -1)));
        read.push_back(std::to_string(d.attributeInteger("name", -1)));
        read.push_back(std::to_string(d.propertyCount()));
        read.push_back(std::string(d.propertyName(2)) + "=" + d.propertyValue(2));
        // There are four properties, 0 to 3, so index 4 is just past the end and gives null.
        read.push_back(d.propertyName(4) ? "present" : "(none)");
        read.push_back(d.propertyText("mode"));
        // "  -12 dB" gives -12: leading spaces are skipped and the unit after the number is
        // ignored. Reading by name finds the first "mode", not the second.
        read.push_back(std::to_string(d.propertyInteger("mode", 99)));
        // "true" holds no number and gives 0. The default 99 is only for a property that is
        // absent.
        read.push_back(std::to_string(d.propertyInteger("live", 99)));
        read.push_back(std::to_string(d.propertyInteger("absent", 99)));
        read.push_back(d.propertyBoolean("live", false) ? "yes" : "no");
        read.push_back(d.propertyBoolean("one", false) ? "yes" : "no");
        // The default true is not used because the property is there; a text that does not mean
        // true counts as false. Only the absent property below falls back to its default.
        read.push_back(d.propertyBoolean("mode", true) ? "yes" : "no");
        read.push_back(d.propertyBoolean("absent", true) ? "yes" : "no");
    };
    // Null means that the component builds nothing for this element, so the other ways to a view
    // are tried.
    plug->makeView = [](const char* name) -> FUnknown* {
        if (std::string(name) != "meter")
            return nullptr;
        return static_cast<CmObject*>(new UView(URect(0, 0, 3, 3), ConstString("component's meter")));
    };
    IPtr<UPluginController> controller = controllerOf(plug);
    IPtr<UView> top = build(controller);
    ASSERT_TRUE(top);
    EXPECT_NE(findByName(top, "component's meter"), nullptr);
    // The whole list is compared, so the order must match the calls above, and a second reading of
    // the element would show up as extra entries.
    EXPECT_EQ(read, (std::vector<std::string>{"#1F4", "Level 3 meter", "left", "(none)", "244", "3", "-1", "4", "mode=second",
                                              "(none)", "  -12 dB", "-12", "0", "99", "yes", "yes", "no", "yes"}));
}

TEST_F(PluginViewsTest, ANativeViewIsHostedAtTheElementsRectangleElseTheDelegateBuilds)
{
    IPtr<Component> plug = component(plugtest::kViewFactory);
    plug->nativeViewName = "native";
    IPtr<UPluginController> controller = controllerOf(plug);
    IPtr<UView> top = build(controller);
    ASSERT_TRUE(top);
    // The hosting view is found by the element's title "Native", not by its name "native".
    UView* host = findByName(top, "Native");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isTypeOf("UPlugViewObsolete"));
    EXPECT_EQ(host->getFrameRect(), Rect(5, 5, 55, 55));
    // The component is told the same edges: 5 + 50 = 55 on both axes.
    EXPECT_EQ(plug->lastRect, (ViewRect{5, 5, 55, 55}));

    auto delegate = IPtr<Delegate>::adopt(new Delegate);
    controller->setDelegate(delegate);
    // Built again because the delegate was set after the first panel was made. The native view
    // must still come from the component, while "plain" now comes from the delegate.
    IPtr<UView> again = build(controller);
    ASSERT_TRUE(again);
    EXPECT_NE(findByName(again, "Native"), nullptr);
    EXPECT_NE(findByName(again, "delegate's"), nullptr) << "elements the component builds nothing for";
}

TEST_F(PluginControllerTest, AnEditorIsBuiltFromTheComponentsSkinForItsEditorController)
{
    ASSERT_TRUE(kGaugeRegistered);
    IPtr<Component> plug = component(plugtest::kSkin | plugtest::kResources);
    plug->resources["knob.png"] = "PNGBYTES";
    plug->skinTemplate = "Editor";
    plug->skinText = R"(<skin><templates><template name="Editor" size="0,0,90,40">
        <control class="PlugTestGauge" name="gain" size="1,2,30,10"/>
        <control class="PlugTestGauge" name="shared" size="1,20,30,10"/>
      </template></templates></skin>)";
    // The editor has a component of its own, and "gain" exists only there. A value in that control
    // therefore shows that the skin was bound to the editor's controller and not to the first
    // component.
    plug->editorComponent = new Component(plugtest::kController);
    plug->editorComponent->parameters["gain"] = static_cast<IValue*>(new Parameter(true));
    auto delegate = IPtr<Delegate>::adopt(new Delegate);

    IPtr<UView> editor = IPtr<UView>::adopt(UPluginController::createEditorView(plug->unknown(), "Main", delegate->asController()));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getFrameRect(), Rect(0, 0, 90, 40));
    auto* gain = static_cast<UControl*>(findByName(editor, "gain"));
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(gain->getValue(), nullptr);
    EXPECT_EQ(gain->getValue()->getInt(), 5);
    auto* shared = static_cast<UControl*>(findByName(editor, "shared"));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getValue(), delegate->getValue("shared"));
    // The delegate noted this while it was asked for views, so the editor passes both its elements
    // and its skin's file system on to it.
    EXPECT_EQ(delegate->fileSystemClass, "UPlugFileSys") << "the skin opens its files among the component's resources";
    EXPECT_EQ(delegate->resourceBytes, "PNGBYTES");

    // A template name without skin text is not enough to build an editor.
    plug->skinText.clear();
    EXPECT_EQ(UPluginController::createEditorView(plug->unknown(), "Main", nullptr), nullptr);
}

TEST_F(PluginControllerTest, ASkinSizeBeyondAnyDescriptionIsRefusedUnread)
{
    // The limit itself is still accepted and one more is refused. The skin text is the same short
    // one each time, so only the claimed size makes the difference.
    const struct
    {
        int32_t claim;
        bool built;
    } cases[] = {{UPluginController::kMaxDescriptionLength, true},
                 {UPluginController::kMaxDescriptionLength + 1, false},
                 {INT32_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claim);
        IPtr<Component> plug = component(plugtest::kSkin);
        plug->skinTemplate = "Editor";
        plug->skinText = R"(<skin><templates><template name="Editor" size="0,0,90,40"/></templates></skin>)";
        plug->editorComponent = new Component(plugtest::kController);
        plug->skinSizeClaim = c.claim;
        IPtr<UView> editor = IPtr<UView>::adopt(UPluginController::createEditorView(plug->unknown(), "Main", nullptr));
        EXPECT_EQ(editor != nullptr, c.built);
        // No fill call in the refused cases, so the size is checked before the text is asked for.
        EXPECT_EQ(plug->descriptionFills, c.built ? 1 : 0) << "no room is made for a refused size";
    }
}

TEST_F(PluginControllerTest, ANativeEditorSitsInAViewOfItsSize)
{
    IPtr<Component> plug = component(plugtest::kEditor);
    // A rectangle that does not start at 0, so that position and size cannot be mixed up in the
    // checks below.
    plug->editorSize = ViewRect{10, 10, 130, 90};
    IPtr<UView> editor = IPtr<UView>::adopt(UPluginController::createEditorView(plug->unknown(), "Main", nullptr));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isTypeOf("UBaseView"));
    EXPECT_EQ(editor->getFrameRect(), Rect(10, 10, 130, 90));
    UView* host = editor->getFirstSubView();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isTypeOf("UPlugViewObsolete"));
    // The native part is placed relative to its parent, so it starts at 0,0 and keeps only the
    // size: 130 - 10 = 120 by 90 - 10 = 80.
    EXPECT_EQ(host->getFrameRect(), Rect(0, 0, 120, 80));
    // A component that offers neither a skin nor a native editor gives no view at all.
    EXPECT_EQ(UPluginController::createEditorView(component(plugtest::kController)->unknown(), "Main", nullptr), nullptr);
}

} // namespace
} // namespace vorn
