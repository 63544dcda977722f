// Tests of port choice values: which ports they offer, the bound port's connection they show and
// how they follow the registry's changes.
#include "devices/pportvalue.h"

#include "collect/fmessenger.h"
#include "collect/fnode.h"
#include "devices/paliasport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportquery.h"
#include "devices/pportregistry.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/uvaluemenu.h"
#include "midi/pmidiport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

// Registers MIDI outputs of the system (sinks) of one device and a track's MIDI output to bind;
// leaves the registry as it found it.
class PortChoice : public testing::Test
{
protected:
    void TearDown() override
    {
        track->disconnectAll();
        for (PPort* port : registered)
            PPortRegistry::instance().unregisterPort(port);
        if (alias) {
            alias->disconnectAll();
            PPortRegistry::instance().removeAlias(alias);
        }
        FMessenger::instance()->deliverPostedMessages();
    }

    PMidiInput* addOutput(const char* name)
    {
        outputs.push_back(IPtr<PMidiInput>::adopt(new PMidiInput(box.get(), name)));
        EXPECT_TRUE(PPortRegistry::instance().registerPort(outputs.back()));
        registered.push_back(outputs.back());
        return outputs.back();
    }

    PAliasPort* addAlias(const char* identifier)
    {
        auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor);
        descriptor->id = PPortID(identifier);
        descriptor->type = "midi";
        alias = PPortRegistry::instance().createAlias(descriptor);
        return alias;
    }

    static IPtr<PPortValue> outputChoice(PPort* bound)
    {
        return IPtr<PPortValue>::adopt(new PPortValue(bound, PPortQuery::kOutputs, "midi", nullptr));
    }

    // The entry that stands for the port, 0 when it is not offered; the selection stays.
    static int32_t entryOf(PPortValue& value, const PPort* port)
    {
        const int32_t before = value.getInt();
        value.selectPort(port);
        const int32_t entry = value.getInt();
        value.setInt(before);
        return entry;
    }

    IPtr<FNode> box = IPtr<FNode>::adopt(new FNode("Choice Box", nullptr));
    std::vector<IPtr<PMidiInput>> outputs;
    std::vector<PPort*> registered;
    IPtr<PMidiOutput> track = IPtr<PMidiOutput>::adopt(new PMidiOutput(nullptr, "Track Out"));
    PAliasPort* alias = nullptr;
};

TEST_F(PortChoice, MissingPortsAreOfferedOnlyAsTheBoundPortsConnection)
{
    PMidiInput* out = addOutput("Out 1");
    const int32_t entries = outputChoice(nullptr)->count();
    PAliasPort* missing = addAlias("O|Gone|Out");
    ASSERT_TRUE(PPortQuery(PPortQuery::kOutputs, "midi").matches(*missing));

    IPtr<PPortValue> free = outputChoice(nullptr);
    EXPECT_EQ(free->count(), entries);
    EXPECT_GT(entryOf(*free, out), 0);
    EXPECT_EQ(entryOf(*free, missing), 0);

    ASSERT_TRUE(track->connect(missing));
    IPtr<PPortValue> bound = outputChoice(track);
    EXPECT_EQ(bound->count(), entries + 1);
    EXPECT_EQ(bound->getPort(), missing);
}

// The system names its ports in UTF-8: the choice shows such a name as the same characters, also
// those outside the system code page, and a refresh finds the list unchanged.
TEST_F(PortChoice, APortNameOutsideAsciiIsOfferedAsTheSameCharacters)
{
    PMidiInput* out = addOutput("Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4");
    IPtr<PPortValue> choice = outputChoice(nullptr);
    const int32_t entry = entryOf(*choice, out);
    ASSERT_GT(entry, 0);
    EXPECT_EQ(std::u16string(choice->getString(entry)), u"Ger\u00E4t \u9375\u76E4");
    choice->refresh();
    EXPECT_EQ(entryOf(*choice, out), entry);
    EXPECT_EQ(std::u16string(choice->getString(entry)), u"Ger\u00E4t \u9375\u76E4");
}

TEST_F(PortChoice, AHiddenConnectionIsOfferedAndSelectedAndOtherHiddenPortsAreNot)
{
    PMidiInput* shown = addOutput("Out 1");
    PMidiInput* hidden = addOutput("Out 2");
    PMidiInput* otherHidden = addOutput("Out 3");
    hidden->setVisible(false);
    otherHidden->setVisible(false);
    ASSERT_TRUE(track->connect(hidden));

    IPtr<PPortValue> value = outputChoice(track);
    EXPECT_EQ(value->getPort(), hidden);
    EXPECT_GT(entryOf(*value, shown), 0);
    EXPECT_EQ(entryOf(*value, otherHidden), 0);
    // The bound port is held by the value.
    EXPECT_EQ(track->getRefCount(), 2);
    value = nullptr;
    EXPECT_EQ(track->getRefCount(), 1);
}

TEST_F(PortChoice, PortsRegisteredRenamedOrRemovedLaterAreFollowed)
{
    IPtr<PPortValue> value = outputChoice(nullptr);
    PMidiInput* late = addOutput("Late Out");
    const int32_t entry = entryOf(*value, late);
    ASSERT_GT(entry, 0);
    value->setInt(entry);

    late->setUserName("Renamed");
    EXPECT_EQ(value->getInt(), entryOf(*value, late));
    EXPECT_EQ(String(value->getString(value->getInt())), String("Renamed"));

    // A port registered after it keeps the selection on the chosen port.
    PMidiInput* later = addOutput("Later Out");
    EXPECT_GT(entryOf(*value, later), 0);
    EXPECT_EQ(value->getPort(), late);

    PPortRegistry::instance().unregisterPort(late);
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_EQ(entryOf(*value, late), 0);
}

TEST_F(PortChoice, TheBoundPortsConnectionIsFollowed)
{
    PMidiInput* out = addOutput("Out 1");
    IPtr<PPortValue> value = outputChoice(track);
    ASSERT_EQ(value->getInt(), 0);
    ASSERT_TRUE(track->connect(out));
    EXPECT_EQ(value->getPort(), out);
    ASSERT_TRUE(track->disconnect(out));
    EXPECT_EQ(value->getInt(), 0);
    // A copy does not follow the registry.
    ASSERT_TRUE(track->connect(out));
    IPtr<PPortValue> copy = IPtr<PPortValue>::adopt(static_cast<PPortValue*>(value->clone()));
    ASSERT_TRUE(track->disconnect(out));
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_EQ(copy->getPort(), out);
}

// A port of type "audio".
template <class Base>
class AudioPort : public Base
{
public:
    using Base::Base;
    const char* getType() const override { return "audio"; }
};

// Connects two ports when the value it depends on announces a change.
class Reconnector : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged && from && to && !from->isConnectedTo(to))
            from->connect(to);
    }
    PPort* from = nullptr;
    PPort* to = nullptr;
};

TEST_F(PortChoice, AConnectionChangedWhileTheValuesFollowAnotherIsFollowedByValuesOfItsType)
{
    PMidiInput* out = addOutput("Out 1");
    auto audioIn = IPtr<AudioPort<PInput>>::adopt(new AudioPort<PInput>(box.get(), "Audio In"));
    ASSERT_TRUE(PPortRegistry::instance().registerPort(audioIn));
    auto bus = IPtr<AudioPort<POutput>>::adopt(new AudioPort<POutput>(nullptr, "Bus Out"));
    IPtr<PPortValue> audioChoice =
        IPtr<PPortValue>::adopt(new PPortValue(bus, PPortQuery::kOutputs, "audio", nullptr));
    EXPECT_EQ(audioChoice->getPort(), nullptr);
    IPtr<PPortValue> midiChoice = outputChoice(track);
    auto reconnector = IPtr<Reconnector>::adopt(new Reconnector);
    reconnector->from = bus;
    reconnector->to = audioIn;
    midiChoice->setImmediate(true);
    midiChoice->addDependent(reconnector);

    EXPECT_TRUE(track->connect(out));
    EXPECT_TRUE(bus->isConnectedTo(audioIn));
    EXPECT_EQ(audioChoice->getPort(), audioIn);
    FObject::removeDependent(static_cast<CmObject*>(midiChoice.get()), reconnector.get());
    bus->disconnectAll();
    PPortRegistry::instance().unregisterPort(audioIn);
}

// A MIDI port whose type, asked while armed, throws once.
class TrapPort : public PInput
{
public:
    using PInput::PInput;
    const char* getType() const override
    {
        if (armed) {
            armed = false;
            throw std::runtime_error("refused");
        }
        return "midi";
    }
    mutable bool armed = false;
};

TEST_F(PortChoice, TheValuesFollowTheRegistryAgainAfterAnExceptionOutOfARefresh)
{
    PMidiInput* out = addOutput("Out 1");
    auto trap = IPtr<TrapPort>::adopt(new TrapPort(box.get(), "Trap"));
    ASSERT_TRUE(PPortRegistry::instance().registerPort(trap));
    IPtr<PPortValue> value = outputChoice(track);
    trap->armed = true;
    EXPECT_THROW(track->connect(out), std::runtime_error);
    EXPECT_FALSE(trap->armed);

    track->disconnectAll();
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_TRUE(track->connect(out));
    EXPECT_EQ(value->getPort(), out);
    PPortRegistry::instance().unregisterPort(trap);
}

TEST_F(PortChoice, ChangesHeldBackAreFollowedOnceTheOutermostHoldEnds)
{
    PMidiInput* out = addOutput("Out 1");
    IPtr<PPortValue> value = outputChoice(track);
    {
        PPortRegistry::ChangeHold outer;
        {
            PPortRegistry::ChangeHold inner;
            ASSERT_TRUE(track->connect(out));
        }
        EXPECT_EQ(value->getInt(), 0);
        ASSERT_TRUE(track->disconnect(out));
        ASSERT_TRUE(track->connect(out));
        EXPECT_EQ(value->getInt(), 0);
    }
    EXPECT_EQ(value->getPort(), out);
}

// A menu takes the texts when it opens and applies the chosen entry when it closes; the registry
// may change the list in between.
TEST_F(PortChoice, AChoiceFromTheListAsShownNamesThePortShownThere)
{
    UController controller;
    enum class Change { FirstGoes, FirstHidden, ChosenGoes };
    const Change changes[] = {Change::FirstGoes, Change::FirstHidden, Change::ChosenGoes};
    for (const Change change : changes) {
        SCOPED_TRACE(int(change));
        PMidiInput* a = addOutput("A");
        PMidiInput* b = addOutput("B");
        PMidiInput* c = addOutput("C");
        addOutput("D");
        IPtr<PPortValue> value = outputChoice(nullptr);
        value->selectPort(a);
        std::vector<String> shown;
        UValueMenu::collectTexts(*value, shown);
        int32_t entry = -1;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == String("C"))
                entry = int32_t(i);
        ASSERT_GT(entry, 0);
        // The chosen port where it is still listed; else the choice is refused.
        PPort* expected = c;
        if (change == Change::FirstGoes) {
            PPortRegistry::instance().unregisterPort(a);
        } else if (change == Change::FirstHidden) {
            a->setVisible(false);
        } else {
            PPortRegistry::instance().unregisterPort(c);
            expected = a;
        }
        ASSERT_EQ(value->count(), int32_t(shown.size()) - 1);
        // The value's control is drawn again while the menu is open.
        controller.setMenuTracking(true);
        String title;
        value->getText(title);
        controller.setMenuTracking(false);

        value->beginEdit();
        value->setInt(entry, true);
        value->endEdit(true);
        EXPECT_EQ(value->getPort(), expected);

        // A menu opened again shows the list as it is now.
        shown.clear();
        UValueMenu::collectTexts(*value, shown);
        const auto atB = std::find(shown.begin(), shown.end(), String("B"));
        ASSERT_NE(atB, shown.end());
        value->beginEdit();
        value->setInt(int32_t(atB - shown.begin()), true);
        value->endEdit(true);
        EXPECT_EQ(value->getPort(), b);
        TearDown();
        registered.clear();
        outputs.clear();
    }
}

// The entry of the text among the texts a menu read; -1 when it is not there.
int32_t entryNamed(const std::vector<String>& shown, const char* text)
{
    const auto at = std::find(shown.begin(), shown.end(), String(text));
    return at == shown.end() ? -1 : int32_t(at - shown.begin());
}

// Counts the edits reported to the value's controller.
class EditCounter : public CmObject
{
public:
    void onChanged(CmObject*, int32_t message) override
    {
        if (message == kMsgChanged)
            ++edits;
    }
    int32_t edits = 0;
};

TEST_F(PortChoice, OnlyTheGestureThatAppliesAMenusChoiceReadsItAgainstTheListTheMenuRead)
{
    PMidiInput* a = addOutput("A");
    PMidiInput* b = addOutput("B");
    PMidiInput* c = addOutput("C");
    IPtr<PPortValue> value = outputChoice(nullptr);
    value->selectPort(b);
    std::vector<String> shown;
    UValueMenu::collectTexts(*value, shown);
    PPortRegistry::instance().unregisterPort(a);

    // A wheel step after a menu closed without a choice steps through the list as it is now.
    value->beginEdit();
    value->increment();
    value->endEdit(false);
    EXPECT_EQ(value->getPort(), c);

    shown.clear();
    value->selectPort(b);
    UValueMenu::collectTexts(*value, shown);
    addOutput("D");
    value->beginEdit();
    value->setInt(entryNamed(shown, "C"), true);
    value->endEdit(true);
    EXPECT_EQ(value->getPort(), c);
    // A gesture of a control surface afterwards picks from the list as it is now.
    PPortRegistry::instance().unregisterPort(b);
    value->beginEdit();
    value->setInt(entryOf(*value, c) + 1, true);
    value->endEdit(true);
    EXPECT_EQ(String(value->getString(value->getInt())), String("D"));
}

TEST_F(PortChoice, AChoiceOfAPortGoneWhileTheMenuWasOpenIsNoEdit)
{
    PMidiInput* a = addOutput("A");
    PMidiInput* b = addOutput("B");
    PMidiInput* c = addOutput("C");
    IPtr<PPortValue> value = outputChoice(nullptr);
    auto counter = IPtr<EditCounter>::adopt(new EditCounter);
    value->setController(counter, 0, false);
    for (const bool viaEditInt : {false, true}) {
        SCOPED_TRACE(viaEditInt);
        value->selectPort(b);
        std::vector<String> shown;
        UValueMenu::collectTexts(*value, shown);
        const int32_t entry = entryNamed(shown, viaEditInt ? "B" : "C");
        ASSERT_GT(entry, 0);
        PPortRegistry::instance().unregisterPort(viaEditInt ? b : c);
        value->selectPort(viaEditInt ? a : b);
        PPort* const kept = value->getPort();
        value->beginEdit();
        if (viaEditInt)
            value->editInt(entry);
        else
            value->setInt(entry, true);
        value->endEdit(true);
        EXPECT_EQ(value->getPort(), kept);
        EXPECT_EQ(counter->edits, 0);
    }
    value->setController(nullptr, 0, false);
}

TEST_F(PortChoice, AnExceptionOutOfARefreshAtTheEndOfAHoldLeavesTheHeldChangesFollowed)
{
    PMidiInput* out = addOutput("Out 1");
    auto trap = IPtr<TrapPort>::adopt(new TrapPort(box.get(), "Trap"));
    ASSERT_TRUE(PPortRegistry::instance().registerPort(trap));
    IPtr<PPortValue> value = outputChoice(track);
    {
        PPortRegistry::ChangeHold hold;
        ASSERT_TRUE(track->connect(out));
        out->setUserName("Renamed");
        trap->armed = true;
    }
    EXPECT_FALSE(trap->armed);
    EXPECT_EQ(value->getPort(), out);
    EXPECT_EQ(String(value->getString(value->getInt())), String("Renamed"));
    PPortRegistry::instance().unregisterPort(trap);
}

// Notes the values that announce a change, in order; may let one value go when it is told. It
// leaves a value that goes, so that no later object made at the same address reaches it.
class ChangeLog : public CmObject
{
public:
    void onChanged(CmObject* object, int32_t message) override
    {
        if (message == kMsgDestroyed)
            FObject::removeDependent(object, this);
        if (message != kMsgChanged)
            return;
        told.push_back(object);
        if (object == releaseWhenTold)
            released = nullptr;
    }
    std::vector<CmObject*> told;
    CmObject* releaseWhenTold = nullptr;
    IPtr<PPortValue> released;
};

TEST_F(PortChoice, EveryValueLiveAtAChangeIsRefreshedInTheOrderMadeAndOneLetGoMeanwhileIsNot)
{
    addOutput("Out 1");
    auto log = IPtr<ChangeLog>::adopt(new ChangeLog);
    std::vector<IPtr<PPortValue>> values;
    for (int i = 0; i < 6; ++i) {
        values.push_back(outputChoice(nullptr));
        values.back()->setImmediate(true);
        values.back()->addDependent(log);
    }
    // A value released before the change and one made after the others keep their places.
    values.erase(values.begin() + 1);
    values.push_back(outputChoice(nullptr));
    values.back()->setImmediate(true);
    values.back()->addDependent(log);
    // The second value still live, told first, lets the fourth go before the pass reaches it.
    log->released = values[3];
    log->releaseWhenTold = values[1];
    values.erase(values.begin() + 3);

    addOutput("Out 2");
    const std::vector<CmObject*> expected{values[0], values[1], values[2], values[3], values[4]};
    EXPECT_EQ(log->told, expected);
    EXPECT_EQ(log->released, nullptr);
    for (PPortValue* value : values) {
        EXPECT_EQ(value->count(), 3);
        FObject::removeDependent(static_cast<CmObject*>(value), log.get());
    }
}

} // namespace
} // namespace vorn
