// Tests of the extended tool-tip entries, the reading of "tipex.xml" and the modifier words in
// plain tooltips.
#include "gui/app/utooltiphandler.h"

#include "collect/cmstring.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "gui/app/ukeycode.h"
#include "gui/dialogs/tests/openertesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/controls/ucontrol.h"
#include "gui/menus/gcommand.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uview.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn {
namespace {

// Formats a key code that has no key, just the modifier. The expected texts are built from this,
// so they follow what UKeyCode prints instead of fixed words.
std::u16string modifierName(uint32_t modifier)
{
    String out;
    UKeyCode(0, UKeyType::kNone, uint8_t(modifier)).toString(out, true, true);
    return std::u16string(out.text16());
}

TEST(UToolTipHandler, ModifierWordsInTheFirstBracketPairBecomeKeyNames)
{
    // The expected texts hold the untranslated word Click. If a translation were loaded, cases
    // would fail although the replacement worked, so the test stops here instead.
    ASSERT_EQ(std::u16string(UTranslator::translateText(u"Click[Mouse]")), u"Click[Mouse]")
        << "no translation is loaded in this test";
    const std::u16string ctrl = modifierName(UModifier::kCtrl);
    const std::u16string alt = modifierName(UModifier::kAlt);
    const std::u16string shift = modifierName(UModifier::kShift);
    ASSERT_FALSE(ctrl.empty());
    // A key name equal to the bracketed word would hide whether CTRL was replaced or just left
    // alone.
    ASSERT_NE(ctrl, u"CTRL");

    // The flag is the expected return value, the text what the string holds after the call,
    // including for inputs that must stay untouched.
    struct Case
    {
        const char16_t* text;
        std::u16string expected;
        bool changed;
    };
    // The cases fix the search rules. Words match in any letter case, and the used brackets turn
    // into angle brackets. Just the first occurrence of a word is replaced, so "[ctrl ctrl]" keeps
    // its second "ctrl". The closing bracket must follow the opening one: in "x] [alt]" the early
    // "]" is skipped. If the first pair holds no modifier, as in "[x] then [Ctrl]", later pairs
    // are not tried and the text stays as it was.
    const Case cases[] = {
        {u"Copy [Ctrl+click]", u"Copy <" + ctrl + u"+Click>", true},
        {u"[shift+ALT+ctrl+CLICK] drag", u"<" + shift + u"+" + alt + u"+" + ctrl + u"+Click> drag", true},
        {u"[cTrL] and [alt]", u"<" + ctrl + u"> and [alt]", true},
        {u"[ctrl ctrl]", u"<" + ctrl + u" ctrl>", true},
        {u"x] [alt]", u"x] <" + alt + u">", true},
        {u"Plain [nothing here]", u"Plain [nothing here]", false},
        {u"No brackets CTRL+Click", u"No brackets CTRL+Click", false},
        {u"Open only [CTRL", u"Open only [CTRL", false},
        {u"[x] then [Ctrl]", u"[x] then [Ctrl]", false},
        {u"[ct]rl", u"[ct]rl", false},
        {u"[a] ctrl", u"[a] ctrl", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        // The call rewrites its argument in place, so it works on a String made from the case's
        // text and the literal stays usable for the failure message.
        String text(c.text);
        EXPECT_EQ(UToolTipHandler::replaceModifierWords(text), c.changed) << std::string(ConstString(c.text).text8());
        EXPECT_EQ(std::u16string(text.text16()), c.expected) << std::string(ConstString(c.text).text8());
    }
}

TEST(UTipExItem, ItemsAreEqualOrderedAndHashedByIdAlone)
{
    IPtr<UTipExItem> a = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Mixer/Fader")));
    IPtr<UTipExItem> same = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Mixer/Fader")));
    IPtr<UTipExItem> other = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Mixer/Pan")));
    IPtr<UTipExItem> upper = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"mixer/fader")));
    // Title and flags are set on one of the two equal ids, so a comparison that looked at more
    // than the id would fail below.
    same->setTitle(ConstString(u"A different title"));
    same->setFlags(UTipExItem::kLinkOnly);

    EXPECT_TRUE(a->isEqual(same.get()));
    EXPECT_FALSE(a->isEqual(other.get()));
    EXPECT_FALSE(a->isEqual(upper.get())) << "ids compare exactly";
    EXPECT_EQ(a->compare(same.get()), 0);
    // The results are pinned to exactly -1, 0 and 1. "Mixer/Fader" comes before "Mixer/Pan"
    // because F sorts before P at the first difference.
    EXPECT_EQ(a->compare(other.get()), -1);
    EXPECT_EQ(other->compare(a.get()), 1);
    // Items that are equal must hash alike, or a hash table would miss them. The second check ties
    // the value to the hash of the 8-bit id text with the same second argument.
    EXPECT_EQ(a->hash(97), same->hash(97));
    EXPECT_EQ(a->hash(97), ConstString::hash8("Mixer/Fader", 97));

    // A bare CmObject has no id to read, so both methods have to check the type before they treat
    // the other object as an item.
    IPtr<CmObject> plain = IPtr<CmObject>::adopt(new CmObject());
    EXPECT_FALSE(a->isEqual(plain.get()));
    EXPECT_EQ(a->compare(plain.get()), 1) << "an object that is no item orders before";
    EXPECT_EQ(a->compare(nullptr), 1);
}

TEST(UTipExItem, CloneCopiesAllFields)
{
    IPtr<UTipExItem> item = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"Transport/Play")));
    item->setTitle(ConstString(u"Play"));
    item->setBrief(ConstString(u"Starts playback."));
    item->setLink(ConstString(u"transport.html#play"));
    item->setFlags(UTipExItem::kAppendCommandKey);

    IPtr<CmObject> copy = IPtr<CmObject>::adopt(item->clone());
    // The type is asserted first because the static_cast after it checks nothing by itself.
    ASSERT_TRUE(copy && copy->isTypeOf("UTipExItem"));
    const auto* clone = static_cast<const UTipExItem*>(copy.get());
    // Different addresses show that the clone is a new object and not another reference to the
    // original, which the equal fields alone could not tell.
    EXPECT_NE(clone, item.get());
    EXPECT_EQ(std::u16string(clone->getId().text16()), u"Transport/Play");
    EXPECT_EQ(std::u16string(clone->getTitle().text16()), u"Play");
    EXPECT_EQ(std::u16string(clone->getBrief().text16()), u"Starts playback.");
    EXPECT_EQ(std::u16string(clone->getLink().text16()), u"transport.html#play");
    EXPECT_EQ(clone->getFlags(), uint32_t(UTipExItem::kAppendCommandKey));
    EXPECT_STREQ(clone->className(), "UTipExItem");
}

// Tests get a handler of their own instead of the process-wide one, so items read in one test
// cannot show up in another.
IPtr<UToolTipHandler> makeHandler()
{
    return IPtr<UToolTipHandler>::adopt(new UToolTipHandler());
}

// The length is passed without the terminating zero, so the parser has to stop by count. Because
// strlen measures it, the test text cannot contain a zero byte.
bool read(UToolTipHandler& handler, const char* text, String& error)
{
    return handler.readItems(text, int32_t(std::strlen(text)), error);
}

// Turns a String into a standard string that the test macros can compare by content.
std::u16string text(const String& value)
{
    return std::u16string(value.text16());
}

TEST(UToolTipHandler, ReadsTipsLinksAndTheirTexts)
{
    // Three entries survive: Mixer/Fader, Transport/Play and Manual. The tip and the link without
    // an ID, the capitalised Tip and the link of mere blanks are skipped without failing the read.
    // The literal is split after \x9F because a hex escape takes in as many hex digits as follow,
    // and the "e" of the word would become part of it.
    const char* file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<tipex><section>\n"
                       "  <tip ID=\"Mixer/Fader\">\n"
                       "    <title>  Fader\n</title><title> Gr\xC3\xBC\xC3\x9F" "e</title>\n"
                       "    <brief>Sets the level.</brief>\n"
                       "    <link> mixer.html#fader </link>\n"
                       "    <dynamic style=\"prefix keyCode\"/>\n"
                       "  </tip>\n"
                       "  <tip ID=\"Transport/Play\"><title>Play</title><dynamic style=\"keycode\"/></tip>\n"
                       "  <tip><title>No id</title></tip>\n"
                       "  <Tip ID=\"Upper\"><title>Tag case matters</title></Tip>\n"
                       "  <link ID=\"Manual\">manual/index.html</link>\n"
                       "  <link ID=\"Empty\">   </link>\n"
                       "  <link>no id</link>\n"
                       "</section></tipex>\n";
    IPtr<UToolTipHandler> handler = makeHandler();
    String error;
    ASSERT_TRUE(read(*handler, file, error)) << std::string(error.text8());
    EXPECT_EQ(handler->countItems(), 3);

    const UTipExItem* fader = handler->findItem(ConstString(u"Mixer/Fader"));
    ASSERT_NE(fader, nullptr);
    // "  Fader\n" becomes "Fader" and the second title loses its leading blank before they are
    // joined, so no space is left between the two parts.
    EXPECT_EQ(text(fader->getTitle()), u"FaderGr\u00FC\u00DFe") << "repeated tags add up, each trimmed";
    EXPECT_EQ(text(fader->getBrief()), u"Sets the level.");
    EXPECT_EQ(text(fader->getLink()), u"mixer.html#fader");
    // The style attribute may hold further words: "prefix keyCode" sets the flag just as the word
    // alone would.
    EXPECT_EQ(fader->getFlags(), uint32_t(UTipExItem::kAppendCommandKey));

    const UTipExItem* play = handler->findItem(ConstString(u"Transport/Play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(text(play->getTitle()), u"Play");
    EXPECT_TRUE(play->getBrief().isEmpty());
    EXPECT_EQ(play->getFlags(), 0u) << "only the exact word keyCode asks for the key";

    const UTipExItem* manual = handler->findItem(ConstString(u"Manual"));
    ASSERT_NE(manual, nullptr);
    // For a link element the element's own text is the link, and the flag tells such an entry
    // apart from a tip that has a link child.
    EXPECT_EQ(text(manual->getLink()), u"manual/index.html");
    EXPECT_EQ(manual->getFlags(), uint32_t(UTipExItem::kLinkOnly));

    EXPECT_EQ(handler->findItem(ConstString(u"Empty")), nullptr) << "an empty link-only item is dropped";
    EXPECT_EQ(handler->findItem(ConstString(u"Upper")), nullptr);
    EXPECT_EQ(handler->findItem(ConstString(u"mixer/fader")), nullptr);
}

// A tip can itself be the root. Reading ends with that element, so the second tip is ignored and
// the call still reports success.
TEST(UToolTipHandler, AFileWithoutOneRootYieldsItsFirstTip)
{
    IPtr<UToolTipHandler> handler = makeHandler();
    String error;
    EXPECT_TRUE(read(*handler, "<tip ID=\"First\"><title>One</title></tip>\n<tip ID=\"Second\"/>", error));
    EXPECT_EQ(handler->countItems(), 1);
    EXPECT_NE(handler->findItem(ConstString(u"First")), nullptr);
}

TEST(UToolTipHandler, NestedTipsAndBrokenXmlLeaveTheTableEmpty)
{
    // The four faults are a tip inside a tip, a tip inside a link, a closing tag that does not
    // match, and a text that ends with elements open. The first has already opened Outer when the
    // fault appears, so an entry begun before the error must not stay either.
    const char* cases[] = {
        "<tipex><tip ID=\"Outer\"><title>x</title><tip ID=\"Inner\"/></tip></tipex>",
        "<tipex><link ID=\"L\">a<tip ID=\"Inner\"/></link></tipex>",
        "<tipex><tip ID=\"Open\"><title>x</tip></tipex>",
        "<tipex><tip ID=\"Unfinished\">",
    };
    for (const char* file : cases) {
        IPtr<UToolTipHandler> handler = makeHandler();
        String error;
        // The table is filled first, so that a count of 0 after the failed read proves it was
        // cleared and not merely never filled.
        ASSERT_TRUE(read(*handler, "<tipex><tip ID=\"Earlier\"/></tipex>", error));
        ASSERT_EQ(handler->countItems(), 1);
        EXPECT_FALSE(read(*handler, file, error)) << file;
        EXPECT_EQ(handler->countItems(), 0) << file;
        EXPECT_FALSE(error.isEmpty()) << file;
    }
}

// The same nesting under a tip with an ID is an error. Here the outer tip is skipped with its
// whole content, so the inner tip and link neither count as nested nor become items, and the read
// succeeds.
TEST(UToolTipHandler, ATipWithoutAnIdHidesItsChildren)
{
    IPtr<UToolTipHandler> handler = makeHandler();
    String error;
    EXPECT_TRUE(read(*handler, "<tipex><tip><tip ID=\"Inside\"/><link ID=\"L\">x</link></tip></tipex>", error));
    EXPECT_EQ(handler->countItems(), 0);
}

TEST(UToolTipHandler, AViewKeepsTheItemOfItsIdOnceFound)
{
    IPtr<UToolTipHandler> handler = makeHandler();
    String error;
    ASSERT_TRUE(read(*handler, "<tipex><tip ID=\"Fader\"><title>One</title></tip></tipex>", error));
    // A view without an id and a null view are both accepted and give no item.
    IPtr<UView> none = IPtr<UView>::adopt(new UView());
    EXPECT_EQ(handler->findViewItem(none.get()), nullptr);
    EXPECT_EQ(handler->findViewItem(nullptr), nullptr);
    IPtr<UView> unknown = IPtr<UView>::adopt(new UView());
    unknown->setTooltipExId(ConstString(u"Unknown"));
    EXPECT_EQ(handler->findViewItem(unknown.get()), nullptr);
    // A failed lookup leaves no attribute on the view, so the miss is not remembered there.
    EXPECT_EQ(unknown->find(ConstString(u"TipExItem")), nullptr);

    IPtr<UView> view = IPtr<UView>::adopt(new UView());
    view->setTooltipExId(ConstString(u"Fader"));
    // The pointer keeps its own reference to the first item. That makes the address comparison
    // after the reload meaningful, as the memory cannot be reused for the new item.
    IPtr<UTipExItem> first = handler->findViewItem(view.get());
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(text(first->getTitle()), u"One");

    // The second read replaces the table entry, yet the view goes on showing "One". Code that
    // reloads tips must expect views already looked up to keep their old texts.
    ASSERT_TRUE(read(*handler, "<tipex><tip ID=\"Fader\"><title>Two</title></tip></tipex>", error));
    EXPECT_EQ(handler->findViewItem(view.get()), first.get()) << "the view holds its item past a reload";
    EXPECT_EQ(text(handler->findViewItem(view.get())->getTitle()), u"One");
}

TEST(UToolTipHandler, IsOneProcessWideObject)
{
    // The first call passes true and must yield an object. After that both arguments have to
    // return the same one, whichever a caller uses.
    UToolTipHandler* handler = UToolTipHandler::getInstance(true);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(UToolTipHandler::getInstance(false), handler);
    EXPECT_EQ(UToolTipHandler::getInstance(true), handler);
    EXPECT_STREQ(handler->className(), "UToolTipHandler");
}

TEST(UToolTipHandler, ViewNamesAreKeptOnlyInSpyMode)
{
    // Spy mode is one static switch for the process, so this also depends on other tests having
    // turned it off again.
    ASSERT_FALSE(UToolTipHandler::isSpyMode()) << "off by default";
    IPtr<UView> view = IPtr<UView>::adopt(new UView());
    UToolTipHandler::setViewName(view.get(), u"Fader");
    EXPECT_EQ(view->find(ConstString(u"ViewName")), nullptr);

    UToolTipHandler::setSpyMode(true);
    UToolTipHandler::setViewName(view.get(), nullptr);
    EXPECT_EQ(view->find(ConstString(u"ViewName")), nullptr) << "a null name stores nothing";
    UToolTipHandler::setViewName(view.get(), u"Fader");
    UToolTipHandler::setViewName(nullptr, u"Fader");
    // The mode is reset before the assertions that can leave the test early, so it does not stay
    // on for later tests. It also shows that a stored name remains on the view after the mode
    // ends.
    UToolTipHandler::setSpyMode(false);
    FStringIDAttribute* name = view->find(ConstString(u"ViewName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name->getString16()), u"Fader");

    // Marking works with spy mode off, unlike naming, and a null view is ignored.
    UToolTipHandler::markNoAutoAssign(view.get());
    UToolTipHandler::markNoAutoAssign(nullptr);
    FStringIDAttribute* mark = view->find(ConstString(u"NoTipExAutoAssign"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->getInt(), 1);
}

// A controller that answers the id questions with the texts it was given.
class UColorSetupController : public CmObject
{
public:
    // The declared name matters to the tests: when no class id is answered, the first part of the
    // tip id is made from it, and UColorSetupController gives "ColorSetup".
    VORN_DECLARE_TYPE(UColorSetupController, CmObject)

    UColorSetupController(const char16_t* valueId, const char16_t* classId) : valueId_(valueId), classId_(classId) {}

    // Answers by writing into the message's "String" object and returning 1. A null text counts as
    // no answer and returns 0, while an empty text is written and returns 1, so the two cases can
    // be tested apart.
    int64_t notify(FMessage* message) override
    {
        const char16_t* answer = message->isId("Get Value ID") ? valueId_ : (message->isId("Get Class ID") ? classId_ : nullptr);
        auto* text = static_cast<CmString*>(message->getObject("String"));
        // The message must carry the "Value" object too, so a question asked without naming the
        // value it is about gets no answer here.
        if (!answer || !text || !message->getObject("Value"))
            return 0;
        text->assign16(answer);
        return 1;
    }

private:
    // Just the pointers are kept, so the texts must outlive the controller. The tests pass string
    // literals.
    const char16_t* valueId_;
    const char16_t* classId_;
};

// The same under a name whose class part comes out empty.
class NamespacedController : public UColorSetupController
{
public:
    using UColorSetupController::UColorSetupController;
    const char* className() const override { return "Tarvolund:QController"; }
};

// A view with the command Transport|Start.
class CommandView : public UView
{
public:
    // Tip ids join the two names to "Transport/Start", and the key test below assigns its key to
    // the same pair.
    bool getCommand(String& category, String& name) const override
    {
        category.assign16(u"Transport");
        name.assign16(u"Start");
        return true;
    }
};

// Turns spy mode on around each test, because ids are made just in that mode. The destructor
// resets it also after a failed assertion, which keeps the default for other tests.
class SpyIds : public ::testing::Test
{
protected:
    SpyIds() { UToolTipHandler::setSpyMode(true); }
    ~SpyIds() override { UToolTipHandler::setSpyMode(false); }

    // A control whose value's controller is the object (not owned: the test keeps it).
    IPtr<UControl> control(CmObject* controller)
    {
        IPtr<UValue> value = IPtr<UValue>::adopt(new UValue());
        value->setController(controller, 0, false);
        return IPtr<UControl>::adopt(new UControl(URect(0, 0, 10, 10), ConstString(u""), value.get(), 0));
    }
    std::u16string idOf(UView* view) { return text(view->getTooltipExId()); }
};

TEST_F(SpyIds, AControlGetsItsIdFromItsController)
{
    struct Case
    {
        const char16_t* valueId;
        const char16_t* classId;
        std::u16string expected;
    };
    // The value id gets a capital first letter and follows the class part: "red" gives
    // "ColorSetup/Red". An answered class id replaces the part taken from the class name, but an
    // empty answer is treated like none, as "level" with "" shows.
    const Case cases[] = {
        {u"red", nullptr, u"ColorSetup/Red"},
        {u"red", u"Mixer", u"Mixer/Red"},
        {u"level", u"", u"ColorSetup/Level"},
    };
    for (const Case& c : cases) {
        // The controller is declared before the control and so destroyed after it. The order
        // matters because the value refers to the controller without owning it.
        IPtr<UColorSetupController> controller = IPtr<UColorSetupController>::adopt(new UColorSetupController(c.valueId, c.classId));
        IPtr<UControl> view = control(controller.get());
        EXPECT_TRUE(UToolTipHandler::assignTipId(view.get()));
        EXPECT_EQ(idOf(view.get()), c.expected);
    }
}

// With nothing left for the class part, the slash goes too: the id is "Red", not "/Red".
TEST_F(SpyIds, AClassNameOfOneCapitalGivesTheValueIdAlone)
{
    IPtr<NamespacedController> controller = IPtr<NamespacedController>::adopt(new NamespacedController(u"red", nullptr));
    IPtr<UControl> view = control(controller.get());
    EXPECT_TRUE(UToolTipHandler::assignTipId(view.get()));
    EXPECT_EQ(idOf(view.get()), u"Red");
}

TEST_F(SpyIds, TheViewNameStandsInForAMissingValueId)
{
    IPtr<UColorSetupController> controller = IPtr<UColorSetupController>::adopt(new UColorSetupController(nullptr, nullptr));
    IPtr<UControl> view = control(controller.get());
    // The name is stored because the fixture has spy mode on. It replaces just the value part and
    // is capitalised alike, while "ColorSetup" still comes from the controller.
    UToolTipHandler::setViewName(view.get(), u"fader");
    EXPECT_TRUE(UToolTipHandler::assignTipId(view.get()));
    EXPECT_EQ(idOf(view.get()), u"ColorSetup/Fader");
}

TEST_F(SpyIds, ViewsWithoutAControllerIdFallBackToTheirCommandOrAreMarked)
{
    // The control offers no id by any route, so the call fails and leaves the mark that stops
    // automatic assignment for this view.
    IPtr<UColorSetupController> oneLetter = IPtr<UColorSetupController>::adopt(new UColorSetupController(u"r", nullptr));
    IPtr<UControl> short_ = control(oneLetter.get());
    EXPECT_FALSE(UToolTipHandler::assignTipId(short_.get())) << "a one-letter value id makes no id";
    EXPECT_TRUE(idOf(short_.get()).empty());
    EXPECT_NE(short_->find(ConstString(u"NoTipExAutoAssign")), nullptr);

    IPtr<CmObject> plain = IPtr<CmObject>::adopt(new CmObject());
    IPtr<UControl> plainControl = control(plain.get());
    EXPECT_FALSE(UToolTipHandler::assignTipId(plainControl.get())) << "a plain object's class gives no id";

    // This view has no controller at all, so the id can come just from its command.
    IPtr<CommandView> command = IPtr<CommandView>::adopt(new CommandView());
    EXPECT_TRUE(UToolTipHandler::assignTipId(command.get()));
    EXPECT_EQ(idOf(command.get()), u"Transport/Start");

    // The command would give an id as it did above, so the failure here is due to the mark alone.
    IPtr<CommandView> marked = IPtr<CommandView>::adopt(new CommandView());
    UToolTipHandler::markNoAutoAssign(marked.get());
    EXPECT_FALSE(UToolTipHandler::assignTipId(marked.get()));
    EXPECT_TRUE(idOf(marked.get()).empty());
}

TEST_F(SpyIds, AGivenIdStaysAndSpyModeOffMakesNone)
{
    IPtr<CommandView> given = IPtr<CommandView>::adopt(new CommandView());
    given->setTooltipExId(ConstString(u"Given"));
    // An id that is already set counts as success and wins over the command's "Transport/Start".
    EXPECT_TRUE(UToolTipHandler::assignTipId(given.get()));
    EXPECT_EQ(idOf(given.get()), u"Given");

    UToolTipHandler::setSpyMode(false);
    IPtr<CommandView> view = IPtr<CommandView>::adopt(new CommandView());
    EXPECT_FALSE(UToolTipHandler::assignTipId(view.get()));
    EXPECT_TRUE(idOf(view.get()).empty());
    // With the mode off the view is not marked either. A mark would block it from getting an id
    // once spy mode is turned on.
    EXPECT_EQ(view->find(ConstString(u"NoTipExAutoAssign")), nullptr);
}

TEST(UTipExController, OffersTheValuesAndConditionsOfItsItem)
{
    GCommandManager* commands = GCommandManager::instance();
    ASSERT_NE(commands, nullptr);
    const UKeyCode key(u'P', UKeyType::kNone, uint8_t(UModifier::kCtrl));
    // The manager lives for the process: keys that other tests gave the command go first.
    commands->unassignKeys("Transport", "Start");
    commands->unassignKey(key);
    ASSERT_TRUE(commands->assignKey("Transport", "Start", key));
    // The expected key text is printed by the key itself, so the test does not depend on how the
    // platform names Ctrl.
    String keyText;
    key.toString(keyText, true, false);

    IPtr<UToolTipHandler> handler = makeHandler();
    String error;
    // Full has every part, Plain just a title and Brief just a text, which shows below which parts
    // the conditions need.
    ASSERT_TRUE(read(*handler,
                     "<tipex><tip ID=\"Full\"><title>Play</title><brief>Starts.</brief><link>p.html</link>"
                     "<dynamic style=\"keyCode\"/></tip><tip ID=\"Plain\"><title>Play</title></tip>"
                     "<tip ID=\"Brief\"><brief>Only a text.</brief></tip></tipex>",
                     error));
    IPtr<CommandView> view = IPtr<CommandView>::adopt(new CommandView());

    IPtr<UTipExController> full = IPtr<UTipExController>::adopt(
        new UTipExController(handler.get(), handler->findItem(ConstString(u"Full")), view.get()));
    // The key is taken away before the title is read. The title still contains it, so the text is
    // composed when the controller is constructed and does not follow later key changes. It also
    // leaves the shared manager clean before an assertion can end the test.
    commands->unassignKeys("Transport", "Start");
    auto* title = static_cast<UStringValue*>(full->getValue("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(text(title->getString()), u"Play " + text(keyText));
    EXPECT_NE(full->getValue("brief"), nullptr);
    // The tag and the name must lead to the same value object.
    EXPECT_EQ(full->findValue(UTipExController::kLinkTag), full->getValue("link"));
    EXPECT_NE(full->findValue(UTipExController::kExpandTag), nullptr);
    for (const char* condition : {"hasTitle", "hasBrief", "hasLink", "hasExansionBox"})
        EXPECT_TRUE(full->testCondition(condition)) << condition;
    EXPECT_FALSE(full->testCondition("hasExpansionBox")) << "only the word as the templates spell it";

    IPtr<UTipExController> plain = IPtr<UTipExController>::adopt(
        new UTipExController(handler.get(), handler->findItem(ConstString(u"Plain")), view.get()));
    EXPECT_EQ(text(static_cast<UStringValue*>(plain->getValue("title"))->getString()), u"Play")
        << "without keyCode no key is appended";
    EXPECT_TRUE(plain->testCondition("hasTitle"));
    // A title alone offers nothing to expand, so both the condition and the "expand" value are
    // missing.
    EXPECT_FALSE(plain->testCondition("hasExansionBox"));
    EXPECT_EQ(plain->getValue("expand"), nullptr);
    EXPECT_EQ(plain->getValue("link"), nullptr);

    IPtr<UTipExController> brief = IPtr<UTipExController>::adopt(
        new UTipExController(handler.get(), handler->findItem(ConstString(u"Brief")), view.get()));
    EXPECT_FALSE(brief->testCondition("hasTitle"));
    EXPECT_TRUE(brief->testCondition("hasBrief"));
    EXPECT_FALSE(brief->testCondition("hasExansionBox")) << "no expansion box without a title";
}

// A documentation folder in a temporary folder, with the user's language set for the test.
class ToolTipLoad : public shelltest::ShellTest
{
protected:
    // The settings are copied in the initialiser, before a test changes the language, and the
    // destructor writes them back through the returned reference. They are shared by the process.
    ToolTipLoad() : saved_(UserInterfaceLanguageTable::getLanguageSettings()) { temp_.makeFolder("docs"); }
    ~ToolTipLoad() override { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }

    void useLanguage(int32_t index) { UserInterfaceLanguageTable::setUserLanguageIndex(index); }
    void writeTips(const std::string& language, const std::string& content)
    {
        temp_.makeFolder("docs/" + language);
        temp_.write("docs/" + language + "/tipex.xml", content);
    }
    bool load(const std::string& folder = "docs") { return handler_->load(*temp_.folder(folder)); }
    std::u16string linkBaseOf(const std::string& language) const
    {
        String folder;
        folder.assignUtf8(temp_.native("docs/" + language).c_str() + 1);
        return u"file:///" + text(folder) + u"/";
    }

    TempFolder temp_;
    IPtr<UToolTipHandler> handler_ = makeHandler();
    LanguageSettings saved_;
};

TEST_F(ToolTipLoad, TheUserLanguageFolderIsReadAndGivesTheLinkBase)
{
    useLanguage(1);
    // The folder names below rely on this index meaning "de". Both folders exist, so finding just
    // the German item shows that the user's language was chosen and the two were not merged.
    ASSERT_STREQ(UserInterfaceLanguageTable::getLanguageCode(1), "de");
    writeTips("us", "<tipex><tip ID=\"English\"/></tipex>");
    writeTips("de", "<tipex><tip ID=\"German\"><link>a.html</link></tip></tipex>");
    ASSERT_TRUE(load());
    EXPECT_NE(handler_->findItem(ConstString(u"German")), nullptr);
    EXPECT_EQ(handler_->findItem(ConstString(u"English")), nullptr);
    EXPECT_EQ(text(handler_->getLinkBase()), linkBaseOf("de"));
}

// The link base is the folder's bytes percent-encoded: a space, "#", "%", a letter beyond ASCII,
// a backslash or a byte outside UTF-8 in the folder would otherwise end the path or name
// another file.
TEST_F(ToolTipLoad, TheLinkBaseIsPercentEncoded)
{
    useLanguage(0);
    const std::string root = temp_.native();
    // The expected link base contains this root unencoded, so a special character in it would make
    // the comparison fail for a reason outside the test.
    ASSERT_EQ(root.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/"),
              std::string::npos)
        << "the test folder's own path needs no encoding";
    // Encoding works byte by byte: the "%" becomes %25 and "#" becomes %23, while the u-umlaut is
    // two bytes in UTF-8 and gives %C3%BC. The second folder ends in the single byte FF, which is
    // no valid UTF-8 and still has to come out as %FF.
    const struct
    {
        std::string folder;
        std::string encoded;
    } cases[] = {
        {"Help 100% #1 M\xC3\xBCller", "Help%20100%25%20%231%20M%C3%BCller"},
        {"He\\lp \xff", "He%5Clp%20%FF"},
    };
    for (const auto& c : cases) {
        temp_.makeFolder(c.folder);
        temp_.makeFolder(c.folder + "/us");
        temp_.write(c.folder + "/us/tipex.xml", "<tipex><tip ID=\"Kept\"/></tipex>");
        String folderText;
        // The name may hold a byte that is not UTF-8, so it is converted by the file system's own
        // function. The load then has to get back to the same bytes to find the folder.
        FNFileSystem::nativeToText(temp_.native(c.folder).c_str(), folderText);
        ASSERT_TRUE(handler_->load(FNPath(folderText, kFolder))) << c.encoded;
        String expected;
        expected.assignUtf8(("file://" + root + "/" + c.encoded + "/us/").c_str());
        EXPECT_EQ(text(handler_->getLinkBase()), text(expected));
    }
}

TEST_F(ToolTipLoad, AMissingLanguageFolderFallsBackToTheFirstLanguage)
{
    // No folder is written for index 2, so "us", the folder of index 0, is read and the link base
    // points there too.
    useLanguage(2);
    writeTips("us", "<tipex><tip ID=\"English\"/></tipex>");
    ASSERT_TRUE(load());
    EXPECT_NE(handler_->findItem(ConstString(u"English")), nullptr);
    EXPECT_EQ(text(handler_->getLinkBase()), linkBaseOf("us"));
}

// Failing to find a folder leaves the items and the link base as they were. This differs from a
// folder that lacks its file, where both are emptied.
TEST_F(ToolTipLoad, MissingFoldersLoadNothingAndKeepTheTable)
{
    useLanguage(0);
    writeTips("us", "<tipex><tip ID=\"Kept\"/></tipex>");
    ASSERT_TRUE(load());
    const std::u16string base = text(handler_->getLinkBase());
    EXPECT_FALSE(load("nowhere"));
    temp_.makeFolder("empty");
    EXPECT_FALSE(load("empty")) << "the first language has no fallback";
    useLanguage(1);
    EXPECT_FALSE(load("empty")) << "neither the user's nor the first language's folder";
    EXPECT_NE(handler_->findItem(ConstString(u"Kept")), nullptr);
    EXPECT_EQ(text(handler_->getLinkBase()), base);
}

// The language folder still exists, so loading gets as far as the file and then drops the earlier
// items and link base. No key is queued to close an alert, unlike in the next test.
TEST_F(ToolTipLoad, AMissingFileEmptiesTheTableWithoutAnAlert)
{
    useLanguage(0);
    writeTips("us", "<tipex><tip ID=\"Earlier\"/></tipex>");
    ASSERT_TRUE(load());
    ::unlink(temp_.native("docs/us/tipex.xml").c_str());
    EXPECT_FALSE(load());
    EXPECT_EQ(handler_->countItems(), 0);
    EXPECT_TRUE(handler_->getLinkBase().isEmpty());
}

TEST_F(ToolTipLoad, ABrokenFileIsReportedInAnAlertAndEmptiesTheTable)
{
    useLanguage(0);
    writeTips("us", "<tipex><tip ID=\"Earlier\"/></tipex>");
    ASSERT_TRUE(load());
    writeTips("us", "<tipex><tip ID=\"Outer\"><tip ID=\"Inner\"/></tip></tipex>");
    // The key has to be queued before the load, because the alert is handled inside that call and
    // the test cannot press anything until it returns.
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(load());
    EXPECT_FALSE(display().hasPendingEvents()) << "the alert was shown and took the key";
    EXPECT_EQ(handler_->countItems(), 0);
    EXPECT_TRUE(handler_->getLinkBase().isEmpty());
}

class ToolTipLink : public openertest::OpenerTest
{
protected:
    // The language settings are saved before the body selects index 0, which makes docs/us the
    // folder the link tests load from.
    ToolTipLink() : saved_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        UserInterfaceLanguageTable::setUserLanguageIndex(0);
        temp_.makeFolder("docs");
        temp_.makeFolder("docs/us");
    }
    ~ToolTipLink() override { UserInterfaceLanguageTable::getLanguageSettings() = saved_; }

    IPtr<UToolTipHandler> handler_ = makeHandler();
    LanguageSettings saved_;
};

TEST_F(ToolTipLink, TheLinkOpensBelowTheLinkBase)
{
    temp_.write("docs/us/tipex.xml", "<tipex><tip ID=\"A\"><link>mixer.html#fader</link></tip>"
                                     "<tip ID=\"NoLink\"><title>t</title></tip></tipex>");
    ASSERT_TRUE(handler_->load(*temp_.folder("docs")));
    // The two refused calls come first, so the single recorded start below also proves that they
    // opened nothing.
    EXPECT_FALSE(handler_->openLink(handler_->findItem(ConstString(u"NoLink"))));
    EXPECT_FALSE(handler_->openLink(nullptr));
    ASSERT_TRUE(handler_->openLink(handler_->findItem(ConstString(u"A"))));
    const auto opened = starts(1);
    ASSERT_EQ(opened.size(), 1u) << "only the item with a link opens";
    // The link is appended to the base as written. Its "#" stays a fragment mark and is not
    // encoded like one in the folder name would be.
    EXPECT_EQ(opened[0], std::vector<std::string>{"file://" + temp_.native("docs/us") + "/mixer.html#fader"});
}

TEST_F(ToolTipLink, TurningOnTheLinkValueOpensTheLink)
{
    temp_.write("docs/us/tipex.xml", "<tipex><tip ID=\"A\"><title>t</title><link>a.html</link></tip></tipex>");
    ASSERT_TRUE(handler_->load(*temp_.folder("docs")));
    // The controller is built without a view, which is enough for opening links.
    IPtr<UTipExController> controller = IPtr<UTipExController>::adopt(
        new UTipExController(handler_.get(), handler_->findItem(ConstString(u"A")), nullptr));
    UValue* link = controller->getValue("link");
    ASSERT_NE(link, nullptr);
    // Editing the value to 1 is the whole trigger: the controller reacts by opening the link of
    // its item through the handler.
    link->editInt(1);
    const auto opened = starts(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::vector<std::string>{"file://" + temp_.native("docs/us") + "/a.html"});
}

TEST_F(ToolTipLink, WithoutALinkBaseNothingOpens)
{
    // The item is made by hand and nothing is loaded, so the handler has no link base. A relative
    // link then has no folder to start from, and the call must refuse it instead of opening
    // "mixer.html" on its own.
    IPtr<UTipExItem> item = IPtr<UTipExItem>::adopt(new UTipExItem(ConstString(u"A")));
    item->setLink(ConstString(u"mixer.html"));
    EXPECT_FALSE(handler_->openLink(item.get()));
    EXPECT_TRUE(starts(0).empty());
}

} // namespace
} // namespace vorn
