// Tests of VSTArrangementValue: the entries of mono, stereo and 5.1 references, the current entry,
// its text and the reactions to the plug-in device and its channel side.
#include "vstmixer/vstarrangementvalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "gui/menus/umenu.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstoperator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A plug-in device as a slot holds it: a processor with separate input and output arrangements,
// an input arrangement of its own and the channel side it is linked to.
class FakeDevice final : public CmObject, public IVSTArrangementSource
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (obj && answerInterface<IVSTArrangementSource>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    FUnknown* unknown() { return static_cast<CmObject*>(this); }

    ASpeakerArrangement* getSourceInputArrangement() override { return &input; }
    VstOperator* getSourceProcessor() override { return processor.get(); }
    FUnknown* getLinkedObject() override { return static_cast<CmObject*>(linked.get()); }

    // The plug-in runs with these arrangements.
    void setPlugin(int32_t inputType, int32_t outputType)
    {
        processor = IPtr<VstOperator>::adopt(new VstOperator());
        ASpeakerArrangement in(inputType);
        ASpeakerArrangement out(outputType);
        processor->setInputArrangement(0, &in);
        processor->setOutputArrangement(0, &out);
    }
    // The slot is linked to a channel side whose output has the arrangement.
    void link(int32_t type)
    {
        linked = IPtr<VstOpBus>::adopt(new VstOpBus("side"));
        ASpeakerArrangement in(type);
        ASpeakerArrangement out(type);
        linked->setArrangements(&in, &out);
    }

    ASpeakerArrangement input;
    IPtr<VstOperator> processor;
    IPtr<VstOpBus> linked;
};

std::vector<int32_t> tagsOf(const UMenu& menu)
{
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < menu.countItems(); ++i)
        if (!menu.getItem(i)->isSeparator())
            tags.push_back(menu.getItem(i)->getTag());
    return tags;
}

std::u16string titleOf(const UMenu& menu, int32_t tag)
{
    const UMenuItem* item = menu.findItemByTag(tag);
    return item ? std::u16string(item->getTitle().text16()) : u"<none>";
}

std::u16string textOf(UMenuValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

std::u16string typeName(int32_t type)
{
    return ASpeakerArrangement::getArrangementTypeName(type);
}

class VSTArrangementValueTest : public ::testing::Test
{
protected:
    // A device linked to a channel side of the type, with a value of side 0 made as a slot makes
    // it; the device announces the link, as when the slot is placed in a channel.
    void makeLinked(int32_t type)
    {
        device->link(type);
        value = IPtr<VSTArrangementValue>::adopt(new VSTArrangementValue(device->unknown(), 0, true));
        device->changed();
    }

    IPtr<FakeDevice> device = IPtr<FakeDevice>::adopt(new FakeDevice());
    IPtr<VSTArrangementValue> value;
};

TEST_F(VSTArrangementValueTest, EachReferenceOffersTheEntriesItCanRunAPluginOn)
{
    struct Case
    {
        int32_t reference;
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {ASpeakerArrangement::kMono, {0, VSTArrangementValue::kRoutingEditorTag}},
        {ASpeakerArrangement::kStereo, {0, 1, VSTArrangementValue::kRoutingEditorTag}},
        {ASpeakerArrangement::k51, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, VSTArrangementValue::kRoutingEditorTag}},
    };
    for (const Case& c : cases) {
        makeLinked(c.reference);
        UMenu* menu = value->getMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(tagsOf(*menu), c.tags) << c.reference;
        EXPECT_EQ(titleOf(*menu, 0), u"Default (" + typeName(c.reference) + u")") << c.reference;
        EXPECT_EQ(titleOf(*menu, VSTArrangementValue::kRoutingEditorTag), u"Open Routing Editor...");
        // The separator comes just before the routing editor.
        ASSERT_GE(menu->countItems(), 2);
        EXPECT_TRUE(menu->getItem(menu->countItems() - 2)->isSeparator());
        EXPECT_EQ(value->getMin(), 0);
        EXPECT_EQ(value->getMax(), VSTArrangementValue::kRoutingEditorTag);
    }
}

TEST_F(VSTArrangementValueTest, TheEntriesOfA51ReferenceHaveTheirTitlesAndSpeakers)
{
    makeLinked(ASpeakerArrangement::k51);
    UMenu* menu = value->getMenu();
    EXPECT_EQ(titleOf(*menu, 0), u"Default (5.1)");
    EXPECT_EQ(titleOf(*menu, 1), typeName(ASpeakerArrangement::kMono));
    EXPECT_EQ(titleOf(*menu, 2), u"Center");
    EXPECT_EQ(titleOf(*menu, 3), u"Lfe");
    EXPECT_EQ(titleOf(*menu, 7), u"Rear");
    struct Case
    {
        int32_t tag;
        std::vector<int32_t> speakers;
    };
    const Case cases[] = {
        {5, {1, 2, 3}},
        {7, {5, 6}},
        {8, {1, 2, 3, 5, 6}},
        {9, {1, 2, 5, 6}},
        {10, {1, 2, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        ASpeakerArrangement* entry = value->entryArrangement(c.tag);
        ASSERT_NE(entry, nullptr) << c.tag;
        ASpeakerArrangement expected;
        for (int32_t speaker : c.speakers)
            expected.includeSpeaker(speaker);
        EXPECT_TRUE(entry->hasSameSpeakers(expected)) << c.tag;
        // Tag 5 has three speakers, so it is named by its type, as are 8 to 10.
        EXPECT_EQ(titleOf(*menu, c.tag), c.tag == 7 ? u"Rear" : std::u16string(entry->getArrangementName()))
            << c.tag;
        entry->release();
    }
    EXPECT_EQ(value->entryArrangement(VSTArrangementValue::kRoutingEditorTag), nullptr);
    EXPECT_EQ(value->entryArrangement(11), nullptr);
}

TEST_F(VSTArrangementValueTest, CineEntriesAreNamedAfterWhatTheyLoseAndShownWithoutTheSuffix)
{
    makeLinked(ASpeakerArrangement::k71Cine);
    UMenu* menu = value->getMenu();
    ASpeakerArrangement withoutLfe(ASpeakerArrangement::k71Cine);
    withoutLfe.removeSpeaker(4);
    const std::u16string reduced = withoutLfe.getArrangementName();
    ASSERT_NE(reduced.find(u" Cine"), std::u16string::npos);
    // Tag 9 keeps the left of centre: named after the reference without its LFE, which then
    // stays the comparison, so tag 10 (with the LFE) is no longer contained.
    EXPECT_EQ(titleOf(*menu, 9), reduced + u"-Center");
    EXPECT_EQ(menu->findItemByTag(10), nullptr);
    value->setInt(9);
    std::u16string shown = reduced.substr(0, reduced.find(u" Cine")) + u"-Center";
    EXPECT_EQ(textOf(*value), shown);
}

TEST_F(VSTArrangementValueTest, ThePluginsArrangementChoosesTheEntry)
{
    // A stereo plug-in on a 5.1 channel runs on the entry of tag 4.
    device->setPlugin(ASpeakerArrangement::kStereo, ASpeakerArrangement::kStereo);
    makeLinked(ASpeakerArrangement::k51);
    EXPECT_EQ(value->getInt(), 4);
    ASpeakerArrangement chosen;
    ASSERT_EQ(value->getSelectedArrangement(chosen), 0);
    EXPECT_TRUE(chosen.hasSameSpeakers(ASpeakerArrangement(ASpeakerArrangement::kStereo)));

    // On the whole channel it runs on the default entry, shown by the reference's name.
    device->setPlugin(ASpeakerArrangement::k51, ASpeakerArrangement::k51);
    device->changed();
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_EQ(textOf(*value), u"5.1");

    // Input and output differ: no entry, and the text names the plug-in's input.
    device->setPlugin(ASpeakerArrangement::kMono, ASpeakerArrangement::kStereo);
    device->changed();
    EXPECT_EQ(value->getInt(), -1);
    EXPECT_EQ(textOf(*value), typeName(ASpeakerArrangement::kMono));
    EXPECT_EQ(value->getSelectedArrangement(chosen), -1);
}

TEST_F(VSTArrangementValueTest, WithoutTheCompareFlagThePluginsInputChooses)
{
    device->link(ASpeakerArrangement::k51);
    value = IPtr<VSTArrangementValue>::adopt(new VSTArrangementValue(device->unknown(), 0, false));
    device->setPlugin(ASpeakerArrangement::kStereo, ASpeakerArrangement::k51);
    device->changed();
    EXPECT_EQ(value->getInt(), 4);
}

TEST_F(VSTArrangementValueTest, NoEntryStandsForNothing)
{
    makeLinked(ASpeakerArrangement::kStereo);
    ASpeakerArrangement out;
    for (int32_t tag : {-1, int32_t(VSTArrangementValue::kRoutingEditorTag), 42}) {
        value->setInt(tag);
        EXPECT_EQ(value->getSelectedArrangement(out), -1) << tag;
    }
    // Tag 0 with no reference: a value of a side that has none.
    auto unlinked = IPtr<VSTArrangementValue>::adopt(new VSTArrangementValue(device->unknown(), 2, true));
    unlinked->rebuildMenu();
    EXPECT_EQ(tagsOf(*unlinked->getMenu()), std::vector<int32_t>({0, VSTArrangementValue::kRoutingEditorTag}));
    unlinked->setInt(0);
    EXPECT_EQ(unlinked->getSelectedArrangement(out), -1);
    // Without a plug-in the value shows none.
    unlinked->selectCurrent(true);
    EXPECT_EQ(unlinked->getInt(), -1);
}

TEST_F(VSTArrangementValueTest, ANewChannelSideRebuildsTheMenu)
{
    makeLinked(ASpeakerArrangement::kStereo);
    EXPECT_EQ(tagsOf(*value->getMenu()).size(), 3u);
    // The slot moves to a 5.1 channel.
    device->link(ASpeakerArrangement::k51);
    device->changed();
    EXPECT_EQ(tagsOf(*value->getMenu()).size(), 11u);
    // The channel side itself changes its arrangement.
    ASpeakerArrangement mono(ASpeakerArrangement::kMono);
    ASpeakerArrangement monoOut(ASpeakerArrangement::kMono);
    device->linked->setBusArrangements({&mono}, {&monoOut});
    device->linked->changed();
    EXPECT_EQ(tagsOf(*value->getMenu()), std::vector<int32_t>({0, VSTArrangementValue::kRoutingEditorTag}));
    EXPECT_EQ(titleOf(*value->getMenu(), 0), u"Default (" + typeName(ASpeakerArrangement::kMono) + u")");
}

TEST_F(VSTArrangementValueTest, SideOneTakesTheDevicesInputAsTheReference)
{
    value = IPtr<VSTArrangementValue>::adopt(new VSTArrangementValue(device->unknown(), 1, true));
    device->input.setArrangementType(ASpeakerArrangement::kStereo);
    device->setPlugin(ASpeakerArrangement::kMono, ASpeakerArrangement::kMono);
    device->changed();
    EXPECT_EQ(tagsOf(*value->getMenu()), std::vector<int32_t>({0, 1, VSTArrangementValue::kRoutingEditorTag}));
    EXPECT_EQ(value->getInt(), 1);
}

TEST_F(VSTArrangementValueTest, TheClassRecordMakesAValueOfSideZeroThatCompares)
{
    FUnknown* made = ClassFactory::instance()->createInstanceByName("VSTArrangementValue");
    ASSERT_NE(made, nullptr);
    auto* object = static_cast<CmObject*>(static_cast<FObject*>(made));
    ASSERT_TRUE(object->isTypeOf("VSTArrangementValue"));
    EXPECT_TRUE(object->isTypeOf("UMenuValue"));
    auto* madeValue = static_cast<VSTArrangementValue*>(object);
    EXPECT_EQ(madeValue->getSide(), 0);
    EXPECT_TRUE(madeValue->comparesBothSides());
    EXPECT_EQ(madeValue->getInt(), -1);
    made->release();

    makeLinked(ASpeakerArrangement::k51);
    auto copy = IPtr<CmObject>::adopt(value->clone());
    auto* copied = static_cast<VSTArrangementValue*>(copy.get());
    // The copy watches the same device.
    device->setPlugin(ASpeakerArrangement::kStereo, ASpeakerArrangement::kStereo);
    device->changed();
    EXPECT_EQ(copied->getInt(), value->getInt());
    EXPECT_EQ(copied->getInt(), 4);
}

} // namespace
} // namespace vorn
