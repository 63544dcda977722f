// Tests of skin scripts end to end: a loaded skin's "onLoad" script, "script:" and "inline:"
// handlers on a built switch, a built "graphics" view drawn by its script (pixels), and errors
// named after the skin and script.
#include "gui/skin/uiskinscripts.h"

#include "collect/fmessage.h"
#include "collect/rawresourceref.h"
#include "gui/controls/uieventcollection.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/tests/scripttesting.h"
#include "gui/os/win/uiscriptcontext.h"
#include "gui/skin/tests/schemetesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/view/uview.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

// The parts are chosen to be told apart by their output. The text of "broken" starts on the line
// of its tag, so not.there() is its second line. The action "press" has no "script:" or "inline:"
// in front, and "paint" draws a line of 8 pixels from the view's origin.
const char* const kScriptedSkin = R"(<skin name="Test Skin">
  <scripts>
    <script name="onLoad">console.print('loaded ' + (1 + 2));</script>
    <script name="toggle">console.print('on ' + view.width + ';');</script>
    <script name="paint">port.setPen(255); port.moveTo(0, 0); port.lineTo(8, 0);</script>
    <script name="broken">var fine = 1;
not.there();</script>
  </scripts>
  <templates>
    <template name="Panel" size="0,0,40,40">
      <switch name="power" style="onoff" size="0,0,20,10"
              onSwitchon="script:toggle" onSwitchoff="inline:console.print('off;');" onMousedown="press"/>
      <switch name="faulty" style="onoff" size="0,20,20,10" onSwitchon="script:broken"/>
      <graphics name="meter" script="paint" size="10,30,20,10"/>
    </template>
  </templates>
</skin>
)";

UView* childNamed(UView* parent, const char* name)
{
    // Only the direct children are searched, which is enough for the flat "Panel" template. The
    // first match wins.
    for (UView* child = parent->getFirstSubView(); child; child = parent->getNextSubView(child))
        if (child->getName().compare(ConstString(name)) == 0)
            return child;
    return nullptr;
}

// The object is built at start-up, so the text can be loaded by this name later. The length leaves
// out the terminating zero.
const RawResource scriptedResource("VORN-TEST-SCRIPTED-SKIN", kScriptedSkin, int32_t(std::strlen(kScriptedSkin)));

class SkinScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The script context and its console must be in place before a skin is loaded, because
        // loading already runs the "onLoad" script and its output is checked.
        ASSERT_TRUE(UIScriptContext::ensureGlobal());
        UIScriptContext::global()->setConsole(engine.console);
        temp.makeFolder("Pack");
        temp.write("Pack/skin.xml", kScriptedSkin);
        wizard = IPtr<UIWizard>::adopt(new UIWizard);
    }
    void TearDown() override
    {
        // The wizard and its skin are let go while the context that compiled and ran the skin's
        // scripts still exists.
        wizard.reset();
        UIScriptContext::releaseGlobal();
    }

    ScriptEngineSandbox engine;
    // The scheme reset option is left out, so loading a skin here does not ask for the scheme's
    // defaults to be put back.
    skintest::SkinOptionsScope options{kSkinIncludes | kSkinSortedLookup};
    TempFolder temp;
    IPtr<UIWizard> wizard;
};

TEST_F(SkinScripts, ALoadedSkinRunsItsOnLoadScript)
{
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    // The 3 shows that the script was really evaluated, since its text holds only 1 + 2.
    EXPECT_EQ(engine.console->written, "loaded 3");
}

TEST_F(SkinScripts, EveryDescriptionMadeCurrentRunsItsOnLoadScriptOnce)
{
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    EXPECT_EQ(engine.console->written, "loaded 3");
    IPtr<FMessage> reload = IPtr<FMessage>::adopt(new FMessage("ReloadDescription"));
    // The message makes the wizard read the same file again. That gives a new description, so
    // "onLoad" runs a second time.
    EXPECT_EQ(wizard->notify(reload), 1);
    EXPECT_EQ(engine.console->written, "loaded 3loaded 3");
    // The last argument decides between the two cases: false makes the resource the current
    // description and runs its "onLoad", true merges it into the present one and runs nothing.
    ASSERT_TRUE(wizard->loadResource(nullptr, "VORN-TEST-SCRIPTED-SKIN", false));
    EXPECT_EQ(engine.console->written, "loaded 3loaded 3loaded 3");
    ASSERT_TRUE(wizard->loadResource(nullptr, "VORN-TEST-SCRIPTED-SKIN", true));
    EXPECT_EQ(engine.console->written, "loaded 3loaded 3loaded 3") << "merged into the description, not made it";
}

TEST_F(SkinScripts, SwitchEventsRunTheirScriptAndInlineHandlersForTheSwitch)
{
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    // The output of "onLoad" is dropped so that the texts below hold only what the handlers print.
    engine.console->written.clear();
    IPtr<UView> top = IPtr<UView>::adopt(wizard->createView("Panel", nullptr));
    ASSERT_TRUE(top);
    UView* power = childNamed(top, "power");
    ASSERT_NE(power, nullptr);
    ASSERT_TRUE(UIEventCollection::fireEvent(power, UIEventCollection::kSwitchOn));
    // In the script, view is the switch that fired the event: 20 is the width of "power", not the
    // 40 of the panel.
    EXPECT_EQ(engine.console->written, "on 20;");
    ASSERT_TRUE(UIEventCollection::fireEvent(power, UIEventCollection::kSwitchOff));
    EXPECT_EQ(engine.console->written, "on 20;off;");
    // fireEvent still answers true here, since the event has an action, but the console text must
    // not grow.
    ASSERT_TRUE(UIEventCollection::fireEvent(power, UIEventCollection::kMouseDown));
    EXPECT_EQ(engine.console->written, "on 20;off;") << "an action that is no script runs nothing";
    // Both calls must give the same pointer; compiling anew would give two script objects.
    EXPECT_EQ(USkinScripts::getScript(*wizard->getDescription(), "toggle"),
              USkinScripts::getScript(*wizard->getDescription(), "toggle"))
        << "a script resource is compiled once";
}

TEST_F(SkinScripts, ScriptTextsReachTheEngineAsUtf8)
{
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    engine.console->written.clear();
    // The first literal reaches the engine as the character itself, the second as a JavaScript
    // escape for it. They are equal only if the conversion to UTF-8 and back keeps the character
    // whole.
    IPtr<UIEventHandler> handler = IPtr<UIEventHandler>::adopt(USkinScripts::makeHandler(
        *wizard->getDescription(), String(u"inline:console.print('\u00e9' === '\\u00e9' ? 'same' : 'different');"),
        nullptr));
    ASSERT_TRUE(handler);
    handler->execute();
    EXPECT_EQ(engine.console->written, "same");
}

TEST_F(SkinScripts, AnErrorInASkinScriptNamesTheSkinTheScriptAndTheLine)
{
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    IPtr<UView> top = IPtr<UView>::adopt(wizard->createView("Panel", nullptr));
    ASSERT_TRUE(top);
    UView* faulty = childNamed(top, "faulty");
    ASSERT_NE(faulty, nullptr);
    ASSERT_TRUE(UIEventCollection::fireEvent(faulty, UIEventCollection::kSwitchOn));
    EXPECT_NE(engine.console->written.find("Test Skin@broken(2): Error "), std::string::npos)
        << engine.console->written;
}

TEST_F(SkinScripts, ABuiltGraphicsViewIsDrawnByItsScript)
{
    ASSERT_TRUE(wizard->loadSkin(*temp.path("Pack/skin.xml")));
    DrawingCanvas canvas(40, 40);
    UView* top = wizard->createView("Panel", nullptr);
    ASSERT_TRUE(top);
    // The canvas's view takes over the built view, which is why top is a plain pointer here and
    // not an adopted one as in the other tests.
    ASSERT_TRUE(canvas.view->addView(top));
    ASSERT_NE(childNamed(top, "meter"), nullptr);
    canvas.view->draw(URect(0, 0, 40, 40));
    // The meter stands at 10, 30, so the script's line from 0, 0 to 8, 0 covers canvas columns 10
    // to 17 of row 30. Pen value 255 reads back as 0xFF0000, so red is the low byte of the
    // script's colour.
    EXPECT_EQ(canvas.rgb(10, 30), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(17, 30), 0xFF0000u);
    EXPECT_EQ(canvas.rgb(10, 31), 0u);
}

// The host object a script answers, or null.
IPtr<FScriptObject> hostObjectOf(const char* source)
{
    UIScriptContext* context = UIScriptContext::global();
    void* handle = context->compile(source, -1, "skin test");
    // The UIScript is made around the handle before the handle is checked, so each return path
    // below leaves the handle to it.
    IPtr<UIScript> script = IPtr<UIScript>::adopt(new UIScript(handle, context));
    FVariant value;
    if (!handle || context->getEngineContext()->run(handle, &value) != kResultOk)
        return {};
    return IPtr<FScriptObject>(FScriptObject::fromVariant(value));
}

TEST_F(SkinScripts, TheSkinObjectAddsFindsAndKeepsBitmapsUntilTheSkinChanges)
{
    // The script's skin object works on the global wizard, so the skin is loaded there and not
    // into the fixture's own wizard.
    UIWizard* global = UIWizard::getGlobal();
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(global->loadSkin(*temp.path("Pack/skin.xml")));
    UIDescription* description = global->getDescription();
    engine.console->written.clear();
    // The second and third additions are useless on purpose, one with an empty name and one with a
    // number for a bitmap. They must not stop the script, whose last line still prints, and a name
    // that was never added reads as undefined.
    IPtr<UIScript> script = IPtr<UIScript>::adopt(UIScript::compile(
        "skin.addBitmap('made', new Bitmap(3, 2, 32)); skin.addBitmap('', new Bitmap()); skin.addBitmap('bad', 4);\n"
        "var g = skin.getBitmap('made');\n"
        "console.print([g.width, g.height, typeof skin.getBitmap('none')].join(','));",
        -1, "skin test"));
    ASSERT_TRUE(script && script->run()) << engine.console->written;
    EXPECT_EQ(engine.console->written, "3,2,undefined");
    UBitmap* added = description->getBitmap("made");
    ASSERT_NE(added, nullptr) << "the added bitmap is a resource of the skin";
    EXPECT_EQ(added->getWidth(), 3);
    EXPECT_EQ(description->getBitmap("bad"), nullptr);

    // first keeps its object alive to the end of the test. Otherwise a new object could be given
    // the same address, and the final comparison would mean nothing.
    IPtr<FScriptObject> first = hostObjectOf("skin.getBitmap('made')");
    ASSERT_TRUE(first);
    EXPECT_EQ(hostObjectOf("skin.getBitmap('made')").get(), first.get());
    global->notifySkinDependents();
    IPtr<FScriptObject> afterChange = hostObjectOf("skin.getBitmap('made')");
    ASSERT_TRUE(afterChange);
    EXPECT_NE(afterChange.get(), first.get()) << "a changed skin empties the cache";
    // The global wizard outlives this test, so it must not keep the test's skin.
    global->setDescription(nullptr);
}

TEST(SkinScriptsWithoutContext, NoScriptIsCompiledOrRun)
{
    // This test does not use the fixture, since it needs the state without a context. The
    // assertion also catches an earlier test that left one behind.
    ASSERT_EQ(UIScriptContext::global(), nullptr);
    skintest::ParsedSkin skin;
    skintest::parseSkin(kScriptedSkin, skin);
    ASSERT_TRUE(skin.ok);
    ASSERT_NE(skin.description, nullptr);
    // Without a context each entry point gives up quietly: no script, no handler, and false for
    // "onLoad", although the skin itself parses well.
    EXPECT_EQ(USkinScripts::getScript(*skin.description, "toggle"), nullptr);
    EXPECT_EQ(USkinScripts::makeHandler(*skin.description, String("inline:1"), nullptr), nullptr);
    EXPECT_FALSE(USkinScripts::runOnLoad(*skin.description));
}

} // namespace
} // namespace vorn
