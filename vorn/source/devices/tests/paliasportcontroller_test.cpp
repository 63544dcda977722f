// Tests of the missing-ports dialog as the user drives it: one row per missing port that is still
// used, a replacement chosen from the menu of a row and confirmed, "Map Always" remembered in the
// "Port Setup" file and applied the next time the port is missing, rows dropped and the dialog
// closed when the ports were resolved meanwhile, and damaged entries of the file left out.
#include "devices/paliasportcontroller.h"

#include "devices/paliasport.h"
#include "devices/pdevice.h"
#include "devices/pport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportmapping.h"
#include "devices/pportregistry.h"
#include "devices/tests/portsetuptesting.h"

#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "collect/fnode.h"
#include "graphed/gtree.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewer.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/graphics/ubitmap.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/os/win/osmenu.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace key = dialogtest::key;
using dialogtest::ScriptedDisplay;

// The type of every port here: no other test registers ports of it.
constexpr const char* kType = "dialogbus";

// A port of the tests' type (subtype "extern"), sink or source by its base.
template <class Base>
class BusPort : public Base
{
public:
    using Base::Base;
    const char* getType() const override { return kType; }
    const char* getSubType() const override { return "extern"; }
};

IPtr<PPortDescriptor> describe(const char* id, const char* userName = "")
{
    auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
    descriptor->id = PPortID(id);
    descriptor->type = kType;
    descriptor->subType = "extern";
    descriptor->userName = userName;
    return descriptor;
}

void deliverMessages()
{
    FMessenger::instance()->deliverPostedMessages();
}

// The registry left with no settings and no mappings.
void clearSetup()
{
    ASSERT_NO_FATAL_FAILURE(test::clearPortSetup());
    ASSERT_EQ(PPortRegistry::instance().countMappings(), 0);
}

// The user's studio: a device whose port the project's tracks use, a present port that can stand
// in for the missing ones, and the tracks' ports. The settings in the sandbox of the fixture.
class MissingPortsDialogTest : public dialogtest::DialogTest
{
protected:
    MissingPortsDialogTest()
    {
        skin_.emplace();
        deliverMessages();
        clearSetup();
        trackDevice_ = IPtr<PDevice>::adopt(new PDevice("Track Box", "Track Box"));
        trackDevice_->addInput(new BusPort<PMultiInput>(nullptr, "Return"), true);
        for (auto& track : tracks_) {
            track = IPtr<PPort>::adopt(new BusPort<POutput>(nullptr, "track out"));
            track->setOwner(trackDevice_.get());
        }
        PPortRegistry::instance().registerPort(present_);
    }
    ~MissingPortsDialogTest() override
    {
        EXPECT_FALSE(display().exhausted) << "a dialog went unanswered";
        osSetMenuIdleHandler({});
        for (auto& track : tracks_)
            track->disconnectAll();
        if (present_) {
            present_->disconnectAll();
            PPortRegistry::instance().unregisterPort(present_);
        }
        trackDevice_ = nullptr;
        deliverMessages();
        auto none = IPtr<FAttributes>::adopt(new FAttributes());
        PPortRegistry::instance().restoreDescriptors(*none);
        clearSetup();
        skin_.reset();
    }

    // The project's stored references resolved as a project read resolves them: the tracks are
    // connected to what the registry finds for the identifiers of the descriptors.
    void openProject(const std::vector<std::pair<const char*, PPort*>>& references)
    {
        auto setup = IPtr<FAttributes>::adopt(new FAttributes());
        for (const auto& reference : references)
            setup->addStoredObject("PortDescriptors", *describe(reference.first), true);
        PPortRegistry::instance().restoreDescriptors(*setup);
        for (const auto& reference : references)
            if (PPort* found = PPortRegistry::instance().findAlias(reference.first))
                reference.second->connect(found);
    }

    // The controller of the missing-ports dialog in front; null when none is.
    static PAliasPortController* dialogController()
    {
        UWindow* window = ScriptedDisplay::frontModal();
        CmObject* controller = window ? toCmObject(window->getController()) : nullptr;
        return controller && controller->isTypeOf("PAliasPortController") ? static_cast<PAliasPortController*>(controller)
                                                                           : nullptr;
    }

    // Presses the mouse button on the cell of the object's row in the column of the dialog's
    // tree, as the user's mouse does; the release follows in the next step. False when the row
    // or column is not shown.
    bool pressCell(CmObject* object, int32_t column)
    {
        UWindow* window = ScriptedDisplay::frontModal();
        CmArray views;
        if (!window || window->collectSubViewsOfType("GTreeView", views, true) != 1)
            return false;
        auto* view = static_cast<GTreeView*>(views.at(0));
        GTreeViewer* viewer = view->getTreeViewer();
        UPoint viewOrigin(0, 0);
        UPoint viewerOrigin(0, 0);
        view->localToWindow(viewOrigin);
        viewer->localToWindow(viewerOrigin);
        for (int32_t y = 0; y < view->getHeight(); ++y) {
            GTreeEntry* entry = nullptr;
            int32_t row = -1;
            if (!view->entryAt(UPoint(2, y), entry, row) || entry->getObject() != object)
                continue;
            for (int32_t x = 0; x < view->getWidth(); ++x) {
                const int32_t inViewer = x + viewOrigin.x - viewerOrigin.x;
                if (viewer->columnAtX(inViewer) != column || viewer->columnAtX(inViewer + 8) != column)
                    continue;
                const Point screen = window->clientToScreen(Point(viewOrigin.x + x + 4, viewOrigin.y + y + 4));
                display().injectMouseMove(screen);
                display().injectMouseButton(screen, OsButton::kLeft, true);
                then([this, screen] { display().injectMouseButton(screen, OsButton::kLeft, false); });
                return true;
            }
            return false;
        }
        return false;
    }
    // The menu that opens picks its entry at that position (0: "Not Connected").
    void pickMenuEntry(int32_t position)
    {
        std::vector<uint8_t> keys(size_t(position + 1), key::kDown);
        keys.push_back(key::kReturn);
        auto next = std::make_shared<size_t>(0);
        osSetMenuIdleHandler([this, keys, next] {
            const uint8_t vk = *next < keys.size() ? keys[(*next)++] : key::kEscape;
            display().typeKey(vk);
        });
    }

    // A step of the script: the user picks the menu entry at the position for the first row,
    // then, once the menu closed, the step after runs with the dialog's controller.
    void chooseForFirstRow(int32_t position, std::function<void(PAliasPortController&)> after)
    {
        then([this, position, after] {
            PAliasPortController* controller = dialogController();
            if (!controller)
                return;
            pickMenuEntry(position);
            pressCell(controller->getMapping(0), PAliasPortInformer::kMappedColumn);
            then([after] {
                osSetMenuIdleHandler({});
                if (PAliasPortController* controller = dialogController())
                    after(*controller);
            });
        });
    }

    std::optional<testing::ProgramSkin> skin_;
    IPtr<FNode> presentBox_ = IPtr<FNode>::adopt(new FNode("Present Box", nullptr));
    IPtr<PPort> present_ = IPtr<PPort>::adopt(new BusPort<PMultiInput>(presentBox_.get(), "Out 9"));
    IPtr<PDevice> trackDevice_;
    IPtr<PPort> tracks_[3];
};

TEST_F(MissingPortsDialogTest, AProjectWhoseStoredPortIsMissingOpensTheDialogWithOneRowPerUsedMissingPort)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    openProject({{"O|Gone Box|Out 1", tracks_[0]}, {"I|Gone Box|In 1", tracks_[1]}, {"O|Gone Box|Out 2", tracks_[2]}});
    PPortRegistry& registry = PPortRegistry::instance();
    // A stand-in nothing uses any more and one the user hid are not asked about.
    PAliasPort* unused = registry.createAlias(describe("O|Gone Box|Out 3"));
    PAliasPort* hidden = registry.createAlias(describe("O|Gone Box|Out 4"));
    auto hiddenUser = IPtr<PPort>::adopt(new BusPort<POutput>(nullptr, "hidden user"));
    ASSERT_TRUE(hiddenUser->connect(hidden));
    hidden->setVisible(false);
    std::vector<std::string> titles;
    std::vector<int32_t> users;
    bool shown = false;
    then([&] {
        PAliasPortController* controller = dialogController();
        shown = controller != nullptr;
        if (!controller)
            return;
        UWindow* window = ScriptedDisplay::frontModal();
        CmArray viewers;
        window->collectSubViewsOfType("GTreeViewerBase", viewers, true);
        GTreeInformer* informer = viewers.count() == 1 ? static_cast<GTreeViewerBase*>(viewers.at(0))->getInformer() : nullptr;
        for (int32_t i = 0; informer && i < controller->countMappings(); ++i) {
            titles.push_back(String(informer->getTitle(controller->getMapping(i))).text8());
            std::vector<CmObject*> children;
            int32_t options = 0;
            informer->getChildren(controller->getMapping(i), children, options);
            users.push_back(int32_t(children.size()));
        }
        display().typeKey(key::kEscape);
    });
    registry.checkMissingPorts(true, nullptr);
    ASSERT_TRUE(shown);
    // The input first, then the outputs in the order the registry made them.
    EXPECT_EQ(titles, (std::vector<std::string>{"Missing: In 1", "Missing: Out 1", "Missing: Out 2"}));
    EXPECT_EQ(users, (std::vector<int32_t>{1, 1, 1}));
    // Cancelled: every track still uses its stand-in.
    for (auto& track : tracks_) {
        ASSERT_EQ(track->countConnections(), 1);
        EXPECT_TRUE(track->getConnection(0)->isSubType("alias"));
    }
    hiddenUser->disconnectAll();
    registry.removeAlias(unused);
}

TEST_F(MissingPortsDialogTest, ChoosingAPortAndConfirmingMovesEveryConnectionOfTheMissingPortToIt)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    openProject({{"O|Gone Box|Out 1", tracks_[0]}, {"O|Gone Box|Out 1", tracks_[1]}});
    // Held: the registry drops the stand-in once its connections are gone.
    IPtr<PAliasPort> missing(static_cast<PAliasPort*>(tracks_[0]->getConnection(0)));
    ASSERT_TRUE(missing && missing->isTypeOf("PAliasPort"));
    ASSERT_EQ(missing->countConnections(), 2);
    PPort* chosen = nullptr;
    bool pressed = false;
    then([&] {
        PAliasPortController* controller = dialogController();
        if (!controller || controller->countMappings() != 1)
            return;
        // The menu: "Not Connected", the present port, the stand-in; the tracks' device's own
        // input is not offered.
        pickMenuEntry(1);
        pressed = pressCell(controller->getMapping(0), PAliasPortInformer::kMappedColumn);
        then([&] {
            osSetMenuIdleHandler({});
            if (PAliasPortController* controller = dialogController())
                chosen = controller->getMapping(0)->getTarget();
            display().typeKey(key::kReturn);
        });
    });
    PPortRegistry::instance().checkMissingPorts(true, nullptr);
    osSetMenuIdleHandler({});
    ASSERT_TRUE(pressed);
    EXPECT_EQ(chosen, present_.get());
    EXPECT_EQ(missing->countConnections(), 0);
    EXPECT_TRUE(present_->isConnectedTo(tracks_[0]));
    EXPECT_TRUE(present_->isConnectedTo(tracks_[1]));
    EXPECT_EQ(PPortRegistry::instance().countMappings(), 0) << "Map Always was off";
}

// The user chose a port, then its device went (an interface unplugged) before the dialog was
// confirmed: the choice is dropped and the tracks keep the stand-in.
TEST_F(MissingPortsDialogTest, AChosenPortThatWentBeforeConfirmingIsNotUsed)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    openProject({{"O|Gone Box|Out 1", tracks_[0]}});
    IPtr<PPort> standIn(tracks_[0]->getConnection(0));
    ASSERT_TRUE(standIn && standIn->isSubType("alias"));
    bool chosen = false;
    chooseForFirstRow(1, [&](PAliasPortController& controller) {
        chosen = controller.getMapping(0)->getTarget() == present_.get();
        PPortRegistry::instance().unregisterPort(present_);
        present_ = nullptr;
        display().typeKey(key::kReturn);
    });
    PPortRegistry::instance().checkMissingPorts(true, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(tracks_[0]->isConnectedTo(standIn));
    EXPECT_EQ(PPortRegistry::instance().countMappings(), 0);
}

TEST_F(MissingPortsDialogTest, MapAlwaysNeedsAChosenPortAndIsAppliedWithoutAskingTheNextTime)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    openProject({{"O|Gone Box|Out 1", tracks_[0]}});
    std::vector<bool> mapAlways;
    then([&] {
        PAliasPortController* controller = dialogController();
        if (!controller || !pressCell(controller->getMapping(0), PAliasPortInformer::kMapAlwaysColumn))
            return;
        then([&] {
            PAliasPortController* controller = dialogController();
            mapAlways.push_back(controller->getMapping(0)->isMapAlways());
            pickMenuEntry(1);
            pressCell(controller->getMapping(0), PAliasPortInformer::kMappedColumn);
            then([&] {
                osSetMenuIdleHandler({});
                pressCell(dialogController()->getMapping(0), PAliasPortInformer::kMapAlwaysColumn);
                then([&] {
                    mapAlways.push_back(dialogController()->getMapping(0)->isMapAlways());
                    display().typeKey(key::kReturn);
                });
            });
        });
    });
    PPortRegistry& registry = PPortRegistry::instance();
    registry.checkMissingPorts(true, nullptr);
    osSetMenuIdleHandler({});
    EXPECT_EQ(mapAlways, (std::vector<bool>{false, true}));
    EXPECT_TRUE(present_->isConnectedTo(tracks_[0]));
    ASSERT_EQ(registry.countMappings(), 1);
    ASSERT_TRUE(registry.saveSetup());
    tracks_[0]->disconnectAll();
    deliverMessages();

    // The next session: the file is read at start, the project names the missing port again and
    // is connected to the replacement at once; nothing is asked.
    auto empty = IPtr<FAttributes>::adopt(new FAttributes());
    registry.restoreDescriptors(*empty);
    ASSERT_TRUE(registry.loadSetup());
    EXPECT_EQ(registry.countMappings(), 1);
    openProject({{"O|Gone Box|Out 1", tracks_[1]}});
    EXPECT_TRUE(present_->isConnectedTo(tracks_[1]));
    bool asked = false;
    then([&] {
        asked = ScriptedDisplay::frontModal() != nullptr;
        if (asked)
            display().typeKey(key::kEscape);
    });
    registry.checkMissingPorts(true, nullptr);
    EXPECT_FALSE(asked);
}

TEST_F(MissingPortsDialogTest, AnIdleDropsTheRowsOfPortsResolvedMeanwhileAndClosesTheDialogWhenNoneIsLeft)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    openProject({{"O|Gone Box|Out 1", tracks_[0]}, {"O|Gone Box|Out 2", tracks_[1]}});
    std::vector<int32_t> rows;
    then([&] {
        PAliasPortController* controller = dialogController();
        if (!controller)
            return;
        rows.push_back(controller->countMappings());
        // The first missing port comes back while the dialog is open.
        tracks_[0]->disconnectAll();
        then([&] {
            PAliasPortController* controller = dialogController();
            rows.push_back(controller ? controller->countMappings() : -1);
            // The tree shows the rows left.
            CmArray viewers;
            ScriptedDisplay::frontModal()->collectSubViewsOfType("GTreeViewerBase", viewers, true);
            if (viewers.count() == 1)
                rows.push_back(static_cast<GTreeViewerBase*>(viewers.at(0))->getTree()->getRoot()->countSubEntries());
            // The last one too: the next idle closes the dialog (else the script runs out and
            // the close box ends it).
            tracks_[1]->disconnectAll();
        });
    });
    PPortRegistry::instance().checkMissingPorts(true, nullptr);
    EXPECT_EQ(rows, (std::vector<int32_t>{2, 1, 1}));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(ScriptedDisplay::frontModal(), nullptr);
}

TEST_F(MissingPortsDialogTest, WithoutADialogAMissingPortGoesToAPresentPortItsDescriptorMatches)
{
    auto likePresent = describe("O|Gone Box|Out 9");
    PAliasPort* missing = PPortRegistry::instance().createAlias(likePresent);
    ASSERT_TRUE(tracks_[0]->connect(missing));
    bool asked = false;
    then([&] { asked = ScriptedDisplay::frontModal() != nullptr; });
    PPortRegistry::instance().checkMissingPorts(false, kType);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(present_->isConnectedTo(tracks_[0]));
    EXPECT_EQ(missing->countConnections(), 0);
}

// A chosen port that keeps one connection cannot take both tracks of the missing port: the one
// it does not keep stays with the missing port, which still names the port both used, and no
// replacement is recorded.
TEST_F(MissingPortsDialogTest, AChosenPortThatKeepsOneConnectionLeavesTheOtherUsersWithTheMissingPort)
{
    openProject({{"O|Gone Box|Out 1", tracks_[0]}, {"O|Gone Box|Out 1", tracks_[1]}});
    IPtr<PAliasPort> missing(static_cast<PAliasPort*>(tracks_[0]->getConnection(0)));
    ASSERT_TRUE(missing && missing->isTypeOf("PAliasPort"));
    ASSERT_EQ(missing->countConnections(), 2);
    auto singleBox = IPtr<FNode>::adopt(new FNode("Single Box", nullptr));
    auto single = IPtr<PPort>::adopt(new BusPort<PInput>(singleBox.get(), "Out 1"));
    ASSERT_TRUE(PPortRegistry::instance().registerPort(single));
    auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController({missing.get()}));
    ASSERT_EQ(controller->countMappings(), 1);
    controller->getMapping(0)->setTarget(single);
    controller->getMapping(0)->setMapAlways(true);
    FMessage apply("modal apply");
    EXPECT_EQ(controller->notify(&apply), 1);
    for (PPort* track : {tracks_[0].get(), tracks_[1].get()}) {
        EXPECT_EQ(track->countConnections(), 1);
        EXPECT_TRUE(track->isConnectedTo(single) || track->isConnectedTo(missing));
    }
    EXPECT_EQ(single->countConnections(), 1);
    EXPECT_EQ(missing->countConnections(), 1);
    deliverMessages();
    EXPECT_TRUE(missing->hasFlag(PPort::kRegistered)) << "the stand-in stays while a track uses it";
    EXPECT_EQ(PPortRegistry::instance().countMappings(), 0);
    single->disconnectAll();
    PPortRegistry::instance().unregisterPort(single);
}

// A port that looks up nothing but its number: another port at the storage of the chosen one,
// which went, is not the chosen port.
TEST_F(MissingPortsDialogTest, AChosenPortThatWentIsNotMistakenForALaterPortAtItsPlace)
{
    // The storage is the test's: the ports built in it are destroyed by hand.
    class PlacedPort : public BusPort<PMultiInput>
    {
    public:
        using BusPort<PMultiInput>::BusPort;
        ~PlacedPort() override = default;
    };
    openProject({{"O|Gone Box|Out 1", tracks_[0]}});
    IPtr<PAliasPort> missing(static_cast<PAliasPort*>(tracks_[0]->getConnection(0)));
    ASSERT_TRUE(missing && missing->isTypeOf("PAliasPort"));
    auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController({missing.get()}));
    alignas(PlacedPort) unsigned char storage[sizeof(PlacedPort)];
    auto* chosen = new (storage) PlacedPort(presentBox_.get(), "Out 9");
    PPortRegistry& registry = PPortRegistry::instance();
    ASSERT_TRUE(registry.registerPort(chosen));
    controller->getMapping(0)->setTarget(chosen);
    ASSERT_EQ(controller->getMapping(0)->getTarget(), chosen);
    registry.unregisterPort(chosen);
    chosen->~PlacedPort();
    auto* later = new (storage) PlacedPort(presentBox_.get(), "Out 8");
    ASSERT_TRUE(registry.registerPort(later));
    ASSERT_EQ(static_cast<void*>(later), static_cast<void*>(storage));
    EXPECT_EQ(controller->getMapping(0)->getTarget(), nullptr);
    controller->applyMappings();
    EXPECT_EQ(later->countConnections(), 0);
    EXPECT_TRUE(tracks_[0]->isConnectedTo(missing));
    later->disconnectAll();
    registry.unregisterPort(later);
    later->~PlacedPort();
}

// The chosen port's device was unplugged and plugged back while the dialog was open: the port
// kept its number, so it is still the chosen one and takes the connections on confirming.
TEST_F(MissingPortsDialogTest, AChosenPortRegisteredAgainIsStillChosen)
{
    openProject({{"O|Gone Box|Out 1", tracks_[0]}});
    IPtr<PAliasPort> missing(static_cast<PAliasPort*>(tracks_[0]->getConnection(0)));
    ASSERT_TRUE(missing && missing->isTypeOf("PAliasPort"));
    auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController({missing.get()}));
    PPortRegistry& registry = PPortRegistry::instance();
    const int32_t number = present_->getNumber();
    ASSERT_GT(number, 0);
    controller->getMapping(0)->setTarget(present_);
    ASSERT_TRUE(registry.unregisterPort(present_));
    EXPECT_EQ(registry.getPortByNumber(number), nullptr);
    ASSERT_TRUE(registry.registerPort(present_));
    EXPECT_EQ(present_->getNumber(), number);
    EXPECT_EQ(registry.getPortByNumber(number), present_.get());
    FMessage idle("Idle");
    controller->notify(&idle);
    EXPECT_EQ(controller->getMapping(0)->getTarget(), present_.get());
    controller->applyMappings();
    EXPECT_TRUE(present_->isConnectedTo(tracks_[0]));
    EXPECT_EQ(missing->countConnections(), 0);
}

// The menu does not offer the missing port itself, and a later replacement of a source replaces
// the one recorded before, so that it is the one applied.
TEST_F(MissingPortsDialogTest, TheMissingPortIsNotOfferedAndANewReplacementOfASourceReplacesTheOldOne)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    openProject({{"O|Gone Box|Out 1", tracks_[0]}});
    IPtr<PPort> missing(tracks_[0]->getConnection(0));
    ASSERT_TRUE(missing && missing->isSubType("alias"));
    // "Not Connected", then the present port; the stand-in was the entry after it.
    std::vector<PPort*> chosen;
    chooseForFirstRow(2, [&](PAliasPortController& controller) {
        chosen.push_back(controller.getMapping(0)->getTarget());
        display().typeKey(key::kEscape);
    });
    PPortRegistry& registry = PPortRegistry::instance();
    registry.checkMissingPorts(true, nullptr);
    osSetMenuIdleHandler({});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_NE(chosen[0], missing.get()) << "the stand-in is no replacement of itself";

    ASSERT_TRUE(registry.addMapping(PPortID("O|Gone Box|Out 1"), PPortID("O|Gone Box|Out 1")));
    EXPECT_TRUE(registry.addMapping(PPortID("O|Gone Box|Out 1"), PPortID("O|Present Box|Out 9")));
    EXPECT_FALSE(registry.addMapping(PPortID("O|Gone Box|Out 1"), PPortID("O|Present Box|Out 9")));
    EXPECT_EQ(registry.countMappings(), 1);
    EXPECT_EQ(registry.findMappedPort("O|Gone Box|Out 1"), present_.get());
}

// The rows of missing audio and MIDI ports show the skin's track icons; others show none.
TEST_F(MissingPortsDialogTest, TheRowsOfAudioAndMidiPortsShowTheSkinsTrackIcons)
{
    ASSERT_TRUE(skin_->loaded()) << skin_->message();
    struct Case
    {
        const char* type;
        const char* icon;
    };
    const Case cases[] = {{"audio", "bmAudioTrack"}, {"MIDI", "bmMidiTrack"}, {kType, nullptr}};
    PPortRegistry& registry = PPortRegistry::instance();
    for (const Case& c : cases) {
        IPtr<PPortDescriptor> descriptor = describe("O|Gone Box|Out 1");
        descriptor->type = c.type;
        IPtr<PAliasPort> missing(registry.createAlias(descriptor));
        auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController({missing.get()}));
        auto tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Missing Ports"), controller, GTree::kReferencesObjects));
        auto informer = IPtr<PAliasPortInformer>::adopt(new PAliasPortInformer(tree, controller));
        UBitmap* icon = nullptr;
        const int32_t answer = informer->getObjectIcon(controller->getMapping(0), false, icon);
        if (c.icon) {
            UBitmap* skinIcon = UIWizard::getGlobal()->getDescription()->getBitmap(c.icon, false);
            ASSERT_NE(skinIcon, nullptr) << c.icon;
            EXPECT_EQ(skinIcon->getWidth(), 16) << c.icon;
            EXPECT_EQ(answer, 1) << c.type;
            EXPECT_EQ(icon, skinIcon) << c.type;
        } else {
            EXPECT_EQ(answer, 0) << c.type;
            EXPECT_EQ(icon, nullptr) << c.type;
        }
        EXPECT_TRUE(registry.removeAlias(missing));
    }
}

// Devices and ports hold the UTF-8 names the system gives: the tree shows them as the same
// characters, also those outside the system code page.
TEST(PAliasPortController, ADeviceOrPortNameOutsideAsciiIsShownAsTheSameCharacters)
{
    deliverMessages();
    auto box = IPtr<PDevice>::adopt(new PDevice("Ger\xC3\xA4t", "Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4"));
    auto user = IPtr<PPort>::adopt(new BusPort<POutput>(box.get(), "user"));
    auto plain = IPtr<PPort>::adopt(new BusPort<POutput>(nullptr, "P\xC3\xA9riph\xC3\xA9rique \xE2\x98\x83"));
    auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController({plain.get(), nullptr}));
    auto tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Missing Ports"), controller, GTree::kReferencesObjects));
    auto informer = IPtr<PAliasPortInformer>::adopt(new PAliasPortInformer(tree, controller));
    EXPECT_EQ(std::u16string(String(informer->getTitle(user)).text16()), u"Ger\u00E4t \u9375\u76E4");
    EXPECT_EQ(std::u16string(String(informer->getTitle(plain)).text16()), u"P\u00E9riph\u00E9rique \u2603");
}

TEST(PAliasPortController, OnlyAliasPortsGetRowsAndTheTreeShowsTheirUsersAndColumns)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    auto box = IPtr<PDevice>::adopt(new PDevice("User Box", "User Box"));
    auto user = IPtr<PPort>::adopt(new BusPort<POutput>(box.get(), "user"));
    auto plain = IPtr<PPort>::adopt(new BusPort<POutput>(nullptr, "plain"));
    PAliasPort* named = registry.createAlias(describe("O|Gone Box|Out 1", "Mains"));
    ASSERT_TRUE(user->connect(named));
    auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController({plain.get(), named, nullptr}));
    ASSERT_EQ(controller->countMappings(), 1);
    PPortMapping* mapping = controller->getMapping(0);
    EXPECT_EQ(mapping->getMissingPort(), named);
    EXPECT_EQ(mapping->getTarget(), nullptr);
    EXPECT_FALSE(mapping->isMapAlways());
    EXPECT_EQ(controller->getMapping(1), nullptr);

    auto tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Missing Ports"), controller, GTree::kReferencesObjects));
    auto informer = IPtr<PAliasPortInformer>::adopt(new PAliasPortInformer(tree, controller));
    EXPECT_EQ(std::string(String(informer->getTitle(controller)).text8()), "Missing Ports");
    EXPECT_EQ(std::string(String(informer->getTitle(mapping)).text8()), "Missing: Mains");
    EXPECT_EQ(std::string(String(informer->getTitle(user)).text8()), "User Box") << "its device's name";
    EXPECT_TRUE(informer->hasChildren(controller, nullptr));
    EXPECT_TRUE(informer->hasChildren(mapping, nullptr));
    EXPECT_FALSE(informer->hasChildren(user, nullptr));
    std::vector<CmObject*> children;
    int32_t options = 0;
    ASSERT_TRUE(informer->getChildren(mapping, children, options));
    EXPECT_EQ(children, (std::vector<CmObject*>{user.get()}));
    // "Map Always" is not switched on before a port is chosen; a click on the box of the row
    // switches it once one is.
    tree->openAll(true);
    GTreeEntry* row = tree->getRoot()->findSubEntryOf(mapping);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(informer->cellClicked(row, PAliasPortInformer::kMapAlwaysColumn, nullptr));
    EXPECT_FALSE(mapping->isMapAlways());
    auto targetBox = IPtr<FNode>::adopt(new FNode("Target Box", nullptr));
    auto target = IPtr<PPort>::adopt(new BusPort<PMultiInput>(targetBox.get(), "Out 1"));
    ASSERT_TRUE(registry.registerPort(target));
    mapping->setTarget(target);
    EXPECT_TRUE(informer->cellClicked(row, PAliasPortInformer::kMapAlwaysColumn, nullptr));
    EXPECT_TRUE(mapping->isMapAlways());
    EXPECT_FALSE(informer->cellClicked(row, PAliasPortInformer::kDirectionColumn, nullptr));
    registry.unregisterPort(target);
    auto columns = IPtr<UColumnList>::adopt(new UColumnList());
    ASSERT_TRUE(informer->setupColumns(*columns));
    ASSERT_EQ(columns->getColumnCount(), 4);
    const char* titles[] = {"Missing Ports", "I/O", "Mapped Ports", "Map Always"};
    const int32_t widths[] = {250, 35, 150, 80};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(String(columns->getColumn(i)->getTitle()).text8()), titles[i]);
        EXPECT_EQ(columns->getColumn(i)->getWidth(), widths[i]) << titles[i];
    }
    // A message the controller does not know is not answered.
    FMessage other("Something");
    EXPECT_EQ(controller->notify(&other), 0);

    // The copy has mappings of its own over the same ports.
    auto copy = IPtr<CmObject>::adopt(controller->clone());
    auto* copied = static_cast<PAliasPortController*>(copy.get());
    ASSERT_EQ(copied->countMappings(), 1);
    EXPECT_NE(copied->getMapping(0), mapping);
    EXPECT_EQ(copied->getMapping(0)->getMissingPort(), named);
    user->disconnectAll();
    deliverMessages();
}

// The type order has "midi" equal to "MIDI" although "audio" sorts between them: each row goes
// before the first row that sorts after it, otherwise last.
TEST(PAliasPortController, EachMissingPortsRowGoesBeforeTheFirstRowThatSortsAfterIt)
{
    PPortRegistry& registry = PPortRegistry::instance();
    deliverMessages();
    std::vector<IPtr<PAliasPort>> missing;
    std::vector<PPort*> ports;
    const char* const types[][2] = {{"midi", "Out 1"}, {"audio", "Out 2"}, {"MIDI", "Out 3"}};
    for (const auto& type : types) {
        IPtr<PPortDescriptor> descriptor = describe((std::string("O|Gone Box|") + type[1]).c_str());
        descriptor->type = type[0];
        missing.emplace_back(registry.createAlias(descriptor));
        ports.push_back(missing.back());
    }
    auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController(ports));
    auto tree = IPtr<GTree>::adopt(new GTree(ConstString(u"Missing Ports"), controller, GTree::kReferencesObjects));
    auto informer = IPtr<PAliasPortInformer>::adopt(new PAliasPortInformer(tree, controller));
    std::vector<CmObject*> rows;
    int32_t options = 0;
    ASSERT_TRUE(informer->getChildren(controller, rows, options));
    std::vector<std::string> titles;
    for (CmObject* row : rows)
        titles.push_back(String(informer->getTitle(row)).text8());
    // "audio" goes before "midi"; "MIDI" sorts before "audio" (upper case first).
    EXPECT_EQ(titles, (std::vector<std::string>{"Missing: Out 3", "Missing: Out 2", "Missing: Out 1"}));
    for (const IPtr<PAliasPort>& port : missing)
        EXPECT_TRUE(registry.removeAlias(port));
}

class PortSetupFileTest : public ::testing::Test
{
protected:
    PortSetupFileTest() { clearSetup(); }
    ~PortSetupFileTest() override { clearSetup(); }

    static IPtr<FAttributes> mappingEntry(const char* source, const char* destination)
    {
        auto entry = IPtr<FAttributes>::adopt(new FAttributes());
        if (source)
            entry->setString16("SourceID", String(source).text16(), true);
        if (destination)
            entry->setString16("DestID", String(destination).text16(), true);
        return entry;
    }

    SettingsSandbox sandbox_;
};

TEST_F(PortSetupFileTest, ADamagedMappingEntryIsLeftOutAndTheRestIsKept)
{
    auto file = IPtr<FAttributes>::adopt(new FAttributes());
    auto settings = IPtr<FAttributes>::adopt(new FAttributes());
    settings->setString8("ID", "O|Card|Out 1", true);
    settings->setString8("UserName", "Mains", true);
    file->addSubAttributes("Settings", settings.detach());
    file->addSubAttributes("Mappings", mappingEntry("O|Old|Out 1", "O|Present Box|Out 9").detach());
    file->addSubAttributes("Mappings", mappingEntry(nullptr, "O|Present Box|Out 9").detach());
    file->addSubAttributes("Mappings", mappingEntry("O|Old|Out 2", nullptr).detach());
    auto numeric = mappingEntry("O|Old|Out 3", nullptr);
    numeric->setInt("DestID", 7);
    file->addSubAttributes("Mappings", numeric.detach());
    file->addSubAttributes("Mappings", mappingEntry("O|Old|Out 4", "O|Present Box|Out 9").detach());
    ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Port Setup"), "PortSetup", *file, false));

    PPortRegistry& registry = PPortRegistry::instance();
    ASSERT_TRUE(registry.loadSetup());
    EXPECT_EQ(registry.countMappings(), 2);
    auto box = IPtr<FNode>::adopt(new FNode("Present Box", nullptr));
    auto present = IPtr<PPort>::adopt(new BusPort<PMultiInput>(box.get(), "Out 9"));
    registry.registerPort(present);
    EXPECT_EQ(registry.findMappedPort("O|Old|Out 1"), present.get());
    EXPECT_EQ(registry.findMappedPort("O|Old|Out 4"), present.get());
    EXPECT_EQ(registry.findMappedPort("O|Old|Out 2"), nullptr);
    registry.unregisterPort(present);
    EXPECT_EQ(registry.findMappedPort("O|Old|Out 1"), nullptr) << "the replacement is not present";

    // Written again: the readable mappings and the settings, nothing of the damaged entries.
    ASSERT_TRUE(registry.saveSetup());
    auto again = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(FAttributes::loadFromXmlFile(ConstString("Port Setup"), "PortSetup", *again));
    EXPECT_EQ(again->getListCount("Mappings"), 2);
    ASSERT_EQ(again->getListCount("Settings"), 1);
    IPtr<FAttributes> kept = IPtr<FAttributes>::adopt(again->getNextSubAttributes("Settings"));
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept->getString8("UserName"), "Mains");
    // A pair is recorded once; a new destination of a source replaces its first mapping's.
    EXPECT_FALSE(registry.addMapping(PPortID("O|Old|Out 1"), PPortID("O|Present Box|Out 9")));
    EXPECT_TRUE(registry.addMapping(PPortID("O|Old|Out 1"), PPortID("O|Present Box|Out 8")));
    EXPECT_EQ(registry.countMappings(), 2);
    EXPECT_TRUE(registry.addMapping(PPortID("O|Old|Out 5"), PPortID("O|Present Box|Out 8")));
    EXPECT_EQ(registry.countMappings(), 3);
}

TEST_F(PortSetupFileTest, NothingToKeepDeletesTheFileAndAMissingFileChangesNothing)
{
    PPortRegistry& registry = PPortRegistry::instance();
    const std::string path = sandbox_.settingsFile("Port Setup.xml");
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(registry.saveSetup());
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(registry.addMapping(PPortID("O|Old|Out 1"), PPortID("O|New|Out 1")));
    EXPECT_FALSE(registry.loadSetup()) << "no file";
    EXPECT_EQ(registry.countMappings(), 1);
    ASSERT_TRUE(registry.saveSetup());
    EXPECT_TRUE(std::filesystem::exists(path));
}

// A file cut off while it was written: loading fails and changes nothing, and no later save
// deletes it (nothing to keep) or writes over it (a mapping to keep): it is set aside.
TEST_F(PortSetupFileTest, ADamagedFileIsSetAsideRatherThanDeletedOrWrittenOverByTheNextSave)
{
    PPortRegistry& registry = PPortRegistry::instance();
    const std::string path = sandbox_.settingsFile("Port Setup.xml");
    const std::string aside = sandbox_.settingsFile("Port Setup (unreadable).xml");
    auto file = IPtr<FAttributes>::adopt(new FAttributes());
    file->addSubAttributes("Mappings", mappingEntry("O|Old|Out 1", "O|New|Out 1").detach());
    ASSERT_TRUE(FAttributes::saveToXmlFile(ConstString("Port Setup"), "PortSetup", *file, false));
    const auto read = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string whole = read(path);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    for (const bool keepsAMapping : {false, true}) {
        SCOPED_TRACE(keepsAMapping ? "a mapping to keep" : "nothing to keep");
        std::filesystem::remove(aside);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        if (keepsAMapping) {
            ASSERT_TRUE(registry.addMapping(PPortID("O|Other|Out 2"), PPortID("O|New|Out 2")));
        }
        const int32_t mappings = registry.countMappings();
        EXPECT_FALSE(registry.loadSetup());
        EXPECT_EQ(registry.countMappings(), mappings);
        EXPECT_TRUE(registry.saveSetup());
        EXPECT_EQ(read(aside), damaged) << "the damaged file is kept aside";
        EXPECT_EQ(std::filesystem::exists(path), keepsAMapping);
    }
}

// A save that cannot write the file is told: the program reports it after the user defaults.
TEST_F(PortSetupFileTest, AFailedSaveIsRemembered)
{
    PPortRegistry& registry = PPortRegistry::instance();
    const std::string path = sandbox_.settingsFile("Port Setup.xml");
    ASSERT_TRUE(registry.saveSetup());
    EXPECT_FALSE(registry.didSetupSaveFail());
    ASSERT_TRUE(std::filesystem::create_directories(path)) << "a folder in the way";
    for (const bool keepsAMapping : {false, true}) {
        SCOPED_TRACE(keepsAMapping ? "a mapping to keep" : "nothing to keep");
        if (keepsAMapping) {
            ASSERT_TRUE(registry.addMapping(PPortID("O|Old|Out 1"), PPortID("O|New|Out 1")));
        }
        EXPECT_FALSE(registry.saveSetup());
        EXPECT_TRUE(registry.didSetupSaveFail());
    }
    std::filesystem::remove(path);
    EXPECT_TRUE(registry.saveSetup());
    EXPECT_FALSE(registry.didSetupSaveFail());
}

} // namespace
} // namespace vorn
