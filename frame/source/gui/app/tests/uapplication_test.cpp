// Tests of the application object: the run with its start batches and splash wait, the default
// menus and their messages, the process-wide texts and the start-up warnings.
#include "gui/app/uapplication.h"

#include "base/fthread.h"
#include "base/onetimeprocedure.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/tests/schemeslots.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/ukeycode.h"
#include "gui/app/utooltiphandler.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/os/osdisplay.h"
#include "gui/shell/mseventhandler.h"
#include "gui/skin/uiwizard.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/os/win/textdatasource.h"
#include "gui/os/win/trvdclipboard.h"
#include "gui/os/win/uiscriptcontext.h"
#include "gui/workspace/uwindowfactory.h"
#include "gui/workspace/uwindowmanager.h"
#include "storage/applicationfolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace vorn {
namespace {

using controllertest::ScriptedControllerTest;

// The start procedures are plain functions without an object to write to, so they share this list;
// the fixture empties it before each test.
std::vector<std::string>& runLog()
{
    static std::vector<std::string> log;
    return log;
}

// Counts what the run asks of it; its splash is a plain window when asked to show one.
class CountingApplication : public UApplication
{
public:
    void showAbout(bool asSplash) override
    {
        if (!asSplash) {
            ++aboutBoxes;
            return;
        }
        ++splashes;
        if (withSplash) {
            splash = new UWindow(URect(0, 0, 100, 50), ConstString("Splash"));
            // A reference for the test, so that the splash can still be examined after the
            // application has closed it. Whoever made the application gives it back.
            splash->addRef();
            setSplashWindow(splash);
        }
    }
    void initialize() override
    {
        ++initializations;
        UApplication::initialize();
    }
    // Notes each path, also the one it refuses, so opened lists the attempts and not the
    // successes.
    bool openDocument(const char16_t* path, int32_t flags) override
    {
        opened.emplace_back(path);
        return std::u16string(path) != u"missing";
    }
    int splashes = 0;
    int aboutBoxes = 0;
    int initializations = 0;
    bool withSplash = false;
    UWindow* splash = nullptr;
    std::vector<std::u16string> opened;
};

// The run starts the process translator, which loads the strings of its language; the tests
// after these find it without strings, at the language it had.
class TranslatorKeeper
{
public:
    TranslatorKeeper() : settings_(UserInterfaceLanguageTable::getLanguageSettings())
    {
        // The code is copied because the translator moves to another language during the run. At
        // most its first two characters are kept, and the length check keeps a shorter code from
        // being read past its end.
        const char* code = UTranslator::instance().currentLanguageCode();
        code_.assign(code, std::min<size_t>(std::strlen(code), 2));
    }
    ~TranslatorKeeper()
    {
        // A code no language lists drops every string and falls back to "us".
        UTranslator& translator = UTranslator::instance();
        translator.initFromFile("zq", nullptr);
        translator.selectLanguage();
        translator.initFromFile(code_.c_str(), nullptr);
        // Put back last, so that whatever the translator calls above write into the settings is
        // overwritten.
        UserInterfaceLanguageTable::getLanguageSettings() = settings_;
    }
    TranslatorKeeper(const TranslatorKeeper&) = delete;
    TranslatorKeeper& operator=(const TranslatorKeeper&) = delete;

private:
    LanguageSettings settings_;
    std::string code_;
};

// The destructor's body releases the application while the two keepers are still alive. As members
// they go after it, so the translator and the scheme slots are put back once the application can't
// touch them any more.
class ApplicationRun : public ScriptedControllerTest
{
protected:
    ApplicationRun() { runLog().clear(); }
    ~ApplicationRun() override
    {
        // Comes before the base class takes its controller down, since a controller that goes runs
        // the stop procedures still registered.
        OneTimeProcedure::clearAll();
        if (application_->splash)
            application_->splash->release();
        application_->release();
    }
    // The run installs schemes of its own.
    SchemeSlotsKeeper schemes_;
    TranslatorKeeper translator_;
    // The procedure of the priority logs its name; the third batch's quits so that the main
    // loop returns at once.
    CountingApplication* application_ = new CountingApplication;
};

bool logFirst()
{
    // The name goes into the log and the true lets the run go on to the next batch.
    runLog().push_back("first");
    return true;
}
bool logSecond()
{
    runLog().push_back("second");
    return true;
}
bool failSecond()
{
    // The false is what makes the run end early; the entry shows that the procedure was reached at
    // all.
    runLog().push_back("failed");
    return false;
}
bool logThirdAndQuit()
{
    UController* controller = UController::instance();
    // The text depends on the menu bar being there at this moment, which lets a test check when
    // the run puts it up.
    runLog().push_back(controller && controller->getMenuBar() ? "third with menu bar" : "third");
    // Without this request the main loop would wait for a quit that no test sends.
    if (controller)
        controller->requestQuit(false);
    return true;
}

TEST_F(ApplicationRun, ReturnsAtOnceWhenTheControllerQuitsAlready)
{
    // The quit is requested before the run starts, so the run has to leave before its first
    // visible step: no splash and no call of initialize().
    controller().requestQuit(false);
    application_->run();
    EXPECT_TRUE(application_->isQuit());
    EXPECT_EQ(application_->splashes, 0);
    EXPECT_EQ(application_->initializations, 0);
}

TEST_F(ApplicationRun, RunsTheStartBatchesInOrderAroundTheMenuBar)
{
    // The last argument is the priority that picks the batch: 0, 50 and 100 run in this order. The
    // first argument is true for a start procedure and false for a stop procedure.
    OneTimeProcedure first(true, &logFirst, "first", 0);
    OneTimeProcedure second(true, &logSecond, "second", 50);
    OneTimeProcedure third(true, &logThirdAndQuit, "third", 100);
    application_->run();
    EXPECT_EQ(runLog(), (std::vector<std::string>{"first", "second", "third with menu bar"}));
    // The quit went to the controller and ended the main loop; the application's own quit flag is
    // a separate state and stays unset.
    EXPECT_FALSE(application_->isQuit());
    EXPECT_EQ(application_->splashes, 1);
    UMenuBar* bar = controller().getMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getMenu(0), application_->getFileMenu());
    EXPECT_EQ(bar->getMenu(1), application_->getEditMenu());
}

TEST_F(ApplicationRun, TheRunInstallsItsSchemesWithTheSystemColoursAndFonts)
{
    // The keeper in the fixture holds this scheme, so it outlives its slot and its address can't
    // be taken by the new one. That makes the comparison of the two pointers below reliable.
    UScheme* before = UDelegatingScheme::getDefaultScheme();
    OneTimeProcedure third(true, &logThirdAndQuit, "third", 100);
    application_->run();
    UScheme* main = UDelegatingScheme::getDefaultScheme();
    ASSERT_NE(main, before);
    EXPECT_EQ(UDelegatingScheme::getDialogScheme(), main);
    // A scheme made afresh knows no colours or fonts until the run loads them.
    IPtr<UScheme> loaded = IPtr<UScheme>::adopt(new UScheme);
    IPtr<UScheme> empty = IPtr<UScheme>::adopt(new UScheme);
    // This scheme is loaded by the test itself and serves as the expected result, so the test
    // needs no fixed colours and works with whatever the system gives.
    ASSERT_TRUE(loaded->initSystemColors() && loaded->initDefaultFonts());
    bool differsFromEmpty = false;
    for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
        EXPECT_EQ(main->getColor(i).getRGB(), loaded->getColor(i).getRGB()) << "colour " << i;
        // Without this the test would also pass if loading did nothing, as all three schemes would
        // then hold the same colours. One differing colour is enough.
        differsFromEmpty = differsFromEmpty || main->getColor(i).getRGB() != empty->getColor(i).getRGB();
    }
    EXPECT_TRUE(differsFromEmpty);
    EXPECT_EQ(main->getMetric(6), loaded->getMetric(6));
}

TEST_F(ApplicationRun, AFailingStartProcedureEndsTheRunBeforeTheRest)
{
    // With a splash up, the early end has something to close, which the checks after the run look
    // for.
    application_->withSplash = true;
    OneTimeProcedure second(true, &failSecond, "failed", 50);
    OneTimeProcedure third(true, &logThirdAndQuit, "third", 100);
    application_->run();
    EXPECT_EQ(runLog(), std::vector<std::string>{"failed"});
    EXPECT_TRUE(application_->isQuit());
    ASSERT_NE(application_->splash, nullptr);
    // The object is still there only because of the test's own reference; the application has
    // already let go of its pointer, as the next check shows.
    EXPECT_TRUE(application_->splash->isCanceled());
    EXPECT_EQ(application_->getSplashWindow(), nullptr);
    // The menu bar comes after the batch of priority 50, so a run that ends in that batch never
    // gets to it.
    EXPECT_EQ(controller().getMenuBar(), nullptr);
}

TEST_F(ApplicationRun, TheSplashWaitEndsAfterTheSplashTimeOrOnAHeldButtonOrModifier)
{
    // The first case has no splash and so no wait, the second waits the whole time, and in the
    // other three something is held down from the start, which ends the wait before its first
    // step.
    const struct
    {
        bool splash;
        uint32_t buttons;
        uint32_t modifiers;
        size_t steps;
    } cases[] = {
        {false, 0, 0, 0},
        {true, 0, 0, UApplication::kDefaultSplashTime / UApplication::kSplashWaitStep + 1},
        {true, 1, 0, 0},
        {true, 4, 0, 0},
        {true, 0, UModifier::kShift, 0},
    };
    for (const auto& c : cases) {
        // Each case runs an application of its own, as the splash belongs to one run; the
        // fixture's application isn't used here.
        auto* application = new CountingApplication;
        application->withSplash = c.splash;
        // The loop serves all the cases, so its record of sleeps is emptied and its buttons are
        // set again each time.
        loop().slept.clear();
        loop().buttons = c.buttons;
        controller().setModifiers(c.modifiers);
        // Lives for one pass of the loop, so each case registers its procedure anew.
        OneTimeProcedure third(true, &logThirdAndQuit, "third", 100);
        // The quit of the third batch is undone for the next case by a fresh controller state.
        application->run();
        // Counts only the sleeps of exactly one wait step, so other sleeps of the run don't
        // disturb the result.
        const size_t steps = size_t(std::count(loop().slept.begin(), loop().slept.end(), UApplication::kSplashWaitStep));
        EXPECT_EQ(steps, c.steps) << c.splash << " " << c.buttons << " " << c.modifiers;
        if (application->splash) {
            EXPECT_TRUE(application->splash->isCanceled()) << "the window ready stage closes the splash";
            application->splash->release();
        }
        application->release();
        // The replaced controller would run the process's stop procedures, which end process-wide
        // services such as the input hook registry under the tool-tip handler that later tests
        // find: they are dropped first, as the fixture drops them at its end.
        OneTimeProcedure::clearAll();
        // Reset on a line of its own: an assignment alone would make the new controller while the
        // old one is still in place.
        controller_.reset();
        controller_ = std::make_unique<UController>();
    }
}

TEST_F(ApplicationRun, TheDefaultMenusHoldTheStandardItems)
{
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application_->createMainMenu());
    ASSERT_NE(bar, nullptr);
    UMenu* file = application_->getFileMenu();
    UMenu* edit = application_->getEditMenu();
    ASSERT_NE(file, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(std::u16string(file->getTitle().text16()), u"File");
    EXPECT_EQ(std::u16string(edit->getTitle().text16()), u"Edit");
    // Reads the tags in menu order, so one comparison covers both which items there are and where
    // they stand.
    auto tagsOf = [](UMenu* menu) {
        std::vector<int32_t> tags;
        for (int32_t i = 0; i < menu->countItems(); ++i)
            tags.push_back(menu->getItem(i)->getTag());
        return tags;
    };
    // The zeros are entries without a tag of their own: File has nine entries with the tags 1 to
    // 7, Edit has ten with the tags 8 to 15.
    EXPECT_EQ(tagsOf(file), (std::vector<int32_t>{1, 2, 3, 0, 4, 5, 6, 0, 7}));
    EXPECT_EQ(tagsOf(edit), (std::vector<int32_t>{8, 9, 0, 10, 11, 12, 13, 0, 14, 15}));

    // A selection, with at least one item for each case: with and without a shortcut, a shortcut
    // by character and one by key number, and items that start disabled.
    const struct
    {
        int32_t tag;
        const char16_t* title;
        const char* name;
        UKeyCode shortcut;
        bool enabled;
    } items[] = {
        {1, u"New", "kNewMenuItem", UKeyCode(u'n', 0, UModifier::kCtrl), true},
        {2, u"Open...", "kOpenMenuItem", UKeyCode(u'o', 0, UModifier::kCtrl), true},
        {5, u"Save As...", "kSaveAsMenuItem", UKeyCode(), true},
        {7, u"Quit", "quit item", UKeyCode(u'q', 0, UModifier::kCtrl), true},
        {8, u"Undo", "kUndoMenuItem", UKeyCode(u'z', 0, UModifier::kCtrl), false},
        {9, u"Redo", "kRedoMenuItem", UKeyCode(u'y', 0, UModifier::kCtrl), false},
        {13, u"Delete", "kDeleteMenuItem", UKeyCode(0, 22, 0), true},
        {15, u"Select None", "kSelectNoneMenuItem", UKeyCode(), true},
    };
    for (const auto& expected : items) {
        UMenuItem* item = application_->getMenuItem(expected.tag);
        ASSERT_NE(item, nullptr) << expected.tag;
        EXPECT_EQ(std::u16string(item->getTitle().text16()), expected.title) << expected.tag;
        EXPECT_EQ(std::string(item->getName().text8()), expected.name) << expected.tag;
        // Starts empty, so an item without a shortcut compares equal to the UKeyCode() in the
        // table.
        UKeyCode shortcut;
        item->getShortcut(shortcut);
        EXPECT_EQ(shortcut, expected.shortcut) << expected.tag;
        EXPECT_EQ(item->isEnabled(), expected.enabled) << expected.tag;
        // The target is where the choice of an item is sent, so the application's own notify()
        // gets it.
        EXPECT_EQ(item->getTarget(), application_) << expected.tag;
    }
    EXPECT_EQ(application_->getMenuItem(0), nullptr);
    EXPECT_EQ(application_->getMenuItem(17), nullptr);
    EXPECT_EQ(application_->getMenuItem(16), nullptr) << "the controller's bar has no application menu";
}

using ApplicationName = controllertest::ControllerTest;

TEST_F(ApplicationName, AnApplicationNotNamedBeforeIsCalledApplicationAndANamedOneKeepsItsName)
{
    // A copy, because the name is shared by the whole process and changes twice below; it is put
    // back at the end for the tests that follow.
    const String previous(getApplicationName());
    for (const char16_t* given : {u"", u"Vorn"}) {
        setApplicationName(ConstString(given));
        // Made without a name, so the application has to go by the one set on the line before.
        IPtr<UApplication> application = IPtr<UApplication>::adopt(new UApplication());
        String name;
        application->getApplicationName(name);
        EXPECT_EQ(std::string(name.text8()), *given ? "Vorn" : "Application");
    }
    setApplicationName(ConstString(previous));
}

TEST_F(ApplicationRun, TheQuitAndAboutItemsAreTheBasesOwn)
{
    // Builds the message a menu sends, with the item's tag in it, and hands it straight to the
    // application, so no menu is needed.
    auto ask = [this](const char* id, int32_t tag) {
        FMessage message(id);
        message.setInt("Tag", tag);
        return application_->notify(&message);
    };
    // Runs one step past the tags at both ends, 0 and 17. The base answers for 7 and 16 alone and
    // gives 0 for the rest, such as Save.
    for (int32_t tag = 0; tag <= 17; ++tag)
        EXPECT_EQ(ask("MenuCanSelect", tag), (tag == 7 || tag == 16) ? 1 : 0) << tag;
    EXPECT_EQ(ask("MenuSelect", 16), 1);
    EXPECT_EQ(application_->aboutBoxes, 1);
    // Asked before tag 7, because once a quit has been requested the check that nothing quits
    // would tell nothing.
    EXPECT_EQ(ask("MenuSelect", 3), 0);
    EXPECT_FALSE(controller().isQuitting());
    EXPECT_EQ(ask("MenuSelect", 7), 1);
    EXPECT_TRUE(controller().isQuitting());
}

// Answers the requests of its category with a set answer and counts them.
class KeyCommandHandler : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        // The object of the message is taken as an action before its type is known, so the order
        // matters here: first null, then the type, and only then the category.
        if (!message->isId("Interpret") || !action || !action->isTypeOf("GAction")
            || String(action->getCategory()).text8() != std::string("Application Keys"))
            return 0;
        ++runs;
        return answer;
    }
    // What the next matching request gets; the test sets it to 0 to play a command that declines.
    int64_t answer = 1;
    int runs = 0;
};

TEST_F(ApplicationRun, AKeyNoViewTookRunsItsCommandElseTheMenuBarItemWithThatShortcut)
{
    GCommandManager* commands = GCommandManager::instance();
    ASSERT_NE(commands, nullptr);
    const UKeyCode assigned(u'j', 0, UModifier::kCtrl | UModifier::kShift);
    const UKeyCode quit(u'q', 0, UModifier::kCtrl);
    // Both keys have to be free at the start. A command on Control+Q would be found first, and the
    // menu bar would never be asked.
    ASSERT_EQ(commands->findKeyCommand(assigned), nullptr);
    ASSERT_EQ(commands->findKeyCommand(quit), nullptr);
    // Lives on the stack while the process-wide manager knows its address, so it has to be removed
    // again before the test ends.
    KeyCommandHandler handler;
    commands->addCommandHandler(&handler);
    commands->addCommand("Application Keys", "Run", ConstString(), assigned);
    IPtr<UMenuBar> bar = IPtr<UMenuBar>::adopt(application_->createMainMenu());
    // Set by hand, since this test doesn't start the run that would otherwise put the bar up.
    controller().setMenuBar(bar.get());

    EXPECT_TRUE(controller().keyDown(assigned));
    EXPECT_EQ(handler.runs, 1);
    handler.answer = 0;
    EXPECT_FALSE(controller().keyDown(assigned)) << "the command's answer is the key's";
    EXPECT_EQ(handler.runs, 2);
    EXPECT_FALSE(controller().isQuitting());

    // No command has this key, so the search goes on to the menu bar, whose Quit item sends tag 7
    // to the application.
    EXPECT_TRUE(controller().keyDown(quit));
    EXPECT_TRUE(controller().isQuitting()) << "Control+Q selects the Quit item";
    // Neither a command nor a menu item has this combination, so the key is reported as not taken.
    EXPECT_FALSE(controller().keyDown(UKeyCode(u'k', 0, UModifier::kCtrl | UModifier::kAlt)));

    // Undone from the outside in: the bar leaves the controller, the key leaves the command, the
    // command leaves the manager, and the handler goes last. The manager outlives this test, so
    // anything left here would answer keys in later ones.
    controller().setMenuBar(nullptr);
    commands->unassignKeys("Application Keys", "Run");
    commands->removeCommand("Application Keys", "Run");
    commands->removeCommandHandler(&handler);
    EXPECT_EQ(commands->findKeyCommand(assigned), nullptr);
}

TEST_F(ApplicationRun, ACommandLineDocumentOpensWithoutItsQuotes)
{
    application_->openCommandLineDocument(u"\"/songs/first take.vorn\"");
    // An empty text and a null are passed over without a call of openDocument(), so the list below
    // holds one path.
    application_->openCommandLineDocument(u"");
    application_->openCommandLineDocument(nullptr);
    EXPECT_EQ(application_->opened, std::vector<std::u16string>{u"/songs/first take.vorn"});
    // One document that opens is enough for true, even when the one before it fails; with
    // "missing" alone the answer is false.
    EXPECT_TRUE(application_->openDocuments({u"missing", u"/songs/b.vorn"}));
    EXPECT_FALSE(application_->openDocuments({u"missing"}));
}

// A name here may hold double quotes: a text that names an existing file as given keeps them.
TEST_F(ApplicationRun, ACommandLineDocumentWhoseNameHoldsQuotesOpensWhole)
{
    // An array and not a pointer to a literal, as mkdtemp writes the final name over the six X
    // characters.
    char folder[] = "/tmp/vorn-quotes-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/Mix \"final\".vorn";
    { std::ofstream(file) << "x"; }
    String text;
    text.assignUtf8(file.c_str());
    application_->openCommandLineDocument(text.text16());
    // No file with this name exists, neither with the quotes nor without, so the quotes count as
    // the command line's and are taken off.
    String quoted;
    quoted.assignUtf8(("\"" + std::string(folder) + "/first take.vorn\"").c_str());
    application_->openCommandLineDocument(quoted.text16());
    String unquoted;
    unquoted.assignUtf8((std::string(folder) + "/first take.vorn").c_str());
    EXPECT_EQ(application_->opened, (std::vector<std::u16string>{text.text16(), unquoted.text16()}));
    ::unlink(file.c_str());
    ::rmdir(folder);
}

TEST_F(ApplicationRun, WarningsAreCollectedOnlyWhileAskedForAndOncePerKeyName)
{
    application_->addWarning(ConstString("ignored"));
    // Not remembered either: the same key is accepted further down, once collecting is on.
    application_->addWarningOnce("ports", ConstString("ignored too"));
    EXPECT_TRUE(application_->getWarnings().empty());

    application_->setCollectWarnings(true);
    application_->addWarning(ConstString("Plug-in 'Verb' is missing."));
    // An empty text adds nothing, which is why it is absent from the list below.
    application_->addWarning(ConstString(""));
    application_->addWarningOnce("ports", ConstString("Port 1 is missing."));
    // The key decides and not the text: "ports" was used on the line before, so this second text
    // is dropped.
    application_->addWarningOnce("ports", ConstString("Port 2 is missing."));
    application_->addUnsupportedDataWarning("video", "Video", false);
    // The flag picks the ending of the text, false for discarded and true for ignored. The key
    // "video" is already taken, so the first wording stays.
    application_->addUnsupportedDataWarning("video", "Video", true);
    application_->addUnsupportedDataWarning("score", "Score", true);
    // Without a name for the data there is no text to show, and no warning is added.
    application_->addUnsupportedDataWarning("none", nullptr, true);
    EXPECT_EQ(application_->getWarnings(),
              (std::vector<std::u16string>{
                  u"Plug-in 'Verb' is missing.", u"Port 1 is missing.",
                  u"The project file contains 'Video' data which is not supported by this program version. The data is being discarded.",
                  u"The project file contains 'Score' data which is not supported by this program version. The data is ignored."}));
    // Forgets the used keys together with the texts, so "ports" is accepted once more, while
    // collecting stays on.
    application_->clearWarnings();
    EXPECT_TRUE(application_->getWarnings().empty());
    application_->addWarningOnce("ports", ConstString("Port 3 is missing."));
    EXPECT_EQ(application_->getWarnings(), std::vector<std::u16string>{u"Port 3 is missing."});
}

TEST_F(ApplicationRun, TheApplicationMakesTheToolTipHandlerThatListensToInput)
{
    UToolTipHandler* handler = UToolTipHandler::getInstance(false);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->isEnabled());
    ASSERT_NE(InputHookRegistry::get(), nullptr);
    // Other hooks may be registered as well, so the test compares with this count and not with a
    // fixed number.
    const int32_t hooks = InputHookRegistry::get()->countHooks();
    handler->setEnabled(false);
    // The registry may be gone once its last hook has left, and a missing one counts as 0: with
    // the handler's hook alone the count goes from 1 to 0.
    const int32_t without = InputHookRegistry::get() ? InputHookRegistry::get()->countHooks() : 0;
    EXPECT_EQ(without, hooks - 1);
    handler->setEnabled(true);
    EXPECT_EQ(InputHookRegistry::instance().countHooks(), hooks);
}

TEST_F(ApplicationRun, TheRunStartsTheTranslatorWithTranslationOn)
{
    // Switched off first, so that the translation found on afterwards must come from the run and
    // not from an earlier state.
    UTranslator::instance().init(true);
    ASSERT_TRUE(UTranslator::instance().isDisabled());
    OneTimeProcedure third(true, &logThirdAndQuit, "third", 100);
    application_->run();
    EXPECT_TRUE(UTranslator::instance().isEnabled());
    EXPECT_FALSE(UTranslator::instance().isDisabled());
}

// A headless display, a fresh event loop and a settings folder of its own, and no controller:
// the application makes its own, as the program's start does.
class ApplicationConstruction : public ::testing::Test
{
protected:
    // The installs happen in the order the members are declared: the settings folder first, then
    // the display, then the loop. Each install gives back what was there before, which the fixture
    // keeps until its end.
    explicit ApplicationConstruction(std::unique_ptr<UEventLoop> loop = std::make_unique<UEventLoop>())
        : previousDisplay_(OsDisplay::install(std::make_unique<HeadlessDisplay>())),
          previousLoop_(UEventLoop::install(std::move(loop))), previousName_(getApplicationName())
    {
        // Only the program's name, so an application made here finds no document to open or to
        // hand over.
        MsEventHandler::instance().setCommandLine("\"vorn\"");
    }
    ~ApplicationConstruction() override
    {
        // Drops what a test left registered, so that no later controller or run meets its
        // procedures.
        OneTimeProcedure::clearAll();
        setApplicationName(ConstString(previousName_));
        // Taken down in reverse order, the loop before the display it was installed over.
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    // Declared first and so destroyed last: the settings folder stays until the loop and the
    // display have been put back.
    SettingsSandbox sandbox_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    String previousName_;
};

// The log of the tests about the application's end; the fixture doesn't empty it, so each test
// that reads it does so first.
std::vector<std::string>& endLog()
{
    static std::vector<std::string> log;
    return log;
}

bool logStopWithController()
{
    // Looks for the controller at the very moment the procedure runs, as afterwards it would be
    // gone in either case.
    endLog().push_back(UController::instance() ? "stop, controller there" : "stop, controller gone");
    return true;
}

bool logLateStart()
{
    endLog().push_back("late start");
    return true;
}

TEST_F(ApplicationConstruction, MakesItsControllerWithItsFrameAndStandsForTheGuiThread)
{
    auto* application = new UApplication(0, "Vorn Construction");
    UController* controller = application->getOwnController();
    ASSERT_NE(controller, nullptr);
    // With no controller present the application makes one, and that one becomes the instance for
    // the whole process.
    EXPECT_EQ(UController::instance(), controller);
    EXPECT_FALSE(application->isQuit());
    EXPECT_NE(MsEventHandler::instance().getFrameWindow(), nullptr) << "the frame of mode 0";
    EXPECT_EQ(std::string(String(getApplicationName()).text8()), "Vorn Construction");

    FThread* gui = application->getGuiThread();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(std::string(gui->getName().text8()), "GUI");
    EXPECT_TRUE(gui->isCurrentThread());
    // The handle is the kernel's id of the calling thread: the application has taken the thread
    // that made it for the GUI thread and started none.
    EXPECT_EQ(gui->getHandle(), ThreadHandle(gettid()));
    EXPECT_EQ(gui->getPriority(), 2);

    // The last reference, so the application is destroyed here and takes its controller, the frame
    // window and the process-wide pointer with it.
    application->release();
    EXPECT_EQ(UController::instance(), nullptr);
    EXPECT_EQ(MsEventHandler::instance().getFrameWindow(), nullptr);
    EXPECT_EQ(UApplication::getApplication(), nullptr);
}

// A hand-over or a quit posted to the application while it ends (the second start's document, the
// end signal's quit) would reach it after it was freed at the next delivery pass.
TEST_F(ApplicationConstruction, ItsEndCancelsTheMessagesPostedToIt)
{
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    auto* application = new UApplication(0);
    // Converted while the application is alive; after the release this pointer serves only as an
    // address to look messages up by.
    CmObject* target = application;
    // Two different messages, to show that the end clears them by their target and not by their
    // name.
    for (const char* id : {"ServiceAction", "Quit"})
        messenger->postMessage(target, new FMessage(id));
    ASSERT_TRUE(messenger->hasMessages(target));
    application->release();
    // Kept in a variable, so that the queue can be emptied before the result is checked.
    const bool left = messenger->hasMessages(target);
    // Not delivered to the freed application by later tests when this one fails.
    messenger->cancelMessages(target);
    EXPECT_FALSE(left);
}

TEST_F(ApplicationConstruction, ItsEndRunsTheStopProceduresBeforeTheControllerGoesAndDropsTheRest)
{
    endLog().clear();
    OneTimeProcedure stop(false, &logStopWithController, "stop", 50);
    OneTimeProcedure late(true, &logLateStart, "late", 100);
    auto* application = new UApplication(0);
    ASSERT_NE(application->getOwnController(), nullptr);
    // Runs the start procedures of priority 0 only, so "late" with its 100 is still waiting when
    // the application ends.
    ASSERT_TRUE(OneTimeProcedure::runInit(0));
    application->release();
    EXPECT_EQ(endLog(), std::vector<std::string>{"stop, controller there"});
    // Would run "late" if it were still queued; the log staying at one entry shows that it is not.
    EXPECT_TRUE(OneTimeProcedure::runInit(100));
    EXPECT_EQ(endLog().size(), 1u) << "the start procedure still queued was dropped";
}

// Which of the services the end releases are still there, by the names of those present.
std::string servicesThere()
{
    // Each name starts with a blank, so the result can follow "stop:" directly, and an empty text
    // means that none is left.
    std::string there;
    if (TrvdClipboard::instance().getData()->hasText())
        there += " clipboard data";
    // Uses peek() and not instance(), which would make a window manager and so change what is
    // being looked at; the wizard is asked the same way.
    if (UWindowManager::peek())
        there += " window manager";
    if (UIWizard::peekGlobal())
        there += " wizard";
    if (UIScriptContext::global())
        there += " script context";
    if (UController::instance())
        there += " controller";
    return there;
}

bool logServicesAtStop()
{
    endLog().push_back("stop:" + servicesThere());
    return true;
}

// A window factory that notes what is still there when it goes with the window manager.
class LoggingFactory : public UWindowFactory
{
public:
    const char* getFactoryID() const override { return "LoggingFactory"; }
    bool ownsWindow(UWindow*) const override { return false; }
    bool belongsToContext(UWindow*, CmObject*) const override { return false; }

protected:
    // Runs when the last reference goes. The test gives its own up right after making the factory,
    // so that is the moment the window manager drops it.
    ~LoggingFactory() override { endLog().push_back("window manager goes:" + servicesThere()); }
};

// A network messenger that notes what is still there when the application stops it.
class LoggingNetworkMessenger : public NetworkForwardingHook
{
public:
    void sendImportantMessage(const char*, FMessage*) override {}
    void stop() override { endLog().push_back("network messenger stops:" + servicesThere()); }
};

TEST_F(ApplicationConstruction, ItsEndReleasesTheServicesInOrderAndEachIsMadeAgainOnItsNextUse)
{
    endLog().clear();
    OneTimeProcedure stop(false, &logServicesAtStop, "services", 50);
    LoggingNetworkMessenger network;
    // The hook is an object on the test's stack, so it has to be taken out again after the
    // application's end and before the test returns.
    NetworkForwardingHook::install(&network);
    auto* application = new UApplication(0);
    ASSERT_NE(application->getOwnController(), nullptr);
    ASSERT_TRUE(OneTimeProcedure::runInit(0));
    TrvdClipboard::instance().setData(new TextDataSource(u"the program's"));
    ASSERT_TRUE(TrvdClipboard::instance().getData()->hasText());
    (new LoggingFactory)->release(); // the window manager holds it
    // getGlobal() makes the wizard if there is none, so that there is one for the end to release.
    ASSERT_NE(UIWizard::getGlobal(), nullptr);
    // An earlier test may have left a context behind, and then no second one is made.
    if (!UIScriptContext::global())
        new UIScriptContext(nullptr); // the first context made is the global one
    ASSERT_NE(UIScriptContext::global(), nullptr);

    application->release();
    NetworkForwardingHook::install(nullptr);
    EXPECT_EQ(endLog(), (std::vector<std::string>{"network messenger stops: window manager wizard script context controller",
                                                  "stop: window manager wizard script context controller",
                                                  "window manager goes: wizard script context controller"}))
        << "the clipboard data goes first, then the network messenger stops, the stop procedures run before the "
           "window manager goes, and it goes before the wizard, the script context and the controller";
    EXPECT_EQ(servicesThere(), "");

    // The factory from before is not in it, so this is a new manager and not the old one kept
    // alive.
    EXPECT_EQ(UWindowManager::instance().countFactories(), 0) << "a new, empty window manager";
    EXPECT_EQ(UWindowManager::peek(), &UWindowManager::instance());
    UIWizard* wizard = UIWizard::getGlobal();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(UIWizard::peekGlobal(), wizard);
    TrvdClipboard::instance().setData(new TextDataSource(u"later"));
    EXPECT_TRUE(TrvdClipboard::instance().getData()->hasText()) << "the clipboard serves a later use";
    // The clipboard is shared by the process, so its text is taken out again for later tests.
    TrvdClipboard::instance().setData(nullptr);
}

TEST_F(ApplicationConstruction, AnApplicationBesideAControllerLeavesItToItsMaker)
{
    endLog().clear();
    // Made before the application, which then finds a controller in place and makes none of its
    // own.
    auto controller = std::make_unique<UController>();
    OneTimeProcedure stop(false, &logStopWithController, "stop", 50);
    ASSERT_TRUE(OneTimeProcedure::runInit(0));
    auto* application = new UApplication(0);
    EXPECT_EQ(application->getOwnController(), nullptr);
    // Ends the application alone: the controller stays and the stop procedure doesn't run yet.
    application->release();
    EXPECT_EQ(UController::instance(), controller.get());
    EXPECT_TRUE(endLog().empty()) << "the controller's maker ends the run";
    // Now the controller's own end runs the stop procedure, at a time when it can still be reached
    // as the instance.
    controller.reset();
    EXPECT_EQ(endLog(), std::vector<std::string>{"stop, controller there"});
}

class ApplicationOfALaterStart : public ApplicationConstruction
{
protected:
    // makeLoop() is static because it is called before the base class, and so this object, has
    // been constructed.
    ApplicationOfALaterStart() : ApplicationConstruction(makeLoop()) {}
    // A loop that refuses the main window, as a later start's does after handing over.
    static std::unique_ptr<UEventLoop> makeLoop()
    {
        auto loop = std::make_unique<controllertest::ScriptedLoop>();
        // Set before the loop is installed, so the application meets the refusal already while it
        // is being constructed.
        loop->allowMainWindow = false;
        return loop;
    }
};

TEST_F(ApplicationOfALaterStart, QuitsAtOnceAndItsRunDoesNothing)
{
    auto* application = new CountingApplication;
    ASSERT_NE(application->getOwnController(), nullptr);
    // The quit is already requested by the constructor, so the run below returns before the splash
    // and before initialize().
    EXPECT_TRUE(application->getOwnController()->isQuitting());
    EXPECT_TRUE(application->isQuit());
    application->run();
    EXPECT_EQ(application->splashes, 0);
    EXPECT_EQ(application->initializations, 0);
    application->release();
    EXPECT_EQ(UController::instance(), nullptr);
}

TEST(UApplication, UniqueIdsIncreaseWithinOneMillisecond)
{
    // Three calls in a row normally fall into the same millisecond, so an id taken from the clock
    // alone would repeat; each has to be greater than the one before.
    const uint32_t first = UApplication::makeUniqueId();
    const uint32_t second = UApplication::makeUniqueId();
    const uint32_t third = UApplication::makeUniqueId();
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
}

TEST(UApplication, VersionStringsAndBuildNumberAreKept)
{
    // Relies on no earlier test leaving a number behind, which is why the end of this test sets -1
    // and empty texts again.
    EXPECT_EQ(UApplication::getBuildNumber(), -1);
    UApplication::setVersionStrings(ConstString("1.2.0"), ConstString("345"));
    EXPECT_EQ(std::string(UApplication::getVersionString().text8()), "1.2.0");
    EXPECT_EQ(std::string(UApplication::getBuildString().text8()), "345");
    UApplication::setBuildNumber(345);
    EXPECT_EQ(UApplication::getBuildNumber(), 345);
    UApplication::setBuildNumber(-1);
    UApplication::setVersionStrings(ConstString(""), ConstString(""));
}

} // namespace
} // namespace vorn
